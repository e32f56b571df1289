// SPDX-License-Identifier: MIT
#include <Digbox/component/Translation.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTranslator>

#include <memory>

namespace Digbox {

bool InstallFieldTranslation(const QLocale& locale)
{
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // Owned by the application, which outlives every window that shows the texts. Without an
    // application nothing can be installed, and the translator goes again.
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("digbox"), QStringLiteral("_"), QStringLiteral(":/digbox/translations")) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    installed = translator.release();
    return true;
}

} // namespace Digbox
