// SPDX-License-Identifier: MIT
// DigboxCellEditor as a TableView's edit delegate, driven with the keyboard: the view opens it
// on a cell, Enter and leaving commit the exact number, Escape writes nothing. TableView has an
// edit delegate from Qt 6.5 on; before that the test tells what it skips.

#include <QtCore/QPointer>
#include <QtGui/QStandardItemModel>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <bit>
#include <cstdint>
#include <memory>

namespace {

// A model that counts every write, also of a value it holds already.
struct CountingModel : QStandardItemModel {
    using QStandardItemModel::QStandardItemModel;
    int writes = 0;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override
    {
        ++writes;
        return QStandardItemModel::setData(index, value, role);
    }
};

const char* const tableQml = R"(
import QtQuick
import QtQuick.Controls
import Digbox

Window {
    width: 400; height: 300; visible: true
    property alias table: table
    TextInput { objectName: "outside"; width: 100; height: 20 }
    TableView {
        id: table
        objectName: "table"
        anchors.fill: parent
        anchors.topMargin: 20
        model: tableModel
        selectionModel: ItemSelectionModel {}
        editTriggers: TableView.EditKeyPressed
        delegate: Rectangle {
            implicitWidth: 120; implicitHeight: 30
            required property bool current
            required property var display
            border.width: current ? 2 : 0
            Text { text: parent.display ?? "" }
            TableView.editDelegate: DigboxCellEditor {
                objectName: "editor"; hGran: -1000; vGran: 1000; granControl: true
                correctionMode: FieldRules.CorrectToNearestValue
            }
        }
    }
}
)";

std::uint64_t bitsOf(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

} // namespace

class tst_CellEditor : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    CountingModel model{3, 1};
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* table = nullptr;

    // The open editor, wherever the view placed it among the items.
    QQuickItem* editor() const { return findEditor(window->contentItem()); }
    static QQuickItem* findEditor(QQuickItem* item)
    {
        if (item->objectName() == QLatin1String("editor") && item->isVisible())
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findEditor(child))
                return found;
        return nullptr;
    }
    // Opens the cell's editor, as the view does for F2 or a double click.
    QQuickItem* open(int row)
    {
        QMetaObject::invokeMethod(table, "edit", Q_ARG(QModelIndex, model.index(row, 0)));
        return QTest::qWaitFor([this] { return editor() && editor()->hasActiveFocus(); }, 2000) ? editor() : nullptr;
    }
    void type(const char* keys)
    {
        for (; *keys; ++keys)
            QTest::keyClick(window.get(), *keys);
    }
    // The focus goes to an item outside the table, as a click on another control sends it.
    void leave() { window->findChild<QQuickItem*>(QStringLiteral("outside"))->forceActiveFocus(); }
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!editor(), 2000); }

private Q_SLOTS:
    void initTestCase()
    {
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
        QSKIP("TableView has an edit delegate from Qt 6.5 on; DigboxCellEditor is tested there");
#endif
        engine.addImportPath(QStringLiteral(DIGBOX_QML_DIR));
    }

    void init()
    {
        model.setData(model.index(0, 0), 23.976);
        model.setData(model.index(1, 0), 5.0);
        model.setData(model.index(2, 0), 0.1 + 0.2);
        model.writes = 0;
        QQmlComponent component(&engine);
        component.setData(tableQml, QUrl());
        auto* context = new QQmlContext(&engine, &engine);
        context->setContextProperty(QStringLiteral("tableModel"), &model);
        window.reset(qobject_cast<QQuickWindow*>(component.create(context)));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        table = window->findChild<QQuickItem*>(QStringLiteral("table"));
        QVERIFY(table);
    }
    void cleanup() { window.reset(); }

    void editingKeepsTheExactNumber()
    {
        QQuickItem* field = open(0);
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), "23.976");
        QCOMPARE(field->property("selectedText").toString(), "23.976");
        type("23.977");
        QTest::keyClick(window.get(), Qt::Key_Return);
        settle();
        QCOMPARE(model.data(model.index(0, 0)).toDouble(), 23.977);
        QVERIFY(open(0));
        type("23.976");
        QTest::keyClick(window.get(), Qt::Key_Return);
        settle();
        QCOMPARE(bitsOf(model.data(model.index(0, 0)).toDouble()), bitsOf(23.976));

        field = open(2);
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), "0.30000000000000004");
    }

    void anUnchangedCellIsNotWritten()
    {
        QVERIFY(open(2));
        QTest::keyClick(window.get(), Qt::Key_Return);
        settle();
        QVERIFY(open(2));
        leave();
        QCOMPARE(model.writes, 0);
        QCOMPARE(bitsOf(model.data(model.index(2, 0)).toDouble()), bitsOf(0.1 + 0.2));
    }

    void escapeWritesNothing()
    {
        QVERIFY(open(0));
        type("9");
        QTest::keyClick(window.get(), Qt::Key_Escape);
        settle();
        QCOMPARE(model.writes, 0);
        QCOMPARE(model.data(model.index(0, 0)).toDouble(), 23.976);
    }

    void leavingCommits()
    {
        QVERIFY(open(0));
        type("4.25");
        leave();
        QTRY_COMPARE(model.data(model.index(0, 0)).toDouble(), 4.25);
    }

    // The editor is bounded to -1000..1000 and corrects to the nearest bound: a number typed
    // beyond is written as the bound, a cell that lay beyond and was left as it stood is not.
    void aNumberOutOfRangeIsCorrectedOnlyWhenTyped()
    {
        QVERIFY(open(1));
        type("1E4");
        QTest::keyClick(window.get(), Qt::Key_Return);
        settle();
        QCOMPARE(model.data(model.index(1, 0)).toDouble(), 1000.0);
        model.setData(model.index(1, 0), 5000.0);
        model.writes = 0;
        QVERIFY(open(1));
        QTest::keyClick(window.get(), Qt::Key_Return);
        settle();
        QCOMPARE(model.writes, 0);
        QCOMPARE(model.data(model.index(1, 0)).toDouble(), 5000.0);
    }
};

QTEST_MAIN(tst_CellEditor)
#include "CellEditor_test.moc"
