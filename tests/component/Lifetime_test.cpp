// SPDX-License-Identifier: MIT
// The field deleted in every way a Qt program deletes a widget: deleteLater() from outside, from
// a slot of each of its signals, from its handlers and from the exception handler, with its window,
// as an item view's editor, and in the middle of a paste, a drop, an undo and a step. Each row lets
// the event loop do the deletion and then checks that the field is gone; the sanitizers report
// any touch of it afterwards.

#include "fixtures.h"

#include <Digbox/component/Digbox.h>
#include <Digbox/component/ExceptionHandler.h>

#include <QtCore/QEventLoop>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QDrag>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include <functional>
#include <stdexcept>

using namespace Digbox;

namespace {

// A window with the field in it, shown and active, the field focused. Keys go to the window, as
// the platform sends them, so a key's release after the field is gone reaches whatever took the
// focus instead.
struct Fixture {
    QPointer<QWidget> window = new QWidget;
    QPointer<TDigbox> field = new TDigbox(window);
    QPointer<QLineEdit> other = new QLineEdit(window);

    Fixture()
    {
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(field);
        layout->addWidget(other);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            qWarning("the window did not become active");
        field->setFocus();
    }
    ~Fixture() { delete window; }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QTest::sendKeyEvent(QTest::Press, window->windowHandle(), key, text, modifiers);
        if (window) // a key may end the window
            QTest::sendKeyEvent(QTest::Release, window->windowHandle(), key, text, modifiers);
    }
    // Text dragged in and dropped on the field.
    void drop(const QString& text)
    {
        QMimeData data;
        data.setText(text);
        const QPointF at(2, 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &drop);
    }
    void type(const QString& text)
    {
        for (QChar c : text)
            if (window)
                key(c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
    // What the event loop does once the current event is over: the deletions it was asked for.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void deleteFieldOn(const char* signal)
    {
        QObject::connect(field, signal, field, SLOT(deleteLater()));
    }
};

// A loop of a handler's own, as a modal message box runs: it lets the event loop's pending
// deletions happen (those asked for before the application's loop ran, or outside any event).
void runModalLoop()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// An item view whose editor is the field.
class FieldDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new TDigbox(parent);
        editor->SetGranControl(true);
        editor->SetVGran(100);
        lastEditor = editor;
        return editor;
    }
    mutable QPointer<TDigbox> lastEditor;
};

struct Table {
    QStandardItemModel model{3, 2};
    QTableView view;
    FieldDelegate delegate;

    Table()
    {
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        for (int row = 0; row < 3; ++row)
            model.setData(model.index(row, 0), row + 0.5);
        view.show();
        view.activateWindow();
        if (!QTest::qWaitForWindowActive(&view))
            qWarning("the view did not become active");
        view.setFocus();
        view.setCurrentIndex(model.index(0, 0));
        view.edit(model.index(0, 0));
    }
    void key(Qt::Key key, const QString& text = {})
    {
        QTest::sendKeyEvent(QTest::Press, view.windowHandle(), key, text, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, view.windowHandle(), key, text, Qt::NoModifier);
    }
};

using Scenario = std::function<void(Fixture&)>;

} // namespace

Q_DECLARE_METATYPE(Scenario)

class tst_Lifetime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetExceptionHandler(nullptr); }
    void cleanup() { SetExceptionHandler(nullptr); }

    void deletedByTheEventLoop_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::newRow("deleteLater() from outside") << Scenario([](Fixture& f) { f.field->deleteLater(); });

        // A slot on each of the field's signals, raised by what raises it.
        const auto onSignal = [](const char* signal, const Scenario& trigger) {
            return Scenario([signal, trigger](Fixture& f) {
                f.deleteFieldOn(signal);
                trigger(f);
            });
        };
        const Scenario typeFive = [](Fixture& f) { f.type("5"); };
        const Scenario outOfRange = [](Fixture& f) {
            f.field->SetGranControl(true);
            f.field->SetVGran(1);
            f.type("5");
        };
        QTest::newRow("Changed") << onSignal(SIGNAL(Changed()), typeFive);
        QTest::newRow("valueChanged") << onSignal(SIGNAL(valueChanged(double)), typeFive);
        QTest::newRow("acceptableNumberChanged") << onSignal(SIGNAL(acceptableNumberChanged(bool)), typeFive);
        QTest::newRow("textChanged") << onSignal(SIGNAL(textChanged(QString)), typeFive);
        QTest::newRow("textEdited") << onSignal(SIGNAL(textEdited(QString)), typeFive);
        QTest::newRow("cursorPositionChanged") << onSignal(SIGNAL(cursorPositionChanged(int,int)), typeFive);
        QTest::newRow("RangeOut") << onSignal(SIGNAL(RangeOut()), outOfRange);
        QTest::newRow("GranErrorChanged") << onSignal(SIGNAL(GranErrorChanged(bool)), outOfRange);
        QTest::newRow("returnPressed") << onSignal(SIGNAL(returnPressed()), [](Fixture& f) { f.key(Qt::Key_Return, {}, "\r"); });
        QTest::newRow("editingFinished") << onSignal(SIGNAL(editingFinished()), [](Fixture& f) {
            f.type("5");
            f.other->setFocus();
        });
        QTest::newRow("selectionChanged") << onSignal(SIGNAL(selectionChanged()), [](Fixture& f) {
            f.type("12");
            f.key(Qt::Key_A, Qt::ControlModifier);
        });
        QTest::newRow("a setting's signal") << onSignal(SIGNAL(IntOnlyChanged(bool)), [](Fixture& f) { f.field->SetIntOnly(true); });
        QTest::newRow("IncrementChanged") << onSignal(SIGNAL(IncrementChanged(double)), [](Fixture& f) { f.field->SetIncrement(1); });

        // The field's handlers.
        QTest::newRow("OnChange") << Scenario([](Fixture& f) {
            f.field->OnChange = [&f](QObject*) { f.field->deleteLater(); };
            f.type("5");
        });
        QTest::newRow("OnRangeOut") << Scenario([](Fixture& f) {
            f.field->OnRangeOut = [&f](QObject*) { f.field->deleteLater(); };
            f.field->SetGranControl(true);
            f.type("7");
        });
        QTest::newRow("OnKeyPress") << Scenario([](Fixture& f) {
            f.field->OnKeyPress = [&f](QObject*, char&) { f.field->deleteLater(); };
            f.type("5");
        });
        QTest::newRow("the exception handler") << Scenario([](Fixture& f) {
            SetExceptionHandler([&f](std::exception_ptr) { f.field->deleteLater(); });
            f.field->OnChange = [](QObject*) { throw std::runtime_error("the owner's error"); };
            f.type("5");
        });

        // A deletion asked for outside any event happens in the first loop that runs: here the
        // modal loop of a handler, in the middle of the field's change handling. The handlers
        // capture something, and use it after the loop, as handlers do.
        const auto modalIn = [](const std::function<void(Fixture&, const QString&)>& install) {
            return Scenario([install](Fixture& f) {
                f.field->SetGranControl(true);
                install(f, QStringLiteral("the message"));
                f.field->deleteLater();
                f.type("5");
            });
        };
        QTest::newRow("a modal loop in OnChange") << modalIn([](Fixture& f, const QString& message) {
            f.field->OnChange = [message](QObject*) {
                runModalLoop();
                QCOMPARE(message, QStringLiteral("the message"));
            };
        });
        QTest::newRow("a modal loop in OnRangeOut") << modalIn([](Fixture& f, const QString& message) {
            f.field->OnRangeOut = [message](QObject*) {
                runModalLoop();
                QCOMPARE(message, QStringLiteral("the message"));
            };
        });
        QTest::newRow("a modal loop in OnKeyPress") << modalIn([](Fixture& f, const QString& message) {
            f.field->OnKeyPress = [message](QObject*, char&) {
                runModalLoop();
                QCOMPARE(message, QStringLiteral("the message"));
            };
        });
        QTest::newRow("a modal loop in a slot of valueChanged") << modalIn([](Fixture& f, const QString&) {
            QObject::connect(f.field, &TDigbox::valueChanged, runModalLoop);
        });
        QTest::newRow("a modal loop in the exception handler, in setEnabled()") << Scenario([](Fixture& f) {
            // Disabling the focused field sends it FocusOut, whose read of the half-typed "-"
            // raises the owner's error; Qt goes on with the field after the event.
            f.field->SetRepairOnLeave(true);
            f.type("-");
            SetExceptionHandler([](std::exception_ptr) { runModalLoop(); });
            f.field->OnChange = [](QObject*) { throw std::runtime_error("the owner's error"); };
            f.field->deleteLater();
            f.field->setEnabled(false);
        });
        QTest::newRow("a modal loop in the exception handler") << Scenario([](Fixture& f) {
            SetExceptionHandler([](std::exception_ptr) { runModalLoop(); });
            f.field->OnChange = [](QObject*) { throw std::runtime_error("the owner's error"); };
            f.field->deleteLater();
            f.type("5");
        });

        // The window deleted by such a loop deletes the field at once, in the middle of the
        // program's write or of the user's edit: nothing touches the field afterwards.
        const auto windowGoesDuring = [](const std::function<void(Fixture&)>& install, const std::function<void(Fixture&)>& act) {
            return Scenario([install, act](Fixture& f) {
                f.field->SetGranControl(true);
                install(f);
                f.window->deleteLater();
                act(f); // the window and the field are gone when this returns (Qt 6.4)
            });
        };
        const auto modalHandler = [](QObject*) { runModalLoop(); };
        const auto modalOn = [](auto signal) {
            return [signal](Fixture& f) { QObject::connect(f.field, signal, runModalLoop); };
        };
        const auto secondKeyIsModal = [](Fixture& f) {
            f.field->OnKeyPress = [count = 0](QObject*, char&) mutable {
                if (++count == 2)
                    runModalLoop();
            };
        };
        QTest::newRow("the window deleted by a modal loop in OnChange, in SetText") << windowGoesDuring(
            [modalHandler](Fixture& f) { f.field->OnChange = modalHandler; }, [](Fixture& f) { f.field->SetText("5"); });
        QTest::newRow("the window deleted by a modal loop in OnRangeOut, in SetNumb") << windowGoesDuring(
            [modalHandler](Fixture& f) { f.field->OnRangeOut = modalHandler; },
            [](Fixture& f) { f.field->SetNumb(Variant(7.5)); });
        QTest::newRow("the window deleted by a modal loop in a slot, in a repair") << windowGoesDuring(
            [](Fixture& f) {
                f.field->SetVGran(2);
                f.field->SetHGran(1); // the repair's "0" lies outside
                QObject::connect(f.field, &TDigbox::GranErrorChanged, runModalLoop);
            },
            [](Fixture& f) { f.field->SetText("abc"); });
        QTest::newRow("the window deleted by a modal loop in OnChange, in a step") << windowGoesDuring(
            [modalHandler](Fixture& f) {
                f.field->SetIncrement(1);
                f.field->OnChange = modalHandler;
            },
            [](Fixture& f) { f.field->Step(1); });
        QTest::newRow("the window deleted by a modal loop in OnKeyPress, in a paste") << windowGoesDuring(
            secondKeyIsModal, [](Fixture& f) {
                QGuiApplication::clipboard()->setText(QStringLiteral("12"));
                f.key(Qt::Key_V, Qt::ControlModifier);
            });
        QTest::newRow("the window deleted by a modal loop in OnKeyPress, in a drop") << windowGoesDuring(
            secondKeyIsModal, [](Fixture& f) { f.drop(QStringLiteral("12")); });
        QTest::newRow("the window deleted by a modal loop in OnKeyPress, in a commit") << windowGoesDuring(
            secondKeyIsModal, [](Fixture& f) {
                QInputMethodEvent commit;
                commit.setCommitString(QStringLiteral("12"));
                QCoreApplication::sendEvent(f.field, &commit);
            });
        QTest::newRow("the window deleted by a modal loop in a slot of inputRejected, in a paste") << windowGoesDuring(
            modalOn(&QLineEdit::inputRejected), [](Fixture& f) {
                QGuiApplication::clipboard()->setText(QStringLiteral("1.2.3")); // refused whole
                f.key(Qt::Key_V, Qt::ControlModifier);
            });
        QTest::newRow("the window deleted by a modal loop in a slot of inputRejected, in a key") << windowGoesDuring(
            modalOn(&QLineEdit::inputRejected), [](Fixture& f) { f.type("x"); });
        QTest::newRow("the window deleted by a modal loop in a slot of Changed, in an integer rewrite") << windowGoesDuring(
            [](Fixture& f) {
                f.field->SetIntOnly(true);
                QObject::connect(f.field, &TDigbox::Changed, runModalLoop);
            },
            [](Fixture& f) { f.field->SetText("12E-1"); });
        QTest::newRow("the window deleted by a modal loop in a slot of Changed, in Enter") << windowGoesDuring(
            [](Fixture& f) {
                f.field->SetRepairOnLeave(true);
                f.type("-"); // half typed: read on Enter
                QObject::connect(f.field, &TDigbox::Changed, runModalLoop);
            },
            [](Fixture& f) { f.key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); });
        // Enter ends the typing in steps, each of which may run the owner's slots: the number held
        // back is told, a bad number corrected, an expression evaluated.
        QTest::newRow("the window deleted by a modal loop in valueModified, in Enter") << windowGoesDuring(
            [](Fixture& f) {
                f.field->setKeyboardTracking(false);
                f.type("7");
                QObject::connect(f.field, &TDigbox::valueModified, runModalLoop);
            },
            [](Fixture& f) { f.key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); });
        QTest::newRow("the window deleted by a modal loop in a slot of Changed, in a correction") << windowGoesDuring(
            [](Fixture& f) {
                f.field->setRange(1, 9);
                f.field->setCorrectionMode(TDigbox::CorrectToNearestValue);
                f.type("50");
                QObject::connect(f.field, &TDigbox::Changed, runModalLoop);
            },
            [](Fixture& f) { f.key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); });
        QTest::newRow("the window deleted by a modal loop in a slot of Changed, in an expression") << windowGoesDuring(
            [](Fixture& f) {
                f.field->setAcceptsExpression(true);
                f.type("2*3");
                QObject::connect(f.field, &TDigbox::Changed, runModalLoop);
            },
            [](Fixture& f) { f.key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); });
        QTest::newRow("the window deleted by a modal loop in a setting's signal") << windowGoesDuring(
            modalOn(&TDigbox::IntOnlyChanged), [](Fixture& f) { f.field->SetIntOnly(true); });
        QTest::newRow("the window deleted by a modal loop in a bound's signal") << windowGoesDuring(
            modalOn(&TDigbox::VGranChanged), [](Fixture& f) { f.field->SetVGran(5); });
        QTest::newRow("the window deleted by a modal loop in LocaleSeparatorChanged") << windowGoesDuring(
            modalOn(&TDigbox::LocaleSeparatorChanged), [](Fixture& f) { f.field->SetLocaleSeparator(true); });

        // The window goes, with the field focused.
        QTest::newRow("its window closed (WA_DeleteOnClose)") << Scenario([](Fixture& f) {
            f.type("12");
            f.window->close();
        });
        QTest::newRow("moved to another window, then deleted") << Scenario([](Fixture& f) {
            f.type("12");
            auto* second = new QWidget;
            second->setAttribute(Qt::WA_DeleteOnClose);
            f.field->setParent(second);
            second->show();
            second->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(second));
            f.field->setFocus();
            QTest::sendKeyEvent(QTest::Click, second->windowHandle(), Qt::Key_3, QStringLiteral("3"), Qt::NoModifier);
            QCOMPARE(f.field->text(), QStringLiteral("123"));
            second->close();
        });

        // Deleted by a slot of Changed in the middle of each kind of edit.
        const auto during = [](const Scenario& edit) {
            return Scenario([edit](Fixture& f) {
                f.type("12");
                f.deleteFieldOn(SIGNAL(Changed()));
                edit(f);
            });
        };
        QTest::newRow("a paste") << during([](Fixture& f) {
            QGuiApplication::clipboard()->setText(QStringLiteral("34"));
            f.key(Qt::Key_V, Qt::ControlModifier);
        });
        QTest::newRow("a paste from the context menu's slot") << during([](Fixture& f) {
            QGuiApplication::clipboard()->setText(QStringLiteral("34"));
            f.field->paste();
        });
        QTest::newRow("an undo") << during([](Fixture& f) { f.key(Qt::Key_Z, Qt::ControlModifier); });
        QTest::newRow("a drop") << during([](Fixture& f) { f.drop(QStringLiteral("7")); });
        QTest::newRow("a step of the wheel") << during([](Fixture& f) {
            f.field->SetIncrement(1);
            QWheelEvent wheel(QPointF(2, 2), f.field->mapToGlobal(QPointF(2, 2)), {}, QPoint(0, QWheelEvent::DefaultDeltasPerStep),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(f.field, &wheel);
        });
        QTest::newRow("a step of the Up key") << during([](Fixture& f) {
            f.field->SetIncrement(1);
            f.key(Qt::Key_Up);
        });
    }

    void deletedByTheEventLoop()
    {
        QFETCH(Scenario, scenario);
        Fixture f;
        QVERIFY(f.field->hasFocus());
        scenario(f);
        if (QTest::currentTestFailed())
            return;
        Fixture::settle();
        QVERIFY(f.field.isNull());
        // What is left of the window still takes keys.
        if (f.window)
            f.key(Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    }

    // An item view deletes its editor with deleteLater() whenever editing ends.
    void asAnItemViewsEditor_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("Enter commits") << "enter";
        QTest::newRow("Escape cancels") << "escape";
        QTest::newRow("a click on another cell") << "click";
        QTest::newRow("the model reset while editing") << "reset";
        QTest::newRow("the view closed") << "close";
    }

    void asAnItemViewsEditor()
    {
        QFETCH(QString, ending);
        Table table;
        QPointer<TDigbox> editor = table.delegate.lastEditor;
        QVERIFY(editor);
        QVERIFY(editor->hasFocus());
        editor->selectAll();
        table.key(Qt::Key_4, QStringLiteral("4"));
        table.key(Qt::Key_2, QStringLiteral("2"));
        QCOMPARE(editor->text(), QStringLiteral("42"));
        if (ending == "enter") {
            table.key(Qt::Key_Return, QStringLiteral("\r"));
        } else if (ending == "escape") {
            table.key(Qt::Key_Escape);
        } else if (ending == "click") {
            const QRect cell = table.view.visualRect(table.model.index(2, 1));
            QTest::mouseClick(table.view.viewport(), Qt::LeftButton, {}, cell.center());
        } else if (ending == "reset") {
            table.model.clear();
        } else {
            table.view.close();
        }
        Fixture::settle();
        QVERIFY(editor.isNull());
        if (ending == "enter" || ending == "click")
            QCOMPARE(table.model.data(table.model.index(0, 0)).toString(), QStringLiteral("42"));
        if (ending == "escape")
            QCOMPARE(table.model.data(table.model.index(0, 0)).toDouble(), 0.5);
    }
};

QTEST_MAIN(tst_Lifetime)
#include "Lifetime_test.moc"
