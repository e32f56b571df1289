// SPDX-License-Identifier: MIT
#include <Digbox/component/QtColor.h>

namespace Digbox {

namespace {

// Converts between TColor and QColor. A system colour goes by its index through a table of palette
// roles, so it follows the palette passed in, while a plain colour is split into its bytes.
// Several indexes share one role, so a system colour cannot be recovered from its QColor: the way
// back gives plain colours only.
QPalette::ColorRole roleOfSystemColor(int index)
{
    switch (index) {
    case 1: // clBackground
    case 4: // clMenu
    case 12: // clAppWorkSpace
    case 15: // clBtnFace
    case 30: // clMenuBar
        return QPalette::Button;
    case 0: // clScrollBar
    case 3: // clInactiveCaption
        return QPalette::Mid;
    case 2: // clActiveCaption
    case 13: // clHighlight
    case 27: // clGradientActiveCaption
    case 29: // clMenuHighlight
        return QPalette::Highlight;
    case 5: // clWindow
        return QPalette::Base;
    case 6: // clWindowFrame
    case 21: // cl3DDkShadow
        return QPalette::Shadow;
    case 7: // clMenuText
    case 18: // clBtnText
        return QPalette::ButtonText;
    case 9: // clCaptionText
    case 14: // clHighlightText
        return QPalette::HighlightedText;
    case 10: // clActiveBorder
    case 11: // clInactiveBorder
    case 22: // cl3DLight
        return QPalette::Midlight;
    case 16: // clBtnShadow
    case 28: // clGradientInactiveCaption
        return QPalette::Dark;
    case 17: // clGrayText
    case 19: // clInactiveCaptionText
        return QPalette::PlaceholderText;
    case 20: // clBtnHighlight
        return QPalette::Light;
    case 23: // clInfoText
        return QPalette::ToolTipText;
    case 24: // clInfoBk
        return QPalette::ToolTipBase;
    case 26: // clHotLight
        return QPalette::Link;
    default: // clWindowText and unknown indexes
        return QPalette::Text;
    }
}

} // namespace

QColor ToQColor(TColor color, const QPalette& palette)
{
    // The mask drops the high byte and leaves the index: low bits of 5 pick QPalette::Base.
    if (isSystemColor(color))
        return palette.color(roleOfSystemColor(static_cast<int>(static_cast<std::uint32_t>(color.value()) & 0xFFFFFFu)));
    // Tested before the split below, which would take these two markers for plain colours.
    if (color == clNone || color == clDefault)
        return palette.color(QPalette::Text);
    const auto rgb = static_cast<std::uint32_t>(color.value());
    // Red is the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>((rgb >> 16) & 0xFF));
}

TColor FromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // The high byte stays 0, so the result is at most 0xFFFFFF.
    return TColor(rgb.red() | rgb.green() << 8 | rgb.blue() << 16);
}

} // namespace Digbox
