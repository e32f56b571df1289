// SPDX-License-Identifier: MIT
#include "qtshared/FieldTranslation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTranslator>

#include <memory>

namespace Digbox {

namespace {

// The translator is the application's child of this name, so that the two libraries, each with a
// copy of this code, find the same one.
const QLatin1String translatorName("Digbox.fieldTranslation");

} // namespace

bool installFieldTranslation(const QLocale& locale)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false; // nothing to install into
    if (auto* installed = application->findChild<QTranslator*>(translatorName, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // Owned by the application, which outlives every window that shows the texts.
    auto translator = std::make_unique<QTranslator>(application);
    translator->setObjectName(translatorName);
    if (!translator->load(locale, QStringLiteral("digbox"), QStringLiteral("_"), QStringLiteral(":/digbox/translations")) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    translator.release();
    return true;
}

QString badExpressionDescription(rules::ExpressionError error)
{
    // The reasons are the rules' own English words, which the catalogues translate.
    if (error == rules::ExpressionError::None)
        return {};
    const QString reason = rules::isPrefixError(error)
                               ? QCoreApplication::translate("Digbox::TDigbox", "The number has no value: %1")
                               : QCoreApplication::translate("Digbox::TDigbox", "The expression has no value: %1");
    return reason.arg(QCoreApplication::translate("Digbox::TDigbox", rules::describe(error)));
}

QString outOfRangeDescription(const QString& low, const QString& high)
{
    return QCoreApplication::translate("Digbox::TDigbox", "Out of range: the number must lie from %1 to %2").arg(low, high);
}

} // namespace Digbox
