// SPDX-License-Identifier: MIT
#include <Digbox/runtime/color.h>

#include <array>
#include <cstdio>
#include <string_view>

namespace Digbox {

namespace {

// Turns a colour into text: the identifier of a colour listed in the table, or "$" and hexadecimal
// digits for one that is not. ColorToString walks the table from the front and formats the number
// only once no row has matched. The table is a compile-time constant and the function keeps
// nothing between calls, so calls need no order.
struct NamedColor {
    TColor color;
    std::string_view name;
};

// The array's length is deduced from its rows, so a new colour needs only a row; each row spells
// out NamedColor because that deduction needs typed elements. Should two rows hold equal colours,
// the earlier one gives the name.
constexpr std::array namedColors{
    NamedColor{clBlack, "clBlack"},
    NamedColor{clMaroon, "clMaroon"},
    NamedColor{clGreen, "clGreen"},
    NamedColor{clOlive, "clOlive"},
    NamedColor{clNavy, "clNavy"},
    NamedColor{clPurple, "clPurple"},
    NamedColor{clTeal, "clTeal"},
    NamedColor{clGray, "clGray"},
    NamedColor{clSilver, "clSilver"},
    NamedColor{clRed, "clRed"},
    NamedColor{clLime, "clLime"},
    NamedColor{clYellow, "clYellow"},
    NamedColor{clBlue, "clBlue"},
    NamedColor{clFuchsia, "clFuchsia"},
    NamedColor{clAqua, "clAqua"},
    NamedColor{clWhite, "clWhite"},
    NamedColor{clMoneyGreen, "clMoneyGreen"},
    NamedColor{clSkyBlue, "clSkyBlue"},
    NamedColor{clCream, "clCream"},
    NamedColor{clMedGray, "clMedGray"},
    NamedColor{clNone, "clNone"},
    NamedColor{clDefault, "clDefault"},
    NamedColor{clScrollBar, "clScrollBar"},
    NamedColor{clBackground, "clBackground"},
    NamedColor{clActiveCaption, "clActiveCaption"},
    NamedColor{clInactiveCaption, "clInactiveCaption"},
    NamedColor{clMenu, "clMenu"},
    NamedColor{clWindow, "clWindow"},
    NamedColor{clWindowFrame, "clWindowFrame"},
    NamedColor{clMenuText, "clMenuText"},
    NamedColor{clWindowText, "clWindowText"},
    NamedColor{clCaptionText, "clCaptionText"},
    NamedColor{clActiveBorder, "clActiveBorder"},
    NamedColor{clInactiveBorder, "clInactiveBorder"},
    NamedColor{clAppWorkSpace, "clAppWorkSpace"},
    NamedColor{clHighlight, "clHighlight"},
    NamedColor{clHighlightText, "clHighlightText"},
    NamedColor{clBtnFace, "clBtnFace"},
    NamedColor{clBtnShadow, "clBtnShadow"},
    NamedColor{clGrayText, "clGrayText"},
    NamedColor{clBtnText, "clBtnText"},
    NamedColor{clInactiveCaptionText, "clInactiveCaptionText"},
    NamedColor{clBtnHighlight, "clBtnHighlight"},
    NamedColor{cl3DDkShadow, "cl3DDkShadow"},
    NamedColor{cl3DLight, "cl3DLight"},
    NamedColor{clInfoText, "clInfoText"},
    NamedColor{clInfoBk, "clInfoBk"},
    NamedColor{clHotLight, "clHotLight"},
    NamedColor{clGradientActiveCaption, "clGradientActiveCaption"},
    NamedColor{clGradientInactiveCaption, "clGradientInactiveCaption"},
    NamedColor{clMenuHighlight, "clMenuHighlight"},
    NamedColor{clMenuBar, "clMenuBar"},
};

} // namespace

std::string ColorToString(TColor color)
{
    for (const NamedColor& named : namedColors) {
        if (named.color == color)
            return std::string(named.name);
    }
    // Exactly "$", eight digits and the terminating null.
    char text[10];
    // The cast gives %X the unsigned argument it requires, so a negative value prints as its two's
    // complement bits: -1 becomes "$FFFFFFFF". Shorter numbers are padded with zeros, 0x123456 to
    // "$00123456".
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(color.value()));
    return text;
}

} // namespace Digbox
