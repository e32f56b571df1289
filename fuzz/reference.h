// SPDX-License-Identifier: MIT
#pragma once

// Slow, exact readings of number texts, written apart from runtime/ so that the fuzz targets can
// hold the fast conversions against them: big-integer arithmetic, no shortcuts beyond plain
// bounds on the magnitude.

#include <Digbox/runtime/numbertext.h>

#include <cstdint>
#include <optional>
#include <string_view>

Digbox::FloatParseResult ReferenceStrToFloat(std::string_view text, char separator);
std::optional<std::int32_t> ReferenceStrToInt(std::string_view text);
