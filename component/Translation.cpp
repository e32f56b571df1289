#include "component/Translation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTranslator>

#include <memory>

bool InstallFieldTranslation(const QLocale& locale)
{
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // Owned by the application, which outlives every window that shows the texts.
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("digbox"), QStringLiteral("_"), QStringLiteral(":/digbox/translations")))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = translator.release();
    return true;
}
