// SPDX-License-Identifier: MIT
#include "app/test_u.h"

#include "app/Application.h"
#include "app/ufAbout.h"
#include "app/ufConf.h"

#include <Digbox/component/ExceptionHandler.h>
#include <Digbox/component/QtColor.h>

#include <Digbox/runtime/numbertext.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>

#include <cmath>
#include <limits>

using namespace Digbox;

// Builds the bench's main window at fixed pixel positions and ties its controls to the number
// field Digbox1. The constructor makes the controls, the menu and the connections, and last runs
// FormCreate, which creates the field and fills the panel from it. Button2Click carries the
// options and bounds back to the field, while the field's OnChange leads to Digbox1Change. Clicks
// and menu choices reach their handlers through RunGuarded. The help item ends either in
// ShowUserGuide or in ExecFile, which starts the document opener kept in a function-local static.
TDigbox* Digbox1 = nullptr;
TForm1* Form1 = nullptr;

namespace {

// The client area of the layout, at 96 dpi: the window's outer 483 x 373 less its frame,
// caption and menu bar.
constexpr int clientWidth = 475;
constexpr int clientHeight = 327;

// An empty opener means that ExecFile goes through Qt's desktop services instead of starting a
// program.
std::string& documentOpener()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    static std::string opener; // none: the desktop's association, through Qt
#else
    static std::string opener = "xdg-open";
#endif
    return opener;
}

// Returns the widget with its own type, so that creating and placing it fit in one expression.
template <typename W>
W* place(W* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A caption in the interface language: the Russian source marked with QT_TRANSLATE_NOOP("TForm1").
QString translated(const char* caption)
{
    // The context has to match the one in the QT_TRANSLATE_NOOP marks. A text without a
    // translation comes back unchanged, which is why "GranOK=" and "FALSE" can pass through here
    // too.
    return QCoreApplication::translate("TForm1", caption);
}

QCheckBox* checkBox(QWidget* parent, const char* caption, int left, int top, int width, int height)
{
    return place(new QCheckBox(translated(caption), parent), left, top, width, height);
}

QPushButton* button(QWidget* parent, const char* caption, int left, int top, int width, int height)
{
    auto* b = place(new QPushButton(translated(caption), parent), left, top, width, height);
    b->setAutoDefault(true); // Enter presses the focused button, as on Windows; no window has a default one
    return b;
}

QLineEdit* edit(QWidget* parent, const char* text, int left, int top, int width, int height)
{
    return place(new QLineEdit(QString::fromUtf8(text), parent), left, top, width, height);
}

TLabel* label(QWidget* parent, const char* caption, int left, int top, int width, int height,
              TLabel::Size size = TLabel::Size::OfText)
{
    // Placed before the caption is set: an OfText label then shrinks or grows to its text,
    // overriding the width and height given here, while a Fixed one keeps them and wraps.
    auto* l = place(new TLabel(parent, size), left, top, width, height);
    l->SetCaption(translated(caption));
    return l;
}

// A bound of the independent check: the edit's number, or no limit on that side when it is empty.
double boundOrNone(const QLineEdit* edit, double none)
{
    // Only an empty text means no limit; anything else, even a single space, goes to StrToFloat.
    const std::string text = edit->text().toStdString();
    return text.empty() ? none : StrToFloat(text);
}

} // namespace

TForm1::TForm1()
{
    setWindowTitle(tr("Тест компонента Digbox"));
    setFont(FormFont());
    auto* client = new QWidget(this);
    // A child widget does not fill its own background by default, so without this the palette
    // colour set below would not show.
    client->setAutoFillBackground(true);
    QPalette background = client->palette();
    background.setColor(QPalette::Window, ToQColor(clBtnFace, QPalette()));
    client->setPalette(background);
    client->setMinimumSize(clientWidth, clientHeight);
    setCentralWidget(client);

    // The order matters: connectHandlers needs the controls and menu items to exist, and
    // FormCreate reads several of the controls.
    createControls(client);
    createMenu();
    connectHandlers();
    // The menu bar takes its height from the window, not from the client area. With a bar 24
    // pixels high the window becomes 327 + 24 = 351 high. The menu has to be filled before its
    // size hint is asked for.
    resize(clientWidth, clientHeight + menuBar()->sizeHint().height());
    FormCreate(this);
}

void TForm1::createControls(QWidget* client)
{
    // Frames first, so that everything else lies above them.
    Bevel1 = place(new TBevel(client), 0, 69, 273, 71);
    Bevel2 = place(new TBevel(client), 0, 144, 473, 105);

    // Empty until Button1Click writes the field's number into it.
    Label1 = label(client, "", 360, 56, 3, 13);
    Label2 = label(client,
                   QT_TRANSLATE_NOOP("TForm1",
                                     "Компонент Digbox предназначен для ввода чисел, поэтому при нажатии на клавиши, в "
                                     "поле ввода появляются только цифры, десячичный разделитель, символ "
                                     "экспоненциальной формы числа \"Е\" и знак минус."),
                   8, 8, 313, 57, TLabel::Size::Fixed);
    Label3 = label(client, QT_TRANSLATE_NOOP("TForm1", "Назначение свойств компонента"), 8, 72, 169, 13);
    Label5 = label(client, QT_TRANSLATE_NOOP("TForm1", "Верхняя граница"), 8, 168, 86, 13);
    Label6 = label(client, QT_TRANSLATE_NOOP("TForm1", "Нижняя граница"), 184, 168, 84, 13);
    Label4 = label(client, QT_TRANSLATE_NOOP("TForm1", "Цвет шрифта при ошибке"), 176, 200, 129, 13);
    Label7 = label(client,
                   QT_TRANSLATE_NOOP("TForm1", "Проверка независимой функции модуля проверять вводимое число на "
                                               "принадлежность к независимо определяемому диапазону."),
                   2, 256, 185, 57, TLabel::Size::Fixed);
    Label8 = label(client, QT_TRANSLATE_NOOP("TForm1", "Верхняя граница"), 192, 256, 86, 13);
    Label9 = label(client, QT_TRANSLATE_NOOP("TForm1", "Нижняя граница"), 192, 280, 84, 13);
    // This caption stands before any check has run; Button3Click replaces it and Button4Click
    // clears it.
    LabelGran = label(client, "FALSE", 360, 288, 39, 13);
    QFont bold = FormFont();
    bold.setBold(true);
    LabelGran->setFont(bold);
    QPalette red = LabelGran->palette();
    red.setColor(QPalette::WindowText, ToQColor(clRed, QPalette()));
    LabelGran->setPalette(red);
    // The label was sized for the normal font, and bold text is wider.
    LabelGran->adjustSize();
    Label_GranOK = label(client, "GranOK=", 368, 168, 44, 13);

    // The focusable controls, in tab order.
    Button1 = button(client, QT_TRANSLATE_NOOP("TForm1", "Тест"), 374, 88, 75, 25);
    Button2 = button(client, QT_TRANSLATE_NOOP("TForm1", "Применить"), 23, 199, 121, 34);
    Edit_VGran = edit(client, "1000", 98, 163, 81, 21);
    Edit_HGran = edit(client, "-1000", 273, 165, 81, 21);
    CBox_IntOnly = checkBox(client, QT_TRANSLATE_NOOP("TForm1", "флаг ввода только целых чисел"), 8, 88, 193, 17);
    CBox_PositiveOnly = checkBox(client, QT_TRANSLATE_NOOP("TForm1", "флаг ввода чисел только больше нуля"),
                                 8, 104, 225, 17);
    ButColor = place(new TBitBtn(client), 310, 195, 115, 25);
    // Not made by button(), so the automatic default is set here separately.
    ButColor->setAutoDefault(true);
    ButColor->setFont(FormFont());
    CBox_NotExp = checkBox(client, QT_TRANSLATE_NOOP("TForm1", "флаг ввода чисел в экспоненциальной форме"),
                           8, 120, 257, 17);
    Edit2_VGran = edit(client, "3000", 286, 252, 43, 21);
    Edit2_HGran = edit(client, "-500", 286, 277, 43, 21);
    Button3 = button(client, QT_TRANSLATE_NOOP("TForm1", "Проверить"), 344, 256, 73, 24);
    Button4 = button(client, QT_TRANSLATE_NOOP("TForm1", "Сброс"), 424, 272, 41, 25);
    CBox_Gran = checkBox(client, QT_TRANSLATE_NOOP("TForm1", "Использовать границы допустимого диапазона ввода"),
                         63, 147, 306, 17);
    CBox_Enebled = checkBox(client, QT_TRANSLATE_NOOP("TForm1", "Доступность компонента (свойство Enebled)"),
                            200, 304, 265, 17);
    // Ticked before connectHandlers runs, so the toggled signal does not reach CBox_EnebledClick
    // while Digbox1 is still null.
    CBox_Enebled->setChecked(true);
    CBox_RangeOut = checkBox(client, QT_TRANSLATE_NOOP("TForm1", "показывать сообщение о выходе числа за диапазон"),
                             168, 224, 297, 17);

    const QWidget* order[] = {Button1,  Button2,     Edit_VGran,  Edit_HGran, CBox_IntOnly, CBox_PositiveOnly,
                              ButColor, CBox_NotExp, Edit2_VGran, Edit2_HGran, Button3,     Button4,
                              CBox_Gran, CBox_Enebled, CBox_RangeOut};
    // Each call links one pair, so the 15 controls need 14 calls. FormCreate appends the field
    // after the last of them, so a control added at the end of the list means changing that call
    // as well.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));

    // Screen readers find each edit box by the label beside it; no visible text changes.
    Label5->setBuddy(Edit_VGran);
    Label6->setBuddy(Edit_HGran);
    Label8->setBuddy(Edit2_VGran);
    Label9->setBuddy(Edit2_HGran);
    // The names are copied from the labels after translation, so they are in the interface
    // language.
    Edit_VGran->setAccessibleName(Label5->text());
    Edit_HGran->setAccessibleName(Label6->text());
    Edit2_VGran->setAccessibleName(Label8->text());
    Edit2_HGran->setAccessibleName(Label9->text());
    ButColor->setAccessibleName(Label4->text());
}

void TForm1::createMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setFont(FormFont());
    mmConf = MainMenu1->addMenu(tr("Конфигурация"));
    mmConfLoad = mmConf->addAction(tr("Загрузить..."));
    mmConfSave = mmConf->addAction(tr("Сохранить..."));
    // Help and About are actions directly on the bar, without a submenu, and act at the first
    // click.
    mmHelp = MainMenu1->addAction(tr("Помощь"));
    mmAbout = MainMenu1->addAction(tr("О программе"));
}

void TForm1::connectHandlers()
{
    // The slot copies the control and the handler because it outlives this function. With the form
    // as context, the connection ends when the form is destroyed. RunGuarded stands between
    // handler and event loop, since Qt does not support exceptions thrown out of a slot.
    const auto onClick = [this](QAbstractButton* control, void (TForm1::*handler)(QObject*)) {
        connect(control, &QAbstractButton::clicked, this, [this, control, handler] {
            RunGuarded([&] { (this->*handler)(control); });
        });
    };
    onClick(Button1, &TForm1::Button1Click);
    onClick(Button2, &TForm1::Button2Click);
    onClick(ButColor, &TForm1::ButColorClick);
    onClick(Button3, &TForm1::Button3Click);
    onClick(Button4, &TForm1::Button4Click);
    // Uses toggled rather than clicked, so that a tick changed by code also reaches the field.
    connect(CBox_Enebled, &QCheckBox::toggled, this, [this] { RunGuarded([&] { CBox_EnebledClick(CBox_Enebled); }); });

    const auto onMenu = [this](QAction* item, void (TForm1::*handler)(QObject*)) {
        connect(item, &QAction::triggered, this, [this, item, handler] { RunGuarded([&] { (this->*handler)(item); }); });
    };
    onMenu(mmConfLoad, &TForm1::mmConfLoadClick);
    onMenu(mmConfSave, &TForm1::mmConfSaveClick);
    onMenu(mmHelp, &TForm1::mmHelpClick);
    onMenu(mmAbout, &TForm1::mmAboutClick);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A show event comes each time the window is shown; the flag limits centring to the first, so
    // a window the user has moved stays where it is.
    if (m_centred)
        return;
    m_centred = true;
    CentreOnScreen(this);
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Qt tells every window of a change of the user's locale; the program's separator follows it.
    if (event->type() == QEvent::LocaleChange)
        ReadDecimalSeparator();
}

void TForm1::FormCreate(QObject*)
{
    // The central widget owns the field, and the global pointer only refers to it. It dangles once
    // the window is deleted, so DestroyForms resets it.
    Digbox1 = new TDigbox(centralWidget());
    Digbox1->setFont(FormFont());
    // The field keeps its own width but takes the height of the edit boxes, so that they look
    // alike.
    Digbox1->resize(Digbox1->width(), Edit_VGran->height());
    Digbox1->move(340, 10);
    setTabOrder(CBox_RangeOut, Digbox1);
    Digbox1->setAccessibleName(tr("Поле ввода числа"));
    // Set only after the field is created and placed, so nothing before this point reports a
    // change.
    Digbox1->OnChange = [this](QObject* sender) { Digbox1Change(sender); };

    // The panel starts from the new field's own values, so a changed default in the field shows up
    // here without an edit.
    CBox_IntOnly->setChecked(Digbox1->IntOnly());
    CBox_PositiveOnly->setChecked(Digbox1->PositiveOnly());
    CBox_Gran->setChecked(Digbox1->GranControl());
    ButColor->SetFontColor(Digbox1->GranColor());
    ButColor->setText(QString::fromStdString(ColorToString(Digbox1->GranColor())));
}

void TForm1::Button1Click(QObject*)
{
    const double value = VarToFloat(Digbox1->Numb());
    Label1->SetCaption(QString::fromStdString(FloatToStr(value)));
}

void TForm1::Button2Click(QObject*)
{
    Digbox1->SetIntOnly(CBox_IntOnly->isChecked());
    Digbox1->SetPositiveOnly(CBox_PositiveOnly->isChecked());
    Digbox1->SetGranControl(CBox_Gran->isChecked());
    Digbox1->SetNotExp(CBox_NotExp->isChecked());
    // An empty edit leaves the field's bound as it was. This differs from Button3Click, where an
    // empty edit removes the limit on that side.
    if (!Edit_VGran->text().isEmpty())
        Digbox1->SetVGran(StrToFloat(Edit_VGran->text().toStdString()));
    if (!Edit_HGran->text().isEmpty())
        Digbox1->SetHGran(StrToFloat(Edit_HGran->text().toStdString()));
    Digbox1->SetGranColor(ButColor->FontColor());
}

void TForm1::ButColorClick(QObject*)
{
    // After a cancel neither the button's colour nor its caption changes.
    if (!ColorDialog1.Execute(this))
        return;
    ButColor->SetFontColor(ColorDialog1.Color);
    // The caption names the colour in force in the field, not the one just chosen: that one
    // reaches the field only with "Применить".
    ButColor->setText(QString::fromStdString(ColorToString(Digbox1->GranColor())));
}

void TForm1::Button4Click(QObject*)
{
    LabelGran->SetCaption(QString());
}

void TForm1::Button3Click(QObject*)
{
    // These bounds come from the lower pair of edits and leave the field's own VGran and HGran
    // alone. With 3000 and -500 the number 12 gives TRUE; with the upper edit empty the limit is
    // infinity, so 1e300 passes that side too.
    const double high = boundOrNone(Edit2_VGran, std::numeric_limits<double>::infinity());
    const double low = boundOrNone(Edit2_HGran, -std::numeric_limits<double>::infinity());
    const double x = VarToFloat(Digbox1->Numb());
    LabelGran->SetCaption(InGran(x, low, high) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void TForm1::mmHelpClick(QObject*)
{
    // The help file beside the program comes first, as it always did, opened by the desktop;
    // without one, the user guide in the bench's language, where the program was installed with
    // it, in the bench's own help window.
    const std::string file = QCoreApplication::applicationDirPath().toStdString() + "/" + Application.HelpFile;
    const QString guide = UserGuideFile(CurrentLanguage());
    // The guide is used only when the help file is absent and the guide present. With neither
    // there, the call goes on to ExecFile, which returns at its own existence check.
    if (!QFileInfo::exists(QString::fromStdString(file)) && QFileInfo::exists(guide)) {
        // Folds the step up out of the path: "/usr/bin/../share/digbox/help" becomes
        // "/usr/share/digbox/help".
        ShowUserGuide(this, QDir::cleanPath(guide));
        return;
    }
    ExecFile(file, "", QDir::currentPath().toStdString(), SW_SHOWNORMAL);
}

QTextBrowser* ShowUserGuide(QWidget* owner, const QString& file)
{
    const QString name = QStringLiteral("userGuide");
    // One help window per owner, recognised by its object name. Closing it merely hides it, so a
    // later call finds it again with the size and place the user gave it.
    auto* browser = owner->findChild<QTextBrowser*>(name, Qt::FindDirectChildrenOnly);
    if (!browser) {
        browser = new QTextBrowser(owner);
        browser->setObjectName(name);
        // With a parent alone the browser would be drawn inside the owner. The flag makes it a
        // window of its own, still deleted together with the owner.
        browser->setWindowFlag(Qt::Window);
        browser->setFont(QApplication::font()); // a page to read, not the form's small font
        // Links that lead out of the guide open in the desktop's browser rather than in this
        // window.
        browser->setOpenExternalLinks(true);
        browser->resize(640, 600);
        // Following a link inside the guide loads another page, and the caption has to follow that
        // page's title.
        QObject::connect(browser, &QTextBrowser::sourceChanged, browser,
                         [browser] { browser->setWindowTitle(browser->documentTitle()); });
    }
    browser->setSource(QUrl::fromLocalFile(file));
    browser->setWindowTitle(browser->documentTitle());
    browser->show();
    // A window that was already open may lie behind others; show alone would not bring it forward.
    browser->raise();
    browser->activateWindow();
    return browser;
}

void TForm1::mmAboutClick(QObject*)
{
    // Blocks until the dialog is closed. CreateForms makes fAbout after this form, so it exists by
    // the time the message loop delivers a click.
    fAbout->exec();
}

void TForm1::mmConfLoadClick(QObject*)
{
    ConfLoad();
}

void TForm1::mmConfSaveClick(QObject*)
{
    ConfSave();
}

void TForm1::Digbox1Change(QObject*)
{
    Label_GranOK->SetCaption(QString::fromStdString("GranOK=" + BoolToStr(Digbox1->GranError())));
    // The tick box alone decides whether a message appears; the field's GranControl is not
    // consulted here.
    if (CBox_RangeOut->isChecked()) {
        const double x = VarToFloat(Digbox1->Numb());
        // HGran is the lower bound and VGran the upper, and InGran takes the lower one first.
        if (!InGran(x, Digbox1->HGran(), Digbox1->VGran()))
            Digbox1RangeOut(this);
    }
}

void TForm1::CBox_EnebledClick(QObject*)
{
    Digbox1->setEnabled(CBox_Enebled->isChecked());
}

void TForm1::Digbox1RangeOut(QObject*)
{
    // All three values go into one arg call, which replaces the markers in a single pass, so a
    // "%2" within a value is not replaced in turn. The number appears as typed, not as converted.
    const QString text = tr("Введеное число %1 выходит за заданный диапазон от %2 до %3")
                             .arg(QString::fromStdString(Digbox1->Text()),
                                  QString::fromStdString(FloatToStr(Digbox1->HGran())),
                                  QString::fromStdString(FloatToStr(Digbox1->VGran())));
    ShowMessageBox(text, tr("Выход за диапазон"), MB_ICONERROR | MB_OK);
}

int ExecFile(const std::string& fileName, const std::string&, const std::string& folder, int)
{
    constexpr int fileNotFound = 2;
    constexpr int pathNotFound = 3;
    constexpr int noAssociation = 31;
    constexpr int started = 42;
    // The file is checked before the folder, so when both are missing the result is fileNotFound.
    if (!QFileInfo::exists(QString::fromStdString(fileName)))
        return fileNotFound;
    // An empty folder is allowed: the opener then starts in the program's current folder.
    if (!folder.empty() && !QFileInfo(QString::fromStdString(folder)).isDir())
        return pathNotFound;
    if (documentOpener().empty()) // Windows and macOS open a document by its association
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fileName))) ? started : noAssociation;
    // Success means that the opener was started, not that it could show the document. The file
    // name travels as an argument of its own, so spaces in it need no quoting.
    const bool ok = QProcess::startDetached(QString::fromStdString(documentOpener()),
                                            {QString::fromStdString(fileName)}, QString::fromStdString(folder));
    return ok ? started : noAssociation;
}

std::string SetDocumentOpener(std::string program)
{
    // Returns the opener in force before, so that a caller can put it back. An empty string makes
    // ExecFile use the desktop services on every platform.
    return std::exchange(documentOpener(), std::move(program));
}
