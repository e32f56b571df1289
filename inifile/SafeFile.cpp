// SPDX-License-Identifier: MIT
// What the safe reads and writes share on every system; the rest lives in one file for each.
#include "inifile/SafeFile.h"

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

} // namespace safefile

} // namespace Digbox
