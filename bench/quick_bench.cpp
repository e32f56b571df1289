// SPDX-License-Identifier: MIT
// DigboxField against a plain TextField of Qt Quick Controls, in the same run:
// - one typed character with range control on (a digit typed and taken back with Backspace, so
//   the text stays the same), against the same keys in a TextField;
// - a window of 50 fields created and shown until its first frame, against the same window of
//   50 TextFields: in time here, and in peak memory as whole processes (one start-up each, in
//   turn, --process_runs of them);
// - the same with the options a spin box's users set (shown precision, a unit, unit prefixes):
//   the typed character and the window against TextField's. (Not against Qt Quick's SpinBox: in
//   Qt 6.4 it holds integers only, and its indicators' textures outlive the window under the
//   software renderer, which the sanitizers of the test suite's run report.)

#include "ratio.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The fields as the window has them; the typed character has range control on, as it is used.
const char* const digboxField = "DigboxField { width: 120 }";
const char* const textField = "TextField { width: 120 }";
const char* const digboxFieldOptions =
    "DigboxField { width: 120; text: \"12.5\"; rules { displayDecimals: 2; suffix: \" mm\"; siPrefixes: true } }";

QByteArray document(const char* field, int count)
{
    return QByteArray("import QtQuick\nimport QtQuick.Controls\nimport Digbox\n"
                      "Column { Repeater { model: ") +
           QByteArray::number(count) + " ; " + field + " } }";
}

// The window of count fields, shown until its first frame is drawn.
std::unique_ptr<QQuickWindow> showFields(QQmlEngine& engine, const char* field, int count)
{
    auto window = std::make_unique<QQuickWindow>();
    window->resize(200, 30 * count);
    QQmlComponent component(&engine);
    component.setData(document(field, count), QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::abort();
    }
    root->setParentItem(window->contentItem());
    root->setParent(window.get());
    QEventLoop painted;
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, &painted, &QEventLoop::quit);
    QTimer::singleShot(10000, &painted, &QEventLoop::quit);
    window->show();
    painted.exec();
    return window;
}

QQmlEngine& engine()
{
    static QQmlEngine instance;
    static const bool imports = [] {
        instance.addImportPath(QStringLiteral(DIGBOX_QML_DIR));
        return true;
    }();
    (void)imports;
    return instance;
}

void typeAndTakeBack(benchmark::State& state, const char* field)
{
    const std::unique_ptr<QQuickWindow> window = showFields(engine(), field, 1);
    auto* edit = window->contentItem()->childItems().first()->childItems().first();
    if (field != textField) {
        edit->setProperty("granControl", true);
        edit->setProperty("hGran", -1000);
        edit->setProperty("vGran", 1000);
    }
    edit->setProperty("text", QStringLiteral("12.5"));
    edit->forceActiveFocus();
    edit->setProperty("cursorPosition", 4);
    QTest::keyClick(window.get(), Qt::Key_3, Qt::NoModifier);
    if (edit->property("text").toString() != QStringLiteral("12.53"))
        state.SkipWithError("the keys do not reach the field");
    QTest::keyClick(window.get(), Qt::Key_Backspace, Qt::NoModifier);
    int changes = 0;
    for (auto _ : state) {
        QTest::keyClick(window.get(), Qt::Key_3, Qt::NoModifier);
        QTest::keyClick(window.get(), Qt::Key_Backspace, Qt::NoModifier);
        ++changes;
    }
    if (edit->property("text").toString() != QStringLiteral("12.5"))
        state.SkipWithError("the keys did not leave the text as it was");
    state.SetItemsProcessed(state.iterations() * 2);
    benchmark::DoNotOptimize(changes);
}

void BM_DigboxFieldKeystroke(benchmark::State& state)
{
    typeAndTakeBack(state, digboxField);
}

void BM_TextFieldKeystroke(benchmark::State& state)
{
    typeAndTakeBack(state, textField);
}

// Each window is made, shown and closed again; what it leaves to the garbage collector is
// collected before the next, outside the time, so that no run pays for another's garbage.
void showAndClose(benchmark::State& state, const char* field)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(showFields(engine(), field, 50));
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine().collectGarbage();
        state.ResumeTiming();
    }
}

void BM_DigboxFieldKeystrokeOptions(benchmark::State& state)
{
    typeAndTakeBack(state, digboxFieldOptions);
}

void BM_DigboxFieldOptionsWindow(benchmark::State& state)
{
    showAndClose(state, digboxFieldOptions);
}

void BM_DigboxFieldWindow(benchmark::State& state)
{
    showAndClose(state, digboxField);
}

void BM_TextFieldWindow(benchmark::State& state)
{
    showAndClose(state, textField);
}

// Child mode: one start-up as a whole process, the window shown; prints its peak memory.
int runChild(const std::string& kind, int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const auto window = showFields(engine(), kind == "digbox" ? digboxField : textField, 50);
    std::printf("%ld\n", PeakMemoryKilobytes());
    std::fflush(stdout);
    std::_Exit(0); // measured up to the first frame; tearing down is not start-up
}

void compareProcesses(const QString& self, int runs)
{
    long peaks[2] = {};
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 2; ++k) { // in turn, so that a slow spell of the machine hits both
            QProcess child;
            child.start(self, {k == 0 ? QStringLiteral("--child=digbox") : QStringLiteral("--child=textfield")});
            child.waitForFinished(60000);
            peaks[k] = std::max(peaks[k], child.readAllStandardOutput().trimmed().toLong());
        }
    }
    std::printf("peak memory with 50 fields shown: DigboxField %ld kB, TextField %ld kB\n", peaks[0], peaks[1]);
    std::printf("ratio peak memory DigboxField / TextField = %.2f (goal <= 1.10)\n",
                peaks[1] > 0 ? static_cast<double>(peaks[0]) / static_cast<double>(peaks[1]) : 0.0);
}

} // namespace

BENCHMARK(BM_DigboxFieldKeystroke);
BENCHMARK(BM_TextFieldKeystroke);
BENCHMARK(BM_DigboxFieldWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextFieldWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DigboxFieldKeystrokeOptions);
BENCHMARK(BM_DigboxFieldOptionsWindow)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The same renderer everywhere, with or without a graphics card.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    ProcessArguments arguments = ParseProcessArguments(argc, argv);
    if (!arguments.child.empty())
        return runChild(arguments.child, argc, argv);
    QGuiApplication app(arguments.restCount, arguments.rest.data());
    const int result = RunBenchmarksWithRatios(arguments.restCount, arguments.rest.data(),
                                               {{"BM_DigboxFieldKeystroke", "BM_TextFieldKeystroke", 1.05},
                                                {"BM_DigboxFieldWindow", "BM_TextFieldWindow", 1.1},
                                                {"BM_DigboxFieldKeystrokeOptions", "BM_TextFieldKeystroke", 1.15},
                                                {"BM_DigboxFieldOptionsWindow", "BM_TextFieldWindow", 1.1}});
    if (arguments.processRuns > 0)
        compareProcesses(QCoreApplication::applicationFilePath(), arguments.processRuns);
    return result;
}
