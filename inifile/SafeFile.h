// SPDX-License-Identifier: MIT
#pragma once

// Reading and rewriting a whole file so that no reader, no other writer and no failure ever sees
// or leaves it half-written. Nothing here knows the INI format. The SafeFile_posix files do it with
// POSIX calls (SafeFile_posix.h says which does what), and ask the rest of the system through
// SafeFile_system.h: Linux's own calls (SafeFile_linux.cpp), or POSIX alone elsewhere
// (SafeFile_portable.cpp). SafeFile_windows.cpp does it the Windows way; what that changes is said
// at Update.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Digbox {

namespace safefile {

enum class ReadResult { Read, Missing, Failed };

/// The bytes of one operation's file. Every operation reads its file afresh, so each thread keeps
/// one buffer from one operation to the next, and a file of ordinary size costs no fresh memory.
/// When the operation ends, a buffer grown past a megabyte is given back, so that the largest
/// file ever read is not kept for the life of the thread. A buffer asked for while the thread's
/// own is in use (an operation inside another) is a fresh one of its own.
class ReadBuffer {
public:
    ReadBuffer();
    ~ReadBuffer();
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    std::string& bytes() { return m_bytes; }

private:
    std::string m_own;
    std::string& m_bytes;
};

/// The longest a read or a write waits for a lock that another program holds on the file (a write
/// waits that long in all, for the folder's lock and the file's).
inline constexpr std::chrono::milliseconds LockWait{2000};

/// Why a write gave up waiting for a lock: "another program kept the file locked for more than 2
/// seconds".
std::string LockTimeoutReason();

/// Reads a regular file whole into bytes (cleared first). Waits while a writer holds the file, so
/// what it reads is whole; after LockWait it reads without the lock, which is still whole where
/// the holder is one of ours (a rewrite in place is read through its crash record, the record first
/// and the file second, again until the two agree: the old content while its writer is at work,
/// for the write has not returned and may still fail, the new one where the writer died; see
/// Update) but not where another program holds the lock to write the file its own way. A wait leaves nothing behind: the lock is
/// asked for again and again, at growing pauses. A FIFO, a
/// device or a folder is never opened and reads as Failed, as does a file this user may not read,
/// and one behind another user's symbolic link in a sticky folder that anyone may write (see
/// Update).
ReadResult Read(const std::string& path, std::string& bytes);

/// A file's new content: the old bytes with one stretch replaced, or a whole new text in before.
struct Content {
    std::string_view before;
    std::string_view inserted;
    std::string_view after;

    std::size_t size() const { return before.size() + inserted.size() + after.size(); }
};

/// Works out the new content from the current bytes (empty for a missing file); nothing when the
/// file is to stay as it is. May be called more than once, when another writer got in between,
/// and may throw to refuse the write. The views may point into the current bytes.
using Plan = std::function<std::optional<Content>(std::string_view current)>;

/// What an Update that raised nothing leaves to do: nothing, or, when the folder that names the new
/// file could not be brought to the disk after the rename, why (the file holds the new content;
/// only a power cut before the system writes the folder itself could bring back the old file,
/// whole). FlushFolder tries again.
struct Updated {
    std::string folderNotFlushed;
};

/// Rewrites the file with what plan returns, serialised with every other writer of the file,
/// also in other processes: the file is locked for the whole read, plan and write, so no update
/// is lost. A lock that another program holds for longer than LockWait refuses the write ("another
/// program kept the file locked for more than 2 seconds").
///
/// A symbolic link is followed to the file it points to, and one that points nowhere creates that
/// file. The kernel follows the links when the file is opened, with its own protections, and the
/// file it opens must be the one planned. Every link on the path, to the file or to a folder on the
/// way, that lies in a sticky folder anyone may write (such as /tmp) is followed only when it
/// belongs to this user or to the folder's owner, as Linux's protected_symlinks does, whatever the
/// system's setting; another is refused ("permission denied"), so that no other user can send a
/// write into a file of ours.
///
/// The new content goes into a new file beside the old one, unnamed until it is complete (or,
/// where the file system has no unnamed files, under a temporary name that the next write removes
/// should this one die), with the old file's owner, group, mode and extended attributes (ACLs
/// among them) before any byte of content; it reaches the disk (fdatasync) before it is renamed
/// over the old one, and the folder is flushed after the rename (where this user may read the
/// folder), so that when Update returns the new file is on the disk under its name. A missing file
/// is created so, with the mode a new file gets in its folder.
///
/// Where a new file could not keep the old one as it is, the old file is rewritten in place
/// instead: when its folder takes no new file, when it has more than one name (hard links stay
/// one file), when this user cannot give a new file its owner, group or attributes, and when it
/// cannot be renamed over (a file mounted on its own, as a container is handed one file). Room is
/// made first, so a full disk or a size limit refuses the write before anything changes. Then a
/// crash record is made durable in this user's state folder: the file's identity (its device, its
/// number, and its birth time and generation where the system keeps them), the name it was written
/// through, the stretch that changes as it was and as it will be, and checksums of the bytes
/// around it. The folder is found from the user's own identity, never from a HOME of someone
/// else's: $XDG_STATE_HOME/digbox where that folder is this user's, else ~/.local/state/digbox in
/// the home that the user database names, where that home is this user's, else
/// /var/tmp/digbox-<uid>; it must be this user's alone, and with none to be had the write is
/// refused with the reason. The writer then rewrites the file, holding its lock, and removes the
/// record once the new bytes are on the disk. Should the rewrite fail (a full disk part-way, an
/// input/output error), the old bytes are put back and the record goes for good before the failure
/// is reported, so a write reported as failed never takes effect; where even that fails, the
/// write is reported as "<reason>; the new content is kept in a crash record, and the next read or
/// write of the file will finish writing it", which it does. Should the writer die in the middle
/// (killed, interrupted, a power cut), the next Read or Update of the file finishes the rewrite
/// from the record, under the lock, so this library only ever reads the old content or the new;
/// but only where the file still holds the old bytes, the new ones or the one turning into the
/// other. A file that another program changed since, or a file made afresh that got the same number,
/// is left as it is and the record dropped; a record whose file is gone, or has another file under
/// its name, is removed at this user's next access of any file. What another program may see:
/// while a rewrite runs, the old or the new file, for as long as it honours the lock (flock); after
/// a crash and before this library next touches the file, the old bytes up to where the change
/// begins and, from there, the new bytes up to any point followed by the old ones (and, where the
/// file shrinks, the old end). A reader of this library run by another user, who has no access to
/// the record, sees the same.
///
/// These promises hold on local file systems that overwrite a file's blocks in place: ext2, ext3
/// and ext4, XFS (for a file whose blocks it shares with no other), tmpfs, and the like. On a
/// network file system (NFS, SMB, Ceph, AFS), and on a copy-on-write one (Btrfs, ZFS, bcachefs),
/// a rewrite in place is refused with its reason, since there the lock does not hold against other
/// machines and a record on this one cannot finish the rewrite for them, or a full disk can stop an
/// overwrite half-way; the new-file path works there as elsewhere, with writers on other machines
/// serialised only as far as the server's locks go.
///
/// Through POSIX alone (macOS, the BSDs, and Linux built with DIGBOX_PORTABLE_POSIX) five of
/// these give way: a new file always has a temporary name until it is complete, so a crash can
/// leave one behind for the next write to remove; its extended attributes (ACLs among them) are
/// not copied, for POSIX has no call for them, so a file with any loses them on the new-file path;
/// no room is made ahead of a rewrite in place, so a full disk stops it part-way, and the old bytes
/// are put back; a file's identity is its device and number alone, so a file made afresh under an
/// old number is told by the record's checks of its bytes; and no file system is known for network
/// or copy-on-write, so a rewrite in place is refused on none.
///
/// On Windows the new content goes into a temporary file beside the old one, made private to this
/// user (its access list lets no one else in), shared with no writer while it is written and brought
/// to the disk (FlushFileBuffers), then given the old file's access list (inherited or protected
/// as it was), attributes and creation time, and renamed over the old one: through the open file
/// with POSIX semantics where Windows offers that (Windows 10 1709 and later, on NTFS), which
/// swaps the two at once even while others have the old one open; elsewhere (older Windows, FAT,
/// Wine) by the classic rename through the open file, which also replaces the old one in one step
/// where no one holds it open at that moment; and only where that is refused, with ReplaceFileW,
/// which for a moment leaves the name missing and the old file under a backup name beside it.
/// Readers that find the name missing wait for the writers (LockWait at most) and look again, and
/// a writer killed in that moment leaves the old file under the backup name, which the next reader
/// or writer puts back; where ReplaceFileW moved the old file away but not the new one in, the new
/// one is moved in, or else the old one back. A missing file is moved
/// into place with MoveFileExW, write-through, which fails rather than overwrite a file another
/// writer created meanwhile. Writers of one file are serialised by a named mutex of the session,
/// which outlives each replace (and by LockFileEx on the file's last possible byte, as before);
/// readers open the file so that a replacement never waits for them. A file whose folder takes no
/// new file, or that has other names (hard links), is rewritten in place under a crash record in
/// %LOCALAPPDATA%\digbox (which must be this user's alone, owner and access list, and is never
/// reached through a reparse point), as above, while it holds a lock on a byte beyond the content
/// that readers wait at; a reader that gives up waiting reads the file through the record. A kill
/// leaves the rewrite to the next reader or writer, who finishes it (a reader who may not write
/// the file, or finds it read-only, reads it through the record). Paths go to every call as UTF-16, long
/// ones included; files are told apart by their 128-bit number where the file system has one
/// (ReFS). What does not hold there: a folder cannot be flushed, so a power cut right after the
/// swap can bring back the old file (whole); a symbolic link is followed only to a file that
/// exists; and writers in other sessions (another user logged on at once, a service) are
/// serialised only by the lock on the file, which does not outlive a replace. The reasons are the
/// system's own English texts.
///
/// Refused, with the file untouched, by EIniFileException "Unable to write to <path>: <reason>":
/// a file this user may not write, or without any write permission bit (read-only, as on Windows;
/// for the superuser too), unless plan leaves it as it is; a missing folder, or one that takes no
/// new file where the file is missing; anything but a regular file; a size beyond the file-size
/// limit; and every failure of the system, with its own reason ("no space left on device").
Updated Update(const std::string& path, const Plan& plan);

/// Brings to the disk the folder that names the file at path, after an Update that could not;
/// raises EIniFileException "Unable to write to <path>: the file is written, but its folder could
/// not be brought to the disk: <reason>" when it still cannot.
void FlushFolder(const std::string& path);

/// FNV-1a over a name's code units: the short hash that the names this layer makes carry.
template <typename Unit>
std::uint64_t NameHash(std::basic_string_view<Unit> name)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const Unit unit : name) {
        hash ^= static_cast<std::make_unsigned_t<Unit>>(unit);
        hash *= 1099511628211ull;
    }
    return hash;
}

/// The start of every temporary name of a file called name: "." and a hash of the name, then "-",
/// short whatever the name, so that a file whose name is near the length limit can still be
/// written, and telling whose the temporary files are.
std::string TemporaryPrefix(std::string_view name);
/// The end of every temporary name.
inline constexpr std::string_view TemporarySuffix = ".tmp";
/// A temporary name for a file called name: its prefix, a random number and the suffix.
std::string TemporaryFileName(std::string_view name);

/// The name of a temporary file of the file at path, beside it: "." and a hash of its name, then a
/// random number and ".tmp", short whatever the file's name. Update removes those of a writer
/// that died.
std::string TemporaryName(const std::string& path);

} // namespace safefile

} // namespace Digbox
