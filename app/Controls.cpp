// SPDX-License-Identifier: MIT
#include "app/Controls.h"

#include <Digbox/component/QtColor.h>

#include <QtGui/QScreen>

using namespace Digbox;

// Supplies small variants of Qt widgets for forms that place their controls by hand, and centres
// windows on their screen.
TLabel::TLabel(QWidget* parent, Size size)
    : QLabel(parent)
    , m_size(size)
{
    if (size == Size::Fixed)
        setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const QString& caption)
{
    setText(caption);
    if (m_size == Size::OfText)
        adjustSize();
}

TBevel::TBevel(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    // Goes beneath the siblings that exist now; those created later are stacked above it anyway.
    lower();
}

TBitBtn::TBitBtn(QWidget* parent)
    : QPushButton(parent)
{
    SetFontColor(clBlack);
}

void TBitBtn::SetFontColor(TColor color)
{
    m_fontColor = color;
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, ToQColor(color, QPalette()));
    setPalette(p);
}

void CentreOnScreen(QWidget* window)
{
    if (const QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        // The frame's size is reliable only once the window is shown, so call this from then on.
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}
