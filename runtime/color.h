// SPDX-License-Identifier: MIT
#pragma once

#include <Digbox/runtime/runtime_export.h>

#include <cstdint>
#include <string>
#include <type_traits>

namespace Digbox {

/// A colour: red in the low byte, then green, then blue (0x0000FF is pure red). System colours
/// are 0xFF000000 plus the system colour index; a widget resolves them through its palette.
///
/// A type of its own, made only on purpose (TColor(0x0000FF), or one of the cl constants below):
/// neither a bare integer nor an enumeration such as Qt::GlobalColor turns into one unnoticed,
/// since Qt::red as an integer would be a quite different colour here. QColor converts through
/// ToQColor and FromQColor.
class TColor {
public:
    /// Black.
    constexpr TColor() noexcept = default;
    /// The colour of this number.
    constexpr explicit TColor(std::int32_t value) noexcept : m_value(value) {}
    /// No colour from an enumeration: an enumerator is not a colour number.
    template <typename Enum, typename = std::enable_if_t<std::is_enum_v<Enum>>>
    TColor(Enum) = delete;

    /// The number of the colour, as settings files store it.
    constexpr std::int32_t value() const noexcept { return m_value; }

    /// The same colour number.
    friend constexpr bool operator==(TColor a, TColor b) noexcept { return a.m_value == b.m_value; }
    /// Another colour number.
    friend constexpr bool operator!=(TColor a, TColor b) noexcept { return a.m_value != b.m_value; }

private:
    std::int32_t m_value = 0;
};

/// The system colour of that index (0 to 30, clScrollBar to clMenuBar): 0xFF000000 plus the
/// index, which ColorToString names and QtColor resolves from the palette.
constexpr TColor systemColor(int index)
{
    return TColor(static_cast<std::int32_t>(0xFF000000u + static_cast<std::uint32_t>(index)));
}

/// @name Plain colours
///@{

/// A plain colour by name, as 0x00BBGGRR (red in the lowest byte); clNone and clDefault are the
/// two special values "no colour" and "the control's own colour".
inline constexpr TColor clBlack{0x000000};
inline constexpr TColor clMaroon{0x000080};
inline constexpr TColor clGreen{0x008000};
inline constexpr TColor clOlive{0x008080};
inline constexpr TColor clNavy{0x800000};
inline constexpr TColor clPurple{0x800080};
inline constexpr TColor clTeal{0x808000};
inline constexpr TColor clGray{0x808080};
inline constexpr TColor clSilver{0xC0C0C0};
inline constexpr TColor clRed{0x0000FF};
inline constexpr TColor clLime{0x00FF00};
inline constexpr TColor clYellow{0x00FFFF};
inline constexpr TColor clBlue{0xFF0000};
inline constexpr TColor clFuchsia{0xFF00FF};
inline constexpr TColor clAqua{0xFFFF00};
inline constexpr TColor clWhite{0xFFFFFF};
inline constexpr TColor clMoneyGreen{0xC0DCC0};
inline constexpr TColor clSkyBlue{0xF0CAA6};
inline constexpr TColor clCream{0xF0FBFF};
inline constexpr TColor clMedGray{0xA4A0A0};
inline constexpr TColor clNone{0x1FFFFFFF};
inline constexpr TColor clDefault{0x20000000};
///@}

/// @name System colours
///@{

/// A system colour by name: systemColor of its index, from clScrollBar (0) to clMenuBar (30).
inline constexpr TColor clScrollBar = systemColor(0);
inline constexpr TColor clBackground = systemColor(1);
inline constexpr TColor clActiveCaption = systemColor(2);
inline constexpr TColor clInactiveCaption = systemColor(3);
inline constexpr TColor clMenu = systemColor(4);
inline constexpr TColor clWindow = systemColor(5);
inline constexpr TColor clWindowFrame = systemColor(6);
inline constexpr TColor clMenuText = systemColor(7);
inline constexpr TColor clWindowText = systemColor(8);
inline constexpr TColor clCaptionText = systemColor(9);
inline constexpr TColor clActiveBorder = systemColor(10);
inline constexpr TColor clInactiveBorder = systemColor(11);
inline constexpr TColor clAppWorkSpace = systemColor(12);
inline constexpr TColor clHighlight = systemColor(13);
inline constexpr TColor clHighlightText = systemColor(14);
inline constexpr TColor clBtnFace = systemColor(15);
inline constexpr TColor clBtnShadow = systemColor(16);
inline constexpr TColor clGrayText = systemColor(17);
inline constexpr TColor clBtnText = systemColor(18);
inline constexpr TColor clInactiveCaptionText = systemColor(19);
inline constexpr TColor clBtnHighlight = systemColor(20);
inline constexpr TColor cl3DDkShadow = systemColor(21);
inline constexpr TColor cl3DLight = systemColor(22);
inline constexpr TColor clInfoText = systemColor(23);
inline constexpr TColor clInfoBk = systemColor(24);
inline constexpr TColor clHotLight = systemColor(26);
inline constexpr TColor clGradientActiveCaption = systemColor(27);
inline constexpr TColor clGradientInactiveCaption = systemColor(28);
inline constexpr TColor clMenuHighlight = systemColor(29);
inline constexpr TColor clMenuBar = systemColor(30);
///@}

/// Whether the colour is a system colour (0xFF000000 plus an index) rather than a plain one.
constexpr bool isSystemColor(TColor color)
{
    return (static_cast<std::uint32_t>(color.value()) & 0xFF000000u) == 0xFF000000u;
}

/// The colour's name ("clRed", "clWindowText", "clNone") when it has one, else "$" and eight
/// upper-case hexadecimal digits ("$00FF8000").
DIGBOX_RUNTIME_EXPORT std::string ColorToString(TColor color);

} // namespace Digbox
