// SPDX-License-Identifier: MIT
#include "bench.h"

#include <Digbox/component/Translation.h>

#include <QtCore/QLibraryInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleOptionButton>

using namespace Digbox;

namespace {

// Why a button's caption does not fit the room its style leaves for it; empty when it does.
QString misfitOfButton(const QAbstractButton* button, QStyle::SubElement contents)
{
    // The style works out the caption's room from this option, so it takes over the button's state
    // and its rectangle; subElementRect then leaves out the indicator of a check box or the frame
    // of a push button.
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    const int room = button->style()->subElementRect(contents, &option, button).width();
    // The ampersand that marks a shortcut letter takes no room of its own, so it is removed before
    // measuring: "&Apply" is measured as "Apply".
    const int needed = button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&'));
    return needed > room ? QString("needs %1 px, has %2").arg(needed).arg(room) : QString();
}

// Why a control's caption does not fit it at its fixed size; empty when it does.
QString misfit(const QWidget* control)
{
    // Every finding starts with the class and the caption, so that a failure names its control.
    // The caption is read as a property because QWidget itself has no text(); a control without
    // one shows an empty caption.
    const QString name = QString::fromLatin1(control->metaObject()->className()) + " \"" +
                         control->property("text").toString() + "\": ";
    if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        if (const QString why = misfitOfButton(box, QStyle::SE_CheckBoxContents); !why.isEmpty())
            return name + why;
    } else if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        if (const QString why = misfitOfButton(button, QStyle::SE_PushButtonContents); !why.isEmpty())
            return name + why;
    } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
        // A wrapping label grows downwards, so its width is taken as given and the height its text
        // needs at that width is compared with the height it has.
        if (label->wordWrap() && label->heightForWidth(label->width()) > label->height())
            return name + QString("needs %1 px high, has %2").arg(label->heightForWidth(label->width())).arg(label->height());
        // A label that takes the size of its text must stay inside its window and off the
        // controls beside it.
        const QRect area = label->parentWidget()->rect();
        // geometry() is in the parent's coordinates, as is the parent's rect(), so the two can be
        // compared directly.
        if (!area.contains(label->geometry()))
            return name + "reaches beyond its window";
        for (const QObject* sibling : label->parentWidget()->children()) {
            const auto* other = qobject_cast<const QWidget*>(sibling);
            // isVisibleTo asks whether the control would show if its window did, which also works
            // for windows that were never shown. QFrame is the base of QLabel too, so other labels
            // and frames may overlap this one without a finding.
            if (other && other != label && other->isVisibleTo(label->window()) && !qobject_cast<const QFrame*>(other) &&
                other->geometry().intersects(label->geometry()))
                return name + "covers " + other->metaObject()->className();
        }
    }
    return {};
}

// Gathers the findings for the window's descendants at every depth, hidden ones included; an empty
// list means that everything fits.
QStringList misfits(const QWidget* window)
{
    QStringList found;
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (const QString why = misfit(control); !why.isEmpty())
            found << why;
    }
    return found;
}

} // namespace

// Checks how the interface language is chosen and what the windows look like in each one. A test
// that needs a language installs it before it builds its TestBench, which creates the forms, shows
// the main window and catches message boxes; the bench goes at the end of the test, and cleanup
// then puts Russian back. The fit test runs the helpers above over the three forms and reports all
// findings together.
class tst_Application : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { initializeInRussian(); }
    // Runs after every test function and every data row, failed ones too, so that English never
    // leaks into the next test.
    void cleanup() { InstallTranslations("ru"); }

    void interfaceLanguage_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("language");
        // The first entry of the list decides: Russian in any spelling gives "ru", and so do "C",
        // "POSIX" and an empty list, which name no language; everything else gives "en".
        QTest::newRow("Russian") << QStringList{"ru-RU", "ru-Cyrl-RU", "ru"} << "ru";
        QTest::newRow("Russian first") << QStringList{"ru", "en-US"} << "ru";
        QTest::newRow("no language set") << QStringList{"C"} << "ru";
        QTest::newRow("POSIX") << QStringList{"POSIX"} << "ru";
        QTest::newRow("nothing at all") << QStringList{} << "ru";
        QTest::newRow("English") << QStringList{"en-US", "en"} << "en";
        // Russian in second place does not count, because German comes first.
        QTest::newRow("German before Russian") << QStringList{"de-DE", "ru"} << "en";
        QTest::newRow("Ukrainian") << QStringList{"uk-UA"} << "en";
    }

    void interfaceLanguage()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, language);
        QCOMPARE(InterfaceLanguage(uiLanguages), language);
    }

    void englishWindows()
    {
        InstallTranslations("en");
        TestBench bench;
        QCOMPARE(Form1->windowTitle(), "Digbox component test");
        QCOMPARE(Form1->Button2->text(), "Apply");
        QCOMPARE(Form1->CBox_Gran->text(), "Use the bounds of the allowed input range");
        QCOMPARE(Form1->mmConf->title(), "Configuration");
        QCOMPARE(Form1->mmAbout->text(), "About");
        QCOMPARE(fAbout->windowTitle(), "About");
        const QStringList about = fAbout->Label1->text().split('\n');
        QCOMPARE(about.size(), 15);
        QCOMPARE(about[3], "Authors: the Digbox team");
        QCOMPARE(fConf->ComboBox_ConfName->accessibleName(), "Configuration name");
        QCOMPARE(fConf->MemoREM->accessibleName(), "Remark");
        // The number rules' messages are the same in both languages.
        Form1->Edit_VGran->setText("abc");
        // The error ends in the message hook that TestBench installed, so no box opens and click()
        // returns at once.
        Form1->Button2->click();
        QCOMPARE(bench.messageTexts(), QStringList{"'abc' is not a valid floating point value."});
    }

    void windowsNameTheirDesktopEntryAndCarryTheIcon()
    {
        TestBench bench;
        QCOMPARE(QGuiApplication::desktopFileName(), "org.example.digbox.testbench");
        const QIcon icon = Form1->windowIcon();
        // availableSizes lists the sizes the icon really carries, whereas pixmap() could scale
        // another one to fit.
        for (const int size : {16, 48, 256})
            QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        // The picture: the frame's grey, the field's white, the number in the warning red.
        const QImage picture = icon.pixmap(64).toImage();
        QCOMPARE(picture.pixelColor(32, 12), QColor(0xec, 0xec, 0xec));
        QCOMPARE(picture.pixelColor(52, 38), QColor(Qt::white));
        // Counts clearly red pixels in an area 32 wide and 11 high instead of testing single ones,
        // so the exact shape of the digits does not matter. White and the frame's grey are left
        // out by their green of 255 and 236, which is not below 100.
        int red = 0;
        for (int x = 14; x < 46; ++x) {
            for (int y = 27; y < 38; ++y)
                red += picture.pixelColor(x, y).red() > 150 && picture.pixelColor(x, y).green() < 100;
        }
        QVERIFY(red > 20);
    }

    void russianColourDialog()
    {
        // The button's caption comes from Qt's own translation file, so without that file there is
        // nothing to check.
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm"))
            QSKIP("Qt's Russian translation is not installed");
        InstallTranslations("ru");
        TestBench bench;
        // Takes away the hook that TestBench set, so that the click opens the real dialog.
        TColorDialog::SetHook({});
        QString cancel;
        // Armed before the click, because the click does not return until the dialog is closed. A
        // failed QVERIFY leaves only this lambda; whenModal then closes the dialog and the
        // comparison after the click still runs.
        whenModal([&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            cancel = buttons->button(QDialogButtonBox::Cancel)->text();
            dialog->reject();
        });
        Form1->ButColor->click();
        QCOMPARE(cancel, "Отмена");
    }

    void everyCaptionFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("Russian") << "ru";
        QTest::newRow("English") << "en";
    }

    void everyCaptionFits()
    {
        QFETCH(QString, language);
        InstallTranslations(language);
        TestBench bench;
        fConf->setWindowTitle(TfConf::tr("Запись конфигурации"));
        QStringList found;
        // The casts give the list one element type, since the forms are of different classes.
        for (const QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(fConf),
                                      static_cast<QWidget*>(fAbout)})
            found << misfits(window);
        // The menu bar holds its entries in one row.
        if (Form1->menuBar()->sizeHint().width() > Form1->width())
            found << "the menu bar needs more than the window's width";
        // The findings of all windows are joined, so one run shows every caption that needs
        // attention.
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }
};

// Supplies main(). The moc output is included after it because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(tst_Application)
#include "Application_test.moc"
