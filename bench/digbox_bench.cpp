// SPDX-License-Identifier: MIT
// The cost of one typed character in TDigbox (filter, change handling with range control, its
// reads of Numb) against the same keystroke in a plain QLineEdit, in the same run. Each
// iteration types a digit and takes it back with Backspace, so the text stays the same.
// And one step (Up, then Down to come back) against that typed character in the same field.

#include "ratio.h"

#include <Digbox/component/Digbox.h>

#include <Digbox/runtime/numbertext.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

using namespace Digbox;

namespace {

void typeAndTakeBack(benchmark::State& state, QLineEdit& edit)
{
    edit.setText("12,5");
    edit.end(false);
    for (auto _ : state) {
        QTest::keyClick(&edit, Qt::Key_3, Qt::NoModifier);
        QTest::keyClick(&edit, Qt::Key_Backspace, Qt::NoModifier);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

// A field with range control on, as the bench's users have it.
void watchRange(TDigbox& box)
{
    SetDecimalSeparator(',');
    box.SetGranControl(true);
    box.SetHGran(-1000);
    box.SetVGran(1000);
}

void BM_DigboxKeystroke(benchmark::State& state)
{
    TDigbox box;
    watchRange(box);
    int changes = 0;
    box.OnChange = [&](QObject*) { ++changes; };
    typeAndTakeBack(state, box);
    benchmark::DoNotOptimize(changes);
}

void BM_QLineEditKeystroke(benchmark::State& state)
{
    QLineEdit edit;
    int changes = 0;
    QObject::connect(&edit, &QLineEdit::textChanged, [&] { ++changes; });
    typeAndTakeBack(state, edit);
    benchmark::DoNotOptimize(changes);
}

void BM_DigboxStep(benchmark::State& state)
{
    TDigbox box;
    watchRange(box);
    box.SetIncrement(0.5);
    int changes = 0;
    box.OnChange = [&](QObject*) { ++changes; };
    box.setText("12,5");
    for (auto _ : state) {
        QTest::keyClick(&box, Qt::Key_Up, Qt::NoModifier);
        QTest::keyClick(&box, Qt::Key_Down, Qt::NoModifier);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    benchmark::DoNotOptimize(changes);
}

} // namespace

BENCHMARK(BM_DigboxKeystroke);
BENCHMARK(BM_DigboxStep);
BENCHMARK(BM_QLineEditKeystroke);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_DigboxKeystroke", "BM_QLineEditKeystroke", 1.25},
                                    {"BM_DigboxStep", "BM_DigboxKeystroke", 1.25}});
}
