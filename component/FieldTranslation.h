// SPDX-License-Identifier: MIT
#pragma once

// The loading of the field's translations, shared by the Widgets and the Qt Quick libraries:
// both carry the same catalogues under :/digbox/translations.

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTranslator>

#include <memory>

namespace Digbox {

// Installs the catalogue of the locale's language in place of the one installed before.
inline bool installFieldTranslation(const QLocale& locale, QPointer<QTranslator>& installed)
{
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

// The out-of-range description, in the context the catalogues hold it under.
inline QString outOfRangeDescription(const QString& low, const QString& high)
{
    return QCoreApplication::translate("Digbox::TDigbox", "Out of range: the number must lie from %1 to %2").arg(low, high);
}

} // namespace Digbox
