// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// A fresh folder for each test, removed afterwards (write bits restored first).
class TempFolder : public testing::Test {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        std::random_device random;
        // create_directory() returns false for a name already taken, so a clash moves on to the
        // next random number; the loop ends once folder is set or after 100 tries.
        for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() / ("inifile-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate))
                folder = candidate;
        }
        ASSERT_FALSE(folder.empty());
#else
        // Not const, since mkdtemp() writes the name it chose over the six X's in place; pattern
        // is the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "inifile-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr); // only we may look inside
        folder = pattern;
#endif
    }
    void TearDown() override
    {
        // The iterator hands out a folder before it descends into it, so the bits added here
        // already count when the walk goes inside.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            // permissions() follows links, so a link would have its target changed, which may lie
            // outside the folder.
            if (!entry.is_symlink())
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add);
        }
        // The walk above does not yield the folder itself, and without its write bit nothing could
        // be removed from it.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        std::filesystem::remove_all(folder);
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    static void put(const std::string& file, const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the bytes are readable once
        // put() returns. An existing file is replaced.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string get(const std::string& file)
    {
        // A file that cannot be opened gives an empty string, just as an empty one does.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string data(const std::string& name)
    {
        return get(std::string(std::getenv("INIFILE_TEST_DATA")) + "/" + name);
    }

    std::filesystem::path folder;
};

#ifndef _WIN32
// A fresh folder, and a state folder of the test's own for the crash records of rewrites in place,
// outside the test's folder (which tests make read-only).
class TempFolderAndState : public TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "inifile-state-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        state = pattern;
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    void TearDown() override
    {
        TempFolder::TearDown();
        std::filesystem::remove_all(state);
    }

    std::filesystem::path state;
};
#endif
