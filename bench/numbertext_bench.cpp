// SPDX-License-Identifier: MIT
// The float parse against std::from_chars and strtod, and the float text against std::to_chars
// (precision 15) and snprintf("%.15G"), on the same inputs in the same run. Three sets each: the
// mixed set below, short numbers as people type them into the field, and long ones (17 digits or
// more, with exponents).
// And the field's arithmetic: an expression of 1,000 characters against one of 100 (the time
// should grow with the length, no faster), with unit prefixes in it.

#include "ratio.h"

#include <Digbox/runtime/numbertext.h>

#include "runtime/fieldrules.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace Digbox;

namespace {

// A set of texts in the field's notation and, for the peers that know only ".", the same with ".".
struct TextSet {
    char separator;
    std::vector<std::string> texts;
    std::vector<std::string> withPoint;

    TextSet(char separator, std::vector<std::string> texts)
        : separator(separator)
        , texts(std::move(texts))
    {
        for (std::string text : this->texts) {
            std::replace(text.begin(), text.end(), separator, '.');
            withPoint.push_back(text);
        }
    }
};

// Short decimals, 15-17 digit values, exponents, and texts that are not numbers.
const TextSet mixedTexts('.', {
    "1.5", "-12.25", "0.1", "1000", "3.14159", "42", "-0.75", "100.01",
    "0.333333333333333", "1.2345678901234567", "12345678901234567", "9007199254740993", "-2.718281828459045",
    "1e-5", "6.02214076e23", "1.7976931348623157e308", "2.5E-300", "-4.9e-324",
    "abc", "1.2.3", "--5", "", "1e5x",
});

// What people type into the field, with the comma as separator.
const TextSet typedTexts(',', {
    "12", "0,5", "-3,25E2", "7", "100", "-1", "2,75", "1E3", "0,001", "15", "-0,5", "99,99", "3E-2", "1000000",
    "42,5", "0", "250", "-17", "1,25", "5E6",
});

// Long numbers: 17 digits or more, most with exponents.
const TextSet longTexts('.', {
    "1.2345678901234567e10", "9.8765432109876543e-5", "12345678901234567890", "3.14159265358979323846e0",
    "2.2250738585072014e-308", "1.7976931348623157e308", "4.9406564584124654e-324", "6.0221407600000000e23",
    "0.000000000000000000012345678901234567", "123456789012345678901234567890e-10", "-8.9884656743115795e307",
    "1.00000000000000011102230246251565e0", "7.2057594037927933e16", "-0.00000000000000000000000000000000001e300",
});

void parseOurs(benchmark::State& state, const TextSet* set)
{
    for (auto _ : state) {
        for (const std::string& text : set->texts)
            benchmark::DoNotOptimize(TryStrToFloat(text, set->separator));
    }
}

void parseFromChars(benchmark::State& state, const TextSet* set)
{
    for (auto _ : state) {
        for (const std::string& text : set->withPoint) {
            double value = 0;
            benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), value));
            benchmark::DoNotOptimize(value);
        }
    }
}

void parseStrtod(benchmark::State& state, const TextSet* set)
{
    for (auto _ : state) {
        for (const std::string& text : set->withPoint) {
            char* end = nullptr;
            benchmark::DoNotOptimize(std::strtod(text.c_str(), &end));
            benchmark::DoNotOptimize(end);
        }
    }
}

// The numbers of a set, as the parse reads them (texts that are no number left out).
std::vector<double> numbersOf(const TextSet& set)
{
    std::vector<double> numbers;
    for (const std::string& text : set.texts) {
        const FloatParseResult parsed = TryStrToFloat(text, set.separator);
        if (parsed.status == FloatParseStatus::Ok)
            numbers.push_back(parsed.value);
    }
    return numbers;
}

const std::vector<double> mixedNumbers = {
    1000, -1.5, 0.5, 42, 123.456, 1.0 / 3, 0.1 + 0.2, 2.718281828459045, -12345.6789,
    1e-5, 1234567890123456.0, 6.02214076e23, 1.5e-300, std::numeric_limits<double>::max(),
};
const std::vector<double> typedNumbers = numbersOf(typedTexts);
const std::vector<double> longNumbers = numbersOf(longTexts);

void textOurs(benchmark::State& state, const std::vector<double>* numbers)
{
    for (auto _ : state) {
        for (double value : *numbers)
            benchmark::DoNotOptimize(FloatToStr(value, '.'));
    }
}

void textToChars15(benchmark::State& state, const std::vector<double>* numbers)
{
    char buffer[32];
    for (auto _ : state) {
        for (double value : *numbers) {
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
            benchmark::DoNotOptimize(std::string(buffer, result.ptr));
        }
    }
}

void textSnprintf15G(benchmark::State& state, const std::vector<double>* numbers)
{
    char buffer[32];
    for (auto _ : state) {
        for (double value : *numbers) {
            const int n = std::snprintf(buffer, sizeof buffer, "%.15G", value);
            benchmark::DoNotOptimize(std::string(buffer, static_cast<std::size_t>(n)));
        }
    }
}

// Hostile texts of the length given: a run of digits, zeros before the first significant digit,
// blanks, and zeros in the exponent. The parse reads each in time linear in its length; the
// counter gives the time per character.
std::string hostileText(char kind, std::size_t length)
{
    switch (kind) {
    case 'd': {
        std::string text(length, '0');
        for (std::size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>('1' + i % 9);
        return text;
    }
    case 'z': return "0." + std::string(length - 3, '0') + "1";
    case 'b': return std::string(length - 1, ' ') + "1";
    default: return "1E" + std::string(length - 2, '0');
    }
}

void parseHostile(benchmark::State& state, char kind)
{
    const std::string text = hostileText(kind, static_cast<std::size_t>(state.range(0)));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(TryStrToFloat(text, '.'));
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["ns_per_char"] = elapsed.count() / static_cast<double>(state.iterations()) / static_cast<double>(text.size());
}

} // namespace

BENCHMARK_CAPTURE(parseHostile, digits, 'd')->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(parseHostile, leading_zeros, 'z')->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(parseHostile, blanks, 'b')->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(parseHostile, exponent_zeros, 'e')->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(parseOurs, mixed, &mixedTexts);
BENCHMARK_CAPTURE(parseFromChars, mixed, &mixedTexts);
BENCHMARK_CAPTURE(parseStrtod, mixed, &mixedTexts);
BENCHMARK_CAPTURE(parseOurs, typed, &typedTexts);
BENCHMARK_CAPTURE(parseFromChars, typed, &typedTexts);
BENCHMARK_CAPTURE(parseOurs, long, &longTexts);
BENCHMARK_CAPTURE(parseFromChars, long, &longTexts);
BENCHMARK_CAPTURE(textOurs, mixed, &mixedNumbers);
BENCHMARK_CAPTURE(textToChars15, mixed, &mixedNumbers);
BENCHMARK_CAPTURE(textSnprintf15G, mixed, &mixedNumbers);
BENCHMARK_CAPTURE(textOurs, typed, &typedNumbers);
BENCHMARK_CAPTURE(textToChars15, typed, &typedNumbers);
BENCHMARK_CAPTURE(textOurs, long, &longNumbers);
BENCHMARK_CAPTURE(textToChars15, long, &longNumbers);

namespace {

// "1.5k*2-(3/4)+..." repeated to about length characters.
void evaluateExpression(benchmark::State& state)
{
    const auto length = static_cast<std::size_t>(state.range(0));
    std::string text = "1";
    while (text.size() < length)
        text += "+1.5k*2-(3/4)";
    Digbox::rules::Options options;
    options.siPrefixes = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(Digbox::rules::evaluate(text, options).value);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(evaluateExpression)->Arg(100)->Arg(1000);

int main(int argc, char** argv)
{
    std::vector<BenchRatio> ratios;
    for (const char* set : {"mixed", "typed", "long"}) {
        const std::string suffix = std::string("/") + set;
        ratios.push_back({"parseOurs" + suffix, "parseFromChars" + suffix, 1.0});
        ratios.push_back({"textOurs" + suffix, "textToChars15" + suffix, 1.1});
    }
    ratios.push_back({"parseOurs/mixed", "parseStrtod/mixed", 1.0});
    ratios.push_back({"textOurs/mixed", "textSnprintf15G/mixed", 1.1});
    // ten times the characters in no more than ten times the time
    ratios.push_back({"evaluateExpression/1000", "evaluateExpression/100", 10.0});
    return RunBenchmarksWithRatios(argc, argv, ratios);
}
