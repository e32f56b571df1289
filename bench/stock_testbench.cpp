// SPDX-License-Identifier: MIT
#include "stock_testbench.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

// Label and WrappedLabel both become a QLabel and differ only in word wrap.
enum class Kind { Frame, Label, WrappedLabel, Button, Edit, CheckBox };

// One row of the table that make turns into a widget. The caption is UTF-8, and the position and
// size are pixels relative to the parent.
struct Control {
    Kind kind;
    const char* caption;
    int left, top, width, height;
};

// The main window's controls, in its tab order where they take the focus.
constexpr Control mainControls[] = {
    {Kind::Frame, "", 0, 69, 273, 71},
    {Kind::Frame, "", 0, 144, 473, 105},
    {Kind::Label, "", 360, 56, 3, 13},
    {Kind::WrappedLabel,
     "Компонент Digbox предназначен для ввода чисел, поэтому при нажатии на клавиши, в поле ввода появляются "
     "только цифры, десячичный разделитель, символ экспоненциальной формы числа \"Е\" и знак минус.",
     8, 8, 313, 57},
    {Kind::Label, "Назначение свойств компонента", 8, 72, 169, 13},
    {Kind::Label, "Верхняя граница", 8, 168, 86, 13},
    {Kind::Label, "Нижняя граница", 184, 168, 84, 13},
    {Kind::Label, "Цвет шрифта при ошибке", 176, 200, 129, 13},
    {Kind::WrappedLabel,
     "Проверка независимой функции модуля проверять вводимое число на принадлежность к независимо определяемому "
     "диапазону.",
     2, 256, 185, 57},
    {Kind::Label, "Верхняя граница", 192, 256, 86, 13},
    {Kind::Label, "Нижняя граница", 192, 280, 84, 13},
    {Kind::Label, "FALSE", 360, 288, 39, 13},
    {Kind::Label, "GranOK=", 368, 168, 44, 13},
    {Kind::Button, "Тест", 374, 88, 75, 25},
    {Kind::Button, "Применить", 23, 199, 121, 34},
    {Kind::Edit, "1000", 98, 163, 81, 21},
    {Kind::Edit, "-1000", 273, 165, 81, 21},
    {Kind::CheckBox, "флаг ввода только целых чисел", 8, 88, 193, 17},
    {Kind::CheckBox, "флаг ввода чисел только больше нуля", 8, 104, 225, 17},
    {Kind::Button, "clRed", 310, 195, 115, 25},
    {Kind::CheckBox, "флаг ввода чисел в экспоненциальной форме", 8, 120, 257, 17},
    {Kind::Edit, "3000", 286, 252, 43, 21},
    {Kind::Edit, "-500", 286, 277, 43, 21},
    {Kind::Button, "Проверить", 344, 256, 73, 24},
    {Kind::Button, "Сброс", 424, 272, 41, 25},
    {Kind::CheckBox, "Использовать границы допустимого диапазона ввода", 63, 147, 306, 17},
    {Kind::CheckBox, "Доступность компонента (свойство Enebled)", 200, 304, 265, 17},
    {Kind::CheckBox, "показывать сообщение о выходе числа за диапазон", 168, 224, 297, 17},
    {Kind::Edit, "", 340, 10, 121, 21}, // where the field stands
};

// The size is set in pixels, not points, so the text does not grow with the screen's resolution
// while the controls keep their fixed pixel rectangles.
QFont formFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

// Builds the widget for one row. The parent owns it, so the caller may drop the returned pointer.
// Each Kind needs its case here: without one, w stays null and setGeometry below would be called
// on it.
QWidget* make(const Control& c, QWidget* parent)
{
    const QString caption = QString::fromUtf8(c.caption);
    QWidget* w = nullptr;
    switch (c.kind) {
    case Kind::Frame: {
        auto* frame = new QFrame(parent);
        // A frame shows no text, so the caption of its row is not used.
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        w = frame;
        break;
    }
    case Kind::Label:
    case Kind::WrappedLabel: {
        auto* label = new QLabel(caption, parent);
        // Long texts break inside the width of their row, such as 313 pixels for the first one;
        // the other labels stay on one line.
        label->setWordWrap(c.kind == Kind::WrappedLabel);
        w = label;
        break;
    }
    case Kind::Button:
        w = new QPushButton(caption, parent);
        break;
    case Kind::Edit:
        w = new QLineEdit(caption, parent);
        break;
    case Kind::CheckBox:
        w = new QCheckBox(caption, parent);
        break;
    }
    // No layout manages these widgets, so the rectangle from the table stays as set, whatever the
    // length of the caption or the size of the window.
    w->setGeometry(c.left, c.top, c.width, c.height);
    return w;
}

} // namespace

// Builds the three windows with all their child widgets but shows none of them; showing is left to
// the caller.
StockTestBench::StockTestBench()
    : main(std::make_unique<QMainWindow>())
    , configuration(std::make_unique<QDialog>())
    , about(std::make_unique<QDialog>())
{
    main->setWindowTitle(QStringLiteral("Тест компонента Digbox"));
    main->setFont(formFont());
    auto* client = new QWidget(main.get());
    // Keeps room for the whole table: the widest row ends at 473 and the lowest at 304 + 17 = 321,
    // within 475 by 327.
    client->setMinimumSize(475, 327);
    main->setCentralWidget(client);
    // The order of the table matters. Qt's default tab order follows creation, and later siblings
    // lie above earlier ones, so the two frames come first and stay behind the controls placed
    // over them.
    for (const Control& c : mainControls)
        make(c, client);
    // The first call of menuBar creates the bar, which the main window owns.
    QMenuBar* menu = main->menuBar();
    QMenu* conf = menu->addMenu(QStringLiteral("Конфигурация"));
    conf->addAction(QStringLiteral("Загрузить..."));
    conf->addAction(QStringLiteral("Сохранить..."));
    // Added to the bar itself, so these two are plain entries with no menu that drops down.
    menu->addAction(QStringLiteral("Помощь"));
    menu->addAction(QStringLiteral("О программе"));
    // The height hint is read once the bar has its entries. It is added because the bar takes its
    // height from the window, not from the client area: a hint of 22 gives a height of 349.
    main->resize(475, 327 + menu->sizeHint().height());

    configuration->setFont(formFont());
    // The dialog has no parent, so 424, 390 is a position on the screen, while the rectangles of
    // its children below are relative to the dialog.
    configuration->setGeometry(424, 390, 354, 243);
    auto* names = new QComboBox(configuration.get());
    names->setEditable(true);
    // The height comes from the style's own hint, asked for after setEditable because an editable
    // box can need a different one.
    names->setGeometry(104, 0, 145, names->sizeHint().height());
    (new QPlainTextEdit(configuration.get()))->setGeometry(0, 24, 353, 185);
    (new QPushButton(QStringLiteral("OK"), configuration.get()))->setGeometry(120, 216, 121, 25);

    about->setWindowTitle(QStringLiteral("О программе"));
    about->setFont(formFont());
    about->resize(165, 197);
    // The blanks and line breaks in the string do the centring and spacing, as the label itself is
    // given no alignment.
    auto* text = new QLabel(QStringLiteral("       Компонент для ввода\n        численных данных\n\nАвторы: команда Digbox\n"
                                           "e-mail: digbox@example.org\n\nОткрытый проект\nразработчиков Digbox\n\n"
                                           "Группа \"Числовые\nполя ввода для\nпрограмм на Qt\"\n\n\n      2026"),
                            about.get());
    // Without a layout the label would keep its default size and cut the text off; this fits it to
    // all the lines.
    text->adjustSize();
}

// Defined here, where QMainWindow and QDialog are complete types, as unique_ptr needs to delete
// them. Each window deletes its child widgets with it.
StockTestBench::~StockTestBench() = default;
