// SPDX-License-Identifier: MIT
#pragma once

// INI files as the Windows profile-file functions keep them (see IniText.h for how the text reads
// and how a write changes it), with two improvements: no write ever leaves a file half-written,
// and no value or name can change the file's structure.

#include <Digbox/inifile/inifile_export.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Digbox {

/// The operations every INI file offers. Reads never fail: a missing file, section or key, or a
/// value that does not convert, gives the default. Writes raise EIniFileException.
class DIGBOX_INIFILE_EXPORT TCustomIniFile {
public:
    /// Takes the file's full path; touches nothing on disk.
    explicit TCustomIniFile(std::string fileName);
    virtual ~TCustomIniFile();

    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    /// The path the object was made with.
    const std::string& FileName() const;

    /// The key's value, an empty one included; the default when the file, section or key is missing.
    virtual std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const = 0;
    /// Sets the key's value, creating the file, the section and the key as needed.
    virtual void WriteString(std::string_view section, std::string_view key, std::string_view value) = 0;

    /// The value read by the integer parse (decimal, or hexadecimal after "$", "0x" or "0X"); the
    /// default when it does not convert, an empty value included.
    virtual std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
    /// Writes the decimal text of the value.
    virtual void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

    /// ReadInteger with 1 or 0 as the default; true for any integer but 0.
    virtual bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    /// Writes "1" or "0".
    virtual void WriteBool(std::string_view section, std::string_view key, bool value);

    /// The value read by the float parse with the current decimal separator; the default when it is
    /// empty or does not convert.
    virtual double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const;
    /// Writes the float text of the value, with the current decimal separator.
    virtual void WriteFloat(std::string_view section, std::string_view key, double value);

    /// The names of all sections, in file order; none when the file does not exist.
    virtual std::vector<std::string> ReadSections() const = 0;

    /// Makes every write so far reach the disk. Each write brings its file's content to the disk
    /// before it returns, and the folder that names the file too; should the system refuse the
    /// folder's flush, the write still returns (the file holds the new value), and this tries the
    /// folder again, raising EIniFileException "Unable to write to <file>: the file is written, but
    /// its folder could not be brought to the disk: <reason>" when it still fails.
    virtual void UpdateFile();

private:
    struct Private;
    const std::unique_ptr<Private> d;
};

/// One key and its value, for TIniFile::WriteStrings.
struct TIniKeyValue {
    std::string key;   ///< the key's name
    std::string value; ///< the text to store
};

/// An INI file on disk. Every operation reads the file afresh, so a change made by other means is
/// seen at once, and every write reaches the disk before it returns. Writes never leave the file
/// half-written as this class reads it, whatever fails, even should the program be killed or the
/// power cut (a rewrite in place that was cut short is finished from its crash record by the next
/// read or write; see SafeFile.h for that, for what other programs may see meanwhile, and for the
/// file systems this holds on; a rewrite in place is refused on network and copy-on-write ones);
/// a write that fails never takes effect later (where a rewrite in place can neither be done nor
/// undone, the error says that the next read or write will finish it); writers are serialised with every other writer of the file, also in other processes, so that
/// no update is lost; and a reader never sees a half-written file. A lock that another program
/// holds on the file delays a read or a write by 2 seconds at most: then a write is refused with
/// the reason, and a read goes on without the lock. A file is kept as it was in every other respect: its
/// owner, group, mode and extended attributes, its hard links, and a symbolic link, which is
/// written through to its target (one that points nowhere creates its target). How: see
/// SafeFile.h.
///
/// Files are read and written in their own encoding: UTF-8 (a byte-order mark kept), UTF-16 (with
/// its mark), or code page 1251 for a file that is neither. A new file is UTF-8.
///
/// A write raises EIniFileException "Unable to write to <file>: <reason>", and leaves the file
/// untouched, when the file cannot be written (a file or folder without any write permission bit
/// is read-only, also for the superuser, as the read-only attribute is on Windows; so is a file
/// this user may not write; anything but a regular file is refused), when a section or key name
/// cannot be stored faithfully, or when the file's encoding cannot hold the text.
class DIGBOX_INIFILE_EXPORT TIniFile : public TCustomIniFile {
public:
    using TCustomIniFile::TCustomIniFile;

    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const override;
    void WriteString(std::string_view section, std::string_view key, std::string_view value) override;
    std::vector<std::string> ReadSections() const override;

    /// Writes several keys of one section in one go, in their order: all of them, or none when
    /// one of them cannot be written.
    void WriteStrings(std::string_view section, const std::vector<TIniKeyValue>& values);
};

} // namespace Digbox
