// SPDX-License-Identifier: MIT
// What a power cut at any moment of a write may leave on the disk, and what the next reader makes
// of it. A writer is held at each of its system calls in turn (ptrace) and cut there. Until then,
// what it brought to the disk is noted at each flush that succeeded: a file's bytes at fdatasync or
// fsync, a folder's names at fsync. After the cut, each file and each folder that the writer
// touched is either as last flushed or as the writer left it, in every combination, as a file
// system that writes each back on its own may leave them. Each combination is set up on the disk
// and read: the reader must find the old content or the new, and after a write that returned, the
// new one only. So every flush that the writes need shows: without it, some combination reads a
// torn file, or the old one after a write that said it was done.
#include "inifile/SafeFile.h"

#include <Digbox/inifile/IniFiles.h>
#include "inifile/IniText.h"

#include <Digbox/runtime/errors.h>

#include "fixture.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Digbox;

namespace {

namespace fs = std::filesystem;

#if defined(__x86_64__)

struct Key {
    dev_t device = 0;
    ino_t number = 0;
    auto operator<=>(const Key&) const = default;
};

Key keyOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino};
}

// A folder's names: each a file, or a folder (whose own names are watched on their own).
struct Entry {
    Key file;
    bool folder = false;
    bool operator==(const Entry&) const = default;
};
using Listing = std::map<std::string, Entry>;

// What a disk holds, of the folders watched: their names, and the bytes of the files.
struct Disk {
    std::map<std::string, Listing> folders;
    std::map<Key, std::string> bytes;
};

std::string readFile(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got <= 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

Listing listingOf(const std::string& folder)
{
    Listing listing;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            listing[entry.path().filename().string()] = {keyOf(st), S_ISDIR(st.st_mode)};
    }
    return listing;
}

// The folders and their files as they are now, with the files that the process holds open.
Disk look(const std::vector<std::string>& folders, pid_t process)
{
    Disk disk;
    for (const std::string& folder : folders) {
        disk.folders[folder] = listingOf(folder);
        for (const auto& [name, entry] : disk.folders[folder]) {
            const int fd = ::open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd >= 0 && !entry.folder)
                disk.bytes[entry.file] = readFile(fd);
            if (fd >= 0)
                ::close(fd);
        }
    }
    std::set<dev_t> devices;
    for (const std::string& folder : folders) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0)
            devices.insert(st.st_dev);
    }
    if (process > 0) {
        const std::string open = "/proc/" + std::to_string(process) + "/fd";
        for (const auto& entry : fs::directory_iterator(open)) {
            const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            struct stat st {};
            if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && devices.contains(st.st_dev))
                disk.bytes[keyOf(st)] = readFile(fd);
            if (fd >= 0)
                ::close(fd);
        }
    }
    return disk;
}

// A system call to fail: the count-th call of number, skipped and answered with error.
struct Failure {
    long number = -1;
    int count = 0;
    int error = 0;
};

// One write, held at each system call and cut at the stop-th. What it flushed is noted in durable;
// what it left, in left. False when the write ended before that stop (exit is then its code).
class Tracer {
public:
    static constexpr int cannotTrace = 77;

    Tracer(std::vector<std::string> folders, Failure failure)
        : m_folders(std::move(folders))
        , m_failure(failure)
    {
    }

    bool run(const std::function<void()>& write, int stop, Disk& durable, Disk& left, int& exit)
    {
        durable = look(m_folders, 0);
        std::cout << std::flush; // else the writer would print it again
        const pid_t writer = ::fork();
        if (writer == 0) {
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                ::_exit(cannotTrace);
            ::raise(SIGSTOP);
            try {
                write();
                ::_exit(0);
            } catch (const std::exception&) {
                ::_exit(1);
            }
        }
        int status = 0;
        ::waitpid(writer, &status, 0);
        if (WIFEXITED(status)) {
            exit = WEXITSTATUS(status);
            return false;
        }
        ::ptrace(PTRACE_SETOPTIONS, writer, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        ::ptrace(PTRACE_SYSCALL, writer, nullptr, nullptr);
        int stops = 0;
        int failures = 0;
        bool inside = false;
        bool failing = false;
        std::optional<std::function<void()>> flushed; // what the flush under way commits
        for (;;) {
            if (::waitpid(writer, &status, 0) < 0)
                return false;
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                left = look(m_folders, 0);
                return false;
            }
            long signal = 0;
            if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
                user_regs_struct registers {};
                ::ptrace(PTRACE_GETREGS, writer, nullptr, &registers);
                const long number = static_cast<long>(registers.orig_rax);
                if (!inside) {
                    if (++stops == stop) {
                        left = look(m_folders, writer);
                        ::kill(writer, SIGKILL);
                        ::waitpid(writer, &status, 0);
                        return true;
                    }
                    if (number == SYS_fsync || number == SYS_fdatasync)
                        flushed = noteFlush(writer, static_cast<int>(registers.rdi), durable);
                    if (number == m_failure.number && ++failures == m_failure.count) {
                        registers.orig_rax = static_cast<unsigned long long>(-1); // skipped
                        ::ptrace(PTRACE_SETREGS, writer, nullptr, &registers);
                        failing = true;
                    }
                } else {
                    if (failing) {
                        registers.rax = static_cast<unsigned long long>(-m_failure.error);
                        ::ptrace(PTRACE_SETREGS, writer, nullptr, &registers);
                        failing = false;
                    } else if (flushed && registers.rax == 0) {
                        (*flushed)();
                    }
                    flushed.reset();
                }
                inside = !inside;
            } else if (WSTOPSIG(status) != SIGSTOP && WSTOPSIG(status) != SIGTRAP) {
                signal = WSTOPSIG(status); // the writer's own signal goes through
            }
            ::ptrace(PTRACE_SYSCALL, writer, nullptr, reinterpret_cast<void*>(signal));
        }
    }

private:
    // What a flush of the writer's descriptor brings to the disk, once it returns: a watched
    // folder's names, or a file's bytes.
    std::function<void()> noteFlush(pid_t writer, int descriptor, Disk& durable) const
    {
        const std::string link = "/proc/" + std::to_string(writer) + "/fd/" + std::to_string(descriptor);
        const int fd = ::open(link.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            return [] {};
        }
        std::function<void()> commit = [] {};
        if (S_ISREG(st.st_mode)) {
            commit = [&durable, key = keyOf(st), bytes = readFile(fd)] { durable.bytes[key] = bytes; };
        } else if (S_ISDIR(st.st_mode)) {
            for (const std::string& folder : m_folders) {
                struct stat watched {};
                if (::stat(folder.c_str(), &watched) == 0 && keyOf(watched) == keyOf(st))
                    commit = [&durable, folder, listing = listingOf(folder)] { durable.folders[folder] = listing; };
            }
        }
        ::close(fd);
        return commit;
    }

    std::vector<std::string> m_folders;
    Failure m_failure;
};

// Every disk a power cut may leave: each folder and each file as flushed or as left.
std::vector<Disk> possibleDisks(const Disk& durable, const Disk& left)
{
    std::vector<std::function<void(Disk&)>> choices; // each makes one thing as it was left
    for (const auto& folder : left.folders) {
        const auto flushed = durable.folders.find(folder.first);
        if (flushed == durable.folders.end() || flushed->second != folder.second)
            choices.push_back([folder](Disk& disk) { disk.folders[folder.first] = folder.second; });
    }
    for (const auto& file : left.bytes) {
        const auto flushed = durable.bytes.find(file.first);
        if (flushed == durable.bytes.end() || flushed->second != file.second)
            choices.push_back([file](Disk& disk) { disk.bytes[file.first] = file.second; });
    }
    EXPECT_LE(choices.size(), 10u);
    std::vector<Disk> disks;
    for (std::size_t mask = 0; mask < (std::size_t{1} << choices.size()); ++mask) {
        Disk disk = durable;
        for (std::size_t choice = 0; choice < choices.size(); ++choice) {
            if (mask & (std::size_t{1} << choice))
                choices[choice](disk);
        }
        disks.push_back(std::move(disk));
    }
    return disks;
}

// Puts the disk in place: every watched folder with exactly its names, each file with its bytes,
// written into the file of that name where it is the same file (a rewrite in place needs the same
// file), else made afresh.
void setUp(const Disk& disk)
{
    for (const auto& [folder, listing] : disk.folders) {
        // A watched folder that its watched parent does not name is not there.
        const fs::path parent = fs::path(folder).parent_path();
        if (const auto named = disk.folders.find(parent.string());
            named != disk.folders.end() && !named->second.contains(fs::path(folder).filename().string()))
            continue;
        fs::create_directories(folder);
        const auto mode = fs::status(folder).permissions();
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        for (const auto& [name, entry] : listingOf(folder)) {
            const auto wanted = listing.find(name);
            if (wanted == listing.end() || wanted->second.folder != entry.folder)
                fs::remove_all(fs::path(folder) / name);
        }
        for (const auto& [name, entry] : listing) {
            const std::string path = folder + "/" + name;
            if (entry.folder) {
                fs::create_directories(path);
                continue;
            }
            const auto found = disk.bytes.find(entry.file);
            const std::string bytes = found != disk.bytes.end() ? found->second : std::string();
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && keyOf(st) != entry.file)
                fs::remove(path);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        }
        fs::permissions(folder, mode);
    }
}

class PowerCut : public TempFolderAndState {};

TEST_F(PowerCut, AtAnyMomentOfAWriteLeavesTheOldFileOrTheNew)
{
    const std::string old = "[S]\nTheme=solarized\nPath=/home/user/Documents/quarterly-report\nNotes=" +
                            std::string(300, 'n') + "\n";
    struct Case {
        std::string name;
        bool exists;  // else the write creates it
        bool inPlace; // its folder takes no new file
        std::string value;
        Failure failure = {};
    };
    const Case cases[] = {
        {"a new file renamed over the old one", true, false, "dark"},
        {"a missing file created", false, false, "dark"},
        {"in place, growing", true, true, "solarized-dark-high-contrast"},
        {"in place, shrinking", true, true, "dark"},
        // The rewrite fails after its first write (its truncation is refused): the old bytes go
        // back, and the write is reported as failed, so no disk may read the new content.
        {"in place, failing part-way", true, true, "solarized-dark-high-contrast", {SYS_ftruncate, 1, EIO}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path sub = folder / c.name;
        fs::create_directory(sub);
        const std::string file = (sub / "test.ini").string();
        const std::optional<std::string> before = c.exists ? std::optional(old) : std::nullopt;
        const std::string changed = *ini::WithValue(c.exists ? old : "", "S", "Theme", c.value);
        const bool fails = c.failure.number >= 0;
        const auto read = [&]() -> std::optional<std::string> {
            std::string bytes;
            return safefile::Read(file, bytes) == safefile::ReadResult::Read ? std::optional(bytes) : std::nullopt;
        };
        Tracer tracer({sub.string(), state.string(), (state / "digbox").string()}, c.failure);
        int cuts = 0;
        int disks = 0;
        for (int stop = 1;; ++stop) {
            fs::permissions(sub, fs::perms::owner_all);
            fs::remove_all(state / "digbox");
            fs::remove(file);
            if (c.exists)
                put(file, old);
            if (c.inPlace)
                fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
            Disk durable;
            Disk left;
            int exit = -1;
            const bool cut = tracer.run([&] { TIniFile(file).WriteString("S", "Theme", c.value); }, stop,
                                                durable, left, exit);
            if (exit == Tracer::cannotTrace)
                GTEST_SKIP() << "this machine lets no process trace its child (ptrace)";
            if (!cut)
                ASSERT_EQ(exit, fails ? 1 : 0) << "the write ran to its end";
            // Before the write returned, the old content or the new; after, what it said it did.
            for (const Disk& disk : possibleDisks(durable, left)) {
                setUp(disk);
                const auto found = read();
                ++disks;
                if (cut)
                    EXPECT_TRUE(found == before || found == changed) << "cut at stop " << stop << ", read:\n"
                                                                     << found.value_or("(no file)");
                else
                    EXPECT_EQ(found, fails ? before : changed) << "after the write, read:\n"
                                                               << found.value_or("(no file)");
            }
            if (!cut)
                break;
            ++cuts;
        }
        std::cout << c.name << ": " << cuts << " cuts, " << disks << " disks read\n";
        EXPECT_GT(cuts, 10);
    }
}

#else

TEST(PowerCut, NeedsTheSystemCallsOfx86_64)
{
    GTEST_SKIP() << "the tracer reads the system calls' registers as x86-64 has them";
}

#endif

} // namespace
