// SPDX-License-Identifier: MIT
// The crash record's format, the same on every system.
#include "inifile/SafeFile_record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace Digbox {

namespace safefile {

namespace record {

namespace {

// magic, the file's identity, the sizes and checksums, then the name, the old bytes and the new,
// then the checksum of everything before it.
constexpr char magic[8] = {'D', 'G', 'B', 'X', 'R', 'W', '0', '3'};
struct Header {
    char magic[8];
    Identity file;
    std::uint64_t offset;
    std::uint64_t oldSize;
    std::uint64_t newSize;
    std::uint64_t head;
    std::uint64_t tail;
    std::uint64_t pathSize;
    std::uint64_t wasSize;
    std::uint64_t willSize;
};

// The part of an identity that a record's name carries: the device and the number.
constexpr std::size_t namedPart = 24;

// The earlier format, which the library before this one wrote: magic, the file's device and
// number, the offset, the new size and the new bytes' size; then the new bytes; then the checksum.
// Its records are still finished, as they were then.
constexpr char earlierMagic[8] = {'D', 'G', 'B', 'X', 'R', 'W', '0', '2'};
struct EarlierHeader {
    char magic[8];
    std::array<unsigned char, namedPart> file;
    std::uint64_t offset;
    std::uint64_t newSize;
    std::uint64_t dataSize;
};

// A checksum that tells a record that did not reach the disk whole, and bytes around a stretch that
// another program changed, eight bytes at a step. Not a defence against anyone: only this user may
// write the folder.
class Checksum {
public:
    void add(std::string_view bytes)
    {
        while (!bytes.empty()) {
            if (m_filled == 0 && bytes.size() >= 8) {
                std::memcpy(&m_word, bytes.data(), 8);
                m_filled = 8;
                mix();
                bytes.remove_prefix(8);
                continue;
            }
            m_word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes.front())) << (8 * m_filled);
            if (++m_filled == 8)
                mix();
            bytes.remove_prefix(1);
        }
    }
    std::uint64_t value()
    {
        m_word ^= m_length;
        mix();
        return m_hash ^ (m_hash >> 29);
    }

private:
    void mix()
    {
        m_hash = (m_hash ^ m_word) * 0x9E3779B97F4A7C15ull;
        m_hash ^= m_hash >> 32;
        m_length += m_filled;
        m_word = 0;
        m_filled = 0;
    }

    std::uint64_t m_hash = 0x243F6A8885A308D3ull;
    std::uint64_t m_word = 0;
    std::uint64_t m_length = 0;
    unsigned m_filled = 0;
};


// The stretch of the new content that differs from the old bytes, [from, to): from the first byte
// that changes to the end, or, where the size stays the same, to the last byte that changes.
std::pair<std::size_t, std::size_t> changedSpan(std::string_view old, const Content& content)
{
    const std::array<std::string_view, 3> pieces = {content.before, content.inserted, content.after};
    std::size_t from = 0;
    for (const std::string_view piece : pieces) {
        const std::string_view against = old.substr(std::min(from, old.size()), piece.size());
        const auto differ = std::mismatch(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(against.size()),
                                          against.begin());
        from += static_cast<std::size_t>(differ.first - piece.begin());
        if (differ.first != piece.end())
            break;
    }
    std::size_t to = content.size();
    if (old.size() == content.size()) {
        for (auto piece = pieces.rbegin(); piece != pieces.rend() && to > from; ++piece) {
            const std::string_view against = old.substr(to - piece->size(), piece->size());
            const auto same = std::mismatch(piece->rbegin(), piece->rend(), against.rbegin());
            to -= static_cast<std::size_t>(same.first - piece->rbegin());
            if (same.first != piece->rend())
                break;
        }
    }
    return {from, std::max(from, to)};
}

} // namespace

namespace {

std::size_t sizeOf(const Pieces& pieces)
{
    std::size_t size = 0;
    for (const std::string_view piece : pieces)
        size += piece.size();
    return size;
}

// The part [from, to) of bytes in pieces.
Pieces part(const Pieces& pieces, std::size_t from, std::size_t to)
{
    Pieces result;
    std::size_t start = 0;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const std::size_t end = start + pieces[index].size();
        const std::size_t first = std::clamp(from, start, end) - start;
        const std::size_t last = std::clamp(to, start, end) - start;
        result[index] = pieces[index].substr(first, last - first);
        start = end;
    }
    return result;
}

// Whether bytes, from at on, begin with the pieces' bytes as far as bytes go.
class Cursor {
public:
    explicit Cursor(const Pieces& pieces)
        : m_pieces(pieces)
    {
    }
    // The next byte, or nothing past the end.
    std::optional<char> next()
    {
        while (m_index < m_pieces.size() && m_at == m_pieces[m_index].size()) {
            ++m_index;
            m_at = 0;
        }
        if (m_index == m_pieces.size())
            return std::nullopt;
        return m_pieces[m_index][m_at++];
    }

private:
    const Pieces& m_pieces;
    std::size_t m_index = 0;
    std::size_t m_at = 0;
};

} // namespace

Rewrite Rewrite::between(std::string_view old, const Content& content)
{
    const auto [from, to] = changedSpan(old, content);
    Rewrite rewrite;
    rewrite.offset = from;
    rewrite.oldSize = old.size();
    rewrite.newSize = content.size();
    rewrite.will = part({content.before, content.inserted, content.after}, from, to);
    const std::size_t oldTo = old.size() == content.size() ? to : old.size();
    rewrite.was = {old.substr(from, oldTo - from), {}, {}};
    rewrite.head = checksum(old.substr(0, from));
    rewrite.tail = checksum(old.substr(oldTo));
    return rewrite;
}

std::uint64_t checksum(std::string_view bytes)
{
    Checksum sum;
    sum.add(bytes);
    return sum.value();
}

bool Rewrite::fits(std::string_view bytes) const
{
    if (!checked)
        return true;
    const std::size_t size = bytes.size();
    const std::size_t shorter = std::min(oldSize, newSize);
    if (size < shorter || size > std::max(oldSize, newSize) || checksum(bytes.substr(0, offset)) != head)
        return false;
    const std::size_t end = oldSize == newSize ? offset + sizeOf(was) : size;
    if (checksum(bytes.substr(end)) != tail)
        return false;
    Cursor old(was);
    Cursor changed(will);
    for (std::size_t at = offset; at < end; ++at) {
        const char byte = bytes[at];
        const auto before = old.next();
        const auto after = changed.next();
        if (byte != before && byte != after && !(at >= shorter && byte == '\0'))
            return false;
    }
    return true;
}

void Rewrite::applyTo(std::string& bytes) const
{
    const std::size_t length = sizeOf(will);
    if (bytes.size() < offset + length)
        bytes.resize(offset + length, '\0');
    std::size_t at = offset;
    for (const std::string_view piece : will) {
        bytes.replace(at, piece.size(), piece);
        at += piece.size();
    }
    bytes.resize(newSize, '\0');
}

Rewrite Rewrite::undone() const
{
    Rewrite back = *this;
    std::swap(back.oldSize, back.newSize);
    std::swap(back.was, back.will);
    return back;
}

bool ReadThrough(const std::function<std::optional<Found>()>& record, const std::function<bool(std::string&)>& file,
                 const Identity& identity, std::string& bytes)
{
    // The record first and the file second, and the record again: a rewrite that began, ended or
    // was replaced by another meanwhile shows in one of the three, and the reads go again. With no
    // record either time, two reads of the file that agree show that no rewrite ran through them.
    std::string again;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const auto before = record();
        if (!file(bytes))
            return false;
        if (record() != before)
            continue;
        if (before) {
            const auto found = decode(before->bytes);
            if (found && found->isFor(identity) && found->rewrite.fits(bytes))
                (before->live ? found->rewrite.undone() : found->rewrite).applyTo(bytes);
            return true;
        }
        if (!file(again))
            return false;
        if (again == bytes)
            return true;
    }
    return true; // another program keeps writing the file its own way
}

std::string name(const Identity& file)
{
    std::string text = "rewrite-";
    for (std::size_t at = 0; at < namedPart; ++at) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", file[at]);
        text += hex;
    }
    return text;
}

std::array<std::string_view, 8> encode(const Identity& file, std::string_view path, const Rewrite& rewrite,
                                       std::string& frame)
{
    Header header {};
    std::memcpy(header.magic, magic, sizeof magic);
    header.file = file;
    header.offset = rewrite.offset;
    header.oldSize = rewrite.oldSize;
    header.newSize = rewrite.newSize;
    header.head = rewrite.head;
    header.tail = rewrite.tail;
    header.pathSize = path.size();
    header.wasSize = sizeOf(rewrite.was);
    header.willSize = sizeOf(rewrite.will);
    frame.assign(reinterpret_cast<const char*>(&header), sizeof header);
    frame += path;
    Checksum sum;
    sum.add(frame);
    for (const Pieces* pieces : {&rewrite.was, &rewrite.will}) {
        for (const std::string_view piece : *pieces)
            sum.add(piece);
    }
    const std::uint64_t value = sum.value();
    const std::size_t start = frame.size();
    frame.append(reinterpret_cast<const char*>(&value), sizeof value);
    const std::string_view all = frame;
    return {all.substr(0, start), rewrite.was[0], rewrite.was[1], rewrite.was[2],
            rewrite.will[0], rewrite.will[1], rewrite.will[2], all.substr(start)};
}

std::string encode(const Identity& file, std::string_view path, const Rewrite& rewrite)
{
    std::string frame;
    std::string bytes;
    for (const std::string_view piece : encode(file, path, rewrite, frame))
        bytes += piece;
    return bytes;
}

bool Record::isFor(const Identity& identity) const
{
    const std::size_t compared = path.empty() && !rewrite.checked ? namedPart : identity.size();
    return std::equal(identity.begin(), identity.begin() + static_cast<std::ptrdiff_t>(compared), file.begin());
}

namespace {

std::optional<Record> decodeEarlier(std::string_view bytes)
{
    EarlierHeader header {};
    std::uint64_t sum = 0;
    if (bytes.size() < sizeof header + sizeof sum)
        return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    std::memcpy(&sum, bytes.data() + bytes.size() - sizeof sum, sizeof sum);
    if (std::memcmp(header.magic, earlierMagic, sizeof earlierMagic) != 0 ||
        header.dataSize != bytes.size() - sizeof header - sizeof sum || header.offset > header.newSize ||
        header.dataSize > header.newSize - header.offset || checksum(bytes.substr(0, bytes.size() - sizeof sum)) != sum)
        return std::nullopt;
    Record record;
    std::copy(header.file.begin(), header.file.end(), record.file.begin());
    record.rewrite.offset = header.offset;
    record.rewrite.newSize = header.newSize;
    record.rewrite.will = {bytes.substr(sizeof header, header.dataSize), {}, {}};
    record.rewrite.checked = false;
    return record;
}

} // namespace

std::optional<Record> decode(std::string_view bytes)
{
    if (bytes.starts_with(std::string_view(earlierMagic, sizeof earlierMagic)))
        return decodeEarlier(bytes);
    Header header {};
    std::uint64_t sum = 0;
    if (bytes.size() < sizeof header + sizeof sum)
        return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    const std::uint64_t bodySize = bytes.size() - sizeof header - sizeof sum;
    if (std::memcmp(header.magic, magic, sizeof magic) != 0 || header.pathSize > bodySize ||
        header.wasSize > bodySize || header.willSize > bodySize ||
        header.pathSize + header.wasSize + header.willSize != bodySize)
        return std::nullopt;
    std::memcpy(&sum, bytes.data() + bytes.size() - sizeof sum, sizeof sum);
    if (checksum(bytes.substr(0, bytes.size() - sizeof sum)) != sum)
        return std::nullopt;
    // What a rewrite of this library can describe, and nothing else.
    const bool sameSize = header.oldSize == header.newSize;
    if (header.offset > header.oldSize || header.offset > header.newSize ||
        (sameSize ? header.wasSize != header.willSize || header.wasSize > header.oldSize - header.offset
                  : header.wasSize != header.oldSize - header.offset ||
                        header.willSize != header.newSize - header.offset))
        return std::nullopt;
    Record record;
    record.file = header.file;
    std::string_view body = bytes.substr(sizeof header);
    record.path = body.substr(0, header.pathSize);
    body.remove_prefix(header.pathSize);
    Rewrite& rewrite = record.rewrite;
    rewrite.offset = header.offset;
    rewrite.oldSize = header.oldSize;
    rewrite.newSize = header.newSize;
    rewrite.head = header.head;
    rewrite.tail = header.tail;
    rewrite.was = {body.substr(0, header.wasSize), {}, {}};
    rewrite.will = {body.substr(header.wasSize, header.willSize), {}, {}};
    return record;
}

} // namespace record

} // namespace safefile

} // namespace Digbox
