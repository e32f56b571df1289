// SPDX-License-Identifier: MIT
#pragma once

#include <Digbox/component/widgets_export.h>

#include <Digbox/runtime/color.h>

#include <QtGui/QColor>
#include <QtGui/QPalette>

namespace Digbox {

/// The colour to paint for a TColor: a plain colour as its red, green and blue bytes, a system
/// colour through the palette's matching role (clWindowText is the text of an edit box,
/// clBtnFace a button's face), clNone and clDefault as the palette's text colour.
DIGBOX_WIDGETS_EXPORT QColor ToQColor(TColor color, const QPalette& palette);

/// The TColor of a plain colour (its alpha is dropped).
DIGBOX_WIDGETS_EXPORT TColor FromQColor(const QColor& color);

} // namespace Digbox
