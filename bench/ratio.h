// SPDX-License-Identifier: MIT
#pragma once

// Runs the registered benchmarks and then prints, for each pair, the time of ours against the
// peer measured in the same run, with the goal beside it. The ratio is reported, not judged: the
// smoke run in the test suite is too short for a verdict. Also what the benchmarks that start
// whole processes share: their command line and the peak memory of a process.

#include <string>
#include <vector>

struct BenchRatio {
    std::string ours;  // benchmark name, as registered
    std::string peer;
    double goal;       // the ratio ours / peer that we aim to stay under
};

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<BenchRatio>& ratios);

/// The peak resident memory of this process, in kilobytes (VmHWM). Not getrusage's ru_maxrss: that
/// keeps the parent's size at the fork through the exec, which hides a child's own.
long PeakMemoryKilobytes();

/// The command line of a benchmark that also measures whole processes, in turn: --child=<kind>
/// makes this run one such process, --process_runs=<n> says how many of each to start (5 unless
/// given); the rest of the arguments are Google Benchmark's.
struct ProcessArguments {
    std::string child;
    int processRuns = 5;
    std::vector<char*> rest;
    int restCount = 0;
};
ProcessArguments ParseProcessArguments(int argc, char** argv);
