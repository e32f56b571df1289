// SPDX-License-Identifier: MIT
// The integer parse against the reference: the same verdict and value, and the throwing form
// raises the conversion error with the whole text.

#include "check.h"
#include "reference.h"

#include <Digbox/runtime/errors.h>
#include <Digbox/runtime/numbertext.h>

#include <cstdint>
#include <string>

using namespace Digbox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto fast = TryStrToInt(text);
    const auto exact = ReferenceStrToInt(text);
    Check(fast == exact, "verdict and value agree with the reference", text);
    try {
        Check(StrToInt(text) == fast, "StrToInt returns what TryStrToInt found", text);
    } catch (const EConvertError& error) {
        Check(!fast, "EConvertError only for invalid text", text);
        const std::string expected = "'" + std::string(text) + "' is not a valid integer value";
        Check(std::string(error.what()) == expected.c_str(), "conversion error names the whole text", text);
    }
    return 0;
}
