// The float parse against std::from_chars and strtod, and the float text against std::to_chars
// (precision 15) and snprintf("%.15G"), on the same inputs in the same run.

#include "ratio.h"

#include "runtime/numbertext.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// Short decimals, 15-17 digit values, exponents, and texts that are not numbers.
const std::vector<std::string> parseInputs = {
    "1.5", "-12.25", "0.1", "1000", "3.14159", "42", "-0.75", "100.01",
    "0.333333333333333", "1.2345678901234567", "12345678901234567", "9007199254740993", "-2.718281828459045",
    "1e-5", "6.02214076e23", "1.7976931348623157e308", "2.5E-300", "-4.9e-324",
    "abc", "1.2.3", "--5", "", "1e5x",
};

const std::vector<double> textInputs = {
    1000, -1.5, 0.5, 42, 123.456, 1.0 / 3, 0.1 + 0.2, 2.718281828459045, -12345.6789,
    1e-5, 1234567890123456.0, 6.02214076e23, 1.5e-300, std::numeric_limits<double>::max(),
};

void BM_StrToFloat(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::string& text : parseInputs)
            benchmark::DoNotOptimize(TryStrToFloat(text, '.'));
    }
}

void BM_FromChars(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::string& text : parseInputs) {
            double value = 0;
            benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), value));
            benchmark::DoNotOptimize(value);
        }
    }
}

void BM_Strtod(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::string& text : parseInputs) {
            char* end = nullptr;
            benchmark::DoNotOptimize(std::strtod(text.c_str(), &end));
            benchmark::DoNotOptimize(end);
        }
    }
}

void BM_FloatToStr(benchmark::State& state)
{
    for (auto _ : state) {
        for (double value : textInputs)
            benchmark::DoNotOptimize(FloatToStr(value, '.'));
    }
}

void BM_ToChars15(benchmark::State& state)
{
    char buffer[32];
    for (auto _ : state) {
        for (double value : textInputs) {
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
            benchmark::DoNotOptimize(std::string(buffer, result.ptr));
        }
    }
}

void BM_Snprintf15G(benchmark::State& state)
{
    char buffer[32];
    for (auto _ : state) {
        for (double value : textInputs) {
            const int n = std::snprintf(buffer, sizeof buffer, "%.15G", value);
            benchmark::DoNotOptimize(std::string(buffer, static_cast<std::size_t>(n)));
        }
    }
}

} // namespace

BENCHMARK(BM_StrToFloat);
BENCHMARK(BM_FromChars);
BENCHMARK(BM_Strtod);
BENCHMARK(BM_FloatToStr);
BENCHMARK(BM_ToChars15);
BENCHMARK(BM_Snprintf15G);

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_StrToFloat", "BM_FromChars", 1.3},
                                    {"BM_StrToFloat", "BM_Strtod", 1.3},
                                    {"BM_FloatToStr", "BM_ToChars15", 1.5},
                                    {"BM_FloatToStr", "BM_Snprintf15G", 1.5}});
}
