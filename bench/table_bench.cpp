// SPDX-License-Identifier: MIT
// The field in a table: a view of 10,000 numbers scrolled and painted through ItemDelegate against
// Qt's own QStyledItemDelegate, and a cell edited and committed through each (Qt's editor of a
// double is QDoubleSpinBox).

#include "painted.h"
#include "ratio.h"

#include <Digbox/component/ItemDelegate.h>

#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int rows = 10000;

// A shown table of three columns of measurements, painted through the given delegate. The numbers
// have at most six digits, so that Qt's delegate shows the very digits ours shows, and the two
// paint the same texts.
struct Table {
    QStandardItemModel model{rows, 3};
    QTableView view;

    explicit Table(QAbstractItemDelegate* delegate)
    {
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < 3; ++column)
                model.setData(model.index(row, column), row * 0.25 + column);
        view.setModel(&model);
        view.setItemDelegate(delegate);
        view.resize(400, 600);
        showUntilPainted(&view);
    }
};

void scrollAndPaint(benchmark::State& state, QAbstractItemDelegate* delegate)
{
    Table table(delegate);
    QScrollBar* bar = table.view.verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        position = (position + 37) % bar->maximum();
        bar->setValue(position);
        table.view.viewport()->repaint();
    }
}

void BM_TableScrollStyledDelegate(benchmark::State& state)
{
    QStyledItemDelegate delegate;
    scrollAndPaint(state, &delegate);
}

void BM_TableScrollDigboxDelegate(benchmark::State& state)
{
    Digbox::ItemDelegate delegate;
    scrollAndPaint(state, &delegate);
}

// Rounded to two decimals, with a unit: the work a table of measurements asks for (more text to
// paint than the peer's).
void BM_TableScrollDigboxDelegateUnits(benchmark::State& state)
{
    Digbox::ItemDelegate delegate;
    delegate.setDisplayDecimals(2);
    delegate.setSuffix(QStringLiteral(" mm"));
    scrollAndPaint(state, &delegate);
}

// Opens the editor of a cell, types a digit and commits it with Enter, as a user does.
void editAndCommit(benchmark::State& state, QAbstractItemDelegate* delegate)
{
    Table table(delegate);
    table.view.setFocus();
    int row = 0;
    for (auto _ : state) {
        const QModelIndex index = table.model.index(row++ % 50, 1);
        table.view.setCurrentIndex(index);
        table.view.edit(index);
        QWidget* editor = QApplication::focusWidget();
        if (auto* spinBox = qobject_cast<QAbstractSpinBox*>(editor))
            spinBox->selectAll();
        QTest::keyClick(editor, Qt::Key_7);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view's queued commit
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void BM_TableEditStyledDelegate(benchmark::State& state)
{
    QStyledItemDelegate delegate;
    editAndCommit(state, &delegate);
}

void BM_TableEditDigboxDelegate(benchmark::State& state)
{
    Digbox::ItemDelegate delegate;
    editAndCommit(state, &delegate);
}

} // namespace

BENCHMARK(BM_TableScrollStyledDelegate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableScrollDigboxDelegate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableScrollDigboxDelegateUnits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableEditStyledDelegate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableEditDigboxDelegate)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_TableScrollDigboxDelegate", "BM_TableScrollStyledDelegate", 1.1},
                                    // for information: "1.50 mm" where the peer paints "1.5"
                                    {"BM_TableScrollDigboxDelegateUnits", "BM_TableScrollStyledDelegate", 1.5},
                                    {"BM_TableEditDigboxDelegate", "BM_TableEditStyledDelegate", 1.1}});
}
