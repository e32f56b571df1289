// SPDX-License-Identifier: MIT
// What the safe reads and writes share on every system; the rest lives in one file for each.
#include "inifile/SafeFile.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace Digbox {

namespace safefile {

namespace {

// The thread's buffer, and whether a ReadBuffer holds it now.
thread_local std::string threadBuffer;
thread_local bool threadBufferInUse = false;

constexpr std::size_t keptBufferSize = 1 << 20;

} // namespace

ReadBuffer::ReadBuffer()
    : m_bytes(threadBufferInUse ? m_own : threadBuffer)
{
    threadBufferInUse = true;
}

ReadBuffer::~ReadBuffer()
{
    if (&m_bytes != &threadBuffer)
        return;
    threadBufferInUse = false;
    if (threadBuffer.capacity() > keptBufferSize)
        std::string().swap(threadBuffer);
}

std::string LockTimeoutReason()
{
    return "another program kept the file locked for more than " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(LockWait).count()) + " seconds";
}

std::string TemporaryPrefix(std::string_view name)
{
    char text[24];
    std::snprintf(text, sizeof text, ".%016llx-", static_cast<unsigned long long>(NameHash(name)));
    return text;
}

std::string TemporaryFileName(std::string_view name)
{
    static thread_local std::mt19937 random(std::random_device{}());
    char number[16];
    std::snprintf(number, sizeof number, "%08x", static_cast<unsigned>(random()));
    return TemporaryPrefix(name) + number + std::string(TemporarySuffix);
}

} // namespace safefile

} // namespace Digbox
