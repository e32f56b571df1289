// SPDX-License-Identifier: MIT
#include <Digbox/component/Digbox.h>
#include <Digbox/component/ExceptionHandler.h>
#include <Digbox/component/QtColor.h>
#include <Digbox/component/Translation.h>

#include <Digbox/runtime/errors.h>
#include <Digbox/runtime/numbertext.h>

#include "fixtures.h"

#include <QtCore/QMimeData>
#include <QtGui/QAccessible>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QClipboard>
#include <QtGui/QStandardItemModel>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDataWidgetMapper>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>

using namespace Digbox;

Q_DECLARE_METATYPE(Variant::Type)

namespace {

// A field with the owner's handlers attached, recording what each saw.
struct Field {
    struct Seen {
        std::string text;
        bool granError;
    };

    TDigbox box;
    std::vector<Seen> changes;   // at each OnChange
    std::vector<Seen> rangeOuts; // at each OnRangeOut
    std::vector<int> keys;       // at each OnKeyPress

    Field()
    {
        box.OnChange = [this](QObject* sender) {
            QCOMPARE(sender, &box);
            changes.push_back({box.Text(), box.GranError()});
        };
        box.OnRangeOut = [this](QObject* sender) {
            QCOMPARE(sender, &box);
            rangeOuts.push_back({box.Text(), box.GranError()});
        };
        box.OnKeyPress = [this](QObject*, char& key) { keys.push_back(static_cast<unsigned char>(key)); };
    }

    // Puts a text in place the way a form's stored text arrives, without a change notice.
    void plant(const QString& text)
    {
        const QSignalBlocker quiet(&box);
        box.setText(text);
    }

    void clearRecords()
    {
        changes.clear();
        rangeOuts.clear();
        keys.clear();
    }

    std::vector<std::string> changeTexts() const
    {
        std::vector<std::string> texts;
        for (const Seen& seen : changes)
            texts.push_back(seen.text);
        return texts;
    }
};

std::uint8_t flagsFrom(const QString& names)
{
    std::uint8_t flags = 0;
    for (const QString& name : names.split(' ', Qt::SkipEmptyParts)) {
        if (name == "IntOnly")
            flags |= DigboxFlag::IntOnly;
        else if (name == "PositiveOnly")
            flags |= DigboxFlag::PositiveOnly;
        else if (name == "NotExp")
            flags |= DigboxFlag::NotExp;
        else if (name == "GranControl")
            flags |= DigboxFlag::GranControl;
    }
    return flags;
}

void applyFlags(TDigbox& box, std::uint8_t flags)
{
    box.SetIntOnly(flags & DigboxFlag::IntOnly);
    box.SetPositiveOnly(flags & DigboxFlag::PositiveOnly);
    box.SetNotExp(flags & DigboxFlag::NotExp);
    box.SetGranControl(flags & DigboxFlag::GranControl);
}

} // namespace

class tst_TDigbox : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        SetDecimalSeparator(',');
        collectHandledErrors(m_handled);
    }
    void cleanup()
    {
        SetExceptionHandler({});
        SetDecimalSeparator('.');
    }

    void defaults()
    {
        Field f;
        QVERIFY(!f.box.IntOnly() && !f.box.PositiveOnly() && !f.box.NotExp() && !f.box.GranControl());
        QVERIFY(!f.box.GranError());
        QCOMPARE(f.box.VGran(), 0.0);
        QCOMPARE(f.box.HGran(), 0.0);
        QCOMPARE(f.box.GranColor(), clRed);
        QCOMPARE(f.box.FontColor(), clWindowText);
        QCOMPARE(f.box.Text(), "");
        QVERIFY(f.changes.empty()); // no change notice at construction

        // The published properties, in their order, each with a signal that tells when it moved.
        const QMetaObject* meta = f.box.metaObject();
        QStringList names;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            names << meta->property(i).name();
            QVERIFY2(meta->property(i).hasNotifySignal(), meta->property(i).name());
        }
        QCOMPARE(names, (QStringList{"Numb", "value", "IntOnly", "PositiveOnly", "NotExp", "GranControl", "VGran",
                                     "HGran", "GranColor", "GranError", "acceptableNumber", "Increment", "RepairOnLeave",
                                     "LocaleSeparator", "stepType", "keyboardTracking", "allowEmpty", "required", "correctionMode",
                                     "displayDecimals", "groupSeparatorShown", "acceptsExpression", "prefix", "suffix",
                                     "siPrefixes", "buttonSymbols", "minimum", "maximum", "singleStep"}));
        QCOMPARE(f.box.Increment(), 0.0);   // stepping off
        QVERIFY(!f.box.RepairOnLeave());    // every change repaired at once
        QVERIFY(!f.box.LocaleSeparator());  // the program's one separator
        QCOMPARE(f.box.value(), 0.0);       // the empty text reads as 0
        QVERIFY(f.box.setProperty("VGran", 12.5));
        QCOMPARE(f.box.VGran(), 12.5);
        QCOMPARE(f.box.property("GranColor").value<QColor>(), QColor(Qt::red));
        QVERIFY(f.box.setProperty("GranColor", QColor(0, 128, 255)));
        QCOMPARE(f.box.GranColor(), TColor(0xFF8000));
    }

    void optionsOnlyStoreTheirBit()
    {
        Field f;
        f.plant("1,5");
        f.box.SetIntOnly(true);
        f.box.SetGranControl(true);
        QCOMPARE(f.box.Text(), "1,5"); // not tested again until the next read
        QVERIFY(f.changes.empty());
        QVERIFY(f.box.IntOnly() && f.box.GranControl() && !f.box.PositiveOnly());
        QCOMPARE(VarToFloat(f.box.Numb()), 0.0);
        QCOMPARE(f.box.Text(), "0");
        f.box.SetIntOnly(false);
        QVERIFY(!f.box.IntOnly() && f.box.GranControl());
    }

    void filterKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("separator");
        QTest::addColumn<int>("result");

        QTest::newRow("backspace") << 8 << "" << 0 << "IntOnly NotExp" << int(',') << 8;
        QTest::newRow("enter") << 13 << "5" << 1 << "" << int(',') << 13;
        QTest::newRow("digit anywhere") << int('7') << "-5E3" << 0 << "IntOnly PositiveOnly" << int(',') << int('7');
        QTest::newRow("dot becomes comma") << int('.') << "12" << 2 << "" << int(',') << int(',');
        QTest::newRow("comma becomes dot") << int(',') << "12" << 2 << "" << int('.') << int('.');
        QTest::newRow("separator in integer mode") << int(',') << "12" << 2 << "IntOnly" << int(',') << 0;
        QTest::newRow("second separator") << int('.') << "1,2" << 0 << "" << int(',') << 0;
        QTest::newRow("separator after the exponent") << int(',') << "12E5" << 4 << "" << int(',') << 0;
        QTest::newRow("separator right after the letter") << int('.') << "12E" << 3 << "" << int('.') << 0;
        QTest::newRow("separator before the exponent") << int(',') << "12E5" << 1 << "" << int(',') << int(',');
        QTest::newRow("other locale's separator in text") << int('.') << "1.2" << 3 << "" << int(',') << int(',');
        QTest::newRow("minus at start") << int('-') << "5" << 0 << "" << int(',') << int('-');
        QTest::newRow("minus at start again") << int('-') << "-5" << 0 << "" << int(',') << int('-');
        QTest::newRow("minus at start, positive only") << int('-') << "5" << 0 << "PositiveOnly" << int(',') << 0;
        QTest::newRow("minus after E") << int('-') << "5E" << 2 << "PositiveOnly" << int(',') << int('-');
        QTest::newRow("minus after e") << int('-') << "5e" << 2 << "" << int(',') << 0;
        QTest::newRow("minus after digit") << int('-') << "5" << 1 << "" << int(',') << 0;
        QTest::newRow("letter e") << int('e') << "5" << 1 << "" << int(',') << int('E');
        QTest::newRow("letter x") << int('x') << "5" << 1 << "" << int(',') << int('E');
        QTest::newRow("Cyrillic letter") << 0xE4 << "5" << 1 << "" << int(',') << int('E');
        QTest::newRow("letter at start") << int('E') << "5" << 0 << "" << int(',') << 0;
        QTest::newRow("letter after leading minus") << int('e') << "-5" << 1 << "" << int(',') << 0;
        QTest::newRow("letter after minus and digit") << int('e') << "-5" << 2 << "" << int(',') << int('E');
        QTest::newRow("second exponent") << int('e') << "5E3" << 3 << "" << int(',') << 0;
        QTest::newRow("lower-case e does not count") << int('e') << "5e3" << 3 << "" << int(',') << int('E');
        QTest::newRow("letter with NotExp") << int('e') << "5" << 1 << "NotExp" << int(',') << 0;
        QTest::newRow("space") << int(' ') << "5" << 1 << "" << int(',') << 0;
        QTest::newRow("plus") << int('+') << "" << 0 << "" << int(',') << 0;
        QTest::newRow("Ctrl+V") << 22 << "5" << 1 << "" << int(',') << 0;
        QTest::newRow("Ctrl+C") << 3 << "5" << 1 << "" << int(',') << 0;
        QTest::newRow("code 191 is no letter") << 191 << "5" << 1 << "" << int(',') << 0;
    }

    void filterKey()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, flags);
        QFETCH(int, separator);
        QFETCH(int, result);
        const char out = FilterKey(static_cast<char>(key), text.toStdString(), caret, flagsFrom(flags),
                                   static_cast<char>(separator));
        QCOMPARE(static_cast<unsigned char>(out), result);
    }

    void typing_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("start");  // planted before typing
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");

        QTest::newRow("dot appends the comma") << "" << QChar(',') << "12" << "." << "12,";
        QTest::newRow("comma appends the dot") << "" << QChar('.') << "12" << "," << "12.";
        QTest::newRow("no second separator") << "" << QChar(',') << "12" << ".5.," << "12,5";
        QTest::newRow("integer mode takes no separator") << "IntOnly" << QChar(',') << "12" << ".,3" << "123";
        QTest::newRow("letters make one E") << "" << QChar(',') << "5" << "eдxE3" << "5E3";
        QTest::newRow("no separator in the exponent") << "" << QChar(',') << "12" << "e5,5" << "12E55";
        QTest::newRow("Cyrillic letter") << "" << QChar('.') << "5" << "д" << "5E";
        QTest::newRow("minus after E") << "PositiveOnly" << QChar(',') << "5" << "e-3" << "5E-3";
        QTest::newRow("minus after digit") << "" << QChar(',') << "5" << "-" << "5";
        QTest::newRow("minus at start") << "" << QChar(',') << "5" << "<-" << "-5";
        QTest::newRow("minus at start, positive only") << "PositiveOnly" << QChar(',') << "5" << "<-" << "5";
        QTest::newRow("second leading minus is repaired") << "" << QChar(',') << "-5" << "<-" << "0";
        QTest::newRow("lone minus is repaired") << "" << QChar(',') << "" << "-" << "0";
        QTest::newRow("letter at start") << "" << QChar(',') << "5" << "<e" << "5";
        QTest::newRow("NotExp refuses letters") << "NotExp" << QChar(',') << "5" << "eE" << "5";
        QTest::newRow("space and plus") << "" << QChar(',') << "5" << " +" << "5";
        QTest::newRow("backspace") << "" << QChar(',') << "123" << "\b" << "12";
        QTest::newRow("integer mode keeps E") << "IntOnly" << QChar(',') << "2" << "e3" << "2E3";
        QTest::newRow("integer mode repairs E- at once") << "IntOnly" << QChar(',') << "35" << "e-1" << "351";
    }

    void typing()
    {
        QFETCH(QString, flags);
        QFETCH(QChar, separator);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        SetDecimalSeparator(static_cast<char>(separator.unicode()));
        Field f;
        applyFlags(f.box, flagsFrom(flags));
        f.plant(start);
        f.box.end(false);
        typeKeys(&f.box, keys);
        QCOMPARE(QString::fromStdString(f.box.Text()), expected);
        QVERIFY(m_handled.isEmpty());
    }

    void separatorIsReadAtEachKeystroke()
    {
        Field f;
        typeKeys(&f.box, "1.");
        QCOMPARE(f.box.Text(), "1,");
        f.plant("1");
        f.box.end(false);
        SetDecimalSeparator('.');
        typeKeys(&f.box, ",");
        QCOMPARE(f.box.Text(), "1.");
    }

    void separatorInsideASelectionStillCounts()
    {
        Field f;
        f.plant("1,5");
        f.box.setSelection(1, 1); // the comma
        typeKeys(&f.box, ".");
        QCOMPARE(f.box.Text(), "1,5");
    }

    void ownerSeesTheFilteredKey()
    {
        Field f;
        f.plant("5");
        f.box.end(false);
        typeKeys(&f.box, " +.");
        QTest::keyClick(&f.box, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(&f.box, Qt::Key_V, Qt::ControlModifier); // the edit's own paste, not a character
        QCOMPARE(f.keys, (std::vector<int>{0, 0, ',', 0}));
    }

    void standardEditingKeysDoWhatTheirMenuEntriesDo_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("keyNumber"); // the QKeySequence::StandardKey they are
        QTest::addColumn<QString>("entry"); // the context menu's entry, up to its tab
        QTest::addColumn<QString>("text");  // the text afterwards
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("clipboard");
        // Each starts from "3" and "7" typed, "3" selected, "1.5" on the clipboard.
        QTest::newRow("select all") << "Ctrl+A" << int(QKeySequence::SelectAll) << "Select All" << "37" << "37" << "1.5";
        QTest::newRow("copy") << "Ctrl+C" << int(QKeySequence::Copy) << "&Copy" << "37" << "3" << "3";
        QTest::newRow("cut") << "Ctrl+X" << int(QKeySequence::Cut) << "Cu&t" << "7" << "" << "3";
        // The paste path: through the filter, as if typed over the selection.
        QTest::newRow("paste") << "Ctrl+V" << int(QKeySequence::Paste) << "&Paste" << "1,57" << "" << "1.5";
        QTest::newRow("undo") << "Ctrl+Z" << int(QKeySequence::Undo) << "&Undo" << "3" << "" << "1.5";
        QTest::newRow("redo, after an undo")
            << "Ctrl+Shift+Z" << int(QKeySequence::Redo) << "&Redo" << "37" << "" << "1.5";
    }

    void standardEditingKeysDoWhatTheirMenuEntriesDo()
    {
        QFETCH(QString, keys);
        QFETCH(int, keyNumber);
        const auto key = QKeySequence::StandardKey(keyNumber);
        QFETCH(QString, entry);
        QFETCH(QString, text);
        QFETCH(QString, selected);
        QFETCH(QString, clipboard);
        const QKeySequence sequence(keys);
        QVERIFY(QKeySequence::keyBindings(key).contains(sequence));
        for (const bool byMenu : {false, true}) {
            Field f;
            typeKeys(&f.box, "3<"); // a move of the caret between the two: two steps to undo
            QTest::keyClick(&f.box, Qt::Key_End);
            typeKeys(&f.box, "7");
            if (key == QKeySequence::Redo)
                f.box.undo();
            f.box.setSelection(0, 1);
            QGuiApplication::clipboard()->setText("1.5");
            f.clearRecords();
            if (byMenu) {
                const std::unique_ptr<QMenu> menu(f.box.createStandardContextMenu());
                QAction* action = nullptr;
                for (QAction* a : menu->actions()) {
                    if (a->text().section(u'\t', 0, 0) == entry)
                        action = a;
                }
                QVERIFY(action);
                // The entry names Qt's own key again.
                QCOMPARE(action->text().section(u'\t', 1), QKeySequence(key).toString(QKeySequence::NativeText));
                action->trigger();
            } else {
                QTest::keySequence(&f.box, sequence);
            }
            QCOMPARE(QString::fromStdString(f.box.Text()), text);
            QCOMPARE(f.box.selectedText(), selected);
            QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
            // None of them is a character for the filter; a paste's characters pass it as typed.
            QCOMPARE(f.keys.size(), key == QKeySequence::Paste ? 3u : 0u);
        }
    }

    void pasteIsFilteredAsTyping_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("before"); // "|" marks the caret, "[...]" the selection
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::newRow("refused characters left out") << "" << "40|" << "+/" << "40";
        QTest::newRow("either separator becomes the field's") << "" << "|" << "2.5" << "2,5";
        QTest::newRow("a second separator, refused whole") << "" << "1,5|" << "2,5.5" << "1,5";
        QTest::newRow("any letter is the one exponent") << "" << "|" << "1.5e3x" << "1,5E3";
        QTest::newRow("minus at the start and after E only") << "" << "|" << "-1-e-5" << "-1E-5";
        QTest::newRow("integers take no separator") << "IntOnly" << "|" << "1234.5" << "12345";
        QTest::newRow("over the selection") << "" << "[37]" << "-2,5e3" << "-2,5E3";
        QTest::newRow("nothing passes: the selection stays") << "" << "[37]" << "xy" << "37";
        QTest::newRow("in the middle") << "" << "1|5" << "e-" << "1E-5";
    }

    void pasteIsFilteredAsTyping()
    {
        QFETCH(QString, flag);
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        Field f;
        if (!flag.isEmpty())
            QVERIFY(f.box.setProperty(qPrintable(flag), true));
        const qsizetype open = before.indexOf(u'['), caret = before.indexOf(u'|');
        f.box.SetText(QString(before).remove(u'[').remove(u']').remove(u'|').toStdString());
        if (open >= 0)
            f.box.setSelection(int(open), int(before.indexOf(u']') - open - 1));
        else
            f.box.setCursorPosition(int(caret));
        QGuiApplication::clipboard()->setText(pasted);
        f.clearRecords();
        QTest::keySequence(&f.box, QKeySequence::Paste);
        QCOMPARE(QString::fromStdString(f.box.Text()), after);
        const bool unchanged = after == before.remove(u'|').remove(u'[').remove(u']');
        QCOMPARE(f.changes.size(), unchanged ? 0u : 1u); // one edit
        if (!unchanged)
            QVERIFY(f.keys.size() >= std::size_t(pasted.size())); // each character met the owner's key handler
    }

    // A paste read whole as a number of the locale goes in whole or not at all: an error of the key
    // handler part-way leaves the text as it was, where a part of the number would be another one.
    void aNumberReadWholeIsNotCutShortByAKeyHandlersError()
    {
        TDigbox box;
        box.setLocale(QLocale(QLocale::German));
        box.SetLocaleSeparator(true);
        box.SetText("99");
        box.selectAll();
        QStringList handled;
        collectHandledErrors(handled);
        int keys = 0;
        box.OnKeyPress = [&keys](QObject*, char&) {
            if (++keys == 3)
                throw std::runtime_error("the owner's error");
        };
        QGuiApplication::clipboard()->setText(QStringLiteral("1.234,56"));
        QTest::keySequence(&box, QKeySequence::Paste);
        QCOMPARE(box.Text(), "99");
        QCOMPARE(handled, QStringList{"the owner's error"});
        SetExceptionHandler(nullptr);
    }

    // Each edit of the user's is one step back, repairs included; a program's write starts afresh.
    void undoBringsBackWhatTheFieldShowed()
    {
        Field f;
        f.box.SetText("-5");
        QTest::keyClick(&f.box, Qt::Key_Home);
        QGuiApplication::clipboard()->setText("-");
        f.clearRecords();
        QTest::keySequence(&f.box, QKeySequence::Paste); // "--5" does not read: repaired at once
        QCOMPARE(f.changeTexts(), (std::vector<std::string>{"0", "0"}));
        typeKeys(&f.box, "7");
        QCOMPARE(f.box.Text(), "07");
        QTest::keySequence(&f.box, QKeySequence::Undo);
        QCOMPARE(f.box.Text(), "0");
        QTest::keySequence(&f.box, QKeySequence::Undo);
        QCOMPARE(f.box.Text(), "-5"); // the paste and its repair, taken back as one
        QCOMPARE(f.box.cursorPosition(), 0); // where it stood before the paste
        QVERIFY(!f.box.isUndoAvailable());
        QTest::keySequence(&f.box, QKeySequence::Undo); // nothing from before the program's write
        QCOMPARE(f.box.Text(), "-5");
        QTest::keySequence(&f.box, QKeySequence::Redo);
        QTest::keySequence(&f.box, QKeySequence::Redo);
        QCOMPARE(f.box.Text(), "07");
        QVERIFY(!f.box.isRedoAvailable());
        QTest::keySequence(&f.box, QKeySequence::Undo);
        typeKeys(&f.box, "9"); // a new edit: the "7" that redo would have brought back is gone
        QTest::keySequence(&f.box, QKeySequence::Undo);
        QCOMPARE(f.box.Text(), "0");
        QTest::keySequence(&f.box, QKeySequence::Redo);
        QTest::keySequence(&f.box, QKeySequence::Redo);
        QCOMPARE(f.box.Text(), "09");
        f.box.SetNumb(Variant(3.0));
        QVERIFY(!f.box.isUndoAvailable());
    }

    void read_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Variant::Type>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("notices"); // change notices the read raised

        const auto Double = Variant::Type::Double;
        const auto Byte = Variant::Type::Byte;
        QTest::newRow("empty") << "" << "" << Byte << 0.0 << "0" << 1;
        QTest::newRow("12") << "" << "12" << Double << 12.0 << "12" << 0;
        QTest::newRow("12, integer mode") << "IntOnly" << "12" << Double << 12.0 << "12" << 0;
        QTest::newRow("fraction") << "" << "-1,5" << Double << -1.5 << "-1,5" << 0;
        QTest::newRow("lone minus") << "" << "-" << Byte << 0.0 << "0" << 1;
        QTest::newRow("double minus") << "" << "--5" << Byte << 0.0 << "0" << 1;
        QTest::newRow("other separator") << "" << "1.5" << Byte << 0.0 << "0" << 1;
        QTest::newRow("too large for a double") << "" << "1E400" << Byte << 0.0 << "0" << 1;
        QTest::newRow("exponent letter alone") << "" << "5E" << Double << 5.0 << "5E" << 0;
        QTest::newRow("negative, positive only") << "PositiveOnly" << "-3" << Byte << 0.0 << "0" << 1;
        QTest::newRow("small exponent, positive only") << "PositiveOnly" << "2E-3" << Double << 0.002 << "2E-3" << 0;
        QTest::newRow("7E-1 rounds") << "IntOnly" << "7E-1" << Double << 1.0 << "1" << 1;
        QTest::newRow("25E-1 ties to even") << "IntOnly" << "25E-1" << Double << 2.0 << "2" << 1;
        QTest::newRow("35E-1 ties to even") << "IntOnly" << "35E-1" << Double << 4.0 << "4" << 1;
        QTest::newRow("2E3 stays") << "IntOnly" << "2E3" << Double << 2000.0 << "2E3" << 0;
        QTest::newRow("fraction left from before") << "IntOnly" << "1,5" << Byte << 0.0 << "0" << 1;
        QTest::newRow("eleven digits") << "IntOnly" << "99999999999" << Byte << 0.0 << "0" << 1;
        QTest::newRow("lower-case e in integer mode") << "IntOnly" << "2e3" << Byte << 0.0 << "0" << 1;
        // -2 is repaired to "0" inside the first repair; the outer read then finds "0", a Double.
        QTest::newRow("rounded negative, positive only")
            << "IntOnly PositiveOnly" << "-15E-1" << Double << 0.0 << "0" << 2;
    }

    void read()
    {
        QFETCH(QString, flags);
        QFETCH(QString, text);
        QFETCH(Variant::Type, type);
        QFETCH(double, value);
        QFETCH(QString, after);
        QFETCH(int, notices);
        Field f;
        applyFlags(f.box, flagsFrom(flags));
        f.plant(text);
        const Variant numb = f.box.Numb();
        QCOMPARE(numb.type(), type);
        QCOMPARE(VarToFloat(numb), value);
        QCOMPARE(QString::fromStdString(f.box.Text()), after);
        QCOMPARE(int(f.changes.size()), notices);
        // Whatever the read left reads cleanly.
        f.clearRecords();
        f.box.Numb();
        QCOMPARE(QString::fromStdString(f.box.Text()), after);
        QVERIFY(f.changes.empty());
    }

    void readErrorsLeaveTheText()
    {
        Field f;
        f.box.SetIntOnly(true);
        f.plant("3E9");
        QVERIFY_THROWS_EXCEPTION(ERangeError, f.box.Numb());
        QCOMPARE(f.box.Text(), "3E9");
        f.plant("1E30");
        QVERIFY_THROWS_EXCEPTION(EInvalidOp, f.box.Numb());
        QCOMPARE(f.box.Text(), "1E30");
        QVERIFY(f.changes.empty());
    }

    void write()
    {
        Field f;
        f.box.SetNumb(Variant(1.5));
        QCOMPARE(f.box.Text(), "1,5");
        f.box.SetNumb(Variant(1e-5));
        QCOMPARE(f.box.Text(), "1E-5");
        f.clearRecords();
        f.box.SetNumb(Variant(0.00001));
        QVERIFY(f.changes.empty()); // the same text: no change

        f.box.SetIntOnly(true);
        f.box.SetNumb(Variant(3.5));
        QCOMPARE(f.box.Text(), "4");
        f.box.SetNumb(Variant(std::int32_t{-7}));
        QCOMPARE(f.box.Text(), "-7");
        f.clearRecords();
        QVERIFY_THROWS_EXCEPTION(EVariantOverflowError, f.box.SetNumb(Variant(3e9)));
        QVERIFY_THROWS_EXCEPTION(EInvalidOp, f.box.SetNumb(Variant(1e30)));
        QCOMPARE(f.box.Text(), "-7");
        QVERIFY(f.changes.empty());
    }

    void aWriteAtTheEdgeOfTheDoublesReadsBack()
    {
        Field f;
        for (const double value : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                   1.797693134862315e308}) {
            f.box.SetNumb(Variant(value));
            const std::string written = f.box.Text();
            QCOMPARE(written, value > 0 ? "1,79769313486231E308" : "-1,79769313486231E308");
            QCOMPARE(VarToFloat(f.box.Numb()), std::copysign(LargestReadableFloat, value));
            QCOMPARE(f.box.Text(), written); // not repaired
        }
        f.box.SetNumb(Variant(1.79769313486230e308)); // below the edge: as ever
        QCOMPARE(f.box.Text(), "1,7976931348623E308");
    }

    void readingThePropertyChangesNothing_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value"); // what a read gives
        QTest::newRow("a number") << "" << "-1,5" << true << -1.5;
        QTest::newRow("a text a read repairs") << "" << "abc" << true << 0.0;
        QTest::newRow("lone minus") << "" << "-" << true << 0.0;
        QTest::newRow("negative, positive only") << "PositiveOnly" << "-3" << true << 0.0;
        QTest::newRow("7E-1 rounds") << "IntOnly" << "7E-1" << true << 1.0;
        QTest::newRow("a read raises ERangeError") << "IntOnly" << "3E9" << false << 0.0;
        QTest::newRow("a read raises EInvalidOp") << "IntOnly GranControl" << "1E30" << false << 0.0;
    }

    void readingThePropertyChangesNothing()
    {
        QFETCH(QString, flags);
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        Field f;
        applyFlags(f.box, flagsFrom(flags));
        f.box.OnChange = [](QObject*) { throw std::runtime_error("no handler may run"); };
        f.plant(text);
        // As a form designer, an inspector or a binding reads it: through Qt's property system.
        const QVariant read = f.box.metaObject()->property(f.box.metaObject()->indexOfProperty("Numb")).read(&f.box);
        QVERIFY(read.canConvert<Variant>());
        const Variant numb = read.value<Variant>();
        QCOMPARE(!numb.isEmpty(), isNumber);
        QCOMPARE(VarToFloat(numb), value);
        QCOMPARE(QString::fromStdString(f.box.Text()), text);
        QVERIFY(!f.box.GranError());
        QVERIFY(m_handled.isEmpty());
    }

    void writeNegativeWithPositiveOnlyIsRepairedInside()
    {
        Field f;
        f.box.SetPositiveOnly(true);
        f.box.SetNumb(Variant(std::int32_t{-5}));
        QCOMPARE(f.box.Text(), "0");
        QCOMPARE(f.changeTexts(), (std::vector<std::string>{"0", "0"}));
    }

    void typedMinusIsRepairedAndSeenTwice()
    {
        Field f;
        typeKeys(&f.box, "-");
        QCOMPARE(f.changeTexts(), (std::vector<std::string>{"0", "0"}));
    }

    // Every event of the field as a signal, each right before its handler, in the documented
    // order: GranErrorChanged, RangeOut with OnRangeOut, valueChanged, Changed with OnChange.
    void signalsComeRightBeforeTheirHandlers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("in range") << "2" << QStringList{"value 2", "Changed 2", "OnChange 2"};
        QTest::newRow("out of range")
            << "5"
            << QStringList{"RangeOut 5", "OnRangeOut 5", "GranError true", "value 5", "Changed 5", "OnChange 5"};
        // The emptied field is repaired to "0" in a nested change, which brings it back in range.
        QTest::newRow("back in range") << "5\b"
                                       << QStringList{"RangeOut 5", "OnRangeOut 5", "GranError true", "value 5",
                                                      "Changed 5",  "OnChange 5",   "GranError false", "value 0",
                                                      "Changed 0",  "OnChange 0",   "Changed 0",       "OnChange 0"};
        // The repair runs the change handling nested: both runs hear of the final text "0", and
        // the number never moved.
        QTest::newRow("repaired") << "-" << QStringList{"Changed 0", "OnChange 0", "Changed 0", "OnChange 0"};
    }
    void signalsComeRightBeforeTheirHandlers()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, events);
        TDigbox box;
        box.SetGranControl(true);
        box.SetVGran(3);
        QStringList seen;
        const auto record = [&](const QString& event) { seen << event + ' ' + box.text(); };
        connect(&box, &TDigbox::GranErrorChanged, [&](bool error) { seen << (error ? "GranError true" : "GranError false"); });
        connect(&box, &TDigbox::RangeOut, [&] { record("RangeOut"); });
        box.OnRangeOut = [&](QObject*) { record("OnRangeOut"); };
        connect(&box, &TDigbox::valueChanged, [&](double value) { seen << "value " + QString::number(value); });
        connect(&box, &TEdit::Changed, [&] { record("Changed"); });
        box.OnChange = [&](QObject*) { record("OnChange"); };
        typeKeys(&box, typed);
        QCOMPARE(seen.join(" | "), events.join(" | "));
    }

    // QLineEdit::textChanged of a repaired keystroke ends on the text the field replaced; the
    // field's own notices end on the text it has.
    void theFieldsNoticesCarryTheFinalText()
    {
        TDigbox box;
        typeKeys(&box, "5");
        QStringList announced;
        QStringList changed;
        std::vector<double> values;
        connect(&box, &QLineEdit::textChanged, [&](const QString& text) { announced << text; });
        connect(&box, &TEdit::Changed, [&] { changed << box.text(); });
        connect(&box, &TDigbox::valueChanged, [&](double value) { values.push_back(value); });
        box.SetPositiveOnly(true);
        box.setText("-5"); // as a paste would put it, repaired to "0"
        QCOMPARE(announced, (QStringList{"0", "-5"}));
        QCOMPARE(box.text(), "0");
        QCOMPARE(changed, (QStringList{"0", "0"}));
        QCOMPARE(values, std::vector<double>{0});
        QCOMPARE(box.value(), 0.0);
    }

    void valueLooksWithoutRepairing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("intOnly");
        QTest::addColumn<double>("value");
        QTest::newRow("number") << "1,5" << false << 1.5;
        QTest::newRow("text a read repairs") << "1,5,5" << false << 0.0;
        QTest::newRow("rounded integer") << "25E-1" << true << 2.0;
        QTest::newRow("integer beyond 32 bits") << "1E10" << true << std::numeric_limits<double>::quiet_NaN();
    }
    void valueLooksWithoutRepairing()
    {
        QFETCH(QString, text);
        QFETCH(bool, intOnly);
        QFETCH(double, value);
        Field f;
        f.box.SetIntOnly(intOnly);
        f.plant(text);
        const double seen = f.box.property("value").toDouble();
        QVERIFY2(seen == value || (std::isnan(seen) && std::isnan(value)), qPrintable(QString::number(seen)));
        QCOMPARE(f.box.text(), text);
        QVERIFY(f.changes.empty());
    }

    // Every setting tells of a move through its notify signal, and of nothing else; its setter is a
    // slot, so a form or a binding can drive it.
    void everySettingSignalsOnlyWhenItMoves()
    {
        TDigbox box;
        const QMetaObject* meta = box.metaObject();
        int settings = 0;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // The number, and the settings' second names (spinBoxNamesAreOursUnderASecondName),
            // are not stored.
            if (!property.isWritable() || !property.isStored())
                continue;
            ++settings;
            const QString name = property.name();
            const QString setter = (name.front().isUpper() ? "Set" : "set") + name.left(1).toUpper() + name.mid(1);
            QVERIFY2(meta->indexOfSlot(QMetaObject::normalizedSignature(qPrintable(setter + '(' + property.typeName() + ')'))) >= 0 ||
                         property.typeId() == QMetaType::QColor,
                     qPrintable(name));
            QSignalSpy spy(&box, property.notifySignal());
            QVariant moved;
            switch (property.typeId()) {
            case QMetaType::Bool: moved = !property.read(&box).toBool(); break;
            case QMetaType::Double: moved = property.read(&box).toDouble() + 2.5; break;
            case QMetaType::Int: moved = property.read(&box).toInt() + 3; break;
            case QMetaType::QColor: moved = QColor(0, 128, 255); break;
            case QMetaType::QString: moved = property.read(&box).toString() + QStringLiteral(" m"); break;
            default:
                QVERIFY2(property.isEnumType(), qPrintable("no test value for " + name));
                moved = property.read(&box).toInt() == 0 ? 1 : 0;
            }
            QVERIFY(property.write(&box, moved));
            QCOMPARE(spy.size(), 1);
            if (!spy.first().isEmpty())
                QCOMPARE(spy.first().first(), property.read(&box));
            QVERIFY(property.write(&box, moved));
            QCOMPARE(spy.size(), 1);
        }
        QCOMPARE(settings, 22);
    }

    // With LocaleSeparator, the field reads, writes and takes typed separators in its own locale's
    // way, and keeps the number when the locale changes; the program's separator is left alone.
    void aFieldCanFollowItsLocale()
    {
        Field f; // the program's separator is ","
        f.box.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        f.box.SetText("1,5");
        f.box.SetLocaleSeparator(true);
        QCOMPARE(f.box.decimalSeparator(), '.');
        QCOMPARE(f.box.Text(), "1.5");
        QCOMPARE(f.box.value(), 1.5);
        f.box.selectAll();
        typeKeys(&f.box, "2,25");
        QCOMPARE(f.box.Text(), "2.25");
        f.box.setLocale(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(f.box.decimalSeparator(), ',');
        QCOMPARE(f.box.Text(), "2,25");
        QCOMPARE(f.box.value(), 2.25);
        QCOMPARE(f.box.accessibleDescription(), QString());
        QCOMPARE(DecimalSeparator(), ',');
        f.box.SetLocaleSeparator(false);
        f.box.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(f.box.Text(), "2,25"); // off, the field follows the program again
        QVERIFY(m_handled.empty());
    }

    // SetGranColor(Qt::red) would set colour 7 were Qt's enumerators to turn into colours.
    void aQtColourIsNoTColor()
    {
        static_assert(!std::is_invocable_v<decltype(&TDigbox::SetGranColor), TDigbox&, Qt::GlobalColor>);
        static_assert(!std::is_invocable_v<decltype(&TDigbox::SetGranColor), TDigbox&, int>);
        TDigbox box;
        box.setGranColor(Qt::blue); // Qt's spelling takes the QColor a form holds
        QCOMPARE(box.GranColor(), clBlue);
    }

    void rangeControlWalkthrough()
    {
        Field f;
        f.box.SetGranControl(true);
        f.box.SetHGran(-1000);
        f.box.SetVGran(1000);
        const QColor normal = f.box.palette().color(QPalette::Text);

        typeKeys(&f.box, "500");
        QVERIFY(f.rangeOuts.empty());
        typeKeys(&f.box, "0"); // 5000
        QCOMPARE(f.rangeOuts.size(), 1u);
        QVERIFY(!f.rangeOuts[0].granError); // raised before the state moves
        QVERIFY(f.box.GranError());
        QCOMPARE(f.box.FontColor(), clRed);
        QCOMPARE(f.box.palette().color(QPalette::Text), QColor(Qt::red));
        QVERIFY(f.changes.back().granError); // the owner sees the new state

        typeKeys(&f.box, "0"); // 50000
        QCOMPARE(f.rangeOuts.size(), 2u);
        typeKeys(&f.box, "\b"); // 5000
        QCOMPARE(f.rangeOuts.size(), 3u);
        QVERIFY(f.box.GranError());
        typeKeys(&f.box, "\b"); // 500
        QCOMPARE(f.rangeOuts.size(), 3u);
        QVERIFY(!f.box.GranError());
        QCOMPARE(f.box.FontColor(), clWindowText);
        QCOMPARE(f.box.palette().color(QPalette::Text), normal);
        QVERIFY(!f.changes.back().granError);
    }

    void rangeStates_data()
    {
        QTest::addColumn<bool>("warning");    // state before the change
        QTest::addColumn<bool>("control");    // GranControl at the change
        QTest::addColumn<QString>("text");    // the change: bounds are 1..10
        QTest::addColumn<int>("rangeOuts");
        QTest::addColumn<bool>("warningAfter");

        QTest::newRow("Normal, off, out") << false << false << "50" << 0 << false;
        QTest::newRow("Normal, on, in") << false << true << "5" << 0 << false;
        QTest::newRow("Normal, on, out") << false << true << "50" << 1 << true;
        QTest::newRow("Warning, off, in") << true << false << "5" << 0 << true;
        QTest::newRow("Warning, on, out") << true << true << "50" << 1 << true;
        QTest::newRow("Warning, on, in") << true << true << "5" << 0 << false;
    }

    void rangeStates()
    {
        QFETCH(bool, warning);
        QFETCH(bool, control);
        QFETCH(QString, text);
        QFETCH(int, rangeOuts);
        QFETCH(bool, warningAfter);
        Field f;
        f.box.SetHGran(1);
        f.box.SetVGran(10);
        f.box.SetGranControl(true);
        f.box.SetText(warning ? "99" : "2");
        QCOMPARE(f.box.GranError(), warning);
        f.box.SetGranControl(control);
        f.clearRecords();
        QSignalSpy flagChanges(&f.box, &TDigbox::GranErrorChanged);

        f.box.SetText(text.toStdString());
        QCOMPARE(int(f.rangeOuts.size()), rangeOuts);
        QCOMPARE(f.box.GranError(), warningAfter);
        QCOMPARE(f.box.FontColor(), warningAfter ? clRed : clWindowText);
        QCOMPARE(flagChanges.count(), warning == warningAfter ? 0 : 1);
        QCOMPARE(f.changes.size(), 1u); // the owner hears of every change, last
    }

    void newSettingsCountFromTheNextChange()
    {
        Field f;
        f.box.SetGranControl(true); // bounds 0..0: every number but 0 is out of range
        f.box.SetText("3");
        QVERIFY(f.box.GranError());
        f.box.SetGranColor(clBlue);  // the warning keeps the colour it started with
        f.box.SetVGran(100);
        QCOMPARE(f.box.FontColor(), clRed);
        QVERIFY(f.box.GranError());
        f.box.SetText("4");
        QCOMPARE(f.box.FontColor(), clWindowText);
        f.box.SetText("-4");
        QCOMPARE(f.box.FontColor(), clBlue);

        f.box.SetHGran(5); // above VGran is allowed: nothing passes then
        f.box.SetVGran(-5);
        f.clearRecords();
        f.box.SetText("0");
        QCOMPARE(f.rangeOuts.size(), 1u);
    }

    void repairInsideRangeControlRunsItTwice()
    {
        Field f;
        f.box.SetGranControl(true);
        f.box.SetPositiveOnly(true);
        f.box.SetHGran(1);
        f.box.SetVGran(10);
        f.box.SetNumb(Variant(std::int32_t{-5}));
        QCOMPARE(f.box.Text(), "0");
        QCOMPARE(f.rangeOuts.size(), 2u);
        QVERIFY(!f.rangeOuts[0].granError); // the nested run enters the warning
        QVERIFY(f.rangeOuts[1].granError);  // the outer run finds it there
        QCOMPARE(f.changes.size(), 2u);
        QVERIFY(f.box.GranError());
    }

    void aTextThatRaisesOnReadEndsTheChangeInTheWarning_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("typed"); // after "1" or "3" planted
        QTest::addColumn<QString>("error");
        for (const QString options : {"IntOnly GranControl", "IntOnly GranControl PositiveOnly", "IntOnly"}) {
            QTest::addRow("3E9, %s", qPrintable(options)) << options << "3E9" << "Range check error";
            QTest::addRow("1E20, %s", qPrintable(options)) << options << "1E20" << "Invalid floating point operation";
        }
    }

    void aTextThatRaisesOnReadEndsTheChangeInTheWarning()
    {
        QFETCH(QString, options);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        Field f;
        applyFlags(f.box, flagsFrom(options));
        f.box.SetHGran(1);
        f.box.SetVGran(100);
        f.plant(typed.chopped(1));
        f.box.end(false);
        f.box.setAccessibleDescription("Quantity");
        QSignalSpy warnings(&f.box, &TDigbox::GranErrorChanged);
        typeKeys(&f.box, typed.right(1));
        QCOMPARE(QString::fromStdString(f.box.Text()), typed);
        QCOMPARE(m_handled, QStringList{error}); // the error goes where it always went
        QVERIFY(f.changes.empty());              // and ends the change before the owner hears of it
        QVERIFY(f.rangeOuts.empty());
        // No number that cannot be read lies in range: with range control on, the warning shows.
        const bool warned = f.box.GranControl();
        QCOMPARE(f.box.GranError(), warned);
        QCOMPARE(f.box.FontColor(), warned ? clRed : clWindowText);
        QCOMPARE(f.box.accessibleDescription(),
                 warned ? "Out of range: the number must lie from 1 to 100" : "Quantity");
        QCOMPARE(warnings.count(), warned ? 1 : 0);
        // A readable number in range ends it.
        typeKeys(&f.box, "\b\b");
        QVERIFY(!f.box.GranError());
        QCOMPARE(f.box.FontColor(), clWindowText);
    }

    void errorInRangeOutStillReachesTheOwner()
    {
        Field f;
        f.box.SetGranControl(true);
        f.box.OnRangeOut = [](QObject*) { throw std::runtime_error("from OnRangeOut"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.box.SetText("7"));
        QCOMPARE(f.changeTexts(), std::vector<std::string>{"7"});
        QVERIFY(!f.box.GranError()); // the warning was not entered
        QCOMPARE(f.box.FontColor(), clWindowText);
    }

    void anOwnersErrorDuringARepairReachesTheReader()
    {
        Field f;
        f.plant("abc");
        f.box.OnChange = [](QObject*) { ThrowInvalidFloat("from OnChange"); };
        QVERIFY_THROWS_EXCEPTION(EConvertError, f.box.Numb());
        QCOMPARE(f.box.Text(), "0"); // the repair was made; the owner's error is not one to repair
    }

    void noErrorOfAHookUnwindsThroughQt_data()
    {
        QTest::addColumn<QString>("hook");
        QTest::addColumn<QString>("path");
        for (const QString hook : {"OnKeyPress", "OnChange", "OnRangeOut"}) {
            for (const QString path : {"typed", "input method", "paste", "drop", "context-menu undo", "program write"}) {
                if (hook == "OnKeyPress" && (path == "context-menu undo" || path == "program write"))
                    continue; // typed, committed, pasted and dropped characters pass the key hook
                QTest::addRow("%s, %s", qPrintable(hook), qPrintable(path)) << hook << path;
            }
        }
    }

    void noErrorOfAHookUnwindsThroughQt()
    {
        QFETCH(QString, hook);
        QFETCH(QString, path);
        Field f;
        f.box.SetGranControl(true); // bounds 0..0: the 5 below is out of range
        f.box.SetText("12");
        typeKeys(&f.box, "3"); // a step for the undo below
        const auto fail = [hook](QObject*) { throw std::runtime_error(hook.toStdString()); };
        if (hook == "OnKeyPress")
            f.box.OnKeyPress = [fail](QObject* sender, char&) { fail(sender); };
        else if (hook == "OnChange")
            f.box.OnChange = fail;
        else
            f.box.OnRangeOut = fail;

        QMimeData dropped;
        dropped.setText("5");
        if (path == "typed") {
            typeKeys(&f.box, "5");
        } else if (path == "input method") {
            QInputMethodEvent commit;
            commit.setCommitString("5");
            QApplication::sendEvent(&f.box, &commit);
        } else if (path == "paste") {
            QGuiApplication::clipboard()->setText("5");
            QTest::keyClick(&f.box, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (path == "drop") {
            // Into the field's own event handling, where its window delivers a drop: sent through
            // the application, a drop that no drag started does not reach the field.
            QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            static_cast<QObject&>(f.box).event(&drop);
        } else if (path == "context-menu undo") {
            const std::unique_ptr<QMenu> menu(f.box.createStandardContextMenu());
            const auto actions = menu->actions();
            const auto undo = std::find_if(actions.begin(), actions.end(),
                                           [](QAction* a) { return a->text().startsWith("&Undo"); });
            QVERIFY(undo != actions.end());
            (*undo)->trigger();
        } else {
            // A program write hands the error to the writer, in our own frames.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.box.SetText("5"));
            QVERIFY(m_handled.isEmpty());
            return;
        }
        QCOMPARE(m_handled, QStringList{hook});
        // A key handler's error drops the key; any other error comes after the change was made.
        QCOMPARE(f.box.Text(), hook == "OnKeyPress" ? "123" : path == "context-menu undo" ? "12" : path == "drop" ? "5123" : "1235");
    }

    void warningStaysWhileControlIsOff()
    {
        Field f;
        f.box.SetGranControl(true);
        f.box.SetText("5");
        QVERIFY(f.box.GranError());
        f.box.SetGranControl(false);
        f.box.SetText("0");
        f.box.SetText("6");
        QVERIFY(f.box.GranError());
        QCOMPARE(f.box.FontColor(), clRed);
        f.box.SetGranControl(true);
        f.box.SetText("0");
        QVERIFY(!f.box.GranError());
    }

    void screenReadersLearnOfTheWarning()
    {
        Field f;
        f.box.setAccessibleDescription("Amount");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&f.box);
        QVERIFY(accessible);
        f.box.SetGranControl(true);
        f.box.SetHGran(-1000);
        f.box.SetVGran(1000);
        f.box.SetText("5000");
        QCOMPARE(accessible->text(QAccessible::Description),
                 "Out of range: the number must lie from -1000 to 1000");
        f.box.SetText("5");
        QCOMPARE(accessible->text(QAccessible::Description), "Amount");
    }

    void warningFollowsTheLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("translated");
        QTest::addColumn<QString>("description");
        QTest::newRow("Russian") << QLocale(QLocale::Russian) << true
                                 << "Вне диапазона: число должно лежать от -1000 до 1000";
        QTest::newRow("English") << QLocale(QLocale::English) << false
                                 << "Out of range: the number must lie from -1000 to 1000";
        QTest::newRow("German, untranslated") << QLocale(QLocale::German) << false
                                              << "Out of range: the number must lie from -1000 to 1000";
    }

    void warningFollowsTheLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, translated);
        QFETCH(QString, description);
        InstallFieldTranslation(QLocale(QLocale::Russian)); // one installed before is replaced
        QCOMPARE(InstallFieldTranslation(locale), translated);
        Field f;
        f.box.SetGranControl(true);
        f.box.SetHGran(-1000);
        f.box.SetVGran(1000);
        f.box.SetText("5000");
        QCOMPARE(f.box.accessibleDescription(), description);
        InstallFieldTranslation(QLocale(QLocale::English));
    }

    void aWarningShownWhileTheLanguageChangesFollowsIt()
    {
        InstallFieldTranslation(QLocale(QLocale::English));
        Field f;
        f.box.SetGranControl(true);
        f.box.SetVGran(10);
        f.box.SetText("50");
        QCOMPARE(f.box.accessibleDescription(), "Out of range: the number must lie from 0 to 10");
        QVERIFY(InstallFieldTranslation(QLocale(QLocale::Russian)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(f.box.accessibleDescription(), "Вне диапазона: число должно лежать от 0 до 10");
        InstallFieldTranslation(QLocale(QLocale::English));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(f.box.accessibleDescription(), "Out of range: the number must lie from 0 to 10");
        f.box.SetText("5");
        QCOMPARE(f.box.accessibleDescription(), ""); // the owner's own, which was none
    }

    void inputMethodCommitIsFilteredAsItGrows_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one separator of two") << "" << "12" << false << "3,4,5" << "123,45";
        QTest::newRow("one exponent of two") << "" << "5" << false << "eE3" << "5E3";
        QTest::newRow("minus at the start only") << "" << "" << false << "-5-" << "-5";
        QTest::newRow("minus after the exponent it makes") << "" << "2" << false << "e-3" << "2E-3";
        QTest::newRow("integer mode") << "IntOnly" << "" << false << "1,5" << "15";
        QTest::newRow("over a selection") << "" << "1,5" << true << "2,5" << "2,5";
    }

    void inputMethodCommitIsFilteredAsItGrows()
    {
        QFETCH(QString, flags);
        QFETCH(QString, text);
        QFETCH(bool, selectAll);
        QFETCH(QString, commit);
        QFETCH(QString, expected);
        Field f;
        applyFlags(f.box, flagsFrom(flags));
        f.plant(text);
        if (selectAll)
            f.box.selectAll();
        else
            f.box.end(false);
        QInputMethodEvent event;
        event.setCommitString(commit);
        QApplication::sendEvent(&f.box, &event);
        QCOMPARE(QString::fromStdString(f.box.Text()), expected);
        QCOMPARE(int(f.keys.size()), int(commit.size())); // each character passed the owner's hook
    }

    void aReadOnlyFieldChangesOnlyByProgram_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* path : {"typed digit", "typed letter made E", "typed point made the separator", "Backspace",
                                 "input method", "Shift+Insert", "Ctrl+V", "drop", "Ctrl+Z", "context-menu undo",
                                 "Up", "wheel", "accessible value", "accessible text"})
            QTest::newRow(path) << path;
    }

    void aReadOnlyFieldChangesOnlyByProgram()
    {
        QFETCH(QString, path);
        Field f;
        f.box.SetIncrement(1);
        f.box.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.box));
        f.box.setFocus();
        typeKeys(&f.box, "5"); // something to undo
        f.box.setReadOnly(true);
        f.box.end(false);
        f.clearRecords();
        QGuiApplication::clipboard()->setText("7");

        QMimeData dropped;
        dropped.setText("7");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&f.box);
        QVERIFY(accessible);
        if (path == "typed digit") {
            typeKeys(&f.box, "7");
        } else if (path == "typed letter made E") {
            typeKeys(&f.box, "e");
        } else if (path == "typed point made the separator") {
            typeKeys(&f.box, ".");
        } else if (path == "Backspace") {
            typeKeys(&f.box, "\b");
        } else if (path == "input method") {
            QInputMethodEvent commit;
            commit.setCommitString("7");
            QApplication::sendEvent(&f.box, &commit);
        } else if (path == "Shift+Insert") {
            QTest::keyClick(&f.box, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (path == "Ctrl+V") {
            QTest::keyClick(&f.box, Qt::Key_V, Qt::ControlModifier);
        } else if (path == "drop") {
            QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            static_cast<QObject&>(f.box).event(&drop);
        } else if (path == "Ctrl+Z") {
            QTest::keyClick(&f.box, Qt::Key_Z, Qt::ControlModifier);
        } else if (path == "context-menu undo") {
            const std::unique_ptr<QMenu> menu(f.box.createStandardContextMenu());
            for (QAction* action : menu->actions()) {
                if (action->text().startsWith("&Undo")) {
                    QVERIFY(!action->isEnabled());
                    action->trigger();
                }
            }
        } else if (path == "Up") {
            QTest::keyClick(&f.box, Qt::Key_Up);
        } else if (path == "wheel") {
            QWheelEvent wheel(QPointF(5, 5), f.box.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&f.box, &wheel);
        } else if (path == "accessible value") {
            accessible->valueInterface()->setCurrentValue(7.0);
        } else {
            accessible->editableTextInterface()->insertText(0, "7");
        }
        QCOMPARE(f.box.text(), "5");
        QVERIFY(f.changes.empty());
        QVERIFY(f.keys.empty());
        QVERIFY(m_handled.isEmpty());

        // The program still writes, and steps.
        f.box.SetNumb(Variant(8.0));
        QVERIFY(f.box.Step(1));
        QCOMPARE(f.box.Text(), "9");
    }

    void repairOnLeave_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys"); // typed; "*" is Ctrl+A, "\t" Tab, "\r" Enter
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("changes");   // OnChange calls
        QTest::addColumn<int>("rangeOuts"); // OnRangeOut calls (range control: -100..100)
        struct Sequence {
            const char* name;
            const char* start;
            const char* keys;
        };
        const Sequence sequences[] = {{"minus first", "", "-5"},
                                      {"all deleted, then a digit", "12", "*\b7"},
                                      {"separator first", "", ",5"},
                                      {"minus, then Tab", "", "-\t"},
                                      {"minus, then Enter", "", "-\r"}};
        // What each gives: with the option off (today's behaviour), then on.
        struct Outcome {
            const char* text;
            int changes;
        };
        const auto row = [&](const Sequence& sequence, const char* options, Outcome off, Outcome on) {
            QTest::addRow("%s, %s, off", sequence.name, *options ? options : "no options")
                << options << false << sequence.start << sequence.keys << off.text << off.changes << 0;
            QTest::addRow("%s, %s, on", sequence.name, *options ? options : "no options")
                << options << true << sequence.start << sequence.keys << on.text << on.changes << 0;
        };
        for (const char* options : {"", "GranControl", "IntOnly"}) {
            // Off, "-" is repaired to "0" at once (the owner hears of it twice) and "5" follows it.
            row(sequences[0], options, {"05", 3}, {"-5", 2});
            row(sequences[1], options, {"07", 3}, {"7", 2});
            row(sequences[3], options, {"0", 2}, {"0", 2});
            row(sequences[4], options, {"0", 2}, {"0", 2});
        }
        row(sequences[2], "", {",5", 2}, {",5", 2}); // "," already reads as a number
        row(sequences[2], "IntOnly", {"5", 1}, {"5", 1});
        // PositiveOnly refuses "-" at the start: only the empty text waits, and leaving reads it.
        row(sequences[0], "PositiveOnly", {"5", 1}, {"5", 1});
        row(sequences[1], "PositiveOnly", {"07", 3}, {"7", 2});
        row(sequences[3], "PositiveOnly", {"", 0}, {"0", 1});
    }

    void repairOnLeave()
    {
        QFETCH(QString, options);
        QFETCH(bool, on);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(int, changes);
        QFETCH(int, rangeOuts);
        QWidget window;
        Field f;
        f.box.setParent(&window);
        QLineEdit other(&window);
        applyFlags(f.box, flagsFrom(options));
        f.box.SetHGran(-100);
        f.box.SetVGran(100);
        QVERIFY(!f.box.RepairOnLeave()); // off by default
        f.box.SetRepairOnLeave(on);
        f.plant(start);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        f.box.setFocus();
        f.box.end(false);
        for (const QChar key : keys) {
            if (key == u'*')
                QTest::keyClick(&f.box, Qt::Key_A, Qt::ControlModifier);
            else if (key == u'\t')
                QTest::keyClick(&f.box, Qt::Key_Tab);
            else if (key == u'\r')
                QTest::keyClick(&f.box, Qt::Key_Return);
            else
                typeKeys(&f.box, key);
            // A half-typed number is out of any range: the warning shows, but no OnRangeOut.
            const QString now = f.box.text();
            if (f.box.GranControl() && f.box.hasFocus() && (now.isEmpty() || now == u"-"))
                QVERIFY(f.box.GranError());
        }
        QCOMPARE(f.box.text(), expected);
        QCOMPARE(int(f.changes.size()), changes);
        QCOMPARE(int(f.rangeOuts.size()), rangeOuts);
        QVERIFY(!f.box.GranError()); // whatever the text became is in range
        QVERIFY(m_handled.isEmpty());
    }

    void aHalfTypedNumberIsReadWhenAskedFor()
    {
        QWidget window;
        Field f;
        f.box.setParent(&window);
        f.box.SetRepairOnLeave(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        f.box.setFocus();
        typeKeys(&f.box, "-");
        QCOMPARE(f.box.Text(), "-");
        QCOMPARE(f.box.currentNumb(), Variant(std::uint8_t{0})); // what a read gives; the text stays
        QCOMPARE(f.box.Text(), "-");
        QCOMPARE(f.box.Numb(), Variant(std::uint8_t{0})); // a program's read is a read
        QCOMPARE(f.box.Text(), "0");
        f.box.selectAll();
        QGuiApplication::clipboard()->setText("x");
        QTest::keyClick(&f.box, Qt::Key_V, Qt::ControlModifier); // can no longer become a number
        QCOMPARE(f.box.Text(), "0");
    }

    // A live answer that changes nothing: from the start, after every change of the text, an
    // option or a bound, with its signal only when it moves.
    void acceptableNumberIsAnsweredAtOnce()
    {
        Field f;
        QSignalSpy moved(&f.box, &TDigbox::acceptableNumberChanged);
        QVERIFY(!f.box.hasAcceptableNumber()); // the empty text holds no number
        f.box.SetGranControl(true);
        f.box.SetHGran(0.01);
        f.box.SetVGran(100000);
        QVERIFY(!f.box.GranError()); // the latched flag has not met the empty text
        QVERIFY(moved.isEmpty());
        f.box.SetText("2500");
        QVERIFY(f.box.hasAcceptableNumber());
        f.box.SetVGran(1000);
        QVERIFY(!f.box.hasAcceptableNumber());
        QVERIFY(!f.box.GranError()); // the flag waits for the next change, as it always has
        f.box.SetGranControl(false);
        QVERIFY(f.box.hasAcceptableNumber());
        f.plant("2,5"); // left over from before IntOnly, as a form may hold it
        f.box.SetIntOnly(true);
        QVERIFY(!f.box.hasAcceptableNumber()); // a read would repair it
        QCOMPARE(f.box.Text(), "2,5");          // and asking did not
        const QList<bool> answers{false, true, false, true, false};
        QCOMPARE(moved.size(), answers.size() - 1);
        for (qsizetype i = 1; i < answers.size(); ++i)
            QCOMPARE(moved.at(i - 1).at(0).toBool(), answers.at(i));
    }

    void stepping_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<double>("increment");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        const int up = Qt::Key_Up, down = Qt::Key_Down, pageUp = Qt::Key_PageUp, pageDown = Qt::Key_PageDown;
        const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
        // No options: the whole double range.
        row("plain, Up") << "" << 1.0 << 0.0 << 0.0 << "5" << up << "6";
        row("plain, Down") << "" << 1.0 << 0.0 << 0.0 << "5" << down << "4";
        row("plain, Page Up") << "" << 1.0 << 0.0 << 0.0 << "5" << pageUp << "15";
        row("plain, Page Down") << "" << 1.0 << 0.0 << 0.0 << "5" << pageDown << "-5";
        row("stepping off") << "" << 0.0 << 0.0 << 0.0 << "5" << up << "5";
        row("fraction") << "" << 0.5 << 0.0 << 0.0 << "1,5" << up << "2";
        row("exponent text") << "" << 1.0 << 0.0 << 0.0 << "1E3" << up << "1001";
        row("repaired text steps from 0") << "" << 1.0 << 0.0 << 0.0 << "-" << up << "1";
        // At the edge of the doubles: no step leaves them, and none writes a text read as too large.
        row("past the largest double") << "" << 1e300 << 0.0 << 0.0 << "1,79769313486231E308" << up << "1,79769313486231E308";
        row("past the lowest double") << "" << 1e299 << 0.0 << 0.0 << "-1,79769313486231E308" << pageDown
                                      << "-1,79769313486231E308";
        row("to a double whose 15 digits round past the largest")
            << "" << 5e293 << 0.0 << 0.0 << "1,79769313486231E308" << up << "1,79769313486231E308";
        // IntOnly: whole steps of at least 1.
        row("IntOnly, a fraction rounds up to 1") << "IntOnly" << 0.3 << 0.0 << 0.0 << "5" << up << "6";
        row("IntOnly, increment rounded") << "IntOnly" << 2.6 << 0.0 << 0.0 << "5" << down << "2";
        row("IntOnly, beyond 32 bits") << "IntOnly" << 1.0 << 0.0 << 0.0 << "2147483647" << up << "2147483647";
        row("IntOnly, unreadable") << "IntOnly" << 1.0 << 0.0 << 0.0 << "3E20" << up << "3E20";
        // PositiveOnly: never below 0.
        row("PositiveOnly, at 0") << "PositiveOnly" << 1.0 << 0.0 << 0.0 << "0" << down << "0";
        row("PositiveOnly, Page Down stops at 0") << "PositiveOnly" << 1.0 << 0.0 << 0.0 << "3" << pageDown << "0";
        row("PositiveOnly, Up") << "PositiveOnly" << 1.0 << 0.0 << 0.0 << "0" << up << "1";
        // GranControl 0..10: inside, at and outside the bounds.
        row("range, inside, Up") << "GranControl" << 1.0 << 0.0 << 10.0 << "5" << up << "6";
        row("range, inside, Page Up stops at the bound") << "GranControl" << 1.0 << 0.0 << 10.0 << "5" << pageUp << "10";
        row("range, at the top, Up") << "GranControl" << 1.0 << 0.0 << 10.0 << "10" << up << "10";
        row("range, at the top, Down") << "GranControl" << 1.0 << 0.0 << 10.0 << "10" << down << "9";
        row("range, at the bottom, Down") << "GranControl" << 1.0 << 0.0 << 10.0 << "0" << down << "0";
        row("range, above, Up") << "GranControl" << 1.0 << 0.0 << 10.0 << "15" << up << "15";
        row("range, above, Down") << "GranControl" << 1.0 << 0.0 << 10.0 << "15" << down << "14";
        row("range, below, Down") << "GranControl" << 1.0 << 0.0 << 10.0 << "-5" << down << "-5";
        row("range, below, Up") << "GranControl" << 1.0 << 0.0 << 10.0 << "-5" << up << "-4";
        row("range, below, Page Up across the range") << "GranControl" << 2.0 << 0.0 << 10.0 << "-5" << pageUp << "10";
        row("range and IntOnly, fractional bounds, Down") << "GranControl IntOnly" << 1.0 << 0.5 << 9.5 << "1" << down << "1";
        row("range and IntOnly, fractional bounds, Page Up") << "GranControl IntOnly" << 1.0 << 0.5 << 9.5 << "5" << pageUp << "9";
        row("range and PositiveOnly") << "GranControl PositiveOnly" << 1.0 << -10.0 << 10.0 << "0" << down << "0";
        // A bound whose 15 digits round past it: the text written reads back inside.
        row("range, to a lower bound of 1/3") << "GranControl" << 1.0 << 1.0 / 3 << 2.0 / 3 << "0,5" << down
                                              << "0,333333333333334";
        row("range, to an upper bound of 2/3") << "GranControl" << 1.0 << 1.0 / 3 << 2.0 / 3 << "0,5" << up
                                               << "0,666666666666666";
        row("range, bounds no 15-digit text lies within")
            << "GranControl" << 1.0 << 1.0 / 3 << std::nextafter(1.0 / 3, 1.0) << "0,5" << down << "0,5";
    }

    void stepping()
    {
        QFETCH(QString, options);
        QFETCH(double, increment);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(QString, expected);
        Field f;
        applyFlags(f.box, flagsFrom(options));
        f.box.SetIncrement(increment);
        f.box.SetHGran(low);
        f.box.SetVGran(high);
        f.plant(start);
        QTest::keyClick(&f.box, Qt::Key(key));
        QCOMPARE(QString::fromStdString(f.box.Text()), expected);
        if (f.box.GranControl() && f.box.Text() != start.toStdString())
            QVERIFY(!f.box.GranError() || !InGran(StrToFloat(start.toStdString(), ','), low, high));
        QVERIFY(f.keys.empty()); // the keys are not characters: the filter never sees them
        QVERIFY(m_handled.isEmpty());
    }

    void stepRunsTheChangeHandling()
    {
        Field f;
        f.box.SetIncrement(1);
        f.box.SetGranControl(true);
        f.box.SetVGran(10);
        f.plant("15");
        QTest::keyClick(&f.box, Qt::Key_Down); // toward the range, still out of it
        QCOMPARE(f.changeTexts(), std::vector<std::string>{"14"});
        QCOMPARE(f.rangeOuts.size(), 1u);
        QVERIFY(f.box.GranError());
        QCOMPARE(f.box.FontColor(), clRed);
        QTest::keyClick(&f.box, Qt::Key_PageDown);
        QCOMPARE(f.box.Text(), "4");
        QVERIFY(!f.box.GranError());
    }

    void tenStepsOfATenthGiveOne()
    {
        Field f;
        f.box.SetIncrement(0.1);
        f.plant("0");
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(&f.box, Qt::Key_Up);
        QCOMPARE(f.changeTexts(), (std::vector<std::string>{"0,1", "0,2", "0,3", "0,4", "0,5", "0,6", "0,7", "0,8",
                                                            "0,9", "1"}));
    }

    void heldKeysRepeatAndOtherKeysPass()
    {
        Field f;
        f.box.SetIncrement(1);
        f.plant("0");
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(&f.box, &repeat);
        }
        QCOMPARE(f.box.Text(), "3");
        QTest::keyClick(&f.box, Qt::Key_Up, Qt::KeypadModifier); // the keypad's arrows step too
        QCOMPARE(f.box.Text(), "4");
        QTest::keyClick(&f.box, Qt::Key_Up, Qt::ShiftModifier); // not a step: left to the edit
        QCOMPARE(f.box.Text(), "4");
    }

    void theWheelStepsOnlyAFocusedField()
    {
        QWidget window;
        Field f;
        f.box.setParent(&window);
        QLineEdit other(&window);
        f.box.SetIncrement(1);
        f.plant("5");
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto turn = [&](int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QWheelEvent wheel(QPointF(5, 5), f.box.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&f.box, &wheel);
            return wheel.isAccepted();
        };
        other.setFocus();
        QVERIFY(!turn(120)); // scrolling past the field leaves it alone, and to the form
        QCOMPARE(f.box.Text(), "5");
        f.box.setFocus();
        QVERIFY(turn(120));
        QCOMPARE(f.box.Text(), "6");
        turn(-60); // half a notch of a finer wheel: no step yet
        QCOMPARE(f.box.Text(), "6");
        turn(-60);
        QCOMPARE(f.box.Text(), "5");
        turn(120, Qt::ControlModifier); // ten steps with Ctrl, as Page Up makes
        QCOMPARE(f.box.Text(), "15");
        f.box.setParent(nullptr);
    }

    // Code and forms written for a spin box find the bounds, the step and the number under Qt's
    // names; item views and data widget mappers take the number, never the text.
    void spinBoxNamesAreOursUnderASecondName()
    {
        TDigbox box;
        QSignalSpy lower(&box, &TDigbox::HGranChanged);
        box.setRange(-1, 9.5);
        box.setSingleStep(0.5);
        QCOMPARE(box.HGran(), -1.0);
        QCOMPARE(box.VGran(), 9.5);
        QCOMPARE(box.Increment(), 0.5);
        QCOMPARE(box.property("minimum").toDouble(), -1.0);
        QVERIFY(box.setProperty("maximum", 20.0));
        QCOMPARE(box.maximum(), 20.0);
        QCOMPARE(box.property("singleStep").toDouble(), 0.5);
        QCOMPARE(lower.size(), 1); // one property, one signal, under either name

        const QMetaProperty user = box.metaObject()->userProperty();
        QCOMPARE(user.name(), "value");
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), 8.5);
        QDataWidgetMapper mapper;
        mapper.setModel(&model);
        mapper.addMapping(&box, 0);
        mapper.toFirst();
        QCOMPARE(box.Text(), "8,5");
        box.setText(QStringLiteral("2,25"));
        mapper.submit();
        const QVariant stored = model.data(model.index(0, 0));
        QCOMPARE(stored.typeId(), QMetaType::Double); // a number, not the text "2,25"
        QCOMPARE(stored.toDouble(), 2.25);
    }

    void shownPrecisionRoundsOnlyWhatIsPainted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("painted"); // as a line edit holding this text paints it
        QTest::newRow("a frame rate") << "23,976" << 2 << false << "23,98";
        QTest::newRow("grouped in the field's locale") << "1234567,5" << 1 << true << "1.234.567,5";
        QTest::newRow("no number: the text") << "" << 2 << false << "";
        QTest::newRow("off: the text") << "23,976" << -1 << false << "23,976";
    }

    // Without the focus the field paints its number rounded, as a line edit paints that text, while
    // its text, its number and its signals keep the exact number; with the focus it paints the text.
    void shownPrecisionRoundsOnlyWhatIsPainted()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(bool, grouped);
        QFETCH(QString, painted);
        QWidget window;
        TDigbox box(&window);
        QLineEdit plain(&window);
        QLineEdit focusTaker(&window);
        box.setLocale(QLocale(QLocale::German));
        QSignalSpy values(&box, &TDigbox::valueChanged);
        box.setText(text);
        box.setDisplayDecimals(decimals);
        box.setGroupSeparatorShown(grouped);
        plain.setText(painted);
        plain.resize(box.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        focusTaker.setFocus();
        QCOMPARE(box.shownText(), painted);
        QCOMPARE(box.grab().toImage(), plain.grab().toImage());
        QCOMPARE(box.text(), text); // nothing else of the program sees the rounding
        QCOMPARE(box.value(), text.isEmpty() ? 0.0 : StrToFloat(text.toStdString(), ','));
        box.setFocus();
        QCOMPARE(box.shownText(), text);
        QCOMPARE(values.size(), text.isEmpty() ? 0 : 1); // the exact number, once
        focusTaker.setFocus();
        box.setEchoMode(QLineEdit::Password);
        QCOMPARE(box.shownText(), text); // nothing shown that the echo mode hides
    }

    void unitsArePaintedBesideTheNumber_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("painted");
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        QTest::newRow("a suffix") << "" << " mm" << "12,5" << -1 << left << "12,5 mm";
        QTest::newRow("both") << "\u2248 " << " mm" << "12,5" << -1 << left << "\u2248 12,5 mm";
        QTest::newRow("right aligned") << "$" << " kg" << "7" << -1 << int(Qt::AlignRight | Qt::AlignVCenter) << "$7 kg";
        QTest::newRow("centred") << "$" << " kg" << "7" << -1 << int(Qt::AlignCenter) << "$7 kg";
        QTest::newRow("beside the rounded number") << "" << " mm" << "23,976" << 2 << left << "23,98 mm";
        QTest::newRow("none while the placeholder shows") << "$" << " kg" << "" << -1 << left << "";
    }

    // The units are painted where a line edit holding them with the number paints them, but the
    // text, the copy and the number hold the number alone.
    void unitsArePaintedBesideTheNumber()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(int, alignment);
        QFETCH(QString, painted);
        QWidget window;
        TDigbox box(&window);
        QLineEdit plain(&window);
        QLineEdit focusTaker(&window);
        box.setLocale(QLocale(QLocale::German));
        for (QLineEdit* edit : {static_cast<QLineEdit*>(&box), &plain}) {
            edit->setAlignment(Qt::Alignment(alignment));
            edit->setPlaceholderText(QStringLiteral("none"));
        }
        box.setPrefix(prefix);
        box.setSuffix(suffix);
        box.setText(text);
        box.setDisplayDecimals(decimals);
        plain.setText(painted);
        plain.resize(box.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (text.isEmpty())
            plain.setTextMargins(box.textMargins()); // the placeholder where the number would be
        focusTaker.setFocus();
        const QImage image = box.grab().toImage();
        const QImage expected = plain.grab().toImage();
        if (prefix.isEmpty() && alignment == (Qt::AlignLeft | Qt::AlignVCenter)) {
            QCOMPARE(image, expected);
        } else {
            // The number takes whole pixels of margin, where the line edit would put it a fraction
            // of one further: the ink may begin and end up to a pixel apart, no more.
            plain.clear();
            plain.setPlaceholderText(QString());
            const QImage blank = plain.grab().toImage();
            const auto ink = [&blank](const QImage& painted) {
                int first = painted.width();
                int last = -1;
                for (int y = 0; y < painted.height(); ++y) {
                    for (int x = 0; x < painted.width(); ++x) {
                        if (painted.pixel(x, y) != blank.pixel(x, y)) {
                            first = std::min(first, x);
                            last = std::max(last, x);
                        }
                    }
                }
                return std::pair{first, last};
            };
            const auto [first, last] = ink(image);
            const auto [expectedFirst, expectedLast] = ink(expected);
            QVERIFY2(std::abs(first - expectedFirst) <= 1 && std::abs(last - expectedLast) <= 1,
                     qPrintable(QStringLiteral("ink from %1 to %2, not %3 to %4").arg(first).arg(last).arg(expectedFirst).arg(expectedLast)));
        }
        QCOMPARE(box.text(), text);
        QGuiApplication::clipboard()->clear();
        box.selectAll();
        box.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    // A slot that sets another unit while the field reads (here, the write of an evaluated
    // expression runs the change handling): the read goes on with a unit of its own, never with
    // the text that the new one freed. Under the sanitizer this caught a use after free.
    void aUnitSetInASlotDuringAReadIsReadSafely()
    {
        QWidget window;
        TDigbox box(&window);
        box.setAcceptsExpression(true);
        box.setSiPrefixes(true);
        box.setSuffix(" " + QString(20, u'x')); // longer than a short string's own buffer
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box.setFocus();
        box.setText("2+3"); // typed, it waits for Enter while the field has the focus
        bool first = true;
        connect(&box, &TDigbox::Changed, &box, [&] {
            if (!std::exchange(first, false))
                return;
            box.setSuffix(" " + QString(60, u'y'));
            box.setText("5" + QString(30, u'q'));
        });
        QVERIFY_THROWS_EXCEPTION(EConvertError, box.Numb()); // "5qqq...": no unit prefix
        QCOMPARE(box.text(), "5" + QString(30, u'q'));
        QVERIFY(box.GranError()); // kept as written, warned
    }

    void stepButtonsStepWhereAStepCanBeMade_data()
    {
        QTest::addColumn<int>("symbols");
        QTest::addColumn<double>("increment");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("enabled"); // "up down", as each button is
        QTest::addColumn<QString>("clicked"); // the text after a click on each enabled one, up first
        const int arrows = TDigbox::UpDownArrows;
        QTest::newRow("arrows, inside the bounds") << arrows << 1.0 << "5" << false << "up down" << "6 5";
        QTest::newRow("plus and minus") << int(TDigbox::PlusMinus) << 0.5 << "5" << false << "up down" << "5,5 5";
        QTest::newRow("at the upper bound") << arrows << 1.0 << "10" << false << "down" << "9";
        QTest::newRow("at the lower bound, and off it") << arrows << 1.0 << "0" << false << "up" << "1 0";
        QTest::newRow("read-only") << arrows << 1.0 << "5" << true << "" << "";
        QTest::newRow("stepping off") << arrows << 0.0 << "5" << false << "" << "";
        QTest::newRow("no number") << arrows << 1.0 << "4q" << false << "" << "";
    }

    // The step buttons step as Up and Down do, as the user's edit, and are enabled only where a
    // step can be made; the field keeps the focus.
    void stepButtonsStepWhereAStepCanBeMade()
    {
        QFETCH(int, symbols);
        QFETCH(double, increment);
        QFETCH(QString, text);
        QFETCH(bool, readOnly);
        QFETCH(QString, enabled);
        QFETCH(QString, clicked);
        QWidget window;
        TDigbox box(&window);
        QVERIFY(box.findChildren<QToolButton*>().isEmpty()); // none unless asked for
        box.setLocale(QLocale(QLocale::German));
        box.SetLocaleSeparator(true);
        box.setSiPrefixes(true);
        box.SetGranControl(true);
        box.setRange(0, 10);
        box.SetIncrement(increment);
        box.setButtonSymbols(TDigbox::ButtonSymbols(symbols));
        box.setText(text);
        box.setReadOnly(readOnly);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box.setFocus();
        const QList<QToolButton*> buttons = box.findChildren<QToolButton*>();
        QCOMPARE(buttons.size(), 2);
        QToolButton* up = buttons[0];
        QToolButton* down = buttons[1];
        QCOMPARE(up->accessibleName(), "Step up");
        QCOMPARE(down->accessibleName(), "Step down");
        QCOMPARE(up->text(), symbols == TDigbox::PlusMinus ? "+" : "");
        QVERIFY(box.rect().contains(up->geometry()) && box.rect().contains(down->geometry()));
        QVERIFY(up->geometry().bottom() < down->geometry().top());
        QStringList states;
        if (up->isEnabled())
            states << "up";
        if (down->isEnabled())
            states << "down";
        QCOMPARE(states.join(' '), enabled);
        QSignalSpy modified(&box, &TDigbox::valueModified);
        QStringList after;
        for (QToolButton* button : {up, down}) {
            if (button->isEnabled()) {
                QTest::mouseClick(button, Qt::LeftButton);
                after << box.text();
            }
        }
        QCOMPARE(after.join(' '), clicked);
        QCOMPARE(modified.size(), after.size()); // each click is the user's step
        QVERIFY(box.hasFocus());
    }

    // Held down, a button steps again and again, and its room is kept free of the text.
    void aStepButtonHeldRepeats()
    {
        QWidget window;
        TDigbox box(&window);
        box.SetIncrement(1);
        box.setTextMargins(3, 0, 4, 0); // the program's own, which stay
        box.setButtonSymbols(TDigbox::UpDownArrows);
        box.setSuffix(" mm");
        const QMargins margins = box.textMargins();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QToolButton* up = box.findChildren<QToolButton*>().first();
        QCOMPARE(margins.left(), 3);
        QCOMPARE(margins.right(), 4 + box.fontMetrics().horizontalAdvance(" mm") + up->width());
        box.setText("1");
        QTest::mousePress(up, Qt::LeftButton);
        QTRY_VERIFY(box.value() >= 4);
        QTest::mouseRelease(up, Qt::LeftButton);
        box.setButtonSymbols(TDigbox::NoButtons);
        QVERIFY(box.findChildren<QToolButton*>().isEmpty());
        QCOMPARE(box.textMargins().right(), 4 + box.fontMetrics().horizontalAdvance(" mm"));
        box.setSuffix(QString());
        QCOMPARE(box.textMargins(), QMargins(3, 0, 4, 0));
    }

    // Leaving the field ends the typing before editingFinished: a correction is made and the number
    // held back is told first; and the previous value a correction goes back to is one the field
    // told of, not one passed on the way while typing.
    void leavingCorrectsAndTellsBeforeEditingFinished()
    {
        QWidget window;
        TDigbox box(&window);
        QLineEdit other(&window);
        box.SetGranControl(true);
        box.setRange(1, 9);
        box.setKeyboardTracking(false);
        box.setCorrectionMode(TDigbox::CorrectToPreviousValue);
        box.SetText("5");
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box.setFocus();
        box.selectAll();
        QStringList heard;
        connect(&box, &TDigbox::valueChanged, [&](double value) { heard << "value " + QString::number(value); });
        connect(&box, &QLineEdit::editingFinished, [&] { heard << "finished " + box.text(); });
        QTest::keyClicks(&box, "25"); // "2" lies in range, but is never told
        other.setFocus();
        QCOMPARE(heard, QStringList{"finished 5"}); // back to 5, which was told: nothing new to tell
        box.setFocus();
        box.selectAll();
        QTest::keyClicks(&box, "7");
        other.setFocus();
        QCOMPARE(heard, (QStringList{"finished 5", "value 7", "finished 7"}));
    }

    void anOwnersErrorInAStepGoesToTheHandler()
    {
        Field f;
        f.box.SetIncrement(1);
        f.plant("5");
        f.box.OnChange = [](QObject*) { throw std::runtime_error("from OnChange"); };
        QTest::keyClick(&f.box, Qt::Key_Up);
        QCOMPARE(m_handled, QStringList{"from OnChange"});
        QCOMPARE(f.box.Text(), "6");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.box.Step(1)); // a program's step: to the program
    }

    void screenReadersSeeTheValue()
    {
        Field f;
        QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(&f.box);
        QVERIFY(plain);
        QVERIFY(!plain->valueInterface()); // stepping off: Qt's own line edit
        QCOMPARE(plain->role(), QAccessible::EditableText);

        f.box.SetIncrement(2);
        f.box.SetGranControl(true);
        f.box.SetHGran(-5);
        f.box.SetVGran(50);
        f.box.SetText("7,5");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&f.box);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::SpinBox); // stepping on: heard as a spin button
        QAccessibleValueInterface* value = accessible->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toDouble(), 7.5);
        QCOMPARE(value->minimumValue().toDouble(), -5.0);
        QCOMPARE(value->maximumValue().toDouble(), 50.0);
        QCOMPARE(value->minimumStepSize().toDouble(), 2.0);
        QCOMPARE(accessible->text(QAccessible::Value), "7,5");
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), "7,5");

        f.clearRecords();
        value->setCurrentValue(12.25); // written as Numb is, with the change handling
        QCOMPARE(f.box.Text(), "12,25");
        QCOMPARE(f.changeTexts(), std::vector<std::string>{"12,25"});
        accessible->editableTextInterface()->replaceText(0, 2, "4");
        QCOMPARE(f.box.Text(), "4,25");

        // Without range control the bounds are the widest numbers the field writes and reads back.
        f.box.SetGranControl(false);
        f.box.SetPositiveOnly(true);
        QCOMPARE(value->minimumValue().toDouble(), 0.0);
        QCOMPARE(value->maximumValue().toDouble(), LargestReadableFloat);
        value->setCurrentValue(value->maximumValue());
        QCOMPARE(f.box.Text(), "1,79769313486231E308");
        QCOMPARE(VarToFloat(f.box.Numb()), LargestReadableFloat);
        f.box.SetPositiveOnly(false);
        f.box.SetIntOnly(true);
        QCOMPARE(value->minimumValue().toDouble(), -2147483648.0);
        QCOMPARE(value->maximumValue().toDouble(), 2147483647.0);
        value->setCurrentValue(value->minimumValue());
        QCOMPARE(f.box.Text(), "-2147483648");
        QVERIFY(m_handled.isEmpty());
        f.plant("3E9"); // no number to offer
        QVERIFY(!value->currentValue().isValid());
        f.box.SetIncrement(0);
        QVERIFY(!QAccessible::queryAccessibleInterface(&f.box)->valueInterface());
    }

    void inGran_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("inside");
        QTest::newRow("on both bounds") << 5.0 << 5.0 << 5.0 << true;
        QTest::newRow("low above high") << 5.0 << 6.0 << 4.0 << false;
        QTest::newRow("on the lower bound") << -1000.0 << -1000.0 << 1000.0 << true;
        QTest::newRow("on the upper bound") << 3000.0 << -500.0 << 3000.0 << true;
        QTest::newRow("just above") << 3000.5 << -500.0 << 3000.0 << false;
        QTest::newRow("below") << -501.0 << -500.0 << 3000.0 << false;
    }

    void inGran()
    {
        QFETCH(double, x);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, inside);
        QCOMPARE(InGran(x, low, high), inside);
    }

    void checkGranWithInitialBounds()
    {
        Field f;
        f.plant("0");
        QVERIFY(f.box.CheckGran());
        f.plant("0,001");
        QVERIFY(!f.box.CheckGran());
        f.plant("");
        QVERIFY(f.box.CheckGran()); // the empty text reads as 0, after its repair
        QCOMPARE(f.box.Text(), "0");
        f.plant("7");
        QVERIFY(f.box.NumbInGran(7, 7));
    }

private:
    QStringList m_handled;
};

QTEST_MAIN(tst_TDigbox)
#include "Digbox_test.moc"
