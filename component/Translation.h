// SPDX-License-Identifier: MIT
#pragma once

#include <Digbox/component/widgets_export.h>

#include <QtCore/QLocale>

namespace Digbox {

/// Makes the field speak the language of the locale: installs its translation into the
/// application (its own texts, such as the out-of-range description that screen readers speak),
/// in place of one installed before. The field's texts are English; Russian is the other language
/// it ships. Returns false, and leaves the texts English, for a language without a translation.
/// The translations are built into the library, and installed as digbox_<language>.qm in
/// share/digbox/translations for programs that load their translations themselves.
DIGBOX_WIDGETS_EXPORT bool InstallFieldTranslation(const QLocale& locale);

} // namespace Digbox
