// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <string>

// Checks that a statement throws exactly the error type E with exactly the given message.
#define EXPECT_THROW_MSG(statement, E, message)                                                  \
    do {                                                                                         \
        try {                                                                                    \
            statement;                                                                           \
            ADD_FAILURE() << #statement " did not throw";                                        \
        } catch (const E& error) {                                                               \
            EXPECT_EQ(std::string(error.what()), std::string(message));                          \
        } catch (const std::exception& other) {                                                  \
            ADD_FAILURE() << #statement " threw another error: " << other.what();                \
        }                                                                                        \
    } while (false)
