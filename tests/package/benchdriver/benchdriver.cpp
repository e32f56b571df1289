// SPDX-License-Identifier: MIT
// Drives the test bench it is loaded into: ticks "integers only", saves the panel as a
// configuration through the menu and the dialog, checks that test.ini in the user's configuration
// folder holds it, clears the tick, loads the configuration back and checks that the tick returned.
// Ends the program with 0 when all of that held, 1 with the reason on standard error otherwise.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QGenericPlugin>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <cstdio>
#include <functional>

namespace {

bool failed = false;

void fail(const QString& why)
{
    if (!failed)
        std::fprintf(stderr, "installed bench: %s\n", qPrintable(why));
    failed = true;
}

template <typename T>
T* find(const QString& text)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (T* candidate : window->findChildren<T*>()) {
            if (candidate->text() == text)
                return candidate;
        }
    }
    fail(QStringLiteral("no control \"%1\"").arg(text));
    return nullptr;
}

// Runs step, which opens the configuration dialog, and fills the dialog in as a person would.
void inDialog(const QString& name, const QString& remark, const std::function<void()>& step)
{
    QTimer::singleShot(0, qApp, [name, remark] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            fail(QStringLiteral("the configuration dialog did not open"));
            return;
        }
        dialog->findChild<QComboBox*>()->setEditText(name);
        if (!remark.isEmpty())
            dialog->findChild<QPlainTextEdit*>()->setPlainText(remark);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("OK"))
                button->click();
        }
        if (dialog->isVisible()) {
            fail(QStringLiteral("OK did not close the configuration dialog"));
            dialog->reject();
        }
    });
    step();
}

void drive()
{
    QCheckBox* intOnly = find<QCheckBox>(QStringLiteral("флаг ввода только целых чисел"));
    QAction* save = find<QAction>(QStringLiteral("Сохранить..."));
    QAction* load = find<QAction>(QStringLiteral("Загрузить..."));
    if (failed) {
        QCoreApplication::exit(1);
        return;
    }
    intOnly->setChecked(true);
    inDialog(QStringLiteral("installed"), QStringLiteral("saved by the check"), [save] { save->trigger(); });

    const QString file = QDir::homePath() + QStringLiteral("/.config/Digbox/test.ini");
    QFile ini(file);
    if (!ini.open(QIODevice::ReadOnly))
        fail(file + QStringLiteral(" was not written"));
    const QByteArray bytes = ini.readAll();
    if (!bytes.contains("[installed]") || !bytes.contains("IntOnly=1") || !bytes.contains("REM=saved by the check"))
        fail(file + QStringLiteral(" does not hold the configuration:\n") + QString::fromUtf8(bytes));

    intOnly->setChecked(false);
    inDialog(QStringLiteral("installed"), {}, [load] { load->trigger(); });
    if (!intOnly->isChecked())
        fail(QStringLiteral("the loaded configuration did not reach the panel"));
    if (!failed)
        std::printf("installed bench: saved to and loaded from %s\n", qPrintable(file));
    QCoreApplication::exit(failed ? 1 : 0);
}

} // namespace

class BenchDriver : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "benchdriver.json")

public:
    QObject* create(const QString&, const QString&) override
    {
        // The windows are made after the plugins are loaded; the first turn of the event loop
        // finds them.
        QTimer::singleShot(0, qApp, drive);
        return new QObject; // Qt keeps it, and deletes it with the application
    }
};

#include "benchdriver.moc"
