// SPDX-License-Identifier: MIT
#pragma once

// Runs the registered benchmarks and then prints, for each pair, the time of ours against the
// peer measured in the same run, with the goal beside it. The ratio is reported, not judged: the
// smoke run in the test suite is too short for a verdict.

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
