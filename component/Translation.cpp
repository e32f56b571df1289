#include "component/Translation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTranslator>

bool InstallFieldTranslation(const QLocale& locale)
{
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("digbox"), QStringLiteral("_"), QStringLiteral(":/digbox/translations")))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = translator.release();
    return true;
}
