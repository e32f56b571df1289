// SPDX-License-Identifier: MIT
// The crash record's format, the same on every system.
#include "inifile/SafeFile_record.h"

#include <utility>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Digbox {

namespace safefile {

namespace record {

namespace {

// magic, then the file's identity, the offset, the new size and the data's size; then the data;
// then the checksum of everything before it.
constexpr char magic[8] = {'D', 'G', 'B', 'X', 'R', 'W', '0', '2'};
struct Header {
    char magic[8];
    Identity file;
    std::uint64_t offset;
    std::uint64_t newSize;
    std::uint64_t dataSize;
};

// A checksum that tells a record that did not reach the disk whole, eight bytes at a step. Not a
// defence against anyone: only this user may write the folder.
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

std::string_view bytesOf(const Header& header)
{
    return {reinterpret_cast<const char*>(&header), sizeof header};
}

// The stretch of the new content that differs from the old bytes, [from, to): from the first byte
// that changes to the end, or, where the size stays the same, to the last byte that changes.
std::pair<std::size_t, std::size_t> changedSpan(std::string_view old, const Content& content)
{
    const Pieces pieces = {content.before, content.inserted, content.after};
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

Pieces changes(std::string_view old, const Content& content, std::size_t& offset)
{
    const auto [from, to] = changedSpan(old, content);
    Pieces pieces = {content.before, content.inserted, content.after};
    std::size_t start = 0;
    for (std::string_view& piece : pieces) {
        const std::size_t end = start + piece.size();
        const std::size_t first = std::clamp(from, start, end) - start;
        const std::size_t last = std::clamp(to, start, end) - start;
        piece = piece.substr(first, last - first);
        start = end;
    }
    offset = from;
    return pieces;
}

std::string name(const Identity& file)
{
    std::string text = "rewrite-";
    for (const unsigned char byte : file) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    return text;
}

void Rewrite::applyTo(std::string& bytes) const
{
    if (bytes.size() < offset + data.size())
        bytes.resize(offset + data.size(), '\0');
    bytes.replace(offset, data.size(), data);
    bytes.resize(newSize, '\0');
}

std::string encode(const Identity& file, std::size_t offset, std::size_t newSize, const Pieces& data)
{
    Header header {};
    std::memcpy(header.magic, magic, sizeof magic);
    header.file = file;
    header.offset = offset;
    header.newSize = newSize;
    for (const std::string_view piece : data)
        header.dataSize += piece.size();
    std::string bytes(bytesOf(header));
    bytes.reserve(sizeof header + header.dataSize + sizeof(std::uint64_t));
    for (const std::string_view piece : data)
        bytes += piece;
    Checksum checksum;
    checksum.add(bytes);
    const std::uint64_t sum = checksum.value();
    bytes.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    return bytes;
}

std::optional<Rewrite> decode(std::string_view bytes, const Identity& file)
{
    Header header {};
    std::uint64_t sum = 0;
    if (bytes.size() < sizeof header + sizeof sum)
        return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.magic, magic, sizeof magic) != 0 || header.dataSize != bytes.size() - sizeof header - sizeof sum)
        return std::nullopt;
    std::memcpy(&sum, bytes.data() + bytes.size() - sizeof sum, sizeof sum);
    Checksum checksum;
    checksum.add(bytes.substr(0, bytes.size() - sizeof sum));
    if (checksum.value() != sum || header.file != file || header.offset + header.dataSize > header.newSize)
        return std::nullopt;
    Rewrite rewrite;
    rewrite.offset = static_cast<std::size_t>(header.offset);
    rewrite.newSize = static_cast<std::size_t>(header.newSize);
    rewrite.data = bytes.substr(sizeof header, static_cast<std::size_t>(header.dataSize));
    return rewrite;
}

} // namespace record

} // namespace safefile

} // namespace Digbox
