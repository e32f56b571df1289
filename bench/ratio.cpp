// SPDX-License-Identifier: MIT
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>

namespace {

// Whether a run ended in an error or was skipped. Google Benchmark 1.8 replaced the flag
// error_occurred with the state skipped.
template <class Run>
bool endedEarly(const Run& run)
{
    // The requires test is settled at compile time and, as Run is a template parameter, the branch
    // not taken is never instantiated, so the code builds with either field. The value-initialised
    // enum is its zero state, a run that was not skipped.
    if constexpr (requires { run.skipped; })
        return run.skipped != decltype(run.skipped){};
    else
        return run.error_occurred;
}

// Prints to the console as usual and keeps one time per benchmark name for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median stands for the benchmark, else its single run.
        for (const Run& run : runs) {
            if (endedEarly(run))
                continue;
            // The key is run_name, which carries no aggregate suffix, so a median replaces the
            // times of its single repetitions. The medians set stops a later single run from
            // overwriting it. The time is in the benchmark's own unit, so both sides of a ratio
            // must be registered with the same Unit.
            if (run.run_type == Run::RT_Iteration && !medians.contains(run.run_name.str()))
                times[run.run_name.str()] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times[run.run_name.str()] = run.GetAdjustedRealTime();
                medians.insert(run.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> times;
    std::set<std::string> medians;
};

} // namespace

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<BenchRatio>& ratios)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows; anything left ends the program with 1 before a
    // benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const BenchRatio& ratio : ratios) {
        const auto ours = reporter.times.find(ratio.ours);
        const auto peer = reporter.times.find(ratio.peer);
        // A benchmark that ended early has no entry either, and a zero peer time would divide by
        // zero. Times of 2.2 and 2.0 print 1.1.
        if (ours == reporter.times.end() || peer == reporter.times.end() || peer->second <= 0)
            continue; // filtered out of this run
        std::printf("ratio %s / %s = %.3g (goal <= %.3g)\n", ratio.ours.c_str(), ratio.peer.c_str(),
                    ours->second / peer->second, ratio.goal);
    }
    return 0;
}

long PeakMemoryKilobytes()
{
    // Where this file does not exist, the loop never runs and the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // From "VmHWM:   51200 kB" substr(6) drops the label, and stol skips the blanks and stops
        // before the unit, giving 51200.
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    }
    return 0;
}

ProcessArguments ParseProcessArguments(int argc, char** argv)
{
    ProcessArguments arguments;
    // Starts at 0 so that the program name becomes rest[0], as an argv needs. The pointers in rest
    // are still argv's own strings.
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--child="))
            arguments.child = arg.substr(8);
        else if (arg.starts_with("--process_runs="))
            arguments.processRuns = std::stoi(arg.substr(15));
        else
            arguments.rest.push_back(argv[i]);
    }
    arguments.restCount = static_cast<int>(arguments.rest.size());
    return arguments;
}
