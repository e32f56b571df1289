// SPDX-License-Identifier: MIT
// The INI reader on any bytes: no crash, and every section it lists is the one a write to that
// name then goes into (no new header appears, and the value reads back).

#include "check.h"

#include "inifile/IniText.h"

#include <cstdint>
#include <string>

using namespace Digbox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> sections = ini::SectionNames(bytes);
    std::size_t tried = 0;
    for (const std::string& section : sections) {
        if (++tried > 16)
            break;
        ini::FindValue(bytes, section, "k");
        if (!ini::CheckSectionName(section).empty())
            continue;
        const auto written = ini::WithValue(bytes, section, "fuzzkey", "fuzzvalue");
        if (!written)
            continue; // the name is not valid UTF-8 in a UTF-8 file, or has no code page 1251 form
        Check(ini::SectionNames(*written) == sections, "writing to a listed section adds no header", bytes);
        Check(ini::FindValue(*written, section, "fuzzkey") == "fuzzvalue", "the written value reads back", bytes);
    }
    return 0;
}
