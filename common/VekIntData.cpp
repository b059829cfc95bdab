// CVekIntData: value slots in secure blocks, interview properties, identifiers and writing an interview.
#include "common/VekIntData.h"

#include "common/Block.h"
#include "common/IntDocFile.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

namespace {

// Characters a file name cannot hold on one platform or another.
constexpr char16_t kIdUnsafe[] = u"/\\><*?|:;\"";

// A value block holds a hundred bytes or so: its buffer grows in small steps, so
// that each one written does not clear and wipe a kilobyte.
constexpr DWORD kValueGrow = 256;
// A value block laid out on the stack takes at most this many bytes; a longer one
// goes through a block.
constexpr std::size_t kPlainValueRoom = 1024;

// One stored directory offset: value lead + DWORD.
constexpr DWORD kOffsetBytes = VALUE_LEAD_SIZE + 4;

// A reader reads an interview's value blocks in one piece when they lie within
// this many bytes (or this many per variable, for a long questionnaire).
constexpr std::uint64_t kSpanMost = 1 << 16;
constexpr std::uint64_t kValueSpanEach = 512;

// Values let go by records held among many (a reader releasing what it read)
// serve the next values this thread takes from memory, whose reading sets every
// field: no allocation per value, and the heap does not fragment between the
// records that stay.
class ValuePool
{
public:
    ~ValuePool()
    {
        for (CVekValue* p : m_values)
            delete p;
    }
    CVekValue* Take()
    {
        if (m_values.empty())
            return new CVekValue;
        CVekValue* p = m_values.back();
        m_values.pop_back();
        return p;
    }
    // False when the pool is full (the caller deletes the value).
    bool Keep(CVekValue* p)
    {
        if (m_values.size() >= kMost)
            return false;
        m_values.push_back(p);
        return true;
    }

private:
    static constexpr std::size_t kMost = 256;
    std::vector<CVekValue*> m_values;
};

thread_local ValuePool t_valuePool;

// The block the trailers of records held among many are read into: one per
// thread, its buffer kept from trailer to trailer.
thread_local std::unique_ptr<CBlock> t_pTrailerBlock;

} // namespace

VekValueHooks& VekValueHooks::Instance()
{
    static VekValueHooks hooks;
    return hooks;
}

QString VekValueHooks::PlainText(const QString& strText, int nCharSet) const
{
    return plainText ? plainText(strText, nCharSet) : strText;
}

QString VekValueHooks::CurrentLanguage() const
{
    return currentLanguage ? currentLanguage() : QString();
}

DWORD VekValueHooks::TickCount() const
{
    if (tickCount)
        return tickCount();
    // Wraps like the system tick; callers subtract in DWORD arithmetic.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<DWORD>(ms.count());
}

CVekIntData::CVekIntData() = default;

CVekIntData::~CVekIntData()
{
    ReleaseAll();
    delete m_pSpare;
}

CVekValue* CVekIntData::NewVarData(UINT nIndex)
{
    if (nIndex >= GetSize())
        return nullptr;
    auto* pValue = new CVekValue;
    ReplaceAt(nIndex, pValue, true);
    return pValue;
}

void* CVekIntData::GetAt(UINT nIndex)
{
    if (void* pHeld = HeldAt(nIndex))
        return pHeld;
    const int iSave = m_iLoading;
    m_iLoading = static_cast<int>(nIndex);
    void* pItems = nullptr;
    try {
        pItems = CBlockLocator::GetAt(nIndex);
    } catch (...) {
        m_iLoading = iSave;
        throw;
    }
    m_iLoading = iSave;
    return pItems;
}

void* CVekIntData::ParseNewItems(CBlock* pBlock)
{
    pBlock->SetStoring(false);
    UINT nIndex = 0;
    if (!pBlock->GetUint(nIndex) || nIndex >= GetSize())
        return nullptr;
    // A block stored under another slot's offset is damage, not that slot's value.
    if (m_iLoading >= 0 && nIndex != static_cast<UINT>(m_iLoading))
        return nullptr;
    // A value read one at a time (always-release) takes the storage of the one
    // released before it: no allocation per value, and its texts keep their room.
    std::unique_ptr<CVekValue> pValue(m_pSpare ? m_pSpare : new CVekValue);
    m_pSpare = nullptr;
    if (!pValue->MoveData(pBlock)) {
        pValue->Initialize();
        m_pSpare = pValue.release();
        return nullptr;
    }
    if (m_iLoading < 0) {
        CVekValue* pHeld = static_cast<CVekValue*>(GetLoaded(nIndex));
        if (pHeld) {
            *pHeld = *pValue;
            return pHeld;
        }
        SetAt(nIndex, pValue.get());
    }
    return pValue.release();
}

bool CVekIntData::PackItems(void* pItems, CBlock* pBlock)
{
    auto* pValue = static_cast<CVekValue*>(pItems);
    // The slot of the value is the one being written; find it by identity.
    for (UINT i = 0; i < GetSize(); ++i) {
        if (GetLoaded(i) == pItems) {
            pBlock->PutUint(i);
            return pValue->MoveData(pBlock);
        }
    }
    return false;
}

void CVekIntData::DeleteItems(void* pItems)
{
    auto* pValue = static_cast<CVekValue*>(pItems);
    if (!m_pSpare && IsAlwaysRelease()) {
        m_pSpare = pValue;
        return;
    }
    if (!IsAlwaysRelease() && t_valuePool.Keep(pValue))
        return;
    delete pValue;
}

inline bool CVekIntData::SpanCurrent() const
{
    return !m_pSpanView || m_pSpanView->WindowGeneration() == m_nSpanGeneration;
}

const BYTE* CVekIntData::PlainBytesOf(UINT nIndex, std::size_t& nAvail)
{
    // A value is taken straight from bytes already in memory, without a block copy
    // or field-by-field reading: a reader going through every value (always-release)
    // from the span of the interview's blocks, any other record from the document
    // file's read window, which holds the interview's blocks once its trailer is
    // read.
    const DWORD dwOffset = GetOffset(nIndex);
    if (dwOffset == 0)
        return nullptr;
    if (!IsAlwaysRelease()) {
        CIntDocFile* pView = m_pView;
        if (!pView)
            return nullptr;
        const BYTE* pLead = pView->Peek(dwOffset, BLOCK_LEAD_SIZE);
        if (!pLead)
            return nullptr;
        const std::int64_t nBlock = std::int64_t { BLOCK_LEAD_SIZE } + platform::le::Get32(pLead, 4);
        const BYTE* p = pView->Peek(dwOffset, nBlock);
        nAvail = static_cast<std::size_t>(nBlock) - BLOCK_LEAD_SIZE;
        return p;
    }
    if (!m_bSpanTried || !SpanCurrent())
        ReadSpan();
    if (m_nSpan == 0 || m_pSpanFile != GetFile() || dwOffset < m_dwSpanStart
        || dwOffset - m_dwSpanStart >= m_nSpan - std::min<std::size_t>(m_nSpan, BLOCK_LEAD_SIZE))
        return nullptr;
    nAvail = m_nSpan - (dwOffset - m_dwSpanStart) - BLOCK_LEAD_SIZE;
    return m_pSpan + (dwOffset - m_dwSpanStart);
}

void* CVekIntData::LoadFromMemory(UINT nIndex)
{
    // Any block not in the plain form every writer makes (enciphered, older,
    // damaged, reaching past the bytes at hand) goes the long way, which knows them all.
    std::size_t nAvail = 0;
    const BYTE* p = PlainBytesOf(nIndex, nAvail);
    return p ? TakePlainValue(nIndex, p, nAvail) : nullptr;
}

inline bool CVekIntData::ReadPlainBlock(UINT nIndex, const BYTE* p, std::size_t nAvail, CVekValue& value) const
{
    const DWORD dwLen = platform::le::Get32(p, 4);
    if (platform::le::Get16(p, 0) != BLOCK_LEAD_MAGIC || platform::le::Get16(p, 2) != BT_DATA_VALUES
        || dwLen > nAvail)
        return false;
    p += BLOCK_LEAD_SIZE;
    const BYTE* const pEnd = p + dwLen;
    // The slot's own index comes first; a block stored under another slot's
    // offset is damage, which the long way refuses.
    if (dwLen < VALUE_LEAD_SIZE + 4 || platform::le::Get16(p, 0) != VT_UINT || platform::le::Get16(p, 2) != 4
        || platform::le::Get32(p, VALUE_LEAD_SIZE) != nIndex)
        return false;
    p += VALUE_LEAD_SIZE + 4;
    return value.ReadPlain(p, pEnd);
}

CVekValue* CVekIntData::TakePlainValue(UINT nIndex, const BYTE* p, std::size_t nAvail)
{
    CVekValue* pValue = m_pSpare ? m_pSpare : IsAlwaysRelease() ? new CVekValue : t_valuePool.Take();
    m_pSpare = nullptr;
    if (!ReadPlainBlock(nIndex, p, nAvail, *pValue)) {
        pValue->Initialize();
        m_pSpare = pValue;
        return nullptr;
    }
    return pValue;
}

bool CVekIntData::ReadValue(UINT nIndex, CVekValue& value)
{
    if (nIndex >= GetSize())
        return false;
    if (const auto* pHeld = static_cast<const CVekValue*>(GetLoaded(nIndex))) {
        value = *pHeld;
        return true;
    }
    // A reader's value lies in the span of its interview's blocks: taken from
    // there without a call per step, as every value of every interview is.
    if (IsAlwaysRelease() && m_bSpanTried && m_pSpanFile == GetFile() && SpanCurrent()) {
        const DWORD dwOffset = GetOffset(nIndex);
        const std::size_t at = dwOffset - m_dwSpanStart;
        if (dwOffset >= m_dwSpanStart && dwOffset != 0 && at < m_nSpan && m_nSpan - at >= BLOCK_LEAD_SIZE
            && ReadPlainBlock(nIndex, m_pSpan + at, m_nSpan - at - BLOCK_LEAD_SIZE, value))
            return true;
    }
    return ReadValueSlowly(nIndex, value);
}

bool CVekIntData::ReadValueSlowly(UINT nIndex, CVekValue& value)
{
    std::size_t nAvail = 0;
    const BYTE* p = PlainBytesOf(nIndex, nAvail);
    if (p && ReadPlainBlock(nIndex, p, nAvail, value))
        return true;
    // What the plain reading left half read, the block's reading sets whole.
    std::unique_ptr<CBlock> pBlock = GetBlockAt(nIndex);
    if (!pBlock)
        return false;
    pBlock->SetStoring(false);
    UINT nStored = 0;
    const bool ok = pBlock->GetUint(nStored) && nStored == nIndex && value.MoveData(pBlock.get());
    RecycleBlock(std::move(pBlock));
    return ok;
}

void CVekIntData::Create(platform::File* pInFile, UINT nSize, WORD wBlockType, bool bAlwaysRelease)
{
    CBlockLocator::Create(pInFile, nSize, wBlockType, bAlwaysRelease);
    m_pView = dynamic_cast<CIntDocFile*>(pInFile);
}

void CVekIntData::SetFile(platform::File* pFile)
{
    CBlockLocator::SetFile(pFile);
    m_pView = dynamic_cast<CIntDocFile*>(pFile);
}

std::unique_ptr<CBlock> CVekIntData::GetBlockAt(UINT nIndex)
{
    const DWORD dwOffset = GetOffset(nIndex);
    platform::File* pFile = GetFile();
    if (dwOffset == 0 || !pFile)
        return nullptr;
    std::unique_ptr<CBlock> pBlock = std::move(m_pReadBlock);
    if (pBlock)
        pBlock->Clear();
    else
        pBlock = std::make_unique<CBlockSecure>(GROW_RECORD);
    if (IsAlwaysRelease() && (!m_bSpanTried || !SpanCurrent()))
        ReadSpan();
    if (pFile == m_pSpanFile && SpanCurrent() && dwOffset >= m_dwSpanStart
        && dwOffset - m_dwSpanStart < m_nSpan) {
        const DWORD dwAt = dwOffset - m_dwSpanStart;
        if (pBlock->LoadBlock(m_pSpan + dwAt, static_cast<DWORD>(m_nSpan) - dwAt, GetBlockType()))
            return pBlock;
        // Whatever the span cannot give (a length reaching past it), the file is asked for.
        pBlock->Clear();
    }
    if (!pFile->Seek(dwOffset) || !pBlock->ReadBlock(pFile, GetBlockType()))
        return nullptr;
    return pBlock;
}

void CVekIntData::ReadSpan()
{
    m_bSpanTried = true;
    DropSpan();
    platform::File* pFile = GetFile();
    DWORD dwFirst = 0xFFFFFFFFu;
    DWORD dwLast = 0;
    for (UINT i = 0; i < GetSize(); ++i) {
        const DWORD dw = GetOffset(i);
        if (dw == 0)
            continue;
        dwFirst = std::min(dwFirst, dw);
        dwLast = std::max(dwLast, dw);
    }
    if (!pFile || dwLast == 0)
        return;
    // Blocks written one after another lie together; an interview changed later
    // has blocks far apart, and those are read one by one as before.
    const std::uint64_t nMost
        = std::max<std::uint64_t>(kSpanMost, std::uint64_t { GetSize() } * kValueSpanEach);
    // Through the document's view the span is taken where its read window holds
    // it, which reading the trailer just before has filled: no copy.
    if (pFile == m_pView) {
        const BYTE* pLead = m_pView->Peek(dwLast, BLOCK_LEAD_SIZE);
        const std::uint64_t end
            = pLead ? std::uint64_t { dwLast } + BLOCK_LEAD_SIZE + platform::le::Get32(pLead, 4) : 0;
        const BYTE* p = pLead && end - dwFirst <= nMost
            ? m_pView->Peek(dwFirst, static_cast<std::int64_t>(end - dwFirst))
            : nullptr;
        if (p) {
            m_pSpan = p;
            m_nSpan = static_cast<std::size_t>(end - dwFirst);
            m_pSpanView = m_pView;
            m_nSpanGeneration = m_pView->WindowGeneration();
            m_dwSpanStart = dwFirst;
            m_pSpanFile = pFile;
            // Where reading the span leaves the file.
            pFile->Seek(static_cast<std::int64_t>(end));
            return;
        }
    }
    BYTE lead[BLOCK_LEAD_SIZE];
    if (!pFile->Seek(dwLast) || !pFile->ReadExact(lead, BLOCK_LEAD_SIZE))
        return;
    const std::uint64_t end = std::uint64_t { dwLast } + BLOCK_LEAD_SIZE + platform::le::Get32(lead, 4);
    const std::int64_t length = pFile->Length();
    if (end - dwFirst > nMost || length < 0 || end > static_cast<std::uint64_t>(length))
        return;
    m_span.resize(static_cast<std::size_t>(end - dwFirst));
    if (!pFile->Seek(dwFirst) || !pFile->ReadExact(m_span.data(), static_cast<std::int64_t>(m_span.size()))) {
        DropSpan();
        return;
    }
    m_pSpan = m_span.data();
    m_nSpan = m_span.size();
    m_dwSpanStart = dwFirst;
    m_pSpanFile = pFile;
}

void CVekIntData::AdoptBuffers(CVekIntData& old)
{
    if (&old == this)
        return;
    if (!m_pReadBlock && old.m_pReadBlock) {
        m_pReadBlock = std::move(old.m_pReadBlock);
        m_pReadBlock->Clear();
    }
    if (!m_pSpare && IsAlwaysRelease()) {
        m_pSpare = old.m_pSpare;
        old.m_pSpare = nullptr;
    }
    if (m_span.empty() && m_span.capacity() < old.m_span.capacity()) {
        old.DropSpan();
        m_span.swap(old.m_span);
    }
}

void CVekIntData::DropSpan()
{
    m_span.clear();
    m_pSpan = nullptr;
    m_nSpan = 0;
    m_pSpanView = nullptr;
    m_dwSpanStart = 0;
    m_pSpanFile = nullptr;
}

void CVekIntData::ForgetSpan()
{
    DropSpan();
    m_bSpanTried = false;
}

void CVekIntData::RecycleBlock(std::unique_ptr<CBlock> pBlock)
{
    // Values are read one after another: one block and its buffer serve them all.
    if (pBlock && !m_pReadBlock)
        m_pReadBlock = std::move(pBlock);
}

bool CVekIntData::WriteBlock(UINT nIndex)
{
    return WriteValueBlock(nIndex);
}

bool CVekIntData::WriteValueBlock(UINT nIndex)
{
    ForgetSpan();
    void* pItems = GetAt(nIndex);
    if (!pItems) {
        ReplaceAt(nIndex, nullptr, false);
        return true;
    }
    // Without a key a value block is laid out straight in its final bytes, the
    // same bytes the block below makes, in one pass.
    if (!CBlock::GetEncryption()) {
        BYTE bytes[kPlainValueRoom];
        const std::size_t n
            = static_cast<CVekValue*>(pItems)->PackPlainBlock(nIndex, GetBlockType(), bytes, sizeof bytes);
        if (n > 0)
            return WriteBlockBytes(nIndex, bytes, n);
    }
    // The record's one block serves the values it writes as well as those it
    // reads: its room is made once, not for every value.
    std::unique_ptr<CBlock> pBlock = std::move(m_pReadBlock);
    if (pBlock)
        pBlock->Clear();
    else
        pBlock = std::make_unique<CBlockSecure>(kValueGrow);
    pBlock->SetStoring(true);
    pBlock->PutUint(nIndex);
    const bool ok = static_cast<CVekValue*>(pItems)->MoveData(pBlock.get())
        && CBlockLocator::WriteBlock(nIndex, pBlock.get());
    pBlock->Clear();
    m_pReadBlock = std::move(pBlock);
    return ok;
}

std::vector<UINT> CVekIntData::PartsOf(UINT nIndex) const
{
    std::vector<UINT> parts;
    if (!m_pDict || nIndex >= m_pDict->GetVarCount())
        return parts;
    CVekVar* pVar = m_pDict->GetVarInfo(nIndex);
    if (!pVar)
        return parts;
    for (UINT nPart : pVar->m_Parts) {
        if (nPart < GetSize() && nPart != nIndex)
            parts.push_back(nPart);
    }
    return parts;
}

int CVekIntData::GetValues()
{
    platform::File* pFile = GetFile();
    if (!pFile)
        return -1;
    // Read everything first, so a block that fails changes nothing.
    std::vector<std::pair<UINT, DWORD>> found;
    std::vector<CVekValue> values;
    auto readOne = [&](int iExpect) -> bool {
        const std::int64_t pos = pFile->Position();
        if (pos <= 0 || pos > static_cast<std::int64_t>(0xFFFFFFFFu))
            return false;
        CBlockSecure block(GROW_RECORD);
        if (!block.ReadBlock(pFile, GetBlockType()))
            return false;
        block.SetStoring(false);
        UINT nIndex = 0;
        CVekValue value;
        if (!block.GetUint(nIndex) || nIndex >= GetSize()
            || (iExpect >= 0 && nIndex != static_cast<UINT>(iExpect)) || !value.MoveData(&block))
            return false;
        found.emplace_back(nIndex, static_cast<DWORD>(pos));
        values.push_back(value);
        return true;
    };
    if (!readOne(-1))
        return -1;
    const UINT nFirst = found.front().first;
    for (UINT nPart : PartsOf(nFirst)) {
        if (!readOne(static_cast<int>(nPart)))
            return -1;
    }

    // The locator takes offsets only as a whole directory: rebuild it with the new
    // offsets, keeping the values that wait to be written as they are.
    std::vector<DWORD> offsets(GetSize());
    std::vector<std::unique_ptr<CVekValue>> pending(GetSize());
    for (UINT i = 0; i < GetSize(); ++i) {
        offsets[i] = GetOffset(i);
        if (offsets[i] == 0 && GetLoaded(i))
            pending[i] = std::make_unique<CVekValue>(*static_cast<CVekValue*>(GetLoaded(i)));
    }
    // A value waiting to be written is newer than any block of it in the file.
    for (const auto& [nIndex, dwOffset] : found) {
        if (!pending[nIndex])
            offsets[nIndex] = dwOffset;
    }
    if (!LoadDirectory(offsets))
        return -1;
    for (UINT i = 0; i < GetSize(); ++i) {
        if (pending[i])
            ReplaceAt(i, pending[i].release(), true);
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!GetLoaded(found[i].first))
            SetAt(found[i].first, new CVekValue(values[i]));
    }
    return static_cast<int>(nFirst);
}

bool CVekIntData::PutValues(UINT nIndex)
{
    if (nIndex >= GetSize())
        return false;
    if (!WriteValueBlock(nIndex))
        return false;
    for (UINT nPart : PartsOf(nIndex)) {
        if (!WriteValueBlock(nPart))
            return false;
    }
    return true;
}

bool CVekIntData::ParseProps(CBlock* pBlock)
{
    pBlock->SetStoring(false);
    DWORD dwStart = 0, dwEnd = 0;
    UINT nLast = 0;
    QString strSite, strSubject, strQual;
    tagQVERSION startVers, vers;
    UINT nStatus = 0;
    DWORD dwExtra[3] = { 0, 0, 0 };
    auto getString
        = [&](QString& str) { return m_bMasked ? pBlock->GetMaskForString(str) : pBlock->Get(str); };
    if (!pBlock->GetDword(dwStart) || !pBlock->GetDword(dwEnd) || !pBlock->GetUint(nLast)
        || !getString(strSite) || !getString(strSubject) || !getString(strQual) || !startVers.Get(*pBlock)
        || !pBlock->GetUint(nStatus) || !pBlock->GetDword(dwExtra[0]) || !pBlock->GetDword(dwExtra[1])
        || !pBlock->GetDword(dwExtra[2]) || !vers.Get(*pBlock))
        return false;
    m_dwStartTime = dwStart;
    m_dwEndTime = dwEnd;
    m_nLastElem = nLast;
    m_strSiteID = strSite;
    m_strSubjectID = strSubject;
    m_strQualIDs = strQual;
    m_StartVersion = startVers;
    m_nStatus = nStatus;
    for (int i = 0; i < 3; ++i)
        m_dwExtra[i] = dwExtra[i];
    m_Version = vers;
    return true;
}

bool CVekIntData::PackProps(CBlock* pBlock)
{
    pBlock->PutDword(m_dwStartTime);
    pBlock->PutDword(m_dwEndTime);
    pBlock->PutUint(m_nLastElem);
    // An identifier that cannot be enciphered is not written at all.
    if (!pBlock->Put(m_strSiteID) || !pBlock->Put(m_strSubjectID) || !pBlock->Put(m_strQualIDs))
        return false;
    m_StartVersion.Put(*pBlock);
    pBlock->PutUint(m_nStatus);
    for (DWORD dw : m_dwExtra)
        pBlock->PutDword(dw);
    m_Version.Put(*pBlock);
    return true;
}

void CVekIntData::EndInterview(DWORD dwEndTime, int nComplStatus, int nLastElem)
{
    m_dwEndTime = dwEndTime;
    const UINT nOld = m_nStatus;
    UINT nStatus = nOld;
    const UINT nCode = static_cast<UINT>(nComplStatus) & ~INTSTATUS_DELETED;
    // Callers pass codes 1 to 5; anything else is no completion and leaves the
    // status as it was.
    if (nCode >= 1 && nCode <= 5) {
        static constexpr UINT kCodeBits[]
            = { 0, INTSTATUS_CODE2, INTSTATUS_CODE3, INTSTATUS_CODE4, INTSTATUS_CODE5 };
        nStatus = kCodeBits[nCode - 1] | (static_cast<UINT>(nComplStatus) & INTSTATUS_DELETED);
    }
    m_nStatus = nStatus;
    if (nStatus != nOld || static_cast<UINT>(nLastElem) > m_nLastElem)
        m_nLastElem = static_cast<UINT>(nLastElem);
    // The identifiers only: SetIDs would raise status 0 (code 1) to 1 (code 2).
    FillIDs(true);
    if (m_pDict) {
        m_StartVersion = m_pDict->GetVersion();
        m_Version = m_pDict->GetVersion();
    }
    for (DWORD& dw : m_dwExtra)
        dw = 0;
    m_bModified = true;
}

QString CVekIntData::ValueText(int iVar, bool bFinal, bool* pHas)
{
    *pHas = false;
    if (iVar < 0)
        return QString();
    CVekValue* pValue = GetVarData(static_cast<UINT>(iVar));
    if (pValue && pValue->IsValueSet()) {
        *pHas = true;
        return pValue->m_strDisp;
    }
    if (bFinal) {
        *pHas = true;
        return QString::fromLatin1(TEXT_ID_UNKNOWN);
    }
    return QString();
}

void CVekIntData::FillIDs(bool bFinal)
{
    if (!m_pDict)
        return;
    bool bHas = false;
    QString str = ValueText(m_pDict->m_iSiteID, bFinal, &bHas);
    if (bHas)
        m_strSiteID = str;
    str = ValueText(m_pDict->m_iSubjectID, bFinal, &bHas);
    if (bHas)
        m_strSubjectID = str;
    QStringList quals;
    for (UINT nVar : m_pDict->m_QualIDs) {
        if (nVar > 0x7FFFFFFFu)
            continue;
        str = ValueText(static_cast<int>(nVar), bFinal, &bHas);
        if (bHas)
            quals.append(str);
    }
    m_strQualIDs = quals.join(QStringLiteral(", "));
}

void CVekIntData::SetIDs(bool bFinal)
{
    FillIDs(bFinal);
    if (m_nStatus == 0)
        m_nStatus = 1;
}

QString CVekIntData::IdString() const
{
    QStringList parts;
    for (const QString* p : { &m_strSiteID, &m_strSubjectID, &m_strQualIDs }) {
        if (!p->isEmpty())
            parts.append(*p);
    }
    return parts.join(QLatin1Char('/'));
}

QString CVekIntData::IdString(const QString& strSeparator) const
{
    QStringList parts;
    for (const QString* p : { &m_strSiteID, &m_strSubjectID, &m_strQualIDs }) {
        if (!p->isEmpty())
            parts.append(*p);
    }
    const int nCharSet = m_pDict ? m_pDict->GetVersCharSet() : 1;
    QString str = VekValueHooks::Instance().PlainText(parts.join(strSeparator), nCharSet);
    for (QChar& ch : str) {
        for (char16_t c : kIdUnsafe) {
            if (c && ch == QChar(c)) {
                ch = QLatin1Char('-');
                break;
            }
        }
    }
    return str;
}

void CVekIntData::PackDirectory(CBlock* pBlock, const std::vector<DWORD>& offsets)
{
    pBlock->PutUint(static_cast<UINT>(offsets.size()));
    for (DWORD dwOffset : offsets)
        pBlock->PutDword(dwOffset);
}

bool CVekIntData::LoadDirectory(const std::vector<DWORD>& offsets)
{
    ForgetSpan();
    CBlock dir(static_cast<DWORD>((offsets.size() + 1) * kOffsetBytes));
    dir.SetStoring(true);
    PackDirectory(&dir, offsets);
    dir.SetPosition(0);
    return ParseAddrs(&dir, false);
}

void CVekIntData::PackStart(CBlock* pBlock, UINT nIndex, DWORD dwStartTime, const tagQVERSION& version)
{
    pBlock->PutUint(nIndex);
    pBlock->PutDword(dwStartTime);
    version.Put(*pBlock);
}

bool CVekIntData::ParseStart(CBlock* pBlock, UINT& nIndex, DWORD& dwStartTime, tagQVERSION& version)
{
    pBlock->SetStoring(false);
    UINT n = 0;
    DWORD dw = 0;
    tagQVERSION v;
    if (!pBlock->GetUint(n) || !pBlock->GetDword(dw) || !v.Get(*pBlock))
        return false;
    nIndex = n;
    dwStartTime = dw;
    version = v;
    return true;
}

bool CVekIntData::PackTrailer(CBlock* pBlock, UINT nIndex, UINT nVersion)
{
    pBlock->PutUint(nIndex);
    if (!PackProps(pBlock))
        return false;
    pBlock->PutUint(nVersion);
    PackAddrs(pBlock);
    return true;
}

namespace {

// A four-byte field of the plain form every writer makes: its lead, then its bytes.
inline bool TakeField32(const BYTE*& p, const BYTE* pEnd, WORD wTag, std::uint32_t& v)
{
    if (pEnd - p < static_cast<std::ptrdiff_t>(VALUE_LEAD_SIZE + 4)
        || platform::le::Get32(p, 0) != (wTag | std::uint32_t { 4 } << 16))
        return false;
    v = platform::le::Get32(p, VALUE_LEAD_SIZE);
    p += VALUE_LEAD_SIZE + 4;
    return true;
}

inline bool TakeVersion(const BYTE*& p, const BYTE* pEnd, tagQVERSION& v)
{
    if (pEnd - p < static_cast<std::ptrdiff_t>(tagQVERSION::kSize))
        return false;
    v = tagQVERSION::FromBytes(p);
    p += tagQVERSION::kSize;
    return true;
}

} // namespace

bool CVekIntData::ParsePlainTrailer(CBlock* pBlock, UINT& nIndex, UINT& nVersion)
{
    const BYTE* const pBase = pBlock->GetBuffer();
    const BYTE* p = pBase + pBlock->GetPosition();
    const BYTE* const pEnd = pBase + pBlock->GetDataLength();
    if (pBlock->GetPosition() >= pBlock->GetDataLength() || !TakePlainTrailer(p, pEnd, nIndex, nVersion))
        return false;
    pBlock->SetPosition(static_cast<DWORD>(p - pBase));
    return true;
}

bool CVekIntData::TakePlainTrailer(const BYTE*& pAt, const BYTE* pEnd, UINT& nIndex, UINT& nVersion)
{
    const BYTE* p = pAt;
    std::uint32_t n = 0, dwStart = 0, dwEnd = 0, nLast = 0, nStatus = 0, nVers = 0;
    std::uint32_t dwExtra[3] = { 0, 0, 0 };
    QString strSite, strSubject, strQual;
    tagQVERSION startVers, vers;
    if (!TakeField32(p, pEnd, VT_UINT, n) || !TakeField32(p, pEnd, VT_DWORD, dwStart)
        || !TakeField32(p, pEnd, VT_DWORD, dwEnd) || !TakeField32(p, pEnd, VT_UINT, nLast)
        || !ReadPlainStringField(p, pEnd, strSite) || !ReadPlainStringField(p, pEnd, strSubject)
        || !ReadPlainStringField(p, pEnd, strQual) || !TakeVersion(p, pEnd, startVers)
        || !TakeField32(p, pEnd, VT_UINT, nStatus) || !TakeField32(p, pEnd, VT_DWORD, dwExtra[0])
        || !TakeField32(p, pEnd, VT_DWORD, dwExtra[1]) || !TakeField32(p, pEnd, VT_DWORD, dwExtra[2])
        || !TakeVersion(p, pEnd, vers) || !TakeField32(p, pEnd, VT_UINT, nVers))
        return false;
    m_dwStartTime = dwStart;
    m_dwEndTime = dwEnd;
    m_nLastElem = nLast;
    m_strSiteID = std::move(strSite);
    m_strSubjectID = std::move(strSubject);
    m_strQualIDs = std::move(strQual);
    m_StartVersion = startVers;
    m_nStatus = nStatus;
    std::copy(std::begin(dwExtra), std::end(dwExtra), std::begin(m_dwExtra));
    m_Version = vers;
    pAt = p;
    nIndex = n;
    nVersion = nVers;
    return true;
}

bool CVekIntData::ParseTrailer(CBlock* pBlock, UINT& nIndex, UINT& nVersion)
{
    ForgetSpan();
    pBlock->SetStoring(false);
    // Every trailer is read at the open and again by an export: the form every
    // writer makes (unenciphered identifiers, four-byte fields) is taken in one
    // pass over the bytes, anything else field by field.
    const DWORD dwStart = pBlock->GetPosition();
    UINT nPlainIndex = 0, nPlainVersion = 0;
    if (ParsePlainTrailer(pBlock, nPlainIndex, nPlainVersion)) {
        if (!ParseAddrs(pBlock, false))
            return false;
        nIndex = nPlainIndex;
        nVersion = nPlainVersion;
        return true;
    }
    pBlock->SetPosition(dwStart);
    UINT n = 0, nVers = 0;
    if (!pBlock->GetUint(n) || !ParseProps(pBlock) || !pBlock->GetUint(nVers) || !ParseAddrs(pBlock, false))
        return false;
    nIndex = n;
    nVersion = nVers;
    return true;
}

bool CVekIntData::ReadTrailerInPlace(DWORD dwOffset, UINT& nIndex, UINT& nVersion)
{
    CIntDocFile* pView = m_pView;
    const BYTE* pLead = pView ? pView->Peek(dwOffset, BLOCK_LEAD_SIZE) : nullptr;
    if (!pLead || platform::le::Get16(pLead, 0) != BLOCK_LEAD_MAGIC
        || platform::le::Get16(pLead, 2) != BT_INTERVIEW_TRAILER)
        return false;
    const std::int64_t nBlock = std::int64_t { BLOCK_LEAD_SIZE } + platform::le::Get32(pLead, 4);
    const BYTE* const pBlock = pView->Peek(dwOffset, nBlock);
    if (!pBlock)
        return false;
    const BYTE* p = pBlock + BLOCK_LEAD_SIZE;
    const BYTE* const pEnd = pBlock + nBlock;
    ForgetSpan();
    UINT n = 0, nVers = 0;
    if (!TakePlainTrailer(p, pEnd, n, nVers) || !TakePlainAddrs(p, pEnd))
        return false;
    // Where reading the block leaves the file.
    pView->Seek(dwOffset + nBlock);
    nIndex = n;
    nVersion = nVers;
    return true;
}

bool CVekIntData::ReadTrailer(DWORD dwOffset, UINT& nIndex, UINT& nVersion)
{
    platform::File* pFile = GetFile();
    if (!pFile || dwOffset == 0)
        return false;
    // Every interview's trailer is read at the open and again by each export:
    // one lying whole in the document's read window in the plain form is taken
    // from there, without a copy into a block.
    if (pFile == m_pView && ReadTrailerInPlace(dwOffset, nIndex, nVersion))
        return true;
    if (!pFile->Seek(dwOffset))
        return false;
    // The trailer is read into the block the values are read into after it. A
    // record held among many (not one at a time) takes its values from the
    // document's read window and rarely needs a block: it borrows the thread's.
    const bool bOwn = IsAlwaysRelease();
    std::unique_ptr<CBlock> pBlock = std::move(bOwn ? m_pReadBlock : t_pTrailerBlock);
    if (pBlock)
        pBlock->Clear();
    else
        pBlock = std::make_unique<CBlockSecure>(GROW_RECORD);
    const bool ok
        = pBlock->ReadBlock(pFile, BT_INTERVIEW_TRAILER) && ParseTrailer(pBlock.get(), nIndex, nVersion);
    pBlock->Clear();
    (bOwn ? m_pReadBlock : t_pTrailerBlock) = std::move(pBlock);
    return ok;
}

DWORD CVekIntData::WriteInterview(CVekIntData* pIntData, UINT nIndex, UINT nVersion)
{
    if (!pIntData)
        return 0;
    return WriteInterview(pIntData->GetFile(), nIndex, nVersion);
}

DWORD CVekIntData::WriteInterview(platform::File* pFile, UINT nIndex, UINT nVersion)
{
    if (!pFile)
        return 0;
    ForgetSpan();
    if (pFile == GetFile()) {
        if (!WritePendingBlocks())
            return 0;
        CBlock trailer(GROW_RECORD);
        trailer.SetStoring(true);
        if (!PackTrailer(&trailer, nIndex, nVersion))
            return 0;
        return trailer.AppendTo(pFile, BT_INTERVIEW_TRAILER);
    }

    // Into another file: this record changes only once everything is written, so
    // a failed copy leaves it bound, whole, to its own file.
    CBlock start(kStartGrow);
    start.SetStoring(true);
    PackStart(&start, nIndex, m_dwStartTime, m_Version);
    if (!start.AppendTo(pFile, BT_DATA_HEADER))
        return 0;
    const UINT nSize = GetSize();
    std::vector<DWORD> offsets(nSize, 0);
    std::vector<bool> done(nSize, false);
    auto copyOne = [&](UINT i) -> bool {
        done[i] = true;
        CVekValue* pValue = GetVarData(i);
        if (!pValue)
            return true;
        CBlockSecure block(kValueGrow);
        block.SetStoring(true);
        block.PutUint(i);
        if (!pValue->MoveData(&block))
            return false;
        offsets[i] = block.AppendTo(pFile, GetBlockType());
        return offsets[i] != 0;
    };
    // A combined variable's parts follow its own block, as readers expect.
    for (UINT i = 0; i < nSize; ++i) {
        if (done[i])
            continue;
        if (!copyOne(i))
            return 0;
        for (UINT nPart : PartsOf(i)) {
            if (!done[nPart] && !copyOne(nPart))
                return 0;
        }
    }
    CBlock trailer(GROW_RECORD);
    trailer.SetStoring(true);
    trailer.PutUint(nIndex);
    if (!PackProps(&trailer))
        return 0;
    trailer.PutUint(nVersion);
    PackDirectory(&trailer, offsets);
    const DWORD dwTrailer = trailer.AppendTo(pFile, BT_INTERVIEW_TRAILER);
    if (!dwTrailer)
        return 0;

    // Every value is now in the new file, so the loaded copies can go.
    SetFile(pFile);
    LoadDirectory(offsets);
    return dwTrailer;
}
