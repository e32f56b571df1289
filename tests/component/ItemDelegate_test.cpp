// SPDX-License-Identifier: MIT
// The field in item views: a table edited through the delegate with the keyboard, as a user edits
// it, and Qt's own delegate and data widget mapper with the field as their editor.

#include "fixtures.h"

#include <Digbox/component/ItemDelegate.h>
#include <Digbox/runtime/numbertext.h>

#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QStandardItemModel>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDataWidgetMapper>
#include <QtWidgets/QItemEditorFactory>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableView>

#include <bit>
#include <cstdint>
#include <limits>

using Digbox::ItemDelegate;
using Digbox::TDigbox;

Q_DECLARE_METATYPE(TDigbox::CorrectionMode)

namespace {

std::uint64_t bitsOf(const QVariant& value)
{
    return std::bit_cast<std::uint64_t>(value.toDouble());
}

TDigbox* openEditor(const QAbstractItemView& view);

// A model that counts every write, also of a value it holds already (which QStandardItemModel
// takes without a word).
struct CountingModel : QStandardItemModel {
    using QStandardItemModel::QStandardItemModel;
    int writes = 0;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        ++writes;
        return QStandardItemModel::setData(index, value, role);
    }
};

// A shown table of one column of numbers, edited through an ItemDelegate; the first cell current.
struct Table {
    CountingModel model;
    ItemDelegate delegate;
    QTableView view;

    explicit Table(const QList<QVariant>& values)
        : model(static_cast<int>(values.size()), 1)
    {
        for (int row = 0; row < values.size(); ++row)
            model.setData(model.index(row, 0), values[row], Qt::EditRole);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        view.resize(300, 300);
        view.show();
        view.activateWindow();
        QTest::qVerify(QTest::qWaitForWindowActive(&view), "qWaitForWindowActive(&view)", "the table is active",
                       __FILE__, __LINE__);
        view.setFocus();
        view.setCurrentIndex(model.index(0, 0));
    }

    // Opens the cell's editor as a user does, with F2.
    TDigbox* open(int row)
    {
        view.setCurrentIndex(model.index(row, 0));
        QTest::keyClick(view.viewport(), Qt::Key_F2);
        return editor();
    }
    // The open editor: a closed one is hidden until it is deleted.
    TDigbox* editor() const { return openEditor(view); }
    QVariant at(int row) const { return model.data(model.index(row, 0), Qt::EditRole); }
};

TDigbox* openEditor(const QAbstractItemView& view)
{
    for (TDigbox* editor : view.viewport()->findChildren<TDigbox*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

// Lets the view's queued commit and the editor's deletion run.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void commit(TDigbox* editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
}

} // namespace

class tst_ItemDelegate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { Digbox::SetDecimalSeparator('.'); }

    // A cell edited away and back holds the very double it held; the editor starts from it.
    void editingKeepsTheExactNumber()
    {
        Table table({23.976, 0.1 + 0.2});
        TDigbox* editor = table.open(0);
        QVERIFY(editor);
        QCOMPARE(editor->text(), "23.976");
        QCOMPARE(editor->selectedText(), "23.976"); // typing replaces it
        typeKeys(editor, "23.977");
        commit(editor);
        QCOMPARE(table.at(0).toDouble(), 23.977);
        editor = table.open(0);
        typeKeys(editor, "23.976");
        commit(editor);
        QCOMPARE(table.at(0).typeId(), QMetaType::Double);
        QCOMPARE(bitsOf(table.at(0)), std::bit_cast<std::uint64_t>(23.976));

        editor = table.open(1);
        QCOMPARE(editor->text(), "0.30000000000000004");
        QCOMPARE(table.delegate.shownText(table.model.index(1, 0)), "0.30000000000000004");
    }

    // A cell that was opened and left as it was is never written: by Enter, by leaving for
    // another cell, or with its number typed again.
    void anUnchangedCellIsNotWritten()
    {
        Table table({0.1 + 0.2, 7});
        table.model.writes = 0;
        commit(table.open(0));
        table.open(0);
        table.view.setFocus(); // left for the view
        settle();
        QVERIFY(!table.editor());
        TDigbox* editor = table.open(1);
        typeKeys(editor, "7");
        commit(editor);
        QCOMPARE(table.model.writes, 0);
        QCOMPARE(bitsOf(table.at(0)), std::bit_cast<std::uint64_t>(0.1 + 0.2));
        QCOMPARE(table.at(1).typeId(), QMetaType::Int);
    }

    void leavingTheEditorCommits()
    {
        Table table({1.5, 2.5});
        TDigbox* editor = table.open(0);
        typeKeys(editor, "4.25");
        table.view.setFocus(); // the editor loses the focus
        settle();
        QVERIFY(!table.editor());
        QCOMPARE(table.at(0).toDouble(), 4.25);
    }

    void escapeWritesNothing()
    {
        Table table({1.5});
        table.model.writes = 0;
        TDigbox* editor = table.open(0);
        typeKeys(editor, "9");
        QTest::keyClick(editor, Qt::Key_Escape);
        settle();
        QVERIFY(!table.editor());
        QCOMPARE(table.model.writes, 0);
        QCOMPARE(table.at(0).toDouble(), 1.5);
    }

    // A bound of a row of its own, through the item's role: an out-of-range number is written or
    // not as the correction mode says, and never as anything but the exact number or a bound.
    void aRowsOwnBound_data()
    {
        QTest::addColumn<TDigbox::CorrectionMode>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("expected");
        QTest::newRow("within") << TDigbox::KeepAndFlag << "9.5" << 9.5;
        QTest::newRow("above, kept and flagged: refused") << TDigbox::KeepAndFlag << "12" << 5.0;
        QTest::newRow("above, to the previous value") << TDigbox::CorrectToPreviousValue << "12" << 5.0;
        QTest::newRow("above, to the nearest") << TDigbox::CorrectToNearestValue << "12" << 10.0;
        QTest::newRow("below, typed sign first") << TDigbox::CorrectToNearestValue << "-3" << 0.0;
        QTest::newRow("emptied, kept") << TDigbox::KeepAndFlag << "\b" << 5.0;
        QTest::newRow("nothing typed, not corrected") << TDigbox::CorrectToNearestValue << "" << 15.0;
    }
    void aRowsOwnBound()
    {
        QFETCH(TDigbox::CorrectionMode, mode);
        QFETCH(QString, typed);
        QFETCH(double, expected);
        for (const bool byLeaving : {false, true}) {
            // A row of its own out of range: only what the user typed is corrected.
            Table table({100.0, typed.isEmpty() ? 15.0 : 5.0});
            table.model.setData(table.model.index(1, 0), 0, ItemDelegate::MinimumRole);
            table.model.setData(table.model.index(1, 0), 10, ItemDelegate::MaximumRole);
            table.delegate.setCorrectionMode(mode);
            table.model.writes = 0;
            TDigbox* editor = table.open(1);
            QVERIFY(editor->GranControl());
            typeKeys(editor, typed);
            if (byLeaving) {
                table.view.setFocus(); // the view commits before the field hears of it
                settle();
            } else {
                commit(editor);
            }
            QVERIFY(!table.editor());
            QCOMPARE(table.at(1).toDouble(), expected);
            if (typed.isEmpty())
                QCOMPARE(table.model.writes, 0);
            // The row without a bound of its own takes any number.
            editor = table.open(0);
            QVERIFY(!editor->GranControl());
            typeKeys(editor, "1E300");
            commit(editor);
            QCOMPARE(table.at(0).toDouble(), 1e300);
        }
    }

    // The editors' own copy and paste carry the number exactly from one cell to another.
    void copyAndPasteBetweenCells()
    {
        Table table({0.1 + 0.2, 1.0});
        QGuiApplication::clipboard()->clear();
        TDigbox* editor = table.open(0);
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Escape);
        settle();
        editor = table.open(1);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->text(), "0.30000000000000004");
        commit(editor);
        QCOMPARE(bitsOf(table.at(1)), std::bit_cast<std::uint64_t>(0.1 + 0.2));
    }

    // Each type of number opens with its own exact digits and is written back as that type, or
    // not at all when the type cannot hold the number.
    void cellsKeepTheirType_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("written");
        QTest::newRow("float") << QVariant(0.1f) << "0.1" << "0.2" << QVariant(0.2f);
        QTest::newRow("float, beyond the floats") << QVariant(0.1f) << "0.1" << "1E39" << QVariant(0.1f);
        QTest::newRow("unsigned char") << QVariant::fromValue<uchar>(200) << "200" << "201"
                                       << QVariant::fromValue<uchar>(201);
        QTest::newRow("unsigned char, beyond") << QVariant::fromValue<uchar>(200) << "200" << "300"
                                               << QVariant::fromValue<uchar>(200);
        QTest::newRow("signed char") << QVariant::fromValue<signed char>(-100) << "-100" << "-101"
                                     << QVariant::fromValue<signed char>(-101);
        QTest::newRow("64 bits") << QVariant(qlonglong(1) << 40) << "1099511627776" << "1099511627777"
                                 << QVariant((qlonglong(1) << 40) + 1);
        QTest::newRow("64 bits, not whole") << QVariant(qlonglong(1) << 40) << "1099511627776" << "2.5"
                                            << QVariant(qlonglong(1) << 40);
    }
    void cellsKeepTheirType()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, opened);
        QFETCH(QString, typed);
        QFETCH(QVariant, written);
        Table table({value});
        QCOMPARE(table.delegate.shownText(table.model.index(0, 0)), opened);
        TDigbox* editor = table.open(0);
        QCOMPARE(editor->text(), opened);
        typeKeys(editor, typed);
        commit(editor);
        QCOMPARE(table.at(0).metaType(), written.metaType());
        QCOMPARE(table.at(0), written);
    }

    // Integer cells are edited as integers and keep their type.
    void integerCellsStayIntegers()
    {
        Table table({QVariant(41), QVariant(qulonglong(7))});
        TDigbox* editor = table.open(0);
        QVERIFY(editor->IntOnly());
        typeKeys(editor, "42.5"); // the separator is refused
        QCOMPARE(editor->text(), "425");
        commit(editor);
        QCOMPARE(table.at(0), QVariant(425));
        editor = table.open(1);
        typeKeys(editor, "-8"); // no negative number fits: "-" is refused
        QCOMPARE(editor->text(), "8");
        commit(editor);
        QCOMPARE(table.at(1), QVariant(qulonglong(8)));
    }

    // Cells show what the field shows unfocused: rounded as set, with units, per cell too.
    void cellsShowWhatTheFieldShows_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("decimals");     // the delegate's
        QTest::addColumn<QVariant>("cellDecimals");
        QTest::addColumn<QString>("shown");
        QTest::newRow("exact") << QVariant(2.0 / 3) << -1 << QVariant() << "0.6666666666666666 mm";
        QTest::newRow("rounded") << QVariant(2.0 / 3) << 3 << QVariant() << "0.667 mm";
        QTest::newRow("the cell's own decimals") << QVariant(2.0 / 3) << 3 << QVariant(1) << "0.7 mm";
        QTest::newRow("integer") << QVariant(12) << 2 << QVariant() << "12 mm";
        QTest::newRow("text") << QVariant("n/a") << 2 << QVariant() << "n/a";
        QTest::newRow("infinite, rounded") << QVariant(-std::numeric_limits<double>::infinity()) << 2 << QVariant()
                                           << "-INF mm";
    }
    void cellsShowWhatTheFieldShows()
    {
        QFETCH(QVariant, value);
        QFETCH(int, decimals);
        QFETCH(QVariant, cellDecimals);
        QFETCH(QString, shown);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), value, Qt::EditRole);
        model.setData(model.index(0, 0), cellDecimals, ItemDelegate::DisplayDecimalsRole);
        ItemDelegate delegate;
        delegate.setSuffix(" mm");
        delegate.setDisplayDecimals(decimals);
        QCOMPARE(delegate.shownText(model.index(0, 0)), shown);
        // What is painted is that text: the style option the view paints from.
        QTableView view;
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        struct Peek : ItemDelegate {
            QString textOf(const QModelIndex& index) const
            {
                QStyleOptionViewItem option;
                initStyleOption(&option, index);
                return option.text;
            }
        } peek;
        peek.setSuffix(" mm");
        peek.setDisplayDecimals(decimals);
        QCOMPARE(peek.textOf(model.index(0, 0)), shown);
    }

    // Qt's own delegate, with the field registered as the editor of numbers in the default
    // factory: the USER property, value, carries the exact number both ways; texts keep Qt's editor.
    void theDefaultFactoryEditsNumbersWithTheField()
    {
        Digbox::registerItemEditors();
        Digbox::registerItemEditors(); // twice changes nothing
        QStandardItemModel model(2, 1);
        model.setData(model.index(0, 0), 0.1 + 0.2);
        model.setData(model.index(1, 0), "text");
        QTableView view;
        view.setModel(&model);
        view.show();
        view.setFocus();
        QSignalSpy written(&model, &QAbstractItemModel::dataChanged);
        view.setCurrentIndex(model.index(0, 0));
        QTest::keyClick(view.viewport(), Qt::Key_F2);
        TDigbox* editor = openEditor(view);
        QVERIFY(editor);
        QCOMPARE(editor->text(), "0.30000000000000004");
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        QCOMPARE(bitsOf(model.data(model.index(0, 0))), std::bit_cast<std::uint64_t>(0.1 + 0.2));
        QVERIFY(written.count() <= 1); // Qt's delegate writes back what it read

        view.setCurrentIndex(model.index(1, 0));
        QTest::keyClick(view.viewport(), Qt::Key_F2);
        QVERIFY(!openEditor(view));
        QVERIFY(view.viewport()->findChild<QLineEdit*>());
    }

    void aDataWidgetMapperUsesTheNumber()
    {
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), 0.1 + 0.2);
        TDigbox field;
        QDataWidgetMapper mapper;
        mapper.setModel(&model);
        mapper.addMapping(&field, 0);
        mapper.toFirst();
        QCOMPARE(field.text(), "0.30000000000000004");
        mapper.submit();
        QCOMPARE(bitsOf(model.data(model.index(0, 0))), std::bit_cast<std::uint64_t>(0.1 + 0.2));
        field.setText("2.5");
        mapper.submit();
        QCOMPARE(model.data(model.index(0, 0)).toDouble(), 2.5);
    }
};

QTEST_MAIN(tst_ItemDelegate)
#include "ItemDelegate_test.moc"
