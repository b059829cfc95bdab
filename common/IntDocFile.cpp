// CIntDocFile: a read window, and write-through or gathered writes, over the data document's file.
#include "common/IntDocFile.h"

#include "common/Block.h"
#include "platform/Prompt.h"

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

std::int64_t CIntDocFile::Load(std::int64_t start, std::int64_t n, std::int64_t oldStart, std::int64_t oldEnd)
{
    if (m_window.size() < static_cast<std::size_t>(n))
        m_window.resize(static_cast<std::size_t>(n));
    const std::int64_t kept = start >= oldStart && start < oldEnd ? std::min(oldEnd - start, n) : 0;
    if (kept > 0)
        std::memmove(m_window.data(), m_window.data() + (start - oldStart), static_cast<std::size_t>(kept));
    if (kept == n)
        return kept;
    // One call where the file can: a check of every trailer fills a window per
    // interview, and a seek beside each read was as dear as the read itself.
    m_innerPos = -1;
    const std::int64_t more = m_pInner->ReadAt(m_window.data() + kept, n - kept, start + kept);
    return more >= 0 ? kept + more : -1;
}

bool CIntDocFile::Fill(std::int64_t want)
{
    if (m_bSparse) {
        const std::int64_t oldStart = m_start;
        const std::int64_t oldEnd = m_start + m_windowLen;
        Drop();
        const std::int64_t limit = m_gather.empty() ? m_length : m_gatherStart;
        const std::int64_t n = std::min(std::max(want, m_sparseSize), limit - m_pos);
        if (n <= 0)
            return false;
        // A block longer than the guess keeps the bytes read of it, read ahead or not.
        const std::int64_t ahead = TakeAhead(m_pos);
        const std::int64_t got = ahead >= n ? ahead
            : ahead > 0                     ? Load(m_pos, n, m_pos, m_pos + ahead)
                                            : Load(m_pos, n, oldStart, oldEnd);
        if (got <= 0)
            return false;
        m_windowLen = got;
        m_start = m_pos;
        return true;
    }
    // A read that continues past the window, or not far beyond it, is a pass
    // going forward; any other jump starts small again.
    const bool bForward = m_windowLen > 0 && m_pos >= m_start + m_windowLen - kWindowBack
        && m_pos < m_start + m_windowLen + kWindow;
    m_windowSize = bForward ? std::min(m_windowSize * 2, kWindowMost) : kWindow;
    const std::int64_t oldStart = m_start;
    const std::int64_t oldEnd = m_start + m_windowLen;
    Drop();
    // Gathered bytes are not in the file yet: the window stops before them.
    const std::int64_t limit = m_gather.empty() ? m_length : m_gatherStart;
    // An interview is read trailer first, then its values just before it: the
    // window reaches back a little, so that both come from one read of the file.
    const std::int64_t start = std::max<std::int64_t>(0, std::min(m_pos - kWindowBack, limit - m_windowSize));
    std::int64_t n = std::min(m_windowSize, limit - start);
    if (m_passEnd >= 0)
        n = std::min(n, std::max(m_passEnd - start, m_pos - start + want));
    if (m_pos >= limit || n <= 0)
        return false;
    // A pass going forward reaches back into the last window.
    const std::int64_t got = Load(start, n, oldStart, oldEnd);
    if (got <= m_pos - start)
        return false;
    m_windowLen = got;
    m_start = start;
    return true;
}

std::int64_t CIntDocFile::TakeAhead(std::int64_t pos)
{
    if (m_plan.empty() || !m_gather.empty())
        return 0;
    while (m_aheadNext < m_ahead.size() && m_ahead[m_aheadNext].pos < pos)
        ++m_aheadNext;
    if (m_aheadNext == m_ahead.size() && !ReadAhead(pos))
        return 0;
    const AheadBlock& block = m_ahead[m_aheadNext];
    if (block.pos != pos || block.got <= 0)
        return 0;
    if (m_window.size() < static_cast<std::size_t>(block.got))
        m_window.resize(static_cast<std::size_t>(block.got));
    std::memcpy(m_window.data(),
        m_aheadBytes.data() + static_cast<std::ptrdiff_t>(m_aheadNext) * m_aheadRoom,
        static_cast<std::size_t>(block.got));
    return block.got;
}

bool CIntDocFile::ReadAhead(std::int64_t pos)
{
    DropAhead();
    const auto it
        = std::lower_bound(m_plan.begin() + static_cast<std::ptrdiff_t>(m_planNext), m_plan.end(), pos);
    if (it == m_plan.end() || *it != pos)
        return false;
    const auto first = static_cast<std::size_t>(it - m_plan.begin());
    const std::size_t nBlocks = std::min(kAheadBatch, m_plan.size() - first);
    // Each block as a sparse fill would read it: the last block's size and a little more.
    m_aheadRoom = m_sparseSize;
    m_aheadBytes.resize(nBlocks * static_cast<std::size_t>(m_aheadRoom));
    m_pieces.assign(nBlocks, {});
    for (std::size_t k = 0; k < nBlocks; ++k) {
        platform::ReadPiece& piece = m_pieces[k];
        piece.pos = m_plan[first + k];
        piece.count = std::clamp<std::int64_t>(m_length - piece.pos, 0, m_aheadRoom);
        piece.buf = m_aheadBytes.data() + static_cast<std::ptrdiff_t>(k) * m_aheadRoom;
    }
    m_pInner->ReadPieces(m_pieces.data(), nBlocks);
    m_innerPos = -1;
    for (std::size_t k = 0; k < nBlocks; ++k)
        m_ahead.push_back({ m_pieces[k].pos, m_pieces[k].got });
    m_planNext = first + nBlocks;
    return true;
}

std::int64_t CIntDocFile::Read(void* buf, std::int64_t count)
{
    if (count < 0)
        return -1;
    // Gathered bytes are read back from the file, so they go there first.
    if (OverlapsGathered(m_pos, count) && !Push())
        return -1;
    auto* out = static_cast<char*>(buf);
    std::int64_t done = 0;
    while (done < count && m_pos < m_length) {
        const bool bInWindow = m_windowLen > 0 && m_pos >= m_start && m_pos < m_start + m_windowLen;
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
        if (!bInWindow && !Fill(count - done))
            return done > 0 ? done : -1;
        const std::int64_t n = std::min<std::int64_t>(count - done, m_start + m_windowLen - m_pos);
        std::memcpy(out + done, m_window.data() + (m_pos - m_start), static_cast<std::size_t>(n));
        done += n;
        m_pos += n;
    }
    return done;
}

const BYTE* CIntDocFile::Peek(std::int64_t pos, std::int64_t count)
{
    if (pos < 0 || count <= 0 || pos + count > m_length || OverlapsGathered(pos, count))
        return nullptr;
    const auto inWindow
        = [&] { return m_windowLen > 0 && pos >= m_start && pos + count <= m_start + m_windowLen; };
    if (!inWindow()) {
        const std::int64_t saved = m_pos;
        m_pos = pos;
        const bool bFilled = Fill(count);
        m_pos = saved;
        if (!bFilled || !inWindow())
            return nullptr;
    }
    // A block peeked whole where a sparse fill started gives the next fill its size.
    if (m_bSparse && pos == m_start && count > kFenceLead)
        m_sparseSize = std::min(count + kSparseSlack, kWindow);
    return reinterpret_cast<const BYTE*>(m_window.data()) + (pos - m_start);
}

bool CIntDocFile::WriteInner(const void* buf, std::int64_t count)
{
    DropAhead();
    const std::int64_t at = m_pos;
    if (m_windowLen > 0 && at < m_start + m_windowLen && at + count > m_start)
        Drop();
    if (SeekInner(at) && m_pInner->Write(buf, count)) {
        m_innerPos = at + count;
        return true;
    }
    SetWriteError(m_pInner->LastWriteError(), m_pInner->ErrorString());
    Drop();
    m_innerPos = -1;
    return false;
}

bool CIntDocFile::Push()
{
    if (m_gather.empty())
        return true;
    const std::int64_t pos = m_pos;
    m_pos = m_gatherStart;
    const bool ok = WriteInner(m_gather.data(), static_cast<std::int64_t>(m_gather.size()));
    m_pos = pos;
    if (ok)
        m_gather.clear();
    return ok;
}

void CIntDocFile::Fence(std::int64_t from)
{
    m_fence = from >= 0 && from < m_length ? from : -1;
}

bool CIntDocFile::WriteFence()
{
    const std::int64_t end = std::max(m_length, m_fence + kFenceLead);
    BYTE lead[kFenceLead];
    platform::le::Put16(lead, 0, BLOCK_LEAD_MAGIC);
    platform::le::Put16(lead, 2, BT_FIRST);
    platform::le::Put32(
        lead, 4, static_cast<DWORD>(std::min<std::int64_t>(end - m_fence - kFenceLead, 0xFFFFFFFF)));
    const std::int64_t pos = m_pos;
    m_pos = m_fence;
    const bool ok = WriteInner(lead, kFenceLead);
    m_pos = pos;
    if (!ok)
        return false;
    m_length = end;
    if (!m_pInner->Flush()) {
        SetWriteError(m_pInner->LastWriteError(), m_pInner->ErrorString());
        return false;
    }
    m_fence = -1;
    return true;
}

bool CIntDocFile::Write(const void* buf, std::int64_t count)
{
    ClearError();
    if (count < 0)
        return false;
    if (m_fence >= 0 && !WriteFence())
        return false;
    const bool bFollows
        = !m_gather.empty() && m_pos == m_gatherStart + static_cast<std::int64_t>(m_gather.size());
    if (!m_gather.empty()
        && (!bFollows || m_nBatch == 0 || m_gather.size() + static_cast<std::size_t>(count) > kGatherLimit)) {
        if (!Push())
            return false;
    }
    // A large block (a directory) goes to the file as it is: gathering it would
    // only copy it, and keep room for it for the life of the file.
    if (m_nBatch > 0 && static_cast<std::size_t>(count) < kGatherLimit) {
        if (m_gather.empty())
            m_gatherStart = m_pos;
        const auto* p = static_cast<const char*>(buf);
        m_gather.insert(m_gather.end(), p, p + count);
        if (m_windowLen > 0 && m_pos < m_start + m_windowLen && m_pos + count > m_start)
            Drop();
        m_pos += count;
        m_length = std::max(m_length, m_pos);
        return true;
    }
    if (!WriteInner(buf, count)) {
        // Part of the bytes may have gone: take length and position from the file.
        m_length = m_pInner->Length();
        const std::int64_t pos = m_pInner->Position();
        m_pos = pos >= 0 ? pos : m_pos;
        return false;
    }
    m_pos += count;
    m_length = std::max(m_length, m_pos);
    return true;
}

bool CIntDocFile::EndBatch()
{
    if (m_nBatch > 0)
        --m_nBatch;
    if (m_nBatch > 0)
        return true;
    for (;;) {
        if (Push())
            return true;
        const QString text = platform::WriteErrorMessage(LastWriteError());
        if (platform::prompt().Ask(text, platform::Buttons::RetryCancel, platform::Icon::Warning)
            != platform::Button::Retry)
            return false;
    }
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
    // Cut back before the torn bytes, nothing is left to fence.
    if (m_fence >= 0 && length <= m_fence)
        m_fence = -1;
    if (!m_gather.empty()) {
        if (length <= m_gatherStart)
            m_gather.clear();
        else if (!Push())
            return false;
    }
    Drop();
    DropAhead();
    m_innerPos = -1;
    const bool ok = m_pInner->SetLength(length);
    m_length = m_pInner->Length();
    return ok;
}

bool CIntDocFile::Flush()
{
    ClearError();
    if (!Push())
        return false;
    if (m_pInner->Flush())
        return true;
    SetWriteError(m_pInner->LastWriteError(), m_pInner->ErrorString());
    return false;
}

CIntDocFile::Sparse::Sparse(platform::File* pFile)
    : m_pFile(dynamic_cast<CIntDocFile*>(pFile))
{
    if (m_pFile) {
        m_bWas = m_pFile->m_bSparse;
        m_pFile->m_bSparse = true;
    }
}

CIntDocFile::Sparse::Sparse(platform::File* pFile, std::vector<std::int64_t> ahead)
    : Sparse(pFile)
{
    if (!m_pFile || !m_pFile->m_plan.empty())
        return;
    std::sort(ahead.begin(), ahead.end());
    m_pFile->m_plan = std::move(ahead);
    m_pFile->m_planNext = 0;
    m_pFile->DropAhead();
    m_bAhead = true;
}

CIntDocFile::Sparse::~Sparse()
{
    if (m_pFile) {
        m_pFile->m_bSparse = m_bWas;
        m_pFile->m_sparseSize = kSparseFirst;
        if (m_bAhead) {
            m_pFile->m_plan = {};
            m_pFile->m_planNext = 0;
            m_pFile->DropAhead();
            m_pFile->m_aheadBytes = {};
            m_pFile->m_pieces = {};
        }
    }
}

CIntDocFile::Batch::Batch(platform::File* pFile)
    : m_pFile(dynamic_cast<CIntDocFile*>(pFile))
{
    if (m_pFile)
        m_pFile->BeginBatch();
}

CIntDocFile::Batch::~Batch()
{
    End();
}

bool CIntDocFile::Batch::End()
{
    CIntDocFile* pFile = m_pFile;
    m_pFile = nullptr;
    return !pFile || pFile->EndBatch();
}
