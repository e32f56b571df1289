// SPDX-License-Identifier: MIT
// The safe writes' POSIX mechanics: owners, groups and modes, extended attributes, flock, crash
// records and the kill loops. Windows has none of them; there the file tells so.
#ifndef _WIN32
#include "inifile/SafeFile.h"
#include "inifile/SafeFile_record.h"
#include "inifile/SafeFile_system.h"

#include <Digbox/inifile/IniFiles.h>
#include "inifile/IniText.h"

#include <Digbox/runtime/errors.h>

#include "fixture.h"

#include "../runtime/expect_error.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <random>
#include <set>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Digbox;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class SafeFile : public TempFolderAndState {
protected:
    // The records left in the state folder.
    std::size_t records() const
    {
        std::error_code error;
        const fs::path records = state / "digbox";
        return fs::exists(records, error) ? static_cast<std::size_t>(std::distance(fs::directory_iterator(records),
                                                                                     fs::directory_iterator()))
                                          : 0;
    }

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

// What a writing process and the test share: how many writes it began and ended, and a word to stop.
struct WriterState {
    std::atomic<long> started{0};
    std::atomic<long> finished{0};
    std::atomic<bool> stop{false};
};

// A WriterState in memory that the writing process, once forked, shares with the test.
class SharedState {
public:
    SharedState()
    {
        void* memory = ::mmap(nullptr, sizeof(WriterState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::runtime_error("no shared memory");
        m_state = new (memory) WriterState;
    }
    ~SharedState() { ::munmap(m_state, sizeof(WriterState)); }
    SharedState(const SharedState&) = delete;
    SharedState& operator=(const SharedState&) = delete;

    WriterState& operator*() const { return *m_state; }
    WriterState* operator->() const { return m_state; }
    void reset() const { new (m_state) WriterState; }

private:
    WriterState* m_state;
};

constexpr int stoppedExit = 3; // the writer's exit code when its rewrite was stopped

// Forks a process that writes the file without pause until told to stop, counting its writes in
// state. It leads a process group of its own, as a program started from a terminal does.
pid_t startWriter(const std::string& file, const KillFixture& fixture, const SharedState& state)
{
    state.reset();
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::setpgid(0, 0);
        try {
            TIniFile ini(file);
            for (std::size_t n = 0; !state->stop; ++n) {
                ++state->started;
                ini.WriteString("S", "k", fixture.values[n % fixture.values.size()]);
                ++state->finished;
            }
        } catch (const EIniFileException& error) {
            ::_exit(std::string_view(error.what()).ends_with(" stopped") ? stoppedExit : 1);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::setpgid(writer, writer); // also here, so that the group exists before the first kill
    return writer;
}

struct KillCounts {
    int kills = 0;
    int landed = 0;    // kills that came while a write was under way
    int torn = 0;
    int leftovers = 0; // files beside it, temporary ones of the file's
    int strangers = 0; // files beside it that are not
};

// Counts what a kill left: a file that is none of the whole contents, and files beside it.
void countAfterKill(KillCounts& counts, const std::string& file, const std::string& folder, const KillFixture& fixture)
{
    std::string bytes;
    safefile::Read(file, bytes); // finishes a rewrite in place that the kill cut short
    counts.torn += fixture.whole.contains(bytes) ? 0 : 1;
    const std::string prefix = safefile::TemporaryPrefix(fs::path(file).filename().string());
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path() == fs::path(file))
            continue;
        (name.starts_with(prefix) && name.ends_with(safefile::TemporarySuffix) ? counts.leftovers : counts.strangers)++;
    }
}

// Kills a writer at a random moment, again and again, until `landed` kills came while a write was
// under way (at most 20 times as many kills): its whole process group, as Ctrl+C (SIGINT), a
// closed terminal (SIGHUP) and a logout or the out-of-memory killer (SIGKILL) would.
KillCounts killWhileWriting(const std::string& file, const std::string& folder, const KillFixture& fixture,
                            int landed)
{
    std::mt19937 random(12345);
    const SharedState state;
    KillCounts counts;
    const int signals[] = {SIGINT, SIGHUP, SIGKILL};
    for (; counts.landed < landed && counts.kills < 20 * landed; ++counts.kills) {
        const pid_t writer = startWriter(file, fixture, state);
        // A loaded machine can take long to start a process: the kill waits for the first write
        // to begin (for at most two seconds), so that it falls among the writes, not before them.
        for (int wait = 0; wait < 20000 && state->started == 0; ++wait)
            ::usleep(100);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        ::kill(-writer, signals[counts.kills % 3]);
        ::waitpid(writer, nullptr, 0);
        counts.landed += state->started != state->finished ? 1 : 0;
        countAfterKill(counts, file, folder, fixture);
    }
    return counts;
}

void printCounts(const std::string& what, const KillCounts& counts)
{
    std::cout << what << ": " << counts.landed << " of " << counts.kills << " kills landed mid-write, " << counts.torn
              << " torn, " << counts.leftovers << " temporary files left, " << counts.strangers << " other files\n";
}

TEST_F(SafeFile, AKilledWriterNeverLeavesATornFileOrAStrayOne)
{
    const KillFixture fixture;
    constexpr int landed = 30;
    struct Case {
        std::string name;
        bool inPlace;
    };
    const Case cases[] = {{"new file", false}, {"in place", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path sub = folder / c.name;
        fs::create_directory(sub);
        const std::string file = (sub / "test.ini").string();
        put(file, fixture.base);
        if (c.inPlace)
            makeReadOnly(sub); // a folder that takes no new file: the file is rewritten where it stands
        const KillCounts counts = killWhileWriting(file, sub.string(), fixture, landed);
        printCounts(c.name, counts);
        EXPECT_EQ(counts.landed, landed); // a loop whose kills all came between writes would prove nothing
        EXPECT_EQ(counts.torn, 0);
        EXPECT_EQ(counts.strangers, 0);
        EXPECT_EQ(records(), 0u); // every record was finished by the reads
        // A new file renamed over the old one needs a name of its own first: a writer killed between
        // the two leaves it, and the next write removes it. A rewrite in place leaves nothing.
        if (c.inPlace)
            EXPECT_EQ(counts.leftovers, 0);
        TIniFile(file).WriteString("S", "k", "done");
        EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), 1);
        EXPECT_EQ(TIniFile(file).ReadString("S", "k", ""), "done");
    }
}

// Installs a seccomp filter in this process (a child of the test's): false where the machine lets
// no process install one.
bool installFilter(std::vector<sock_filter> code)
{
    sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A filter that meets every pwrite of more than longest bytes at an offset beyond 0 (a rewrite in
// place, not the record, which is written from its start) with action.
std::vector<sock_filter> largeWritesPastTheStart(std::uint32_t longest, std::uint32_t action)
{
    const auto argument = [](int index, bool high) {
        return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * static_cast<unsigned>(index) +
                                          (high ? 4 : 0));
    };
    return {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwrite64, 0, 8),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(3, false)), // the offset
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(3, true)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 4, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(2, true)), // the count
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(2, false)),
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, longest, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, action),
    };
}

// A file rewritten in place (its folder takes no new file) whose key k gets a longer value: the
// stretch from the old value to the end changes, and the new value alone is longer than all of it.
struct InPlaceFixture {
    std::string old = "[S]\nk=1\nz=" + std::string(100, 'z') + "\n";
    std::string value = std::string(200, 'v');
    std::string changed = *ini::WithValue(old, "S", "k", value);
    std::size_t was = old.size() - 6; // the old bytes of the stretch, from the value on
};

// A rewrite in place of file (in lockedFolder, which takes no new file) from f.old, cut short by
// the writer's death at its first write to the file, once its record is whole on the disk. False
// where the machine lets the test install no seccomp filter; the writer's exit in result.
bool crashMidRewrite(const fs::path& lockedFolder, const std::string& file, const InPlaceFixture& f, int& result)
{
    fs::create_directories(lockedFolder);
    fs::permissions(lockedFolder, fs::perms::owner_all);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << f.old;
    fs::permissions(lockedFolder, fs::perms::owner_read | fs::perms::owner_exec);
    result = inChild([&] {
        if (!installFilter(largeWritesPastTheStart(0, SECCOMP_RET_KILL_PROCESS)))
            return 77;
        TIniFile(file).WriteString("S", "k", f.value);
        return 1;
    });
    return result != 77;
}

TEST_F(SafeFile, ARewriteInPlaceThatFailsPartWayNeverTakesEffectUnannounced)
{
    const InPlaceFixture f;
    const fs::path lockedFolder = folder / "locked";
    fs::create_directory(lockedFolder);
    const std::string file = (lockedFolder / "t.ini").string();
    struct Case {
        std::string name;
        std::uint32_t longest; // the longest write at an offset that the disk still takes
        int error;
        std::string reason;
        std::string after;
    };
    const auto longest = static_cast<std::uint32_t>(f.was);
    const Case cases[] = {
        {"a full disk stops the rewrite, and the old bytes go back", longest, ENOSPC, "no space left on device", f.old},
        {"the disk fails the rewrite, and the old bytes go back", longest, EIO, "input/output error", f.old},
        {"putting the old bytes back fails too", longest - 1, ENOSPC,
         "no space left on device; the new content is kept in a crash record, and the next read or write of the "
         "file will finish writing it",
         f.changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(lockedFolder, fs::perms::owner_all);
        put(file, f.old);
        makeReadOnly(lockedFolder);
        const int result = inChild([&] {
            if (!installFilter(largeWritesPastTheStart(c.longest, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(c.error))))
                return 77;
            try {
                TIniFile(file).WriteString("S", "k", f.value);
                return 1;
            } catch (const EIniFileException& error) {
                if (error.what() == "Unable to write to " + file + ": " + c.reason)
                    return 0;
                std::cerr << error.what() << "\n";
                return 2;
            }
        });
        if (result == 77)
            GTEST_SKIP() << "this machine lets the test install no seccomp filter";
        EXPECT_EQ(result, 0);
        EXPECT_EQ(locked(file), c.after);
        EXPECT_EQ(get(file), c.after);
        EXPECT_EQ(records(), 0u);
    }
}

TEST_F(SafeFile, ACrashRecordIsAppliedOnlyToTheFileItWasMadeFor)
{
    const InPlaceFixture f;
    const fs::path lockedFolder = folder / "locked";
    fs::create_directory(lockedFolder);
    const std::string file = (lockedFolder / "t.ini").string();
    const std::string fresh = "[fresh]\nk=1\n";
    struct Case {
        std::string name;
        std::function<void()> afterTheCrash;
        std::string read;
    };
    const Case cases[] = {
        {"the file left as the crash left it", [] {}, f.changed},
        {"the file deleted and made afresh",
         [&] {
             fs::permissions(lockedFolder, fs::perms::owner_all);
             fs::remove(file);
             put(file, fresh);
             makeReadOnly(lockedFolder);
         },
         fresh},
        {"the file rewritten where it stands by another program", [&] { put(file, fresh); }, fresh},
        {"the file gone", [&] {
             fs::permissions(lockedFolder, fs::perms::owner_all);
             fs::remove(file);
         }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The writer dies at its first write to the file, its record on the disk.
        int result = 0;
        if (!crashMidRewrite(lockedFolder, file, f, result))
            GTEST_SKIP() << "this machine lets the test install no seccomp filter";
        ASSERT_EQ(result, 128 + SIGSYS);
        ASSERT_EQ(records(), 1u);
        c.afterTheCrash();
        // The next access, of this file or of another one, finishes the record or drops it.
        if (c.read.empty()) {
            put(path("other.ini"), fresh);
            EXPECT_EQ(locked(path("other.ini")), fresh);
        } else {
            EXPECT_EQ(locked(file), c.read);
            EXPECT_EQ(get(file), c.read);
        }
        EXPECT_EQ(records(), 0u);
    }
}

// Once its path is walked, the file is opened with no link on the way: a link put in since (by
// another user, in a sticky folder) makes the open fail, and the write walk the path again.
TEST_F(SafeFile, TheFileIsOpenedWithNoLinkOnTheWay)
{
    fs::create_directory(folder / "real");
    put(path("real/t.ini"), "[S]\nk=1\n");
    fs::create_directory_symlink("real", folder / "folder-link");
    fs::create_symlink("real/t.ini", folder / "file-link.ini");
    struct Case {
        std::string name;
        bool refused;
    };
    const Case cases[] = {{"real/t.ini", false},
                          {"file-link.ini", true},
#ifndef DIGBOX_PORTABLE_POSIX // POSIX alone can refuse a link in the last name only
                          {"folder-link/t.ini", true}
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = safefile::system::openNoLinks(path(c.name), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(fd < 0, c.refused);
        if (fd < 0)
            EXPECT_EQ(errno, ELOOP);
        else
            ::close(fd);
    }
}

TEST_F(SafeFile, ACrashRecordStaysWhileItsFileCannotBeToldGone)
{
    // The file's folder away for a while (a disk not mounted yet, a folder moved and moved back):
    // an access of another file meanwhile keeps the record, which finishes the file once it is back.
    const InPlaceFixture f;
    const fs::path lockedFolder = folder / "locked";
    const std::string file = (lockedFolder / "t.ini").string();
    int result = 0;
    if (!crashMidRewrite(lockedFolder, file, f, result))
        GTEST_SKIP() << "this machine lets the test install no seccomp filter";
    ASSERT_EQ(result, 128 + SIGSYS);
    fs::rename(lockedFolder, folder / "away");
    put(path("other.ini"), f.old);
    EXPECT_EQ(locked(path("other.ini")), f.old);
    EXPECT_EQ(records(), 1u);
    fs::rename(folder / "away", lockedFolder);
    EXPECT_EQ(locked(file), f.changed);
    EXPECT_EQ(records(), 0u);
}

// A reader that gives up waiting for a writer at work reads the old content through its record:
// the write has not returned, and may still fail and put the old bytes back. Once the writer is
// gone, its record finishes the file.
TEST_F(SafeFile, AReaderThatGivesUpWaitingForAWriterAtWorkReadsTheOldContent)
{
    const InPlaceFixture f;
    const fs::path lockedFolder = folder / "locked";
    const std::string file = (lockedFolder / "t.ini").string();
    int result = 0;
    if (!crashMidRewrite(lockedFolder, file, f, result))
        GTEST_SKIP() << "this machine lets the test install no seccomp filter";
    ASSERT_EQ(result, 128 + SIGSYS);
    ASSERT_EQ(records(), 1u);
    // A writer at work holds the file's lock and its record's.
    const fs::path record = fs::directory_iterator(state / "digbox")->path();
    const int fileLock = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const int recordLock = ::open(record.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(fileLock, LOCK_EX), 0);
    ASSERT_EQ(::flock(recordLock, LOCK_EX), 0);
    EXPECT_EQ(locked(file), f.old);
    ::close(recordLock);
    ::close(fileLock);
    EXPECT_EQ(locked(file), f.changed);
    EXPECT_EQ(records(), 0u);
}

// A record that the library's earlier version left (the new bytes alone, under the file's device
// and number) is still finished by the next access, as that version would have.
TEST_F(SafeFile, ACrashRecordOfTheEarlierFormatIsStillFinished)
{
    const InPlaceFixture f;
    const std::string file = path("t.ini");
    put(file, f.changed.substr(0, 30) + f.old.substr(30)); // cut short
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const auto word = [](std::uint64_t value) { return std::string(reinterpret_cast<const char*>(&value), 8); };
    safefile::record::Identity identity {};
    const std::string numbers = word(st.st_dev) + word(st.st_ino) + word(0);
    std::copy(numbers.begin(), numbers.end(), identity.begin());
    const std::size_t offset = 6;
    std::string record = "DGBXRW02" + numbers + word(offset) + word(f.changed.size()) +
                         word(f.changed.size() - offset) + f.changed.substr(offset);
    record += word(safefile::record::checksum(record));
    fs::create_directories(state / "digbox");
    fs::permissions(state / "digbox", fs::perms::owner_all, fs::perm_options::replace);
    put((state / "digbox" / safefile::record::name(identity)).string(), record);
    EXPECT_EQ(locked(file), f.changed);
    EXPECT_EQ(get(file), f.changed);
    EXPECT_EQ(records(), 0u);
}

TEST_F(SafeFile, AFileMountedOnItsOwnIsWrittenInPlace)
{
    const std::string real = path("real.ini");
    const std::string mounted = path("mounted.ini");
    put(real, "[S]\nk=1\n");
    put(mounted, "");
    constexpr int cannot = 77;
    const int result = inChild([&] {
        // A mount namespace of the child's own, so that nothing is mounted for anyone else.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(real.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            std::cout << "no private mount namespace: " << std::strerror(errno) << "\n";
            return cannot;
        }
        try {
            TIniFile(mounted).WriteString("S", "k", "2");
            return TIniFile(mounted).ReadString("S", "k", "") == "2" ? 0 : 2;
        } catch (const std::exception& error) {
            std::cerr << error.what() << "\n";
            return 1;
        }
    });
    if (result == cannot)
        GTEST_SKIP() << "this machine lets the test make no mount namespace of its own";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(get(real), "[S]\nk=2\n");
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
    std::string reason = c.reason;
    if (const auto at = reason.find("<folder>"); at != std::string::npos)
        reason.replace(at, 8, folder.string());
    const auto write = [&] {
        EXPECT_THROW_MSG(TIniFile(file).WriteString("S", "k", big), EIniFileException,
                         "Unable to write to " + file + ": " + reason);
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
        FailureCase{"InPlaceWithNowhereToKeepItsRecord",
                    [](const fs::path& folder) {
                        fs::create_directory(folder / "locked");
                        putFile(folder / "locked" / "t.ini", "[S]\nk=1\n");
                        fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
                        putFile(folder / "state", ""); // a file where the state folder should be
                        ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
                        return folder / "locked" / "t.ini";
                    },
                    "the file can be rewritten only in place, and there is no folder for the record that makes "
                    "that safe: <folder>/state/digbox: not a directory"},
        FailureCase{"InPlaceWithARecordFolderOthersMayWrite",
                    [](const fs::path& folder) {
                        fs::create_directory(folder / "locked");
                        putFile(folder / "locked" / "t.ini", "[S]\nk=1\n");
                        fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
                        fs::create_directories(folder / "state" / "digbox");
                        fs::permissions(folder / "state" / "digbox", fs::perms::all);
                        ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
                        return folder / "locked" / "t.ini";
                    },
                    "the file can be rewritten only in place, and there is no folder for the record that makes "
                    "that safe: <folder>/state/digbox: the folder is not this user's alone"},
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

}

TEST_F(SafeFile, ExtendedAttributesComeAlong)
{
#ifdef DIGBOX_PORTABLE_POSIX
    GTEST_SKIP() << "the portable POSIX path copies no extended attributes: POSIX has no call for them";
#endif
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

    // A folder whose default ACL grants user 4242 read and write: a file without an ACL of its own
    // stays without one, so that user still may not read it.
    fs::create_directory(folder / "shared");
    const Entry defaults[] = {{0x01, 7, none}, {0x02, 6, 4242}, {0x04, 5, none}, {0x10, 7, none}, {0x20, 5, none}};
    std::string defaultAcl(4, '\0');
    defaultAcl[0] = 2;
    defaultAcl.append(reinterpret_cast<const char*>(defaults), sizeof defaults);
    const std::string plain = path("shared/plain.ini");
    put(plain, "[S]\nk=1\n");
    ::chmod(plain.c_str(), 0640);
    ASSERT_EQ(::setxattr((folder / "shared").c_str(), "system.posix_acl_default", defaultAcl.data(), defaultAcl.size(), 0),
              0);
    TIniFile(plain).WriteString("S", "k", "2");
    EXPECT_EQ(get(plain), "[S]\nk=2\n");
    EXPECT_LT(::getxattr(plain.c_str(), "system.posix_acl_access", nullptr, 0), 0) << "an access list came along";
    EXPECT_EQ(fs::status(plain).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SafeFile, ALockHeldByAnotherProgramDelaysAWriteOrAReadOnlyForAWhile)
{
    const std::string file = path("t.ini");
    put(file, "[S]\nk=1\n");
    struct Case {
        std::string what;
        std::string locked;
    };
    for (const Case& c : {Case{"the file", file}, Case{"its folder", folder.string()}}) {
        SCOPED_TRACE(c.what + " locked");
        // Another program that takes the lock and keeps it until the test is done.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t holder = ::fork();
        if (holder == 0) {
            const int fd = ::open(c.locked.c_str(), O_RDONLY);
            ::flock(fd, LOCK_EX);
            (void)!::write(ready[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        char x = 0;
        ASSERT_EQ(::read(ready[0], &x, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        const auto threads = [] {
            return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
        };
        const auto threadsBefore = threads();
        EXPECT_THROW_MSG(TIniFile(file).WriteString("S", "k", "2"), EIniFileException,
                         "Unable to write to " + file + ": another program kept the file locked for more than 2 seconds");
        EXPECT_EQ(TIniFile(file).ReadString("S", "k", ""), "1"); // read without the lock, at last
        EXPECT_EQ(threads(), threadsBefore) << "a wait that gave up left something waiting";
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        TIniFile(file).WriteString("S", "k", "2");
        EXPECT_EQ(get(file), "[S]\nk=2\n");
        TIniFile(file).WriteString("S", "k", "1");
    }
}

TEST_F(SafeFile, AFolderTheSystemWillNotFlushLeavesTheValueWrittenAndUpdateFileSaysSo)
{
#ifdef DIGBOX_PORTABLE_POSIX
    GTEST_SKIP() << "the portable POSIX path flushes a file's data with fsync too, so no filter can fail the "
                    "folder's flush alone";
#endif
    // A system on which flushing a folder fails (fsync gives EIO; the file's data goes by
    // fdatasync), in a child of the test's, through a seccomp filter.
    const std::string file = path("t.ini");
    put(file, "[S]\nk=1\n");
    const int result = inChild([&] {
        if (!installFilter({
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            }))
            return 77;
        TIniFile ini(file);
        try {
            ini.WriteString("S", "k", "2");
        } catch (const std::exception& error) {
            std::cerr << "the write failed: " << error.what() << "\n";
            return 1;
        }
        try {
            ini.UpdateFile();
            return 2;
        } catch (const EIniFileException& error) {
            const std::string expected = "Unable to write to " + file +
                                         ": the file is written, but its folder could not be brought to the disk: "
                                         "input/output error";
            return error.what() == expected ? 0 : 3;
        }
    });
    if (result == 77)
        GTEST_SKIP() << "this machine lets the test install no seccomp filter";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(get(file), "[S]\nk=2\n");
    TIniFile(file).UpdateFile(); // where the folder can be flushed, nothing to say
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
            GTEST_SKIP() << "acting as users " << user << " and " << owner << " needs the superuser, and these "
                         << "tests run as user " << ::geteuid() << ": run them as root to cover other users' "
                         << "files, folders and links";
        fs::permissions(folder, fs::perms::all); // anyone may create and replace files here
        // The writer's own state folder, for the records of rewrites in place.
        ASSERT_EQ(::chown(state.c_str(), user, user), 0);
    }

    // Runs body as the writer, a member of the shared group.
    int asUser(const std::function<int()>& body) const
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
    // The writer cannot give a new file another user's owner: the file is rewritten in place,
    // under a record in the writer's own state folder, or, for a service run with another user's
    // HOME and no state folder of its own, in a folder of the writer's alone.
    const fs::path rootsHome = folder / "roots-home";
    fs::create_directory(rootsHome);
    fs::permissions(rootsHome, fs::perms::owner_all);
    const fs::path ownFolder = "/var/tmp/digbox-" + std::to_string(user);
    struct Case {
        std::string name;
        bool stateFolder;
    };
    for (const Case& c : {Case{"its own state folder", true}, Case{"another user's HOME", false}}) {
        SCOPED_TRACE(c.name);
        const std::string file = path("t.ini");
        put(file, "[S]\nk=1\n");
        ASSERT_EQ(::chown(file.c_str(), owner, shared), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
        std::error_code ignored;
        fs::remove_all(ownFolder, ignored);
        EXPECT_EQ(asUser([&] {
                      if (!c.stateFolder) {
                          ::unsetenv("XDG_STATE_HOME");
                          ::setenv("HOME", rootsHome.c_str(), 1);
                      }
                      return writes(file);
                  }),
                  0);
        EXPECT_EQ(get(file), "[S]\nk=2\n");
        struct stat st {};
        ::stat(file.c_str(), &st);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, shared);
        EXPECT_EQ(st.st_mode & 07777, 0660u);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2); // and roots-home
        if (!c.stateFolder) {
            ::stat(ownFolder.c_str(), &st);
            EXPECT_EQ(st.st_uid, user);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_TRUE(fs::is_empty(rootsHome));
        }
        fs::remove_all(ownFolder, ignored);
    }
}

TEST_F(OtherUsers, AFolderTheUserMayNotListStillTakesAWrite)
{
    // Write and search, but no read: the folder cannot be opened, so it is neither locked nor
    // flushed, and the write goes on without.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_write | fs::perms::group_exec |
                                fs::perms::others_write | fs::perms::others_exec);
    const std::string file = path("t.ini");
    EXPECT_EQ(asUser([&] { return writes(file); }), 0);
    EXPECT_EQ(asUser([&] { return writes(file); }), 0); // and over the file it made
    EXPECT_EQ(get(file), "[S]\r\nk=2\r\n");
}

TEST_F(OtherUsers, AnotherUsersLinkInASharedStickyFolderIsNotFollowed)
{
    // The writer's private folder, and a folder anyone may write, sticky, as /tmp is; in it, links
    // into the private folder. Another user's link must not send the writer's writes there; the
    // writer's own, and the folder owner's, may.
    const fs::path mine = folder / "private";
    fs::create_directory(mine);
    ASSERT_EQ(::chown(mine.c_str(), user, user), 0);
    ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
    put((mine / "secret.ini").string(), "[S]\nk=1\n");
    ASSERT_EQ(::chown((mine / "secret.ini").c_str(), user, user), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    // Links to the file, and links to its folder, met on the way to it.
    struct Case {
        std::string link;
        std::string target;
        uid_t linkOwner;
        bool followed;
        std::string through = {}; // the rest of the path beyond the link
    };
    const Case cases[] = {{"theirs.ini", "private/secret.ini", owner, false},
                          {"dangling.ini", "private/new.ini", owner, false},
                          {"own.ini", "private/secret.ini", user, true},
                          {"folder-owners.ini", "private/secret.ini", 0, true},
                          {"their-folder", "private", owner, false, "/secret.ini"},
                          {"their-folder-again", "private/", owner, false, "/./secret.ini"},
                          {"own-folder", "private", user, true, "/secret.ini"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path link = folder / c.link;
        fs::create_symlink(c.target, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        put((mine / "secret.ini").string(), "[S]\nk=1\n");
        const std::string through = link.string() + c.through;
        const int wrote = asUser([&] { return writes(through); });
        const int read = asUser([&] { return TIniFile(through).ReadString("S", "k", "none") == "1" ? 0 : 1; });
        if (c.followed) {
            EXPECT_EQ(wrote, 0);
            EXPECT_EQ(get((mine / "secret.ini").string()), "[S]\nk=2\n");
        } else {
            EXPECT_EQ(wrote, 1); // permission denied
            EXPECT_EQ(get((mine / "secret.ini").string()), "[S]\nk=1\n");
            EXPECT_FALSE(fs::exists(mine / "new.ini"));
            EXPECT_EQ(read, 1) << "read through another user's link";
        }
    }
}

// Another user who opens everything that appears in a folder, until stopped or for 60 seconds at
// most. Stopped when it goes, whatever the test did meanwhile, a failed check or an exception.
class Spy {
public:
    Spy(const fs::path& folder, uid_t user)
        : m_state()
    {
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        if (::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(99);
        int opened = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int rounds = 0; !m_state->stop || rounds == 0; ++rounds) {
            if (std::chrono::steady_clock::now() > end)
                ::_exit(98);
            std::error_code error;
            for (auto entry = fs::directory_iterator(folder, error); !error && entry != fs::directory_iterator();
                 entry.increment(error)) {
                const int fd = ::open(entry->path().c_str(), O_RDONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ++opened;
                    ::close(fd);
                }
            }
        }
        ::_exit(opened > 0 ? 1 : 0);
    }
    ~Spy() { stop(); }
    Spy(const Spy&) = delete;
    Spy& operator=(const Spy&) = delete;

    // Stops the spy and returns its exit code: 0 when it opened nothing.
    int stop()
    {
        if (m_pid <= 0)
            return -1;
        m_state->stop = true;
        int status = 0;
        ::waitpid(std::exchange(m_pid, 0), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    SharedState m_state;
    pid_t m_pid = 0;
};

TEST_F(OtherUsers, NoOneElseCanReadAPrivateFileWhileItIsWritten)
{
    const std::string file = path("t.ini");
    put(file, "[S]\nk=0\n" + std::string(100000, ';') + "\n");
    ::chmod(file.c_str(), 0600);
    Spy spy(folder, user);
    for (int i = 1; i <= 50; ++i)
        TIniFile(file).WriteString("S", "k", std::to_string(i));
    EXPECT_EQ(spy.stop(), 0);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace

#else

#include <gtest/gtest.h>

TEST(PosixMechanics, HaveNoCounterpartOnWindows)
{
    GTEST_SKIP() << "POSIX only: users, groups and modes, extended attributes, flock, fork and the kill "
                    "loops; Windows' own mechanics are tested in SafeFile_windows_test.cpp";
}

#endif
