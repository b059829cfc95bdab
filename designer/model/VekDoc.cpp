// CVekDoc: opening, saving and reverting a specification, its designer trailer, settings and card records.
#include "designer/model/VekDoc.h"

#include "common/Block.h"
#include "common/BlockFileKind.h"
#include "designer/model/EditItems.h"
#include "designer/model/TableItems.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>

namespace {

const QString kFileSettings = QStringLiteral("File Settings");
const QString kDiscard = QStringLiteral("Discard");
const QString kNextCat = QStringLiteral("NEXTCAT");

// The face of the font used for texts outside any language.
const QString kDefaultFace = QStringLiteral("Tahoma");
constexpr LONG kDefaultFontSize = 20; // half points

// Smallest stored sizes of repeated trailer items, for checking counts against
// the bytes left: a value field is a 4-byte lead and its bytes.
constexpr DWORD kUintField = VALUE_LEAD_SIZE + 4;
constexpr DWORD kStringField = VALUE_LEAD_SIZE;

// Enough of a file's start for any header block this system writes.
constexpr qint64 kHeaderProbeBytes = 64 * 1024;

QString Text(const char* text)
{
    return QString::fromLatin1(text);
}

DWORD BytesLeft(const CBlock* pBlock)
{
    return pBlock->GetPosition() < pBlock->GetDataLength() ? pBlock->GetDataLength() - pBlock->GetPosition()
                                                           : 0;
}

bool CountFits(const CBlock* pBlock, UINT nCount, DWORD dwEachAtLeast)
{
    return nCount <= BytesLeft(pBlock) / dwEachAtLeast;
}

} // namespace

CVekDoc::CVekDoc()
{
    m_dwDocType = DOCTYPE_INTERVIEW_DATA;
    m_bAlwaysDiscard = platform::Profile::GetInt(kFileSettings, kDiscard, 0) == 1;
    m_arrAudioVersions.push_back(0);
    m_markerMap.insert(kNextCat, MARKER_NEXTCAT_INDEX);
    m_defaultFont.m_strName = kDefaultFace;
    m_defaultFont.SetFamily(QStringLiteral("fswiss"));
    m_defaultFont.m_lSize = kDefaultFontSize;
}

CVekDoc::~CVekDoc() = default;

// ---- modified flag and validation ----

void CVekDoc::ClearValidation()
{
    m_nValidated = 0;
    m_dwValidatedLang = 0;
}

void CVekDoc::SetModifiedFlag(bool bModified, bool bSpecs)
{
    CBlockDocBase::SetModifiedFlag(bModified);
    if (bModified && bSpecs)
        ClearValidation();
}

void CVekDoc::SetValidated(bool bAllLanguages, DWORD dwLCID)
{
    m_nValidated = bAllLanguages ? 1 : 0;
    m_dwValidatedLang = bAllLanguages ? 0 : dwLCID;
    ++m_nValidationCount;
    // The result lives in the trailer, so the document needs a save to keep it.
    SetModifiedFlag(true, false);
}

bool CVekDoc::AfterEdit(bool bOk)
{
    if (bOk)
        ClearValidation();
    return bOk;
}

bool CVekDoc::RangeOfRecord(UINT nRow, CBlock* pBlock, DWORD& dwData, DWORD& dwFlag)
{
    const UINT nType = Rows().GetType(nRow);
    if (!pBlock || (nType != ITEM_TABLE && nType != ITEM_EDIT))
        return false;
    std::unique_ptr<CElementItems> pItems = NewElementItems(nType, IsInTable(static_cast<int>(nRow)));
    if (!pItems)
        return false;
    CBlock copy(GROW_RECORD);
    copy.SetStoring(true);
    copy.PutBytes(pBlock->GetBuffer(), pBlock->GetDataLength());
    copy.SetPosition(0);
    if (!pItems->ParseData(&copy, false))
        return false;
    if (const auto* pTable = dynamic_cast<const CTableItems*>(pItems.get())) {
        dwFlag = ROW_IN_TABLE;
        dwData = pTable->m_nElements & ROW_RANGE_MASK;
        return true;
    }
    const auto* pEdit = dynamic_cast<const CEditItems*>(pItems.get());
    if (!pEdit)
        return false;
    // Only a check that sends the interview forward covers the rows it passes
    // over; a loop back, a launch or a link covers none.
    dwFlag = ROW_IN_EDIT;
    switch (pEdit->m_iBranchMode) {
    case BRANCH_SKIP:
        dwData = pEdit->m_nBranchCount & ROW_RANGE_MASK;
        break;
    case BRANCH_MARKER:
        dwData = DATA_TO_NEXT_MARKER;
        break;
    default:
        dwData = 0;
        break;
    }
    return true;
}

bool CVekDoc::PutData(CBlock* pBlock)
{
    // A table's or edit check's range follows its record; the row takes it
    // before its header is written, so the file, undo and the rows it covers
    // agree with what was stored.
    const UINT nRow = m_nActiveRow;
    DWORD dwData = 0;
    DWORD dwFlag = 0;
    const bool bRange = nRow < m_nRowCount && RangeOfRecord(nRow, pBlock, dwData, dwFlag);
    const DWORD dwOldWord = GetRowFlags(nRow);
    if (bRange)
        SetDataWord(nRow, dwData, dwFlag);
    const bool ok = CBlockDoc::PutData(pBlock);
    if (!ok && bRange) {
        // Nothing was stored: the row keeps the range of its stored version.
        if (CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nRow)))
            pEntry->m_dwAttributeC = dwOldWord;
        Rows().RebuildNesting();
    }
    return AfterEdit(ok);
}

bool CVekDoc::UpdateInPlace(CBlock* pBlock)
{
    return AfterEdit(CBlockDoc::UpdateInPlace(pBlock));
}

bool CVekDoc::InsertAtActive(UINT nType)
{
    // A row added where a range ran short of rows (a table made before the
    // elements it holds) joins it, as it does when the file is opened again.
    const bool ok = CBlockDoc::InsertAtActive(nType);
    if (ok)
        Rows().RebuildNesting();
    return AfterEdit(ok);
}

void CVekDoc::UndoInsert()
{
    CBlockDoc::UndoInsert();
    ClearValidation();
}

bool CVekDoc::DeleteActiveSelection()
{
    return AfterEdit(CBlockDoc::DeleteActiveSelection());
}

bool CVekDoc::DoPaste()
{
    // Pasted rows step in one by one and cannot tell how far a range that ran
    // short of rows now reaches; the ranges say it, as they do on opening.
    const bool ok = CBlockDoc::DoPaste();
    if (ok)
        Rows().RebuildNesting();
    return AfterEdit(ok);
}

bool CVekDoc::DoUndo()
{
    // Rows put back one by one cannot tell how far a range reached before they
    // left; the ranges themselves say it, as they do when the file is opened.
    const bool ok = CBlockDoc::DoUndo();
    if (ok)
        Rows().RebuildNesting();
    return AfterEdit(ok);
}

bool CVekDoc::DoRedo(bool bRecovering)
{
    const bool ok = CBlockDoc::DoRedo(bRecovering);
    // A recovery rebuilds the nesting once, after its last step.
    if (ok && !bRecovering)
        Rows().RebuildNesting();
    return AfterEdit(ok);
}

// ---- files ----

void CVekDoc::ResetDesignerState()
{
    ClearValidation();
    m_nValidationCount = 0;
    m_dictionary.EmptyDict();
    m_cardMap.clear();
    m_nNextCardIndex = AUX_FIRST_CARD;
    m_markerMap.clear();
    m_markerMap.insert(kNextCat, MARKER_NEXTCAT_INDEX);
    m_nSiteVar = m_nSubjectVar = m_nGenderVar = -1;
    m_arrIdVars.clear();
    m_arrDateTimeVars = { -1, -1, -1, -1 };
    m_nInterviewerVar = -1;
    m_skipNames.clear();
    UnloadBuildOptions();
    m_pTextures.reset();
    m_pTranslations.reset();
    m_options.InitData();
    m_options.SetDocument(this);
}

void CVekDoc::InitializeBlocks()
{
    CBlockDoc::InitializeBlocks();
    ResetDesignerState();
    auto* pEnd = new CBlockEntry(ITEM_END);
    pEnd->m_strName = Text(VEK_END_ROW_TITLE);
    m_rowDirectory.SetAtGrow(static_cast<int>(m_nRowCount), pEnd);
    ++m_nRowCount;

    m_defaultFont.m_strName = kDefaultFace;
    m_defaultFont.m_lSize = kDefaultFontSize;
    m_arrLCIDs.clear();
    m_arrLangFonts.clear();
    m_arrAudioVersions.clear();
    AddLanguage(platform::locale::UserDefaultLcid(), m_defaultFont);
    SetModifiedFlag(true);
    SetStatusCounts(true);
}

void CVekDoc::FixRowsAfterRead()
{
    m_nRowCount = std::min(m_nRowCount, static_cast<UINT>(std::max(0, m_rowDirectory.GetSize())));
    m_nAuxCount = std::min(m_nAuxCount, static_cast<UINT>(std::max(0, m_auxDirectory.GetSize())));
    // Rows of type 0 hold no element: the end row, wherever a recovery left it,
    // and empty slots. The end row goes back to the end.
    for (UINT n = 0; n < m_nRowCount;) {
        const CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(n));
        if (!pEntry || pEntry->m_nType == ITEM_END) {
            m_rowDirectory.DeleteAt(static_cast<int>(n));
            --m_nRowCount;
        } else {
            ++n;
        }
    }
    auto* pEnd = new CBlockEntry(ITEM_END);
    pEnd->m_strName = Text(VEK_END_ROW_TITLE);
    if (static_cast<UINT>(m_rowDirectory.GetSize()) > m_nRowCount)
        m_rowDirectory.InsertAt(static_cast<int>(m_nRowCount), pEnd);
    else
        m_rowDirectory.SetAtGrow(static_cast<int>(m_nRowCount), pEnd);
    ++m_nRowCount;

    // The directory does not keep the flag words; each row header does. The
    // range lengths are taken from there and the nesting follows from them.
    const DWORD dwRowId[2] = { m_dwRowId[0], m_dwRowId[1] };
    for (UINT n = 0; n + 1 < m_nRowCount; ++n) {
        CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(n));
        pEntry->m_dwAttributeC = 0;
        if (pEntry->m_nType != ITEM_TABLE && pEntry->m_nType != ITEM_EDIT)
            continue;
        CBlock header(GROW_RECORD);
        CBlockEntry fromHeader;
        if (GetDataHeader(n, &header) && GetEntryFromHeader(&fromHeader, &header))
            pEntry->m_dwAttributeC = fromHeader.m_dwAttributeC & ROW_RANGE_MASK;
    }
    m_dwRowId[0] = dwRowId[0];
    m_dwRowId[1] = dwRowId[1];
    Rows().RebuildNesting();

    const UINT nLast = m_nRowCount - 1;
    m_nActiveRow = std::min(m_nActiveRow, nLast);
    m_nAnchor = std::min(m_nAnchor, nLast);
    m_nFirstSelected = std::min(m_nFirstSelected, nLast);
    m_nLastSelected = std::min(m_nLastSelected, nLast);
}

bool CVekDoc::RefuseOtherKind(platform::File& file, const QString& path)
{
    const BlockFileKind kind = ReadBlockFileKind(file);
    if (kind == BlockFileKind::Unknown)
        return false;
    platform::prompt().Show(
        Text(VEK_MSG_NOT_SPECIFICATION).arg(path, BlockFileKindPhrase(kind)), platform::Icon::Stop);
    return true;
}

bool CVekDoc::OnOpenDocument(const QString& path, bool bReadOnly)
{
    // Looked at before the open, which would take such a file for a damaged
    // specification: only the header is read, without a lock.
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly)) {
        platform::MemFile head(probe.read(kHeaderProbeBytes), path);
        probe.close();
        if (RefuseOtherKind(head, path))
            return false;
    }
    return CBlockDoc::OnOpenDocument(path, bReadOnly) && AfterOpen();
}

bool CVekDoc::OpenDocumentOnFile(std::unique_ptr<platform::File> file, bool bReadOnly)
{
    if (file && RefuseOtherKind(*file, file->Path()))
        return false;
    return CBlockDoc::OpenDocumentOnFile(std::move(file), bReadOnly) && AfterOpen();
}

bool CVekDoc::AfterOpen()
{
    FixRowsAfterRead();

    if (m_dwFormatLevel < VEK_FORMAT_LEVEL) {
        const CVekDocFrame::FileFormatChoice choice
            = m_pMainFrame ? m_pMainFrame->AskFileFormat() : CVekDocFrame::FileFormatChoice::Continue;
        if (choice == CVekDocFrame::FileFormatChoice::Cancel) {
            m_pMainFrame->PostCommand(CVekDocFrame::ID_FILE_CLOSE);
            return true;
        }
        if (choice == CVekDocFrame::FileFormatChoice::Update) {
            m_dwFormatLevel = VEK_FORMAT_LEVEL;
            SetModifiedFlag(true);
            m_pMainFrame->PostCommand(CVekDocFrame::ID_FILE_SAVE);
        }
        ClearValidation();
    }

    if (m_pMainFrame) {
        if (!m_arrLCIDs.empty())
            m_pMainFrame->SetLanguageSelection(m_arrLCIDs.front());
        m_bLineColor = m_pMainFrame->GetLineColorState();
    }
    if (!ReadOptions()) {
        platform::prompt().Show(Text(VEK_MSG_OPTIONS_RESTORED), platform::Icon::Warning);
        m_options.InitData();
        m_options.SetDocument(this);
        m_options.Process(GetLCID());
        m_options.InitFonts();
        WriteOptions(false);
    }
    ReadTextures();
    if (m_nValidated != 0)
        GetSkipNames();
    return true;
}

bool CVekDoc::RewriteHeaderIfSameLength()
{
    platform::File* pFile = GetFile();
    if (!pFile || !pFile->Seek(0))
        return false;
    CBlock stored(GROW_HEADER);
    if (!stored.ReadBlock(pFile, BT_FILE_HEADER))
        return false;
    CBlock header(GROW_HEADER);
    header.SetStoring(true);
    header.PutDword(m_dwDocType);
    WriteExtraFileHeader(&header);
    // The header is the one block rewritten in place; a longer one would run
    // into the first row.
    if (header.GetDataLength() != stored.GetDataLength())
        return false;
    return WriteFileHeader(pFile);
}

bool CVekDoc::OnSaveDocument(const QString& path)
{
    const bool bOwnFile
        = path.isEmpty() || QFileInfo(path).absoluteFilePath() == QFileInfo(GetPathName()).absoluteFilePath();
    if (bOwnFile && IsModified() && m_dwFormatLevel < VEK_FORMAT_LEVEL) {
        const platform::Button answer = platform::prompt().Ask(
            Text(VEK_MSG_OLD_FORMAT_SAVE), platform::Buttons::YesNo, platform::Icon::Warning);
        if (answer != platform::Button::Yes) {
            // The edits stay in the file and in the document: the user may save
            // a copy or go on editing, but nothing is thrown away.
            OfferSaveCopy();
            return false;
        }
        m_dwFormatLevel = VEK_FORMAT_LEVEL;
    }
    if (IsModified() && m_nFileVersion < VEK_FILE_VERSION) {
        m_nFileVersion = VEK_FILE_VERSION;
        RewriteHeaderIfSameLength();
    }
    return CBlockDoc::OnSaveDocument(path);
}

bool CVekDoc::RevertFile()
{
    platform::File* pFile = GetFile();
    const std::int64_t nSaved = GetSavedLength();
    if (!pFile || nSaved < 8)
        return CBlockDoc::RevertFile();
    if (!CutToSavedLength())
        return false;
    m_rowDirectory.RemoveAll();
    m_auxDirectory.RemoveAll();
    m_nRowCount = 0;
    m_nAuxCount = 0;
    ResetDesignerState();
    if (!ReadFileHeader(pFile) || !ReadEndBlocks(pFile)) {
        // What was saved no longer reads: the document holds no rows but its end row.
        m_rowDirectory.RemoveAll();
        m_auxDirectory.RemoveAll();
        m_nRowCount = 0;
        m_nAuxCount = 0;
        FixRowsAfterRead();
        return false;
    }
    FixRowsAfterRead();
    ReadOptions();
    ReadTextures();
    if (m_nValidated != 0)
        GetSkipNames();
    SetModifiedFlag(false, false);
    UpdateAllViews(nullptr);
    return true;
}

bool CVekDoc::ReadExtraFileHeader(CBlock* pBlock)
{
    UINT nVersion = 0;
    // The trailer can state versions 1 to 256 only; the header is kept to that.
    m_nFileVersion = pBlock->GetUint(nVersion) && nVersion > 0 ? std::min<UINT>(nVersion, 256) : 1;
    return true;
}

bool CVekDoc::WriteExtraFileHeader(CBlock* pBlock)
{
    pBlock->PutUint(m_nFileVersion);
    return true;
}

bool CVekDoc::ReadExtraTrailer(CBlock* pBlock)
{
    if (CBlockDoc::ReadExtraTrailer(pBlock) && ReadDesignerTrailer(pBlock))
        return true;
    // The base fields were taken before this part failed; a recovery scan goes
    // on with them, so they must not count past the directories it has.
    m_nRowCount = std::min(m_nRowCount, static_cast<UINT>(std::max(0, m_rowDirectory.GetSize())));
    m_nAuxCount = std::min(m_nAuxCount, static_cast<UINT>(std::max(0, m_auxDirectory.GetSize())));
    return false;
}

bool CVekDoc::ReadDesignerTrailer(CBlock* pBlock)
{
    pBlock->SetStoring(false);

    // Everything is read into locals first: a trailer that fails leaves the
    // document as it was (but for the dictionary, which is emptied).
    DWORD dwFormatLevel = 1;
    if (!pBlock->GetDword(dwFormatLevel))
        dwFormatLevel = 1;
    int nFlagAndVersion = 0;
    DWORD dwValidatedLang = 0;
    UINT nValidationCount = 0;
    if (!pBlock->GetInt(nFlagAndVersion) || !pBlock->GetDword(dwValidatedLang)
        || !pBlock->GetUint(nValidationCount))
        return false;
    const DWORD dwFlagAndVersion = static_cast<DWORD>(nFlagAndVersion);
    const UINT nFileVersion = (dwFlagAndVersion >> 24) + 1;
    int nValidated = static_cast<int>(dwFlagAndVersion & 0x00FFFFFF);

    m_dictionary.SetVersion(nFileVersion);
    if (!m_dictionary.ParseDict(pBlock))
        return false;

    UINT nLangs = 0;
    if (!pBlock->GetUint(nLangs) || !CountFits(pBlock, nLangs, 2 * kUintField))
        return false;
    std::vector<DWORD> lcids;
    std::vector<UINT> audio;
    std::vector<std::unique_ptr<CRichFontInfo>> fonts;
    for (UINT i = 0; i < nLangs; ++i) {
        DWORD dwLCID = 0;
        UINT nAudio = 0;
        if (!pBlock->GetDword(dwLCID) || !pBlock->GetUint(nAudio))
            return false;
        auto pFont = std::make_unique<CRichFontInfo>(m_defaultFont);
        if (nFileVersion > 1 && !pFont->ParseProps(pBlock))
            return false;
        lcids.push_back(dwLCID);
        audio.push_back(nAudio);
        fonts.push_back(std::move(pFont));
    }
    CRichFontInfo defaultFont = m_defaultFont;
    if (nFileVersion > 1 && !defaultFont.ParseProps(pBlock))
        return false;

    UINT nCards = 0;
    if (!pBlock->GetUint(nCards) || !CountFits(pBlock, nCards, 2 * kStringField + kUintField))
        return false;
    std::map<QString, std::unique_ptr<CVekCard>> cards;
    UINT nNextCard = AUX_FIRST_CARD;
    for (UINT i = 0; i < nCards; ++i) {
        QString strName;
        QString strDescription;
        UINT nIndex = 0;
        if (!pBlock->Get(strName) || !pBlock->Get(strDescription) || !pBlock->GetUint(nIndex))
            return false;
        // A card index among the settings records, or beyond any real file, is damage.
        if (nIndex < AUX_FIRST_CARD || nIndex > AUX_MAX_INDEX)
            return false;
        auto pCard = std::make_unique<CVekCard>();
        pCard->SetItems(nIndex, strDescription);
        cards[strName] = std::move(pCard);
        nNextCard = std::max(nNextCard, nIndex + 1);
    }

    QMap<QString, UINT> markers;
    markers.insert(kNextCat, MARKER_NEXTCAT_INDEX);
    int nSite = -1;
    int nSubject = -1;
    int nGender = -1;
    std::vector<UINT> idVars;
    std::array<int, 4> dateTimeVars = { -1, -1, -1, -1 };
    int nInterviewer = -1;
    if (nValidated != 0 || dwValidatedLang != 0) {
        UINT nMarkers = 0;
        if (!pBlock->GetUint(nMarkers) || !CountFits(pBlock, nMarkers, kStringField + kUintField))
            return false;
        for (UINT i = 0; i < nMarkers; ++i) {
            QString strName;
            UINT nIndex = 0;
            if (!pBlock->Get(strName) || !pBlock->GetUint(nIndex))
                return false;
            markers.insert(strName, nIndex);
        }
        UINT nIds = 0;
        if (!pBlock->GetInt(nSite) || !pBlock->GetInt(nSubject) || !pBlock->GetInt(nGender)
            || !pBlock->GetUint(nIds) || !CountFits(pBlock, nIds, kUintField))
            return false;
        idVars.resize(nIds);
        for (UINT& nVar : idVars) {
            if (!pBlock->GetUint(nVar))
                return false;
        }
        for (int& nVar : dateTimeVars) {
            if (!pBlock->GetInt(nVar))
                return false;
        }
        if (!pBlock->GetInt(nInterviewer))
            nInterviewer = -1;
    }

    // A version-1 file predates per-language validation and fonts.
    if (nFileVersion == 1) {
        nValidated = 0;
        dwValidatedLang = 0;
    }
    if (lcids.empty()) {
        lcids.push_back(platform::locale::UserDefaultLcid());
        audio.push_back(0);
        fonts.push_back(std::make_unique<CRichFontInfo>(defaultFont));
    }

    m_dwFormatLevel = dwFormatLevel;
    m_nFileVersion = nFileVersion;
    m_nValidated = nValidated;
    m_dwValidatedLang = dwValidatedLang;
    m_nValidationCount = nValidationCount;
    m_arrLCIDs = std::move(lcids);
    m_arrAudioVersions = std::move(audio);
    m_arrLangFonts = std::move(fonts);
    m_defaultFont = defaultFont;
    m_cardMap = std::move(cards);
    m_nNextCardIndex = nNextCard;
    m_markerMap = std::move(markers);
    m_nSiteVar = nSite;
    m_nSubjectVar = nSubject;
    m_nGenderVar = nGender;
    m_arrIdVars = std::move(idVars);
    m_arrDateTimeVars = dateTimeVars;
    m_nInterviewerVar = nInterviewer;
    return true;
}

bool CVekDoc::WriteExtraTrailer(CBlock* pBlock)
{
    if (!CBlockDoc::WriteExtraTrailer(pBlock))
        return false;
    pBlock->SetStoring(true);
    if (IsModified() && m_nFileVersion < VEK_FILE_VERSION)
        m_nFileVersion = VEK_FILE_VERSION;

    pBlock->PutDword(m_dwFormatLevel);
    const DWORD dwVersionBits = (static_cast<DWORD>(m_nFileVersion - 1) & 0xFF) << 24;
    pBlock->PutInt(static_cast<int>(dwVersionBits | (static_cast<DWORD>(m_nValidated) & 0x00FFFFFF)));
    pBlock->PutDword(m_dwValidatedLang);
    pBlock->PutUint(m_nValidationCount);
    m_dictionary.SetVersion(m_nFileVersion);
    m_dictionary.PackDict(pBlock);

    pBlock->PutUint(static_cast<UINT>(m_arrLCIDs.size()));
    for (size_t i = 0; i < m_arrLCIDs.size(); ++i) {
        pBlock->PutDword(m_arrLCIDs[i]);
        pBlock->PutUint(i < m_arrAudioVersions.size() ? m_arrAudioVersions[i] : 0);
        if (m_nFileVersion > 1) {
            const CRichFontInfo* pFont = i < m_arrLangFonts.size() ? m_arrLangFonts[i].get() : nullptr;
            if (!(pFont ? *pFont : m_defaultFont).PackProps(pBlock))
                return false;
        }
    }
    if (m_nFileVersion > 1 && !m_defaultFont.PackProps(pBlock))
        return false;

    pBlock->PutUint(static_cast<UINT>(m_cardMap.size()));
    for (const auto& [strName, pCard] : m_cardMap) {
        if (!pBlock->Put(strName) || !pBlock->Put(pCard->GetDescription()))
            return false;
        pBlock->PutUint(pCard->GetIndex());
    }

    if (m_nValidated != 0 || m_dwValidatedLang != 0) {
        pBlock->PutUint(static_cast<UINT>(m_markerMap.size()));
        for (auto it = m_markerMap.cbegin(); it != m_markerMap.cend(); ++it) {
            if (!pBlock->Put(it.key()))
                return false;
            pBlock->PutUint(it.value());
        }
        pBlock->PutInt(m_nSiteVar);
        pBlock->PutInt(m_nSubjectVar);
        pBlock->PutInt(m_nGenderVar);
        pBlock->PutUint(static_cast<UINT>(m_arrIdVars.size()));
        for (const UINT nVar : m_arrIdVars)
            pBlock->PutUint(nVar);
        for (const int nVar : m_arrDateTimeVars)
            pBlock->PutInt(nVar);
        pBlock->PutInt(m_nInterviewerVar);
    }
    // Every save records the choice, but a profile that already holds it is left alone: a write
    // locks, rewrites and syncs the whole profile, the larger part of saving a small specification.
    if (platform::Profile::GetString(kFileSettings, kDiscard) != QString::number(m_bAlwaysDiscard ? 1 : 0))
        platform::Profile::WriteInt(kFileSettings, kDiscard, m_bAlwaysDiscard ? 1 : 0);
    return true;
}

bool CVekDoc::OkToDiscard()
{
    return platform::prompt().Ask(
               Text(VEK_MSG_OK_TO_DISCARD), platform::Buttons::OkCancel, platform::Icon::Warning)
        == platform::Button::Ok;
}

// ---- settings records ----

bool CVekDoc::PrepAuxEntry(UINT nIndex)
{
    if (nIndex > AUX_MAX_INDEX)
        return false;
    // A recovered file may count more records than its directory holds.
    if (static_cast<UINT>(m_auxDirectory.GetSize()) < nIndex + 1)
        m_auxDirectory.SetSize(static_cast<int>(nIndex + 1));
    m_nAuxCount = std::max(m_nAuxCount, nIndex + 1);
    CBlockEntry* pEntry = m_auxDirectory.GetAt(static_cast<int>(nIndex));
    if (!pEntry) {
        m_auxDirectory.SetAt(static_cast<int>(nIndex), new CBlockEntry());
        return false;
    }
    return pEntry->m_dwOffset > 0 && GetFile() && GetFile()->Seek(pEntry->m_dwOffset);
}

int CVekDoc::ReadAuxRecord(UINT nIndex, CBlockItems* pItems)
{
    if (!PrepAuxEntry(nIndex))
        return 0;
    CBlock block(GROW_RECORD);
    if (!block.ReadBlock(GetFile(), BT_AUX_BLOCK))
        return -1;
    block.SetPosition(0);
    return pItems->ParseData(&block, false) ? 1 : -1;
}

bool CVekDoc::WriteAuxRecord(UINT nIndex, CBlockItems* pItems, bool bSpecs, bool* pbWritten)
{
    if (pbWritten)
        *pbWritten = false;
    if (!GetFile() || nIndex > AUX_MAX_INDEX)
        return false;
    CBlock block(GROW_RECORD);
    block.SetPosition(0);
    if (!pItems->PackData(&block))
        return false;
    if (PrepAuxEntry(nIndex) && !block.ChangedBlock(GetFile(), BT_AUX_BLOCK, 0))
        return true;
    const DWORD dwOffset = FileSeekSpace();
    if (dwOffset == 0 || !block.WriteBlock(GetFile(), BT_AUX_BLOCK))
        return false;
    m_auxDirectory.GetAt(static_cast<int>(nIndex))->m_dwOffset = dwOffset;
    SetModifiedFlag(true, bSpecs);
    if (pbWritten)
        *pbWritten = true;
    return true;
}

bool CVekDoc::ReadOptions()
{
    // Read into a copy: a record that fails half way leaves the options as
    // they were rather than half replaced.
    COptsItems read;
    read.SetDocument(this);
    const int nRead = ReadAuxRecord(AUX_OPTIONS, &read);
    if (nRead < 0) {
        platform::prompt().Show(Text(VEK_MSG_OPTIONS_CORRUPT), platform::Icon::Warning);
        return false;
    }
    m_options = std::move(read);
    if (m_pTextures && m_options.m_nTextureChoice != 0)
        m_pTextures->ToDefaultOptions(&m_options);
    m_options.Process(GetLCID());
    m_options.InitFonts();
    return true;
}

bool CVekDoc::WriteOptions(bool bNewSpecs)
{
    return WriteAuxRecord(AUX_OPTIONS, &m_options, bNewSpecs);
}

UINT CVekDoc::ReadTrans(DWORD dwLCID)
{
    m_pTranslations = std::make_unique<CTransItems>();
    const int nRead = ReadAuxRecord(AUX_TRANSLATIONS, m_pTranslations.get());
    if (nRead < 0) {
        platform::prompt().Show(Text(VEK_MSG_TRANS_CORRUPT), platform::Icon::Warning);
        m_pTranslations.reset();
        return 0;
    }
    if (nRead == 0)
        m_pTranslations->InitData();
    m_pTranslations->Process(dwLCID);
    return m_pTranslations->GetStatus();
}

bool CVekDoc::WriteTrans()
{
    if (!m_pTranslations)
        return true;
    return WriteAuxRecord(AUX_TRANSLATIONS, m_pTranslations.get(), false);
}

void CVekDoc::ReadTextures()
{
    if (m_pTextures)
        return;
    m_pTextures = std::make_unique<CTextureItems>();
    const int nRead = ReadAuxRecord(AUX_TEXTURES, m_pTextures.get());
    if (nRead < 0)
        platform::prompt().Show(Text(VEK_MSG_TEXTURES_CORRUPT), platform::Icon::Warning);
    else if (nRead == 0)
        m_pTextures->InitData();
    if (m_options.m_nTextureChoice != 0)
        m_pTextures->ToDefaultOptions(&m_options);
}

bool CVekDoc::WriteTextures()
{
    if (!m_pTextures)
        return true;
    if (!WriteAuxRecord(AUX_TEXTURES, m_pTextures.get(), false))
        return false;
    m_options.m_texturePattern.clear();
    m_pTextures->ToDefaultOptions(&m_options);
    return true;
}

// ---- build options ----

bool CVekDoc::BuildModeInfo(UINT nMode, UINT& nAux, QString& strName, int& nSlot)
{
    struct Row
    {
        UINT nMode;
        UINT nAux;
        const char* name;
        int nSlot;
    };
    static constexpr Row kRows[] = {
        { BUILD_PAPER_INTERVIEWER, AUX_BUILD_PAPER_INTERVIEWER, "Paper Questionnaire (Interviewer)", 0 },
        { BUILD_PAPER_SELF, AUX_BUILD_PAPER_SELF, "Paper Questionnaire (Self-Admin)", 1 },
        { BUILD_CAPI, AUX_BUILD_CAPI, "CAPI Application", 3 },
        { BUILD_ACASI, AUX_BUILD_ACASI, "ACASI Application", 4 },
        { BUILD_WEB, AUX_BUILD_WEB, "Web Application", 5 },
        { BUILD_CODEBOOK, AUX_BUILD_CODEBOOK, "Codebook", 6 },
        { BUILD_SKIP_REPORT, AUX_BUILD_CODEBOOK, "Skip-Edit Check Report", 6 },
        { BUILD_DATAENTRY, AUX_BUILD_DATAENTRY, "Data Entry Application", 2 },
    };
    for (const Row& row : kRows) {
        if (row.nMode == nMode) {
            nAux = row.nAux;
            strName = QString::fromLatin1(row.name);
            nSlot = row.nSlot;
            return true;
        }
    }
    return false;
}

void CVekDoc::LoadBuildOptions()
{
    static constexpr UINT kModes[BUILD_CACHE_SLOTS] = { BUILD_PAPER_INTERVIEWER, BUILD_PAPER_SELF,
        BUILD_DATAENTRY, BUILD_CAPI, BUILD_ACASI, BUILD_WEB, BUILD_CODEBOOK };
    if (m_pProgress)
        m_pProgress->BeginWaitCursor();
    UnloadBuildOptions();
    for (int nSlot = 0; nSlot < BUILD_CACHE_SLOTS; ++nSlot)
        m_buildCache[static_cast<size_t>(nSlot)].reset(ReadBuildOptions(kModes[nSlot]));
    m_bBuildCacheLoaded = true;
    if (m_pProgress)
        m_pProgress->EndWaitCursor();
}

void CVekDoc::UnloadBuildOptions()
{
    m_bBuildCacheLoaded = false;
    for (auto& pItems : m_buildCache)
        pItems.reset();
}

namespace {

std::unique_ptr<CBuildItems> NewBuildRecord(UINT nMode)
{
    switch (nMode) {
    case BUILD_PAPER_INTERVIEWER:
    case BUILD_PAPER_SELF:
        return std::make_unique<CBuildQxItems>();
    case BUILD_CAPI:
    case BUILD_ACASI:
        return std::make_unique<CBuildAIItems>();
    case BUILD_WEB:
        return std::make_unique<CBuildWebItems>();
    case BUILD_CODEBOOK:
    case BUILD_SKIP_REPORT:
        return std::make_unique<CBuildCodebookItems>();
    case BUILD_DATAENTRY:
        return std::make_unique<CBuildDEItems>();
    default:
        return nullptr;
    }
}

} // namespace

CBuildItems* CVekDoc::ReadBuildOptions(UINT nMode)
{
    UINT nAux = 0;
    QString strName;
    int nSlot = 0;
    if (!BuildModeInfo(nMode, nAux, strName, nSlot))
        return nullptr;
    if (m_bBuildCacheLoaded && m_buildCache[static_cast<size_t>(nSlot)]) {
        CBuildItems* pCached = m_buildCache[static_cast<size_t>(nSlot)].get();
        SetFontsAndFolders(pCached, GetLCID());
        return pCached;
    }
    std::unique_ptr<CBuildItems> pItems = NewBuildRecord(nMode);
    pItems->SetDocument(this);
    if (ReadAuxRecord(nAux, pItems.get()) < 0) {
        // What did not read starts again from the options.
        pItems->m_nMode = 0;
        platform::prompt().Show(Text(VEK_MSG_BUILD_CORRUPT).arg(strName), platform::Icon::Warning);
    }
    if (pItems->m_nMode == 0)
        pItems->InitUsingDefaults(&m_options, nMode);
    pItems->SetKind(static_cast<WORD>(nAux));
    // The texture is kept in the textures record; a CAPI or ACASI record takes
    // it from there, so that writing the record gives back the same texture.
    if (auto* pAI = dynamic_cast<CBuildAIItems*>(pItems.get())) {
        ReadTextures();
        m_pTextures->ToBuildOptions(pAI, &m_options);
    }
    SetFontsAndFolders(pItems.get(), GetLCID());
    pItems->TakeSnapshot();
    return pItems.release();
}

void CVekDoc::SetFontsAndFolders(CBuildItems* pBuildItems, DWORD dwLCID)
{
    if (!pBuildItems)
        return;
    pBuildItems->SetDocument(this);
    pBuildItems->Process(dwLCID);
    pBuildItems->InitFonts();
}

bool CVekDoc::WriteBuildOptions(CBuildItems* pBuildItems)
{
    if (!pBuildItems)
        return false;
    // The record's auxiliary index is its kind (set when it was read or
    // initialised); the mode only says which product it was made for.
    UINT nAux = pBuildItems->GetKind();
    QString strName;
    int nSlot = 0;
    if (nAux == 0 && !BuildModeInfo(static_cast<UINT>(pBuildItems->m_nMode), nAux, strName, nSlot))
        return false;
    static constexpr UINT kBuildAux[] = { AUX_BUILD_CODEBOOK, AUX_BUILD_PAPER_INTERVIEWER,
        AUX_BUILD_PAPER_SELF, AUX_BUILD_CAPI, AUX_BUILD_ACASI, AUX_BUILD_WEB, AUX_BUILD_DATAENTRY };
    if (std::find(std::begin(kBuildAux), std::end(kBuildAux), nAux) == std::end(kBuildAux))
        return false;
    pBuildItems->SetKind(static_cast<WORD>(nAux));
    const bool bCurrent = pBuildItems->GetStoredVersion() == pBuildItems->GetVersion();
    const bool bChanged = pBuildItems->AnyChanges();
    bool bWritten = false;
    if (!WriteAuxRecord(nAux, pBuildItems, false, &bWritten))
        return false;
    if (bWritten && (bCurrent || bChanged))
        m_options.SetBuildOptions(pBuildItems);
    if (auto* pAI = dynamic_cast<CBuildAIItems*>(pBuildItems)) {
        ReadTextures();
        m_pTextures->FromBuildOptions(pAI, &m_options);
    }
    pBuildItems->TakeSnapshot();
    return true;
}

void CVekDoc::FreeBuildOptions(CBuildItems* pBuildItems)
{
    for (const auto& pCached : m_buildCache) {
        if (pCached.get() == pBuildItems)
            return;
    }
    delete pBuildItems;
}

// ---- response cards ----

bool CVekDoc::AddCard(const QString& strCard, const QString& strLabel, CCardItems* pItems)
{
    if (!pItems || m_cardMap.count(strCard) != 0)
        return false;
    const UINT nNextBefore = m_nNextCardIndex;
    UINT nIndex = pItems->GetKind();
    // An index another card holds would put two cards in one record.
    const auto taken = [this](UINT n) {
        return std::any_of(m_cardMap.begin(), m_cardMap.end(),
            [n](const auto& card) { return card.second->GetIndex() == n; });
    };
    if (nIndex >= AUX_FIRST_CARD && !taken(nIndex)) {
        if (nIndex == m_nNextCardIndex)
            ++m_nNextCardIndex;
    } else {
        // A card that kept an index above the next one (pasted from another
        // specification, or re-added after a lower one went) holds it still.
        while (taken(m_nNextCardIndex))
            ++m_nNextCardIndex;
        nIndex = m_nNextCardIndex++;
    }
    if (nIndex > AUX_MAX_INDEX) {
        m_nNextCardIndex = nNextBefore;
        return false;
    }
    const WORD wKindBefore = pItems->GetKind();
    pItems->SetKind(static_cast<WORD>(nIndex));
    if (!WriteAuxRecord(nIndex, pItems, true)) {
        m_nNextCardIndex = nNextBefore;
        pItems->SetKind(wKindBefore);
        return false;
    }
    auto pCard = std::make_unique<CVekCard>();
    pCard->SetItems(nIndex, strCard + QLatin1Char('\t') + strLabel);
    m_cardMap[strCard] = std::move(pCard);
    return true;
}

bool CVekDoc::CardExists(const QString& strCard) const
{
    return m_cardMap.count(strCard) != 0;
}

void CVekDoc::DeleteCard(const QString& strCard)
{
    const auto it = m_cardMap.find(strCard);
    if (it == m_cardMap.end())
        return;
    if (it->second->GetIndex() + 1 == m_nNextCardIndex)
        --m_nNextCardIndex;
    m_cardMap.erase(it);
    SetModifiedFlag(true);
}

// ---- languages and fonts ----

DWORD CVekDoc::GetLCID()
{
    if (m_pMainFrame)
        return m_pMainFrame->GetLCID();
    return m_arrLCIDs.empty() ? platform::locale::UserDefaultLcid() : m_arrLCIDs.front();
}

void CVekDoc::AddLanguage(DWORD dwLCID, const CRichFontInfo& font)
{
    m_arrLCIDs.push_back(dwLCID);
    m_arrLangFonts.push_back(std::make_unique<CRichFontInfo>(font));
    m_arrAudioVersions.push_back(0);
}

void CVekDoc::RemoveLanguage(int nIndex)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_arrLCIDs.size())
        return;
    m_arrLCIDs.erase(m_arrLCIDs.begin() + nIndex);
    if (static_cast<size_t>(nIndex) < m_arrLangFonts.size())
        m_arrLangFonts.erase(m_arrLangFonts.begin() + nIndex);
    if (static_cast<size_t>(nIndex) < m_arrAudioVersions.size())
        m_arrAudioVersions.erase(m_arrAudioVersions.begin() + nIndex);
}

CRichFontInfo* CVekDoc::GetFontForLng(DWORD dwLCID)
{
    if (m_arrLangFonts.empty())
        return nullptr;
    const auto it = std::find(m_arrLCIDs.begin(), m_arrLCIDs.end(), dwLCID);
    size_t nIndex = it == m_arrLCIDs.end() ? 0 : static_cast<size_t>(it - m_arrLCIDs.begin());
    if (nIndex >= m_arrLangFonts.size())
        nIndex = 0;
    return m_arrLangFonts[nIndex].get();
}

UINT CVekDoc::GetAudioScriptVersion(int nIndex) const
{
    return nIndex >= 0 && static_cast<size_t>(nIndex) < m_arrAudioVersions.size()
        ? m_arrAudioVersions[static_cast<size_t>(nIndex)]
        : 0;
}

void CVekDoc::SetAudioScriptVersion(int nIndex, UINT nVersion)
{
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_arrAudioVersions.size())
        m_arrAudioVersions[static_cast<size_t>(nIndex)] = nVersion;
}

bool CVekDoc::IsLangUnicodeOnly(DWORD dwLCID)
{
    return platform::locale::IsUnicodeOnly(dwLCID);
}
