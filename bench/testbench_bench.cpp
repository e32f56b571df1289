// SPDX-License-Identifier: MIT
// The test bench against Qt programs of stock widgets, in the same run and build:
// - start-up: building the three forms and showing the main window until its first paint, against
//   the same three windows built from stock widgets (stock_testbench.h) and, on a second line,
//   against one empty main window of the same size; in this process, and as whole processes (wall
//   time from start to first paint, and peak memory);
// - opening the configuration dialog (its FormShow: the section list, the combo box, the first
//   remark) on a test.ini of 10,000 configurations, against libinih parsing the same file.

#include "inih_peer.h"
#include "painted.h"
#include "ratio.h"
#include "stock_testbench.h"

#include "app/Application.h"
#include "app/Test_Digbox.h"
#include "app/test_u.h"
#include "app/ufConf.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Digbox;

namespace {

void BM_TestBenchStartup(benchmark::State& state)
{
    for (auto _ : state) {
        CreateForms();
        showUntilPainted(Form1);
        state.PauseTiming();
        DestroyForms();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_StockWindowsStartup(benchmark::State& state)
{
    for (auto _ : state) {
        auto* windows = new StockTestBench;
        showUntilPainted(windows->main.get());
        state.PauseTiming();
        delete windows;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_MinimalWindowStartup(benchmark::State& state)
{
    for (auto _ : state) {
        auto* window = new QMainWindow;
        window->resize(483, 373);
        showUntilPainted(window);
        state.PauseTiming();
        delete window;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// A test.ini of 10,000 configurations where the program looks for it, removed at the end.
struct ManyConfigurations {
    ManyConfigurations()
    {
        std::ofstream out(ConfFileName(), std::ios::binary);
        for (int i = 0; i < 10000; ++i) {
            out << "[configuration " << i << "]\r\nIntOnly=0\r\nPositiveOnly=1\r\nNotExp=0\r\nGranControl=1\r\n"
                << "VGran=1000\r\nHGran=-1000\r\nGranColor=255\r\nCBox_RangeOut=0\r\nEdit2_VGran=3000\r\n"
                << "Edit2_HGran=-500\r\nREM=remark " << i << "\r\n";
        }
    }
    ~ManyConfigurations() { std::filesystem::remove(ConfFileName()); }
};

void BM_ConfFormShow(benchmark::State& state)
{
    const ManyConfigurations file;
    CreateForms();
    for (auto _ : state)
        fConf->FormShow(fConf);
    DestroyForms();
}

void BM_InihConfigurations(benchmark::State& state)
{
    const ManyConfigurations file;
    for (auto _ : state) {
        benchmark::DoNotOptimize(InihSections(ConfFileName()));
    }
}

// Child mode: one start-up as a whole process; prints its peak memory in kilobytes.
int runChild(const std::string& kind, int argc, char** argv)
{
    QApplication app(argc, argv);
    if (kind == "testbench") {
        Application.Initialize();
        Application.HelpFile = "Digbox.hlp";
        CreateForms();
        showUntilPainted(Form1);
    } else if (kind == "stock") {
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
        auto* windows = new StockTestBench;
        showUntilPainted(windows->main.get());
    } else {
        auto* window = new QMainWindow;
        window->resize(483, 373);
        showUntilPainted(window);
    }
    std::printf("%ld\n", PeakMemoryKilobytes());
    std::fflush(stdout);
    std::_Exit(0); // measured up to the first paint; tearing down is not start-up
}

struct ProcessRun {
    double milliseconds;
    long peakKilobytes;
};

ProcessRun runProcess(const QString& self, const QString& kind)
{
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    child.start(self, {QStringLiteral("--child=") + kind});
    child.waitForFinished(60000);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return {ms, child.readAllStandardOutput().trimmed().toLong()};
}

void compareProcesses(const QString& self, int runs)
{
    const QString kinds[] = {"testbench", "stock", "minimal"};
    std::vector<double> times[3];
    long peaks[3] = {};
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 3; ++k) { // in turn, so that a slow spell of the machine hits all three
            const ProcessRun run = runProcess(self, kinds[k]);
            times[k].push_back(run.milliseconds);
            peaks[k] = std::max(peaks[k], run.peakKilobytes);
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto ratio = [](double ours, double peer) { return peer > 0 ? ours / peer : 0.0; };
    std::printf("process start-up to first paint (median of %d): test bench %.1f ms, stock widgets %.1f ms, "
                "empty window %.1f ms\n",
                runs, median(times[0]), median(times[1]), median(times[2]));
    std::printf("peak memory: test bench %ld kB, stock widgets %ld kB, empty window %ld kB\n", peaks[0], peaks[1],
                peaks[2]);
    std::printf("ratio process start-up / stock widgets = %.2f (goal <= 1.10)\n", ratio(median(times[0]), median(times[1])));
    std::printf("ratio peak memory / stock widgets = %.2f (goal <= 1.05)\n",
                ratio(static_cast<double>(peaks[0]), static_cast<double>(peaks[1])));
    std::printf("ratio process start-up / empty window = %.2f, peak memory / empty window = %.2f\n",
                ratio(median(times[0]), median(times[2])),
                ratio(static_cast<double>(peaks[0]), static_cast<double>(peaks[2])));
}

} // namespace

BENCHMARK(BM_TestBenchStartup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockWindowsStartup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimalWindowStartup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfFormShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InihConfigurations)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ProcessArguments arguments = ParseProcessArguments(argc, argv);
    if (!arguments.child.empty())
        return runChild(arguments.child, argc, argv);
    QApplication app(arguments.restCount, arguments.rest.data());
    Application.Initialize();
    Application.HelpFile = "Digbox.hlp";
    const int result = RunBenchmarksWithRatios(arguments.restCount, arguments.rest.data(),
                                               {{"BM_TestBenchStartup", "BM_StockWindowsStartup", 1.1},
                                                {"BM_ConfFormShow", "BM_InihConfigurations", 3.0}});
    if (arguments.processRuns > 0)
        compareProcesses(QCoreApplication::applicationFilePath(), arguments.processRuns);
    return result;
}
