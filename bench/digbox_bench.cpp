// SPDX-License-Identifier: MIT
// The cost of one typed character in TDigbox (filter, change handling with range control, its
// reads of Numb) against the same keystroke in a plain QLineEdit, in the same run. Each
// iteration types a digit and takes it back with Backspace, so the text stays the same.
// And one step (Up, then Down to come back) against that typed character in the same field.
// And a paste of 1,000 and of 10,000 characters, each against the other (the time should grow
// with the length, no faster) and the shorter against typing the same characters.

#include "ratio.h"

#include <Digbox/component/Digbox.h>

#include <Digbox/runtime/numbertext.h>

#include <QtGui/QClipboard>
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

// A number of count characters as a person might copy it: "0," and then digits.
QString longNumber(int count)
{
    QString text = QStringLiteral("0,");
    for (int i = 2; i < count; ++i)
        text += QChar(u'1' + i % 9);
    return text;
}

// Each iteration starts from an empty field, set up outside the time measured.
void startEmpty(benchmark::State& state, TDigbox& box)
{
    state.PauseTiming();
    box.setText(QString());
    box.selectAll();
    state.ResumeTiming();
}

void BM_DigboxPaste(benchmark::State& state)
{
    TDigbox box;
    watchRange(box);
    box.SetVGran(1);
    QGuiApplication::clipboard()->setText(longNumber(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        startEmpty(state, box);
        QTest::keySequence(&box, QKeySequence::Paste);
    }
    benchmark::DoNotOptimize(box.text().size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DigboxTyping(benchmark::State& state)
{
    TDigbox box;
    watchRange(box);
    box.SetVGran(1);
    const QString text = longNumber(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        startEmpty(state, box);
        for (QChar c : text)
            QTest::keyClick(&box, c.toLatin1());
    }
    benchmark::DoNotOptimize(box.text().size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_DigboxPaste)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DigboxTyping)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DigboxKeystroke);
BENCHMARK(BM_DigboxStep);
BENCHMARK(BM_QLineEditKeystroke);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_DigboxKeystroke", "BM_QLineEditKeystroke", 1.05},
                                    {"BM_DigboxStep", "BM_DigboxKeystroke", 1.25},
                                    // ten times the characters in no more than ten times the time
                                    {"BM_DigboxPaste/10000", "BM_DigboxPaste/1000", 10.0},
                                    {"BM_DigboxPaste/1000", "BM_DigboxTyping/1000", 1.0}});
}
