// SPDX-License-Identifier: MIT
// What the safe reads and writes do alike on every system.
#include "inifile/SafeFile.h"
#include "inifile/SafeFile_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

// What a crash record accepts as the file it was made for: the old bytes, the new ones, or the
// one turning into the other, at any size between; nothing else.
TEST(CrashRecord, FitsOnlyWhatItsRewriteMayHaveLeft)
{
    const std::string old = "[S]\nk=1\nz=last\n";
    struct Case {
        std::string name;
        std::string changed;
        std::string onDisk;
        bool fits;
    };
    const std::string longer = "[S]\nk=12345\nz=last\n";
    const std::string shorter = "[S]\nk=\nz=last\n";
    const std::string same = "[S]\nk=2\nz=last\n";
    const Case cases[] = {
        {"growing, the old bytes", longer, old, true},
        {"growing, the new bytes", longer, longer, true},
        {"growing, cut short", longer, longer.substr(0, 9) + old.substr(9), true},
        {"growing, cut short with a hole at the end", longer, longer.substr(0, old.size()) + std::string(4, '\0'),
         true},
        {"shrinking, written but not cut", shorter, shorter + old.substr(shorter.size()), true},
        {"shrinking, the new bytes", shorter, shorter, true},
        {"same size, half-way", "[S]\nk=2\nz=lost\n", "[S]\nk=2\nz=last\n", true},
        {"another program changed the head", longer, "[T]\nk=1\nz=last\n", false},
        {"another program changed the tail of a same-size rewrite", same, "[S]\nk=1\nz=lass\n", false},
        {"another program changed the stretch", longer, "[S]\nk=9\nz=last\n", false},
        {"a file made afresh, shorter than both", longer, "[S]\n", false},
        {"a file made afresh, longer than both", longer, longer + "more\n", false},
        {"zeros where old bytes must be", shorter, std::string("[S]\nk=\0\0\0\0\0\0\0\0\0\0", 15), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rewrite = safefile::record::Rewrite::between(old, {c.changed, {}, {}});
        EXPECT_EQ(rewrite.fits(c.onDisk), c.fits);
        // Whatever it fits, it turns into the new bytes; undone, into the old.
        if (c.fits) {
            std::string bytes = c.onDisk;
            rewrite.applyTo(bytes);
            EXPECT_EQ(bytes, c.changed);
            EXPECT_TRUE(rewrite.undone().fits(c.onDisk));
            bytes = c.onDisk;
            rewrite.undone().applyTo(bytes);
            EXPECT_EQ(bytes, old);
        }
        // The record says the same after a trip through its bytes, and nothing when cut short.
        const std::string bytes = safefile::record::encode({}, "/t.ini", rewrite);
        const auto decoded = safefile::record::decode(bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->path, "/t.ini");
        EXPECT_EQ(decoded->rewrite.fits(c.onDisk), c.fits);
        EXPECT_FALSE(safefile::record::decode(std::string_view(bytes).substr(0, bytes.size() - 1)));
    }
}

// A reader without the lock, while rewrites in place run: whenever the writer moves on between the
// reader's steps, it gets one of the contents whole.
TEST(CrashRecord, AReaderWithoutTheLockGetsAContentWhole)
{
    const std::string v0 = "[S]\nk=1\nz=last\n";
    const std::string v1 = "[S]\nk=12345\nz=last\n";
    const std::string v2 = "[S]\nk=9\nz=last\n";
    const safefile::record::Identity identity {};
    const std::string r1 = safefile::record::encode(identity, "/t.ini", safefile::record::Rewrite::between(v0, {v1, {}, {}}));
    const std::string r2 = safefile::record::encode(identity, "/t.ini", safefile::record::Rewrite::between(v1, {v2, {}, {}}));
    // The writer's moments: the record made, the file half-written, the file written, the record
    // gone; twice over.
    struct Moment {
        std::optional<std::string> record;
        std::string file;
    };
    const std::vector<Moment> moments = {
        {std::nullopt, v0}, {r1, v0}, {r1, v1.substr(0, 9) + v0.substr(9)}, {r1, v1}, {std::nullopt, v1},
        {r2, v1}, {r2, v2 + v1.substr(v2.size())}, {r2, v2}, {std::nullopt, v2}};
    const std::set<std::string> whole = {v0, v1, v2};
    for (std::size_t start = 0; start < moments.size(); ++start) {
        for (std::size_t pace = 0; pace <= 2; ++pace) {
            SCOPED_TRACE("from moment " + std::to_string(start) + ", " + std::to_string(pace) + " a step");
            std::size_t now = start;
            const auto step = [&]() -> const Moment& {
                const Moment& moment = moments[std::min(now, moments.size() - 1)];
                now += pace;
                return moment;
            };
            const auto record = [&]() -> std::optional<safefile::record::Found> {
                if (const auto& found = step().record)
                    return safefile::record::Found{*found, false};
                return std::nullopt;
            };
            const auto file = [&](std::string& into) {
                into = step().file;
                return true;
            };
            std::string bytes;
            ASSERT_TRUE(safefile::record::ReadThrough(record, file, identity, bytes));
            EXPECT_TRUE(whole.contains(bytes)) << bytes;
        }
    }
}
