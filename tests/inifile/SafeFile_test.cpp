// SPDX-License-Identifier: MIT
// What the safe reads and writes do alike on every system.
#include "inifile/SafeFile.h"

#include <gtest/gtest.h>

#include <string>

using namespace Digbox;

// One buffer per thread, reused; an operation inside another gets one of its own, and a buffer
// grown by a large file is given back when its operation ends.
TEST(ReadBuffer, IsReusedKeptApartWhenNestedAndShrunkAfterALargeFile)
{
    const void* first = nullptr;
    {
        safefile::ReadBuffer outer;
        outer.bytes().assign(1000, 'a');
        first = outer.bytes().data();
        {
            safefile::ReadBuffer inner;
            EXPECT_NE(&inner.bytes(), &outer.bytes());
            inner.bytes().assign(5000, 'b');
        }
        EXPECT_EQ(outer.bytes(), std::string(1000, 'a'));
    }
    {
        safefile::ReadBuffer again;
        EXPECT_EQ(static_cast<const void*>(again.bytes().data()), first);
        again.bytes().assign(4 << 20, 'c');
    }
    safefile::ReadBuffer after;
    EXPECT_LE(after.bytes().capacity(), std::size_t{1} << 20);
}
