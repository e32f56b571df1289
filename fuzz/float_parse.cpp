// SPDX-License-Identifier: MIT
// The float parse against the exact reference: the same verdict, the same error, the same
// double to the bit; and whatever the float text writes, the float parse accepts as syntax.
// The first byte picks the separator, the rest is the text.

#include "check.h"
#include "reference.h"

#include <Digbox/runtime/errors.h>
#include <Digbox/runtime/numbertext.h>

#include <bit>
#include <cstdint>
#include <string>

using namespace Digbox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char separator = (data[0] & 1) != 0 ? ',' : '.';
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const FloatParseResult fast = TryStrToFloat(text, separator);
    const FloatParseResult exact = ReferenceStrToFloat(text, separator);
    Check(fast.status == exact.status, "verdict agrees with the reference", text);
    if (fast.status == FloatParseStatus::Ok)
        Check(std::bit_cast<std::uint64_t>(fast.value) == std::bit_cast<std::uint64_t>(exact.value),
              "value agrees with the reference to the bit", text);

    try {
        const double value = StrToFloat(text, separator);
        Check(fast.status == FloatParseStatus::Ok && std::bit_cast<std::uint64_t>(value) ==
                                                          std::bit_cast<std::uint64_t>(fast.value),
              "StrToFloat returns what TryStrToFloat found", text);
    } catch (const EConvertError& error) {
        Check(fast.status == FloatParseStatus::Invalid, "EConvertError only for invalid text", text);
        const std::string expected = "'" + std::string(text) + "' is not a valid floating point value";
        Check(std::string(error.what()) == expected.c_str(), "conversion error names the whole text", text);
    } catch (const EOverflow&) {
        Check(fast.status == FloatParseStatus::Overflow, "EOverflow only for overflow", text);
    }

    if (fast.status == FloatParseStatus::Ok) {
        const std::string written = FloatToStr(fast.value, separator);
        Check(TryStrToFloat(written, separator).status != FloatParseStatus::Invalid,
              "float text reads back as a number", written);
    }
    return 0;
}
