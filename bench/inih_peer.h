// SPDX-License-Identifier: MIT
#pragma once

// libinih as the peer of our INI reader: parses a file and collects its section names.

#include <ini.h>

#include <string>
#include <vector>

inline std::vector<std::string> InihSections(const std::string& path)
{
    std::vector<std::string> sections;
    ini_parse(
        path.c_str(),
        [](void* user, const char* section, const char*, const char*) {
            auto* names = static_cast<std::vector<std::string>*>(user);
            if (names->empty() || names->back() != section)
                names->emplace_back(section);
            return 1;
        },
        &sections);
    return sections;
}
