// CVekVersDict: the version header, loading and writing variable records, and appending a version to a file.
#include "common/VekVersDict.h"

#include "common/Block.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "platform/Codepage.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"

#include <memory>

namespace {

// A stored UINT field takes a lead of VALUE_LEAD_SIZE bytes and four value bytes. It is the fewest
// bytes one qualifier index can use, so it bounds how many qualifiers the rest of a block can
// hold.
constexpr DWORD kUintFieldBytes = VALUE_LEAD_SIZE + 4;

DWORD Remaining(const CBlock* pBlock)
{
    // Bytes from the position to the end of the data. When the position is at or past the end this
    // gives 0, so the unsigned subtraction cannot wrap.
    return pBlock->GetPosition() < pBlock->GetDataLength() ? pBlock->GetDataLength() - pBlock->GetPosition()
                                                           : 0;
}

bool IsStringTag(WORD wTag)
{
    return wTag == VT_STRING || wTag == VT_SECURE_STRING || wTag == VT_STRING_UTF8
        || wTag == VT_SECURE_STRING_UTF8;
}

// The tag of the field at the block position, 0 when no lead remains.
WORD PeekTag(CBlock* pBlock)
{
    if (Remaining(pBlock) < VALUE_LEAD_SIZE)
        return 0;
    // Reads the 16-bit little-endian tag at the start of the field's lead without moving the block
    // position.
    return platform::le::Get16(pBlock->GetBuffer(), pBlock->GetPosition());
}

// The header-only reader passes over a text without reading it. Only a text
// field is passed over: the field after the last unit name may be the start of
// the variable directory.
bool SkipString(CBlock* pBlock)
{
    // When the next field is not text, nothing is skipped and the position stays where it was.
    return IsStringTag(PeekTag(pBlock)) && pBlock->SkipOverValue();
}

} // namespace

CVekVersDict::CVekVersDict()
{
    // The dictionary starts with no file and no slots. WriteVers recreates a target dictionary on
    // its file when it copies into another file.
    Create(nullptr, 0, BT_AUX_BLOCK, false);
    InitializeProps();
}

CVekVersDict::~CVekVersDict()
{
    ReleaseAll();
}

void CVekVersDict::InitializeProps()
{
    m_strTitle.clear();
    m_Version = tagQVERSION();
    m_Password = CIntPassword();
    m_iStdVersion = -1;
    m_iSiteID = -1;
    m_iSubjectID = -1;
    m_iIDSetting = 0;
    m_QualIDs.clear();
    m_iSettings = { 0, 0, 0, 0 };
    m_iIDExtra1 = -1;
    m_iInterviewerID = -1;
    m_iIDExtra3 = 0;
    m_iIDExtra4 = 0;
    for (QString& str : m_strUnits)
        str.clear();
    // Only the weeks unit has a name by default. This is the same default ParseProps gives when a
    // header has no seventh name.
    m_strUnits[UNIT_WEEKS] = QStringLiteral("Weeks");
}

bool CVekVersDict::ParseProps(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    b.SetStoring(false);
    if (!(m_bHeaderOnly ? SkipString(pBlock) : b.Get(m_strTitle)))
        return false;
    if (!m_Version.Get(b))
        return false;
    if (m_Version.HasPassword()) {
        if (!m_Password.ParseProps(b))
            return false;
    } else {
        m_Password = CIntPassword();
    }
    UINT nQuals = 0;
    if (!(b.GetInt(m_iStdVersion) && b.GetInt(m_iSiteID) && b.GetInt(m_iSubjectID) && b.GetUint(nQuals)
            && b.GetInt(m_iIDSetting)))
        return false;
    // The count is checked before anything is allocated, so a damaged count cannot ask for a huge
    // vector. With R bytes left, at most R / (VALUE_LEAD_SIZE + 4) qualifiers can be present.
    if (nQuals > Remaining(pBlock) / kUintFieldBytes)
        return false;
    // The qualifiers are read into a local vector, so m_QualIDs keeps its old contents when a read
    // fails partway.
    std::vector<UINT> quals(nQuals, 0);
    for (UINT& nQual : quals) {
        if (!b.GetUint(nQual))
            return false;
    }
    m_QualIDs = std::move(quals);
    for (int& iSetting : m_iSettings) {
        if (!b.GetInt(iSetting))
            return false;
    }

    // Older headers end the identifiers before these four; they take their
    // defaults together.
    const DWORD dwBeforeIDs = b.GetPosition();
    int ids[4] = { 0, 0, 0, 0 };
    // All four are taken or none. If any of them fails, the position goes back to before the
    // first, so the unit names are read from where an older header keeps them.
    if (b.GetInt(ids[0]) && b.GetInt(ids[1]) && b.GetInt(ids[2]) && b.GetInt(ids[3])) {
        m_iIDExtra1 = ids[0];
        m_iInterviewerID = ids[1];
        m_iIDExtra3 = ids[2];
        m_iIDExtra4 = ids[3];
    } else {
        b.SetPosition(dwBeforeIDs);
        m_iIDExtra1 = -1;
        m_iInterviewerID = -1;
        m_iIDExtra3 = 0;
        m_iIDExtra4 = 0;
    }

    // Years through seconds are required. Weeks, which follows them, is optional.
    for (int i = UNIT_YEARS; i <= UNIT_SECONDS; ++i) {
        if (!(m_bHeaderOnly ? SkipString(pBlock) : b.Get(m_strUnits[static_cast<std::size_t>(i)])))
            return false;
    }
    // In header-only mode a trailing weeks name is skipped if present, and the result is ignored.
    // Otherwise the name is read only when the next field is text, because a field that is not
    // text may already belong to the variable directory.
    if (m_bHeaderOnly) {
        SkipString(pBlock);
    } else if (!IsStringTag(PeekTag(pBlock)) || !b.Get(m_strUnits[UNIT_WEEKS])) {
        m_strUnits[UNIT_WEEKS] = QStringLiteral("Weeks");
    }
    return true;
}

bool CVekVersDict::PackProps(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    b.SetStoring(true);
    if (!b.Put(m_strTitle))
        return false;
    m_Version.Put(b);
    // The password entry is written only when the version word asks for it, matching the test
    // ParseProps makes.
    if (m_Version.HasPassword())
        m_Password.PackProps(b);
    b.PutInt(m_iStdVersion);
    b.PutInt(m_iSiteID);
    b.PutInt(m_iSubjectID);
    // The qualifier count comes before the identifier setting and the indexes come after it. This
    // is the order ParseProps reads them in.
    b.PutUint(static_cast<UINT>(m_QualIDs.size()));
    b.PutInt(m_iIDSetting);
    for (UINT nQual : m_QualIDs)
        b.PutUint(nQual);
    for (int iSetting : m_iSettings)
        b.PutInt(iSetting);
    b.PutInt(m_iIDExtra1);
    b.PutInt(m_iInterviewerID);
    b.PutInt(m_iIDExtra3);
    b.PutInt(m_iIDExtra4);
    // All seven unit names are written, weeks included, so a header written here always carries
    // the optional seventh name.
    for (const QString& strUnit : m_strUnits) {
        if (!b.Put(strUnit))
            return false;
    }
    return true;
}

void CVekVersDict::SetASCIILog(const QString& strLogPath, const QString& strSource)
{
    m_strLogPath = strLogPath;
    m_strSource = strSource;
}

void CVekVersDict::Report(const QString& strText, platform::Icon icon) const
{
    // In quiet mode, set by ReadsWhole, all reports are dropped.
    if (m_bQuiet)
        return;
    // The log is the data document's own batch log, so it is written in that
    // log's form ("source:  text", UTF-16LE) rather than as separate ASCII.
    if (!m_strLogPath.isEmpty()) {
        platform::ErrorLogPrompt log(m_strLogPath);
        log.SetSubject(m_strSource);
        log.Show(strText, icon);
    } else {
        platform::prompt().Show(strText, icon);
    }
}

CVekVar* CVekVersDict::GetVarInfo(UINT nIndex)
{
    // GetAt loads the variable when it is not yet held. The binding is renewed on every call, so a
    // variable loaded before BeginInterview still sees the current m_pValues.
    auto* pVar = static_cast<CVekVar*>(GetAt(nIndex));
    if (pVar) {
        pVar->SetArray(this);
        pVar->SetValues(m_pValues);
    }
    return pVar;
}

bool CVekVersDict::ReadsWhole()
{
    const bool bQuiet = m_bQuiet;
    // Reports are silenced while the variables are loaded, and the caller's setting is restored
    // afterwards. The loop stops at the first variable that does not load.
    m_bQuiet = true;
    bool ok = true;
    for (UINT i = 0; ok && i < GetSize(); ++i)
        ok = GetVarInfo(i) != nullptr;
    m_bQuiet = bQuiet;
    return ok;
}

CVekVar* CVekVersDict::AddVar()
{
    const UINT nIndex = GetSize();
    auto pVar = std::make_unique<CVekVar>();
    // SetIndex refuses an index past the version limit. The variable is then freed by its
    // unique_ptr and the dictionary does not grow.
    if (!pVar->SetIndex(nIndex)) {
        Report(QString::fromLatin1(MSG_DICT_TOO_MANY_VARS), platform::Icon::Stop);
        return nullptr;
    }
    pVar->SetArray(this);
    pVar->SetValues(m_pValues);
    // The slot has to exist before ReplaceAt can store into it. The locator owns the variable from
    // then on.
    SetSize(nIndex + 1);
    CVekVar* p = pVar.release();
    ReplaceAt(nIndex, p, true);
    return p;
}

bool CVekVersDict::SetVar(UINT nIndex, CVekVar* pVar)
{
    // Ownership is taken first, so a rejected variable is deleted on every early return, including
    // an index past the count.
    std::unique_ptr<CVekVar> owned(pVar);
    if (!pVar || nIndex >= GetSize() || !pVar->SetIndex(nIndex))
        return false;
    pVar->SetArray(this);
    pVar->SetValues(m_pValues);
    ReplaceAt(nIndex, owned.release(), true);
    return true;
}

void* CVekVersDict::ParseNewItems(CBlock* pBlock)
{
    auto pVar = std::make_unique<CVekVar>();
    // A record is always parsed from the start of its block.
    pBlock->SetPosition(0);
    if (pVar->ParseData(pBlock, false)) {
        pVar->SetArray(this);
        pVar->SetValues(m_pValues);
        return pVar.release();
    }
    // A record from a later program is refused as such; anything else that does
    // not read is a damaged dictionary.
    DWORD dwLead = 0;
    pBlock->SetPosition(0);
    // The low 16 bits of the record's first DWORD are its version. If that is above the version
    // this program's CVekVar has, the record came from a later program.
    if (pBlock->GetDword(dwLead) && (dwLead & 0xFFFF) > pVar->GetVersion())
        Report(QString::fromLatin1(MSG_ITEM_LATER_VERSION), platform::Icon::Warning);
    else
        Report(QString::fromLatin1(MSG_DICT_READ_ERROR), platform::Icon::Stop);
    return nullptr;
}

bool CVekVersDict::PackItems(void* pItems, CBlock* pBlock)
{
    auto* pVar = static_cast<CVekVar*>(pItems);
    // The index is checked against the limit that WriteVers also enforces.
    if (!pVar || pVar->GetIndex() >= MAX_VERSION_VARS)
        return false;
    pBlock->SetPosition(0);
    return pVar->PackData(pBlock);
}

void CVekVersDict::DeleteItems(void* pItems)
{
    delete static_cast<CVekVar*>(pItems);
}

void CVekVersDict::BeginInterview(DWORD dwStartTime, CVekIntData* pIntData, platform::File* pFile)
{
    // The values pointer is set even when it is null, so variables fetched afterwards are unbound
    // from any interview.
    m_pValues = pIntData;
    if (!pIntData)
        return;
    const UINT nCount = GetSize();
    pIntData->Create(pFile, nCount, BT_DATA_VALUES, false);
    pIntData->SetDict(this);
    pIntData->m_dwStartTime = dwStartTime;
    pIntData->m_StartVersion = m_Version;
    pIntData->m_Version = m_Version;
    for (UINT i = 0; i < nCount; ++i) {
        CVekValue* pValue = pIntData->NewVarData(i);
        CVekVar* pVar = GetVarInfo(i);
        // Only numeric variables get a range: their minimum, their maximum, and a step of 1. Every
        // other variable keeps its fresh value as created.
        if (pValue && pVar && (pVar->m_dwFlags & VARFLAG_NUMERIC) != 0)
            pValue->SetRange(pVar->GetMinValue(), pVar->GetMaxValue(true), 1);
    }
}

void CVekVersDict::EndInterview(DWORD dwEndTime, int nComplStatus, int nLastElem)
{
    if (m_pValues)
        m_pValues->EndInterview(dwEndTime, nComplStatus, nLastElem);
}

void CVekVersDict::CopyAttributes(const CVekVersDict* pCopyFrom)
{
    // Only header fields are copied. Variables, the version index, the font and the subsets stay
    // as they are.
    if (!pCopyFrom || pCopyFrom == this)
        return;
    m_strTitle = pCopyFrom->m_strTitle;
    m_Version = pCopyFrom->m_Version;
    m_Password = pCopyFrom->m_Password;
    m_iStdVersion = pCopyFrom->m_iStdVersion;
    m_iSiteID = pCopyFrom->m_iSiteID;
    m_iSubjectID = pCopyFrom->m_iSubjectID;
    m_iIDSetting = pCopyFrom->m_iIDSetting;
    m_QualIDs = pCopyFrom->m_QualIDs;
    m_iSettings = pCopyFrom->m_iSettings;
    m_iIDExtra1 = pCopyFrom->m_iIDExtra1;
    m_iInterviewerID = pCopyFrom->m_iInterviewerID;
    m_iIDExtra3 = pCopyFrom->m_iIDExtra3;
    m_iIDExtra4 = pCopyFrom->m_iIDExtra4;
    m_strUnits = pCopyFrom->m_strUnits;
}

DWORD CVekVersDict::WriteVersionBlock(CVekVersDict* pTarget, UINT nVersIndex, CBlockLocator& directory)
{
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    // The index comes first, then the header, then the directory, which is the layout of a 0xB10C
    // block.
    block.PutUint(nVersIndex);
    // The header is this version's, but the standard version it is reconciled
    // to belongs to the file it is written into.
    const int iOwnStd = m_iStdVersion;
    // The standard-version index is swapped in only while packing and restored before the result
    // is checked, so a failed pack also leaves this dictionary unchanged.
    m_iStdVersion = pTarget->m_iStdVersion;
    const bool bPacked = PackProps(&block);
    m_iStdVersion = iOwnStd;
    if (!bPacked)
        return 0;
    block.SetStoring(true);
    // When the target is in the same file, the directory is this dictionary's. Otherwise it is the
    // target's, whose slots were just written.
    directory.PackAddrs(&block);
    return block.AppendTo(pTarget->GetFile(), BT_VERSION);
}

DWORD CVekVersDict::WriteVers(CVekVersDict* pNewVers, UINT nVersIndex)
{
    if (!pNewVers || !pNewVers->GetFile())
        return 0;
    const UINT nCount = GetSize();
    if (nCount > MAX_VERSION_VARS) {
        Report(QString::fromLatin1(MSG_DICT_TOO_MANY_VARS), platform::Icon::Stop);
        return 0;
    }
    platform::File* pFile = pNewVers->GetFile();

    // Within one file no variable blocks are copied. The new version block points at the existing
    // ones, and a target other than this gets the same directory by packing it and parsing it
    // back.
    if (pFile == GetFile()) {
        // Variables already in the file are shared; one still waiting to be
        // written would otherwise be lost behind a directory offset of 0.
        if (!WritePendingBlocks())
            return 0;
        const DWORD dwOffset = WriteVersionBlock(pNewVers, nVersIndex, *this);
        if (dwOffset && pNewVers != this) {
            CBlock dir(GROW_RECORD);
            dir.SetStoring(true);
            PackAddrs(&dir);
            dir.SetPosition(0);
            if (!pNewVers->ParseAddrs(&dir, false))
                return 0;
        }
        if (dwOffset)
            pNewVers->SetVersIndex(static_cast<int>(nVersIndex));
        return dwOffset;
    }

    // Every variable is read before the first block goes out: one that does not
    // read would otherwise leave a version cut short in the target file.
    for (UINT i = 0; i < nCount; ++i) {
        if (!GetVarInfo(i))
            return 0;
    }
    // A target that already has a block type keeps it. Otherwise it gets the auxiliary type.
    const WORD wType = pNewVers->GetBlockType() ? pNewVers->GetBlockType() : BT_AUX_BLOCK;
    pNewVers->Create(pFile, nCount, wType, false);

    CBlock start(GROW_HEADER);
    start.SetStoring(true);
    start.PutUint(nVersIndex);
    // The start block carries only the version index. The variable blocks follow it.
    if (!start.AppendTo(pFile, BT_VERSION_START))
        return 0;

    for (UINT i = 0; i < nCount; ++i) {
        CVekVar* pVar = GetVarInfo(i);
        if (!pVar)
            return 0;
        CBlock block(GROW_RECORD);
        block.SetStoring(true);
        // Each variable is packed into its own block and written as slot i of the target, which
        // keeps the block's offset in its directory for the version block.
        if (!PackItems(pVar, &block) || !pNewVers->WriteBlock(i, &block))
            return 0;
    }

    const DWORD dwOffset = WriteVersionBlock(pNewVers, nVersIndex, *pNewVers);
    if (dwOffset)
        pNewVers->SetVersIndex(static_cast<int>(nVersIndex));
    return dwOffset;
}

int CVekVersDict::GetVersCharSet() const
{
    // A code page of 0 means the language has none. For example, a code page of 0 gives -1 here,
    // and -1 becomes 1 below. A negative result from the lookup also becomes 1.
    const UINT nCodePage = platform::locale::AnsiCodePage(m_Version.dwLCID);
    const int nCharSet = nCodePage ? platform::codepage::CharSetOfCodePage(static_cast<int>(nCodePage)) : -1;
    // DEFAULT_CHARSET for a language that has no ANSI code page.
    return nCharSet < 0 ? 1 : nCharSet;
}
