// SPDX-License-Identifier: MIT
#include "app/ufAbout.h"

#include "app/Application.h"
#include "app/Controls.h"

using namespace Digbox;

// Builds the About window around one label of fixed text and centres it anew on each show event,
// so a position set before showing does not last.
TfAbout* fAbout = nullptr;

TfAbout::TfAbout()
{
    setWindowTitle(tr("О программе"));
    setFont(FormFont());
    // No layout ties the window to its label, so longer text needs a larger size here.
    resize(165, 197); // 173 x 224 outside
    Label1 = new TLabel(this, TLabel::Size::OfText);
    Label1->move(0, 0);
    // The adjoining literals form one translation key: changing any character, even a leading
    // space, orphans existing translations.
    Label1->SetCaption(tr("       Компонент для ввода\n"
                          "        численных данных\n"
                          "\n"
                          "Авторы: команда Digbox\n"
                          "e-mail: digbox@example.org\n"
                          "\n"
                          "Открытый проект\n"
                          "разработчиков Digbox\n"
                          "\n"
                          "Группа \"Числовые\n"
                          "поля ввода для\n"
                          "программ на Qt\"\n"
                          "\n"
                          "\n"
                          "      2026"));
}

void TfAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
}
