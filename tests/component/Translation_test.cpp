// SPDX-License-Identifier: MIT
#include <Digbox/component/Translation.h>

#include <QtTest/QTest>

using namespace Digbox;

// Without an application there is nothing to install a translation into.
class tst_Translation : public QObject {
    Q_OBJECT

private slots:
    void withoutAnApplicationNothingIsInstalledOrKept()
    {
        QVERIFY(!QCoreApplication::instance());
        // Refused, and nothing is left behind: the leak checker of the sanitizer build sees to that.
        QVERIFY(!InstallFieldTranslation(QLocale(QLocale::Russian)));
        QVERIFY(!InstallFieldTranslation(QLocale(QLocale::Russian)));
    }
};

QTEST_APPLESS_MAIN(tst_Translation)
#include "Translation_test.moc"
