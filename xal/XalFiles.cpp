// The export's buffered data-file reader and text-file writer.
#include "xal/XalFiles.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<CXalReadFile> CXalReadFile::Open(const QString& path, QString* error)
{
    auto file = platform::DiskFile::Open(
        path, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyWrite, error);
    if (!file)
        return nullptr;
    return std::make_unique<CXalReadFile>(std::move(file));
}

CXalReadFile::CXalReadFile(std::unique_ptr<platform::File> file)
    : m_file(std::move(file))
    , m_length(m_file->Length())
{
}

// Refills the window at the current position with up to kBufferSize bytes. The buffer is allocated
// on the first fill only, so a reader that only makes direct reads never allocates it. The length
// is zeroed before the seek, so a failed seek or read leaves an empty window instead of old bytes
// under the new start.
bool CXalReadFile::Fill()
{
    if (m_buffer.isEmpty())
        m_buffer.resize(kBufferSize);
    m_bufferStart = m_pos;
    m_bufferLength = 0;
    if (!m_file->Seek(m_pos))
        return false;
    const std::int64_t n = m_file->Read(m_buffer.data(), kBufferSize);
    if (n < 0)
        return false;
    m_bufferLength = n;
    return true;
}

// Copies up to count bytes from m_pos and stops at the length taken at open. It returns the number
// copied, 0 at or past the end, and -1 only when a failure comes before any byte is copied. For
// example, a 100-byte read at 0 fills bytes 0 to 262143 and copies 100; a following 100-byte read
// at 100 is a memcpy only.
std::int64_t CXalReadFile::Read(void* buf, std::int64_t count)
{
    if (count < 0)
        return -1;
    auto* out = static_cast<char*>(buf);
    std::int64_t done = 0;
    while (done < count && m_pos < m_length) {
        // The window covers [m_bufferStart, m_bufferStart + m_bufferLength), so an empty window
        // contains no position.
        const bool bInBuffer = m_pos >= m_bufferStart && m_pos < m_bufferStart + m_bufferLength;
        if (!bInBuffer && count - done >= kDirectRead) {
            // The data document reads through a window of its own: a window-sized
            // read goes straight to the file instead of through a second copy.
            const std::int64_t want = std::min(count - done, m_length - m_pos);
            const std::int64_t got = m_file->Seek(m_pos) ? m_file->Read(out + done, want) : -1;
            // A failure or zero-byte read after some bytes were copied still reports those bytes;
            // only a read that copied nothing returns 0 or -1.
            if (got <= 0)
                return done > 0 ? done : got;
            done += got;
            m_pos += got;
            continue;
        }
        if (!bInBuffer) {
            if (!Fill())
                return done > 0 ? done : -1;
            // The file gave no bytes although the length taken at open says more remain; the read
            // ends with what it has.
            if (m_bufferLength == 0)
                break;
        }
        const std::int64_t offset = m_pos - m_bufferStart;
        // Clipped to what the window still holds, so a read across the window's end loops. The
        // rest is then refilled, or read straight from the file when 64 KiB or more are still
        // wanted.
        const std::int64_t n = std::min(count - done, m_bufferLength - offset);
        std::memcpy(out + done, m_buffer.constData() + offset, static_cast<std::size_t>(n));
        done += n;
        m_pos += n;
    }
    return done;
}

bool CXalReadFile::Write(const void*, std::int64_t)
{
    SetWriteError(
        platform::WriteError::Other, QStringLiteral("the interview source file is open for reading only"));
    return false;
}

// Only the position moves; the window stays, because each read checks m_pos against it. A position
// past the end is accepted and reads as end of file.
bool CXalReadFile::Seek(std::int64_t pos)
{
    if (pos < 0)
        return false;
    m_pos = pos;
    return true;
}

bool CXalReadFile::SetLength(std::int64_t)
{
    return false;
}

CXalWriteFile::CXalWriteFile(std::unique_ptr<platform::File> file)
    : m_file(std::move(file))
{
    m_buffer.reserve(kBufferSize);
}

// Writes the whole buffer in one call. The buffer is emptied whether or not that write succeeds,
// so after a failure those bytes are gone and only the recorded error remains.
bool CXalWriteFile::Drain()
{
    if (m_buffer.isEmpty())
        return true;
    const bool ok = m_file->Write(m_buffer.constData(), m_buffer.size());
    if (!ok)
        SetWriteError(m_file->LastWriteError(), m_file->ErrorString());
    // Emptied, not freed: a fresh buffer per drain costs more in page faults than the copy.
    m_buffer.resize(0);
    return ok;
}

std::int64_t CXalWriteFile::Read(void* buf, std::int64_t count)
{
    // Buffered bytes go to disk first, so the read sees everything written before it.
    if (!Drain())
        return -1;
    return m_file->Read(buf, count);
}

bool CXalWriteFile::Write(const void* buf, std::int64_t count)
{
    if (count < 0)
        return false;
    // Keeps bytes in order: what is buffered goes out before anything that would overflow it. With
    // 200000 bytes buffered, a 100000-byte write drains and then buffers; with 10 bytes buffered,
    // a 300000-byte write drains the 10 and then writes straight through.
    if (m_buffer.size() + count > kBufferSize && !Drain())
        return false;
    if (count >= kBufferSize) {
        const bool ok = m_file->Write(buf, count);
        if (!ok)
            SetWriteError(m_file->LastWriteError(), m_file->ErrorString());
        return ok;
    }
    m_buffer.append(static_cast<const char*>(buf), static_cast<qsizetype>(count));
    return true;
}

bool CXalWriteFile::Seek(std::int64_t pos)
{
    return Drain() && m_file->Seek(pos);
}

std::int64_t CXalWriteFile::Position() const
{
    // Counts buffered bytes not yet on disk, since they land at the file's position when drained.
    return m_file->Position() + m_buffer.size();
}

std::int64_t CXalWriteFile::Length() const
{
    // The buffered bytes can reach past the file's present length.
    return std::max(m_file->Length(), Position());
}

bool CXalWriteFile::SetLength(std::int64_t length)
{
    // Draining first puts pending bytes on disk before the length changes, instead of after it.
    return Drain() && m_file->SetLength(length);
}

bool CXalWriteFile::Flush()
{
    if (!Drain())
        return false;
    if (!m_file->Flush()) {
        SetWriteError(m_file->LastWriteError(), m_file->ErrorString());
        return false;
    }
    return true;
}
