// SPDX-License-Identifier: MIT
#pragma once

// The loading of the field's translations, shared by the Widgets and the Qt Quick libraries:
// both carry the same catalogues under :/digbox/translations.

#include <QtCore/QLocale>
#include <QtCore/QString>

#include "runtime/fieldrules.h"

namespace Digbox {

// Installs the catalogue of the locale's language in place of the one installed before, by either
// library: the application holds one translator of the field's catalogue at most.
bool installFieldTranslation(const QLocale& locale);

// The out-of-range description, in the context the catalogues hold it under.
QString outOfRangeDescription(const QString& low, const QString& high);

// What the field says of a text with no value (an expression, a number with letters), in the
// same context.
QString badExpressionDescription(rules::ExpressionError error);

} // namespace Digbox
