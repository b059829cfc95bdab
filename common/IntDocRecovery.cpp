// CIntDoc recovery: rebuilding the directories, versions, keys and audit index by scanning the file's blocks.
#include "common/IntDoc.h"

#include "common/AuditTrail.h"
#include "common/Block.h"
#include "common/EncryptProcess.h"
#include "common/IntDocFile.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "platform/File.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_set>

namespace {

Q_LOGGING_CATEGORY(lcRecovery, "vek.data.recovery")

constexpr std::int64_t kMaxOffset = 0xFFFFFFFFLL;
// Damaged indexes must not make the scan allocate without bound: an index is taken
// only within this many slots of what the blocks seen so far can account for.
constexpr UINT kIndexSlack = 16;

// A read-only window over a file: the scan reads many small leads and blocks, which
// would otherwise each cost a system call or two.
class ScanFile : public platform::File
{
public:
    explicit ScanFile(platform::File* pFile)
        : m_pFile(pFile)
        , m_length(pFile->Length())
    {
    }

    std::int64_t Read(void* buf, std::int64_t count) override
    {
        if (count < 0)
            return -1;
        std::int64_t done = 0;
        auto* out = static_cast<char*>(buf);
        while (done < count && m_pos < m_length) {
            if (m_pos < m_start || m_pos >= m_start + m_window.size()) {
                if (!Fill())
                    return done > 0 ? done : -1;
            }
            const std::int64_t n = std::min<std::int64_t>(count - done, m_start + m_window.size() - m_pos);
            std::memcpy(out + done, m_window.constData() + (m_pos - m_start), static_cast<std::size_t>(n));
            done += n;
            m_pos += n;
        }
        return done;
    }
    bool Write(const void*, std::int64_t) override { return false; }
    bool Seek(std::int64_t pos) override
    {
        if (pos < 0)
            return false;
        m_pos = pos;
        return true;
    }
    std::int64_t Position() const override { return m_pos; }
    std::int64_t Length() const override { return m_length; }
    bool SetLength(std::int64_t) override { return false; }
    bool Flush() override { return true; }
    QString Path() const override { return m_pFile->Path(); }

private:
    static constexpr std::int64_t kWindow = 1 << 20;

    bool Fill()
    {
        m_start = m_pos;
        m_window.resize(static_cast<qsizetype>(std::min(kWindow, m_length - m_pos)));
        if (m_window.isEmpty() || !m_pFile->Seek(m_pos)
            || !m_pFile->ReadExact(m_window.data(), m_window.size())) {
            m_window.clear();
            return false;
        }
        return true;
    }

    platform::File* m_pFile;
    std::int64_t m_length;
    std::int64_t m_pos = 0;
    std::int64_t m_start = 0;
    QByteArray m_window;
};

// Suspects are looked at again while a round condemns more of them; each round
// walks the file once.
constexpr int kMaxHidingRounds = 8;
// How many blocks a run that a lead inside a block begins is followed through.
constexpr int kMaxRunSteps = 1 << 16;

bool GetIndex(CBlock& block, UINT& nIndex)
{
    block.SetStoring(false);
    block.SetPosition(0);
    return block.GetUint(nIndex);
}

bool IsLeadType(WORD wType)
{
    return wType >= BT_FIRST && wType <= BT_LAST;
}

// The length of the whole block lead {0xBDBD, type 0xB101..0xB111, length} at pos.
bool LeadAt(platform::File* pFile, std::int64_t pos, std::int64_t length, DWORD& dwLen)
{
    BYTE lead[BLOCK_LEAD_SIZE];
    if (pos < 0 || pos + static_cast<std::int64_t>(BLOCK_LEAD_SIZE) > length || !pFile->Seek(pos)
        || !pFile->ReadExact(lead, sizeof lead) || platform::le::Get16(lead, 0) != BLOCK_LEAD_MAGIC
        || !IsLeadType(platform::le::Get16(lead, 2)))
        return false;
    dwLen = platform::le::Get32(lead, 4);
    return true;
}

bool IsLeadAt(platform::File* pFile, std::int64_t pos)
{
    DWORD dwLen = 0;
    return LeadAt(pFile, pos, pFile->Length(), dwLen);
}

// Whether blocks may begin at x: the end of the file, a lead, or an 8-byte tail
// (whole or cut by the end of the file) with a lead or the end after it.
bool IsBoundary(platform::File* pFile, std::int64_t x, std::int64_t length)
{
    DWORD dwLen = 0;
    return x + static_cast<std::int64_t>(INTDOC_TAIL_SIZE) >= length || LeadAt(pFile, x, length, dwLen)
        || LeadAt(pFile, x + INTDOC_TAIL_SIZE, length, dwLen);
}

// Whether the lead at q, inside a block that claims to run to `end`, begins real
// blocks: block after block by their own lengths (an 8-byte tail may sit between
// two) until one ends at or past `end`, where blocks go on. Blocks a torn lead
// swallowed do; bytes of the block's own that only look like a lead (a number,
// enciphered bytes) claim a length that lands nowhere in particular.
bool RunsOnPast(platform::File* pFile, std::int64_t q, std::int64_t end, std::int64_t length)
{
    std::int64_t x = q;
    for (int step = 0; step < kMaxRunSteps; ++step) {
        DWORD dwLen = 0;
        if (!LeadAt(pFile, x, length, dwLen)) {
            if (x == q || !LeadAt(pFile, x + INTDOC_TAIL_SIZE, length, dwLen))
                return false;
            x += INTDOC_TAIL_SIZE;
        }
        x += BLOCK_LEAD_SIZE + static_cast<std::int64_t>(dwLen);
        if (x > length)
            return false;
        if (x >= end)
            return IsBoundary(pFile, x, length);
    }
    return false;
}

} // namespace

bool CIntDoc::TakesBlock(
    platform::File* pFile, const CBlock& block, std::int64_t pos, std::int64_t end, const WalkRules& rules)
{
    if (rules.pHiding
        && std::binary_search(rules.pHiding->begin(), rules.pHiding->end(), static_cast<DWORD>(pos)))
        return false;
    // A block cut short by a kill claims the bytes appended after it: the leads of
    // those blocks lie inside its run, and from there they go on past its end.
    const std::int64_t length = pFile->Length();
    const std::int64_t data = pos + static_cast<std::int64_t>(BLOCK_LEAD_SIZE);
    const DWORD dwLen = block.GetDataLength();
    BYTE after[3];
    std::int64_t nAfter = 0;
    if (pFile->Seek(end))
        nAfter = std::max<std::int64_t>(0, pFile->Read(after, sizeof after));
    const BYTE* pData = block.GetBuffer();
    auto byteAt = [&](std::int64_t i) -> int {
        if (i < dwLen)
            return pData[i];
        return i - dwLen < nAfter ? after[i - dwLen] : -1;
    };
    bool bInside = false;
    for (const BYTE* p = pData; p && p < pData + dwLen; ++p) {
        p = static_cast<const BYTE*>(std::memchr(p, 0xBD, static_cast<std::size_t>(pData + dwLen - p)));
        if (!p)
            break;
        const std::int64_t i = p - pData;
        const int b2 = byteAt(i + 2);
        const int b3 = byteAt(i + 3);
        if (byteAt(i + 1) != 0xBD || b2 < 0 || b3 < 0 || !IsLeadType(static_cast<WORD>(b2 | (b3 << 8))))
            continue;
        if (rules.bWary || RunsOnPast(pFile, data + i, end, length))
            return false;
        bInside = true;
    }
    // Bytes of its own that look like a lead; taken unless something names a block
    // in there (FindHidingBlocks).
    if (bInside && rules.pSuspects)
        rules.pSuspects->emplace_back(static_cast<DWORD>(pos), end);
    return true;
}

CIntDoc::WalkEnd CIntDoc::WalkBlocks(platform::File* pFile, std::int64_t from,
    const std::function<std::int64_t(WORD, CBlock&, DWORD, std::int64_t)>& onBlock, const WalkRules& rules)
{
    const std::int64_t length = pFile->Length();
    std::int64_t pos = from;
    WalkEnd result;
    CBlock probe(GROW_HEADER);
    while (pos >= 0 && pos + static_cast<std::int64_t>(BLOCK_LEAD_SIZE) <= length && pos <= kMaxOffset) {
        if (!pFile->Seek(pos))
            break;
        const WORD wType = probe.GetNextBlockType(pFile);
        if (wType != 0) {
            CBlock block(GROW_RECORD);
            if (block.ReadBlock(pFile, wType)) {
                const std::int64_t end = pFile->Position();
                if (TakesBlock(pFile, block, pos, end, rules)) {
                    pos = std::max(onBlock(wType, block, static_cast<DWORD>(pos), end), end);
                    result.trusted = pos;
                    continue;
                }
            }
        }
        // No block this walk takes starts here: look for the next lead after this byte.
        if (!pFile->Seek(pos + 1) || !probe.FindNextBlock(pFile)) {
            result.skipped += length - pos;
            break;
        }
        const std::int64_t next = pFile->Position();
        result.skipped += next - pos;
        pos = next;
    }
    return result;
}

void CIntDoc::ForEachNamed(WORD wType, CBlock& block, const std::function<void(DWORD)>& fn)
{
    KeyRestore restore(*this);
    CBlock::SetEncryption(nullptr);
    block.SetStoring(false);
    block.SetPosition(0);
    switch (wType) {
    case BT_FILE_TRAILER: {
        // Only the base fields: a subclass's extra trailer is not read here.
        DWORD dwType = 0;
        QString strIdentity;
        UINT n = 0;
        DWORD dwIntDir = 0;
        DWORD dwVersDir = 0;
        if (!block.GetDword(dwType) || dwType != m_dwDocType || !block.Get(strIdentity) || !block.GetUint(n)
            || !block.GetUint(n) || !block.GetUint(n) || !block.GetDword(dwIntDir)
            || !block.GetDword(dwVersDir))
            break;
        fn(dwIntDir);
        fn(dwVersDir);
        DWORD dwAudit = 0;
        if (m_dwFormat >= INTDOC_FORMAT_AUDIT && block.GetUint(n) && block.GetDword(dwAudit))
            fn(dwAudit);
        break;
    }
    case BT_ROW_DIRECTORY:
    case BT_AUX_DIRECTORY: {
        CEntryTable entries;
        if (!ParseDirectory(block, wType == BT_ROW_DIRECTORY, entries, nullptr))
            break;
        for (UINT i = 0; i < static_cast<UINT>(entries.GetSize()); ++i) {
            const CBlockEntry* pEntry = entries.GetAt(i);
            fn(pEntry->m_dwOffset);
            if (wType == BT_AUX_DIRECTORY)
                fn(pEntry->m_dwAttributeA); // a warehouse version's extra block
        }
        break;
    }
    case BT_INTERVIEW_TRAILER: {
        CVekIntData masked;
        masked.SetMasked(true);
        UINT nIndex = 0;
        UINT nVersion = 0;
        if (!masked.ParseTrailer(&block, nIndex, nVersion))
            break;
        for (UINT i = 0; i < masked.GetSize(); ++i)
            fn(masked.GetOffset(i));
        break;
    }
    default:
        break;
    }
}

std::vector<DWORD> CIntDoc::FindHidingBlocks(platform::File* pFile)
{
    ScanFile scan(pFile);
    const std::int64_t length = scan.Length();
    // The tail at the end names its trailer even when the end blocks do not read.
    DWORD dwTailNames = 0;
    BYTE tail[INTDOC_TAIL_SIZE];
    if (length >= static_cast<std::int64_t>(INTDOC_TAIL_SIZE) && scan.Seek(length - INTDOC_TAIL_SIZE)
        && scan.ReadExact(tail, sizeof tail) && platform::le::Get32(tail, 0) == m_dwDocType)
        dwTailNames = platform::le::Get32(tail, 4);

    std::vector<DWORD> hiding;
    // Each round may uncover blocks that name a block inside another suspect.
    for (int round = 0; round < kMaxHidingRounds; ++round) {
        std::vector<std::pair<DWORD, std::int64_t>> suspects;
        std::vector<DWORD> found;
        const auto named = [&](DWORD dwNamed) {
            // The suspect whose run holds the named offset, if a lead is there.
            auto it = std::upper_bound(suspects.begin(), suspects.end(), dwNamed,
                [](DWORD dw, const auto& s) { return dw < s.first; });
            if (it == suspects.begin())
                return;
            --it;
            if (dwNamed > it->first && static_cast<std::int64_t>(dwNamed) < it->second
                && IsLeadAt(&scan, dwNamed))
                found.push_back(it->first);
        };
        WalkRules rules;
        rules.pHiding = &hiding;
        rules.pSuspects = &suspects;
        WalkBlocks(
            &scan, 0,
            [&](WORD wType, CBlock& block, DWORD, std::int64_t end) {
                // Blocks name blocks written before them, so only suspects met
                // already can hold what they name.
                if (!suspects.empty())
                    ForEachNamed(wType, block, named);
                return end;
            },
            rules);
        if (dwTailNames != 0)
            named(dwTailNames);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        std::vector<DWORD> merged;
        std::set_union(hiding.begin(), hiding.end(), found.begin(), found.end(), std::back_inserter(merged));
        if (merged.size() == hiding.size())
            break;
        hiding.swap(merged);
    }
    if (!hiding.empty())
        qCDebug(lcRecovery) << hiding.size() << "blocks hide blocks named elsewhere";
    return hiding;
}

void CIntDoc::FenceFrom(std::int64_t from, bool bAnyLead)
{
    auto* pView = dynamic_cast<CIntDocFile*>(m_pFile.get());
    if (!pView || from <= 0)
        return;
    pView->Fence(-1);
    ScanFile scan(pView);
    const std::int64_t length = scan.Length();
    std::int64_t stop = from;
    if (!bAnyLead) {
        // Over the whole blocks that follow, to the first thing that is not one.
        CBlock probe(GROW_HEADER);
        while (stop + static_cast<std::int64_t>(BLOCK_LEAD_SIZE) <= length && scan.Seek(stop)) {
            const WORD wType = probe.GetNextBlockType(&scan);
            CBlock block(GROW_RECORD);
            if (wType == 0 || !block.ReadBlock(&scan, wType))
                break;
            const std::int64_t end = scan.Position();
            if (!TakesBlock(&scan, block, stop, end, {}))
                break;
            stop = end;
        }
    }
    BYTE lead[BLOCK_LEAD_SIZE];
    const std::int64_t nLead = std::min<std::int64_t>(length - stop, BLOCK_LEAD_SIZE);
    if (nLead <= 0 || !scan.Seek(stop) || !scan.ReadExact(lead, nLead))
        return;
    bool bFence = false;
    if (bAnyLead) {
        // Any lead in the bytes no one trusts, or one cut after its first byte.
        CBlock probe(GROW_HEADER);
        bFence = lead[0] == 0xBD || (scan.Seek(stop) && probe.FindNextBlock(&scan));
    } else {
        // The bytes may be the subclass's own (a crash tail): only a block that the
        // end of the file cut short, its lead included, is fenced.
        bFence = lead[0] == 0xBD && (nLead < 2 || lead[1] == 0xBD)
            && (nLead < 4
                || (platform::le::Get16(lead, 2) >= BT_FIRST && platform::le::Get16(lead, 2) <= BT_LAST))
            && (nLead < static_cast<std::int64_t>(BLOCK_LEAD_SIZE)
                || stop + static_cast<std::int64_t>(BLOCK_LEAD_SIZE) + platform::le::Get32(lead, 4) > length);
    }
    if (bFence) {
        qCDebug(lcRecovery) << "fencing" << length - stop << "bytes at" << stop << "of" << m_strPathName;
        pView->Fence(stop);
    }
}

bool CIntDoc::HoldsData(platform::File* pFile, std::int64_t from)
{
    ScanFile scan(pFile);
    bool bFound = false;
    WalkRules rules;
    rules.bWary = true;
    WalkBlocks(
        &scan, from,
        [&bFound](WORD wType, CBlock&, DWORD, std::int64_t end) {
            if (wType == BT_INTERVIEW_TRAILER || wType == BT_VERSION || wType == BT_AUDIT_RECORD
                || wType == BT_VERSION_EXTRA)
                bFound = true;
            return end;
        },
        rules);
    return bFound;
}

bool CIntDoc::ScanForCryptData(platform::File* pFile)
{
    if (!pFile)
        return false;
    KeyRestore restore(*this);
    CBlock::SetEncryption(nullptr);
    ScanFile scan(pFile);
    UINT nSeen = 0;
    WalkRules rules;
    rules.pHiding = &m_hiding;
    WalkBlocks(
        &scan, 0,
        [&](WORD wType, CBlock& block, DWORD, std::int64_t end) {
            if (wType != BT_VERSION)
                return end;
            ++nSeen;
            UINT nIndex = 0;
            CVekVersDict dict;
            if (GetIndex(block, nIndex) && nIndex < 2 * nSeen + kIndexSlack && dict.ParseProps(&block)) {
                // A later block of the same version replaces the earlier, as its dictionary does.
                SetKeyFromHeader(nIndex, dict);
            }
            return end;
        },
        rules);
    return true;
}

bool CIntDoc::RecoverFile(platform::File* pFile)
{
    if (!pFile)
        return false;
    PromptScope scope(*this);
    KeyRestore restore(*this);
    ResetState();
    m_intDirectory.RemoveAll();
    m_versDirectory.RemoveAll();
    m_hiding = FindHidingBlocks(pFile);
    ScanForCryptData(pFile);
    const bool ok = DoRecover(pFile);
    m_hiding.clear();
    return ok;
}

bool CIntDoc::DoRecover(platform::File* pFile)
{
    ScanFile scan(pFile);
    UINT nIntBlocks = 0;
    UINT nVersBlocks = 0;
    auto intBound
        = [&] { return static_cast<UINT>(m_intDirectory.GetSize()) + 2 * nIntBlocks + kIndexSlack; };
    auto versBound
        = [&] { return static_cast<UINT>(m_versDirectory.GetSize()) + 2 * nVersBlocks + kIndexSlack; };
    // The blocks the scan has read whole: a directory entry counts only when it points
    // at one of these, so a damaged entry never replaces what the blocks themselves say.
    std::unordered_set<DWORD> trailersRead;
    std::unordered_set<DWORD> versionsRead;
    auto entryAt = [](CEntryTable& directory, UINT n) -> CBlockEntry* {
        if (CBlockEntry* pEntry = directory.GetAt(n))
            return pEntry;
        return directory.SetAtGrow(n, CBlockEntry(0));
    };

    WalkRules rules;
    rules.pHiding = &m_hiding;
    const WalkEnd walked = WalkBlocks(
        &scan, 0,
        [&](WORD wType, CBlock& block, DWORD dwOffset, std::int64_t end) -> std::int64_t {
            switch (wType) {
            case BT_FILE_TRAILER: {
                TrailerFields fields;
                if (ParseTrailer(block, fields))
                    m_nCarried = fields.nCarried;
                BYTE tail[INTDOC_TAIL_SIZE];
                if (scan.Seek(end) && scan.ReadExact(tail, sizeof tail)
                    && platform::le::Get32(tail, 0) == m_dwDocType
                    && platform::le::Get32(tail, 4) == dwOffset)
                    return end + INTDOC_TAIL_SIZE;
                break;
            }
            case BT_ROW_DIRECTORY:
            case BT_AUX_DIRECTORY: {
                const bool bInterviews = wType == BT_ROW_DIRECTORY;
                CEntryTable entries;
                std::unordered_map<UINT, QByteArray> raw;
                if (!ParseDirectory(block, bInterviews, entries, &raw))
                    break;
                CEntryTable& directory = bInterviews ? m_intDirectory : m_versDirectory;
                const std::unordered_set<DWORD>& blocksRead = bInterviews ? trailersRead : versionsRead;
                const UINT nCount = entries.GetSize();
                for (UINT i = 0; i < nCount; ++i) {
                    CBlockEntry* pRead = entries.GetAt(i);
                    if (pRead->m_dwOffset == 0 || blocksRead.count(pRead->m_dwOffset) == 0)
                        continue;
                    directory.SetAtGrow(i, std::move(*pRead));
                    if (bInterviews) {
                        const auto it = raw.find(i);
                        if (it != raw.end())
                            m_storedNames[i] = it->second;
                        else
                            m_storedNames.erase(i);
                    }
                }
                UINT& nKept = bInterviews ? m_nIntCount : m_nVersCount;
                nKept = std::max(nKept, nCount);
                break;
            }
            case BT_DATA_HEADER: {
                ++nIntBlocks;
                UINT nIndex = 0;
                if (GetIndex(block, nIndex) && nIndex < intBound())
                    entryAt(m_intDirectory, nIndex);
                break;
            }
            case BT_INTERVIEW_TRAILER: {
                ++nIntBlocks;
                CVekIntData masked;
                masked.SetMasked(true);
                UINT nIndex = 0;
                UINT nVersion = 0;
                block.SetPosition(0);
                if (!masked.ParseTrailer(&block, nIndex, nVersion) || nIndex >= intBound())
                    break;
                QString strName = masked.IdString();
                if (CEncryptProcess* pKey = GetCryptData(nVersion)) {
                    CVekIntData clear;
                    UINT n = 0;
                    UINT v = 0;
                    CBlock::SetEncryption(pKey);
                    block.SetPosition(0);
                    if (clear.ParseTrailer(&block, n, v))
                        strName = clear.IdString();
                    CBlock::SetEncryption(nullptr);
                }
                CBlockEntry* pEntry = entryAt(m_intDirectory, nIndex);
                pEntry->m_nType = nVersion;
                pEntry->m_strName = strName;
                pEntry->m_dwOffset = dwOffset;
                pEntry->m_dwAttributeB = masked.m_nStatus;
                trailersRead.insert(dwOffset);
                m_storedNames.erase(nIndex);
                m_nIntCount = std::max(m_nIntCount, nIndex + 1);
                break;
            }
            case BT_VERSION_START: {
                ++nVersBlocks;
                UINT nIndex = 0;
                if (GetIndex(block, nIndex) && nIndex < versBound())
                    entryAt(m_versDirectory, nIndex);
                break;
            }
            case BT_VERSION: {
                ++nVersBlocks;
                UINT nIndex = 0;
                CVekVersDict dict;
                if (!GetIndex(block, nIndex) || nIndex >= versBound() || !dict.ParseProps(&block))
                    break;
                CBlockEntry* pEntry = entryAt(m_versDirectory, nIndex);
                pEntry->m_strName = dict.m_strTitle;
                pEntry->m_dwOffset = dwOffset;
                versionsRead.insert(dwOffset);
                m_nVersCount = std::max(m_nVersCount, nIndex + 1);
                break;
            }
            case BT_AUDIT_RECORD: {
                CAuditRecord record;
                block.SetStoring(false);
                block.SetPosition(0);
                if (record.ParseProps(&block, true))
                    m_auditTrail.RecoverRecord(&record, dwOffset);
                break;
            }
            case BT_VERSION_EXTRA:
                RecoverVersionExtra(&block, dwOffset);
                break;
            default:
                // Everything else, designer transactions (0xB10A) among them, holds
                // nothing a data file needs: no data-file writer makes a transaction.
                break;
            }
            return end;
        },
        rules);
    qCDebug(lcRecovery) << "recovery skipped" << walked.skipped << "bytes;" << m_nIntCount << "interviews,"
                        << m_nVersCount << "versions," << m_auditTrail.GetCount() << "audit records";

    // The writer resumes after the last block the walk took; what follows it is
    // no one's.
    const bool bOwnFile = pFile == m_pFile.get();
    if (m_nIntCount > 0 || m_nVersCount > 0 || m_auditTrail.GetCount() > 0) {
        m_nAuditCount = static_cast<UINT>(m_auditTrail.GetCount());
        m_interviews.clear();
        m_interviews.resize(m_nIntCount);
        m_bModified = true;
        LoadVersionsFrom(pFile, true);
        if (bOwnFile)
            FenceFrom(walked.trusted, true);
        return true;
    }
    if (AskOut(QStringLiteral("Vek was not able to recover any usable information.  Discard file %1?")
                   .arg(m_strPathName),
            platform::Buttons::YesNo, platform::Icon::Warning)
        != platform::Button::Yes)
        return false;
    InitializeBlocks();
    m_bModified = true;
    if (bOwnFile)
        FenceFrom(walked.trusted, true);
    return true;
}
