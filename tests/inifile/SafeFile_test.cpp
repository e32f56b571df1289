#include "inifile/SafeFile.h"

#include "inifile/IniFiles.h"
#include "inifile/IniText.h"

#include "runtime/errors.h"

#include "fixture.h"

#include "../runtime/expect_error.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class SafeFile : public TempFolder {
protected:
    // The file's bytes as a reader of ours sees them: after any rewrite under way.
    static std::string locked(const std::string& file)
    {
        std::string bytes;
        safefile::Read(file, bytes);
        return bytes;
    }

    // Everything in the folder but the files named.
    std::vector<std::string> othersThan(std::set<std::string> names) const
    {
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!names.contains(entry.path().filename().string()))
                others.push_back(entry.path().filename().string());
        }
        return others;
    }

    static void makeReadOnly(const fs::path& path)
    {
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
};

// Runs body in a child process and returns its exit code; the child never returns into the test.
int inChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file of several pages whose first key is rewritten with values of three lengths, so that a
// rewrite moves everything after it.
struct KillFixture {
    std::string base;
    std::vector<std::string> values{"a", std::string(5000, 'b'), std::string(20000, 'c')};
    std::set<std::string> whole; // every content a reader may see

    KillFixture()
    {
        base = "[S]\r\nk=a\r\n";
        for (int i = 0; i < 400; ++i)
            base += "[configuration " + std::to_string(i) + "]\r\nIntOnly=0\r\nVGran=1000\r\nREM=remark\r\n";
        for (const std::string& value : values)
            whole.insert(*ini::WithValue(base, "S", "k", value));
    }
};

struct KillCounts {
    int torn = 0;
    int leftovers = 0;
};

// Kills a process that writes the file without pause at a random moment, again and again.
KillCounts killWhileWriting(const std::string& file, const std::string& folder, const KillFixture& fixture, int kills)
{
    std::mt19937 random(12345);
    KillCounts counts;
    for (int i = 0; i < kills; ++i) {
        const pid_t writer = ::fork();
        if (writer == 0) {
            try {
                TIniFile ini(file);
                for (std::size_t n = 0;; ++n)
                    ini.WriteString("S", "k", fixture.values[n % fixture.values.size()]);
            } catch (...) {
                ::_exit(1);
            }
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(500, 6000)(random));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        std::string bytes;
        safefile::Read(file, bytes);
        counts.torn += fixture.whole.contains(bytes) ? 0 : 1;
        counts.leftovers += static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())) - 1;
    }
    return counts;
}

TEST_F(SafeFile, AKilledWriterNeverLeavesATornFileOrATemporaryOne)
{
    const KillFixture fixture;
    for (const bool inPlace : {false, true}) {
        const fs::path sub = folder / (inPlace ? "in-place" : "new-file");
        fs::create_directory(sub);
        const std::string file = (sub / "test.ini").string();
        put(file, fixture.base);
        if (inPlace)
            makeReadOnly(sub); // a folder that takes no new file: the file is rewritten where it stands
        const KillCounts counts = killWhileWriting(file, sub.string(), fixture, 100);
        std::cout << (inPlace ? "in place" : "new file") << ": " << counts.torn << " torn, " << counts.leftovers
                  << " leftovers in 100 kills\n";
        EXPECT_EQ(counts.torn, 0);
        // What a writer killed between naming its new file and the rename left goes at the next write.
        TIniFile(file).WriteString("S", "k", "done");
        EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), 1);
        EXPECT_EQ(TIniFile(file).ReadString("S", "k", ""), "done");
    }
}

TEST_F(SafeFile, LeftoversOfADeadWriterGoAtTheNextWrite)
{
    const std::string file = path("test.ini");
    put(file, "[S]\nk=1\n");
    const std::string leftover = safefile::TemporaryName(file);
    put(leftover, "[S]\nk=half");
    put(path("other.tmp"), "");
    TIniFile(file).WriteString("S", "k", "2");
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(path("other.tmp")));
    // The name stays short whatever the file's: a name at the length limit can be written.
    const std::string longName = path(std::string(250, 'n') + ".ini");
    EXPECT_LE(fs::path(safefile::TemporaryName(longName)).filename().string().size(), 32u);
    TIniFile(longName).WriteString("S", "k", "1");
    TIniFile(longName).WriteString("S", "k", "2");
    EXPECT_EQ(get(longName), "[S]\r\nk=2\r\n");
}

TEST_F(SafeFile, TwoWritingProcessesKeepEveryValue)
{
    const std::string file = path("test.ini");
    constexpr int each = 500;
    const auto writeKeys = [&](char who) {
        return [&file, who] {
            try {
                TIniFile ini(file);
                for (int i = 0; i < each; ++i)
                    ini.WriteString("S", who + std::to_string(i), std::to_string(i));
                return 0;
            } catch (const std::exception& error) {
                std::cerr << error.what() << "\n";
                return 1;
            }
        };
    };
    const pid_t first = ::fork();
    if (first == 0)
        ::_exit(writeKeys('a')());
    EXPECT_EQ(inChild(writeKeys('b')), 0);
    ::waitpid(first, nullptr, 0);

    int kept = 0;
    const TIniFile ini(file);
    for (const char who : {'a', 'b'}) {
        for (int i = 0; i < each; ++i)
            kept += ini.ReadString("S", who + std::to_string(i), "") == std::to_string(i) ? 1 : 0;
    }
    std::cout << kept << " of " << 2 * each << " values kept\n";
    EXPECT_EQ(kept, 2 * each);
}

void putFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

struct FailureCase {
    std::string name;
    std::function<fs::path(const fs::path& folder)> setUp; // returns the file to write
    std::string reason;
};

class Failures : public SafeFile, public testing::WithParamInterface<FailureCase> {};

// Runs the call with a file-size limit of one kibibyte, as a full disk would stop it.
template <typename Call>
void withSizeLimit(Call call)
{
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    call();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
}

TEST_P(Failures, RefuseWithTheReasonAndLeaveEverythingAsItWas)
{
    const FailureCase& c = GetParam();
    const std::string file = c.setUp(folder).string();
    std::error_code ignored;
    const auto isFile = [&] { return fs::is_regular_file(file, ignored); };
    const bool existed = fs::exists(fs::symlink_status(file));
    const std::string before = isFile() ? get(file) : "";
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.push_back(entry.path().string());
        return names;
    };
    const auto namesBefore = listing();
    const std::string big(2000, 'x'); // beyond the size limit of that case
    const auto write = [&] {
        EXPECT_THROW_MSG(TIniFile(file).WriteString("S", "k", big), EIniFileException,
                         "Unable to write to " + file + ": " + c.reason);
    };
    if (c.name.starts_with("SizeLimit"))
        withSizeLimit(write);
    else
        write();
    EXPECT_EQ(fs::exists(fs::symlink_status(file)), existed);
    if (isFile())
        EXPECT_EQ(get(file), before);
    EXPECT_EQ(listing(), namesBefore); // nothing left beside it either
    EXPECT_EQ(TIniFile(file).ReadString("S", "k", "default"), isFile() ? "1" : "default");
}

INSTANTIATE_TEST_SUITE_P(
    Files, Failures,
    testing::Values(
        FailureCase{"ReadOnlyFile",
                    [](const fs::path& folder) {
                        putFile(folder / "t.ini", "[S]\nk=1\n");
                        fs::permissions(folder / "t.ini", fs::perms::owner_read);
                        return folder / "t.ini";
                    },
                    "permission denied"},
        FailureCase{"NewFileInReadOnlyFolder",
                    [](const fs::path& folder) {
                        fs::create_directory(folder / "locked");
                        fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
                        return folder / "locked" / "t.ini";
                    },
                    "permission denied"},
        FailureCase{"MissingFolder", [](const fs::path& folder) { return folder / "missing" / "t.ini"; },
                    "no such file or directory"},
        FailureCase{"SizeLimitNewFile",
                    [](const fs::path& folder) {
                        putFile(folder / "t.ini", "[S]\nk=1\n");
                        return folder / "t.ini";
                    },
                    "file too large"},
        FailureCase{"SizeLimitInPlace",
                    [](const fs::path& folder) {
                        fs::create_directory(folder / "locked");
                        putFile(folder / "locked" / "t.ini", "[S]\nk=1\n");
                        fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
                        return folder / "locked" / "t.ini";
                    },
                    "file too large"},
        FailureCase{"Fifo",
                    [](const fs::path& folder) {
                        ::mkfifo((folder / "t.ini").c_str(), 0600);
                        return folder / "t.ini";
                    },
                    "not a regular file"},
        FailureCase{"FolderInTheFilesPlace",
                    [](const fs::path& folder) {
                        fs::create_directory(folder / "t.ini");
                        return folder / "t.ini";
                    },
                    "not a regular file"},
        FailureCase{"LinkToADevice",
                    [](const fs::path& folder) {
                        fs::create_symlink("/dev/zero", folder / "t.ini");
                        return folder / "t.ini";
                    },
                    "not a regular file"},
        FailureCase{"LinkLoop",
                    [](const fs::path& folder) {
                        fs::create_symlink(folder / "b.ini", folder / "a.ini");
                        fs::create_symlink(folder / "a.ini", folder / "b.ini");
                        return folder / "a.ini";
                    },
                    "too many levels of symbolic links"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(SafeFile, OddButWritableFilesStayWhatTheyAre)
{
    // A hard-linked file stays one file under both names.
    put(path("t.ini"), "[S]\nk=1\n");
    fs::create_hard_link(path("t.ini"), path("second.ini"));
    TIniFile(path("t.ini")).WriteString("S", "k", "2");
    EXPECT_EQ(get(path("second.ini")), "[S]\nk=2\n");
    EXPECT_EQ(fs::hard_link_count(path("t.ini")), 2u);

    // A link that points nowhere creates the file it points to.
    fs::create_directory(folder / "real");
    fs::create_symlink("real/new.ini", folder / "dangling.ini");
    TIniFile(path("dangling.ini")).WriteString("S", "k", "1");
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.ini"));
    EXPECT_EQ(get(path("real/new.ini")), "[S]\r\nk=1\r\n");

    // Extended attributes, and the access list among them, come along to the new file.
    put(path("acl.ini"), "[S]\nk=1\n");
    const std::string comment = "kept";
    ASSERT_EQ(::setxattr(path("acl.ini").c_str(), "user.comment", comment.data(), comment.size(), 0), 0);
    // Version 2, then tag, permissions, id: owner rw, user 4242 r, group r, mask r, others none.
    const std::uint32_t none = 0xFFFFFFFF;
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const Entry entries[] = {{0x01, 6, none}, {0x02, 4, 4242}, {0x04, 4, none}, {0x10, 4, none}, {0x20, 0, none}};
    std::string acl(4, '\0');
    acl[0] = 2;
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    ASSERT_EQ(::setxattr(path("acl.ini").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    const auto modeBefore = fs::status(path("acl.ini")).permissions();
    TIniFile(path("acl.ini")).WriteString("S", "k", "2");
    EXPECT_EQ(get(path("acl.ini")), "[S]\nk=2\n");
    std::string read(64, '\0');
    read.resize(static_cast<std::size_t>(::getxattr(path("acl.ini").c_str(), "user.comment", read.data(), read.size())));
    EXPECT_EQ(read, comment);
    read.assign(64, '\0');
    read.resize(static_cast<std::size_t>(
        ::getxattr(path("acl.ini").c_str(), "system.posix_acl_access", read.data(), read.size())));
    EXPECT_EQ(read, acl);
    EXPECT_EQ(fs::status(path("acl.ini")).permissions(), modeBefore);
}

TEST_F(SafeFile, Utf16FileStaysUtf16)
{
    const std::string file = path("unicode.ini");
    put(file, "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x31\0\r\0\n\0"s);
    EXPECT_EQ(TIniFile(file).ReadString("S", "k", ""), "1");
    TIniFile(file).WriteString("S", "k", "я");
    TIniFile(file).WriteString("S", "j", "2");
    EXPECT_EQ(get(file), "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x4F\x04\r\0\n\0j\0=\0\x32\0\r\0\n\0"s);
}

// The permissions of other users: only the superuser can act as them, so these need it.
class OtherUsers : public SafeFile {
protected:
    static constexpr uid_t user = 54321;   // the writer
    static constexpr uid_t owner = 54322;  // another user, who owns the shared file
    static constexpr gid_t shared = 54323; // their shared group, of which the writer is a member

    void SetUp() override
    {
        SafeFile::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "acting as other users needs the superuser";
        fs::permissions(folder, fs::perms::all); // anyone may create and replace files here
    }

    // Runs body as the writer, a member of the shared group.
    static int asUser(const std::function<int()>& body)
    {
        return inChild([&] {
            const gid_t groups[] = {shared};
            if (::setgroups(1, groups) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
                return 99;
            return body();
        });
    }

    static int writes(const std::string& file)
    {
        try {
            TIniFile(file).WriteString("S", "k", "2");
            return 0;
        } catch (const EIniFileException& error) {
            return std::string(error.what()).ends_with(": permission denied") ? 1 : 2;
        }
    }
};

TEST_F(OtherUsers, AFileTheUserMayNotWriteIsRefusedEvenInAFolderTheyMay)
{
    const std::string file = path("t.ini");
    put(file, "[S]\nk=1\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    EXPECT_EQ(asUser([&] { return writes(file); }), 1);
    EXPECT_EQ(get(file), "[S]\nk=1\n");
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_uid, 0u);
}

TEST_F(OtherUsers, AGroupMemberKeepsTheOwnerGroupAndMode)
{
    const std::string file = path("t.ini");
    put(file, "[S]\nk=1\n");
    ASSERT_EQ(::chown(file.c_str(), owner, shared), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    EXPECT_EQ(asUser([&] { return writes(file); }), 0);
    EXPECT_EQ(get(file), "[S]\nk=2\n");
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, shared);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(OtherUsers, NoOneElseCanReadAPrivateFileWhileItIsWritten)
{
    const std::string file = path("t.ini");
    put(file, "[S]\nk=0\n" + std::string(100000, ';') + "\n");
    ::chmod(file.c_str(), 0600);
    // The other user opens everything that appears in the folder while the owner writes.
    const fs::path stop = folder / "stop";
    const pid_t spy = ::fork();
    if (spy == 0) {
        if (::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(99);
        int opened = 0;
        int rounds = 0;
        std::error_code error;
        while (!fs::exists(stop, error) || rounds == 0) {
            ++rounds;
            for (auto entry = fs::directory_iterator(folder, error); !error && entry != fs::directory_iterator();
                 entry.increment(error)) {
                if (entry->path() == stop)
                    continue;
                const int fd = ::open(entry->path().c_str(), O_RDONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ++opened;
                    ::close(fd);
                }
            }
        }
        ::_exit(opened > 0 ? 1 : 0);
    }
    for (int i = 1; i <= 50; ++i)
        TIniFile(file).WriteString("S", "k", std::to_string(i));
    putFile(stop, "");
    int status = 0;
    ::waitpid(spy, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace
