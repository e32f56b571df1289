// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// Stops the run with a report: a fuzz target's property did not hold for this input.
inline void Check(bool holds, const char* property, std::string_view input)
{
    if (holds)
        return;
    std::fprintf(stderr, "property failed: %s\ninput (%zu bytes): '%.*s'\n", property, input.size(),
                 static_cast<int>(input.size() > 200 ? 200 : input.size()), input.data());
    std::abort();
}
