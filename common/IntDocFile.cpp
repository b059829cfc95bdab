// CIntDocFile: a read window and write-through over the data document's file.
#include "common/IntDocFile.h"

#include <algorithm>
#include <cstring>

CIntDocFile::CIntDocFile(std::unique_ptr<platform::File> pInner)
    : m_pInner(std::move(pInner))
    , m_length(m_pInner->Length())
{
}

bool CIntDocFile::SeekInner(std::int64_t pos)
{
    if (m_innerPos == pos)
        return true;
    m_innerPos = -1;
    if (!m_pInner->Seek(pos))
        return false;
    m_innerPos = pos;
    return true;
}

bool CIntDocFile::Fill()
{
    Drop();
    const std::int64_t n = std::min(kWindow, m_length - m_pos);
    if (n <= 0 || !SeekInner(m_pos))
        return false;
    m_window.resize(static_cast<qsizetype>(n));
    const std::int64_t got = m_pInner->Read(m_window.data(), n);
    m_innerPos = got >= 0 ? m_pos + got : -1;
    if (got <= 0) {
        Drop();
        return false;
    }
    m_window.resize(static_cast<qsizetype>(got));
    m_start = m_pos;
    return true;
}

std::int64_t CIntDocFile::Read(void* buf, std::int64_t count)
{
    if (count < 0)
        return -1;
    auto* out = static_cast<char*>(buf);
    std::int64_t done = 0;
    while (done < count && m_pos < m_length) {
        const bool bInWindow = !m_window.isEmpty() && m_pos >= m_start && m_pos < m_start + m_window.size();
        if (!bInWindow && count - done >= kWindow) {
            // A large read goes straight to the file.
            if (!SeekInner(m_pos))
                return done > 0 ? done : -1;
            const std::int64_t got = m_pInner->Read(out + done, std::min(count - done, m_length - m_pos));
            m_innerPos = got >= 0 ? m_pos + got : -1;
            if (got <= 0)
                return done > 0 ? done : got;
            done += got;
            m_pos += got;
            continue;
        }
        if (!bInWindow && !Fill())
            return done > 0 ? done : -1;
        const std::int64_t n = std::min<std::int64_t>(count - done, m_start + m_window.size() - m_pos);
        std::memcpy(out + done, m_window.constData() + (m_pos - m_start), static_cast<std::size_t>(n));
        done += n;
        m_pos += n;
    }
    return done;
}

bool CIntDocFile::Write(const void* buf, std::int64_t count)
{
    ClearError();
    if (count < 0)
        return false;
    if (!m_window.isEmpty() && m_pos < m_start + m_window.size() && m_pos + count > m_start)
        Drop();
    const bool ok = SeekInner(m_pos) && m_pInner->Write(buf, count);
    if (!ok) {
        // Part of the bytes may have gone: take length and position from the file.
        SetWriteError(m_pInner->LastWriteError(), m_pInner->ErrorString());
        Drop();
        m_innerPos = -1;
        m_length = m_pInner->Length();
        const std::int64_t pos = m_pInner->Position();
        m_pos = pos >= 0 ? pos : m_pos;
        return false;
    }
    m_pos += count;
    m_innerPos = m_pos;
    m_length = std::max(m_length, m_pos);
    return true;
}

bool CIntDocFile::Seek(std::int64_t pos)
{
    if (pos < 0)
        return false;
    m_pos = pos;
    return true;
}

bool CIntDocFile::SetLength(std::int64_t length)
{
    Drop();
    m_innerPos = -1;
    const bool ok = m_pInner->SetLength(length);
    m_length = m_pInner->Length();
    return ok;
}

bool CIntDocFile::Flush()
{
    ClearError();
    if (m_pInner->Flush())
        return true;
    SetWriteError(m_pInner->LastWriteError(), m_pInner->ErrorString());
    return false;
}
