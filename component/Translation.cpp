// SPDX-License-Identifier: MIT
#include <Digbox/component/Translation.h>

#include "component/FieldTranslation.h"

namespace Digbox {

bool InstallFieldTranslation(const QLocale& locale)
{
    static QPointer<QTranslator> installed;
    return installFieldTranslation(locale, installed);
}

} // namespace Digbox
