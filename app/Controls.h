// SPDX-License-Identifier: MIT
#pragma once

// The few control kinds the forms need beyond plain Qt widgets.

#include <Digbox/runtime/color.h>

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

/// A label that, unless it has a fixed size, takes the size of its text whenever the text changes.
class TLabel : public QLabel {
public:
    enum class Size { OfText, Fixed };
    TLabel(QWidget* parent, Size size);

    void SetCaption(const QString& caption);
    QString Caption() const { return text(); }

private:
    Size m_size;
};

/// A lowered box frame drawn beneath the other controls.
class TBevel : public QFrame {
public:
    explicit TBevel(QWidget* parent);
};

/// A push button that draws its caption in its own font colour.
class TBitBtn : public QPushButton {
public:
    explicit TBitBtn(QWidget* parent);

    Digbox::TColor FontColor() const { return m_fontColor; }
    void SetFontColor(Digbox::TColor color);

private:
    Digbox::TColor m_fontColor = Digbox::clBlack;
};

/// Puts the window in the middle of the free area of its screen, frame included.
void CentreOnScreen(QWidget* window);
