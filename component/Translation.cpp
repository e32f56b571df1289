// SPDX-License-Identifier: MIT
#include <Digbox/component/Translation.h>

#include "qtshared/FieldTranslation.h"

namespace Digbox {

// Passes the locale to the shared installer and returns its result unchanged.
bool InstallFieldTranslation(const QLocale& locale)
{
    return installFieldTranslation(locale);
}

} // namespace Digbox
