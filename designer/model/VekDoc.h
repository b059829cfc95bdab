// CVekDoc, the designer's specification document: element rows, settings and card records, the designer
// trailer.
#pragma once

#include "common/RichFontInfo.h"
#include "designer/model/BlockDoc.h"
#include "designer/model/BuildItems.h"
#include "designer/model/CardItems.h"
#include "designer/model/OpaqueItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/TextLocation.h"
#include "designer/model/TextureItems.h"
#include "designer/model/TransItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDocRows.h"
#include "platform/Types.h"

#include <QMap>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <vector>

class CBlock;
class CElementItems;
class CTableItems;

// Auxiliary indexes of the specification's settings records; response cards
// take the indexes from AUX_FIRST_CARD on.
enum AuxIndex : UINT {
    AUX_PROPERTIES = 0,
    AUX_OPTIONS = 1,
    AUX_BUILD_CODEBOOK = 2,
    AUX_BUILD_PAPER_INTERVIEWER = 3,
    AUX_BUILD_PAPER_SELF = 4,
    AUX_BUILD_CAPI = 5,
    AUX_BUILD_ACASI = 6,
    AUX_BUILD_WEB = 7,
    AUX_TEXTURES = 8,
    AUX_BUILD_DATAENTRY = 9,
    AUX_BUILD_HANDHELD = 10,
    AUX_TRANSLATIONS = 11,
    AUX_FIRST_CARD = 12,
};
// No specification has more records than this; an index beyond it comes from a
// damaged file and must not grow the directory.
inline constexpr UINT AUX_MAX_INDEX = 0xFFFF;

// Products whose build options the document keeps (the control files' mode words).
enum BuildMode : UINT {
    BUILD_PAPER_INTERVIEWER = 1,
    BUILD_PAPER_SELF = 2,
    BUILD_CAPI = 3,
    BUILD_ACASI = 4,
    BUILD_WEB = 13,
    BUILD_CODEBOOK = 14,
    BUILD_SKIP_REPORT = 15,
    BUILD_DATAENTRY = 21,
};
inline constexpr int BUILD_CACHE_SLOTS = 7;

inline constexpr DWORD VEK_FORMAT_LEVEL = 6;
inline constexpr UINT VEK_FILE_VERSION = 2;
inline constexpr DWORD MARKER_NEXTCAT_INDEX = 0x7FFFFFFF;

// Texts of the document.
inline constexpr char VEK_END_ROW_TITLE[] = "End of Elements";
inline constexpr char VEK_MSG_OPTIONS_RESTORED[]
    = "Option settings have been corrupted and are being restored to system defaults.";
inline constexpr char VEK_MSG_OPTIONS_CORRUPT[]
    = "The options for this questionnaire have been corrupted and cannot be read.";
inline constexpr char VEK_MSG_TRANS_CORRUPT[]
    = "The translations for this questionnaire have been corrupted and cannot be read.";
inline constexpr char VEK_MSG_TEXTURES_CORRUPT[]
    = "Unable to read CAPI and ACASI background texture options.";
inline constexpr char VEK_MSG_BUILD_CORRUPT[]
    = "Build options (%1) have been corrupted and are being restored to system defaults.";
inline constexpr char VEK_MSG_OLD_FORMAT_SAVE[]
    = "Warning:  Saving this file will make it incompatible with older "
      "versions of Vek.  Do you want to proceed?";
inline constexpr char VEK_MSG_FIND_UNREADABLE[]
    = "The specifications for Element %u cannot be read.  Please restore element before continuing Find.";
inline constexpr char VEK_MSG_WRITE_ERROR[] = "An error occurred trying to write to the disk.";
inline constexpr char VEK_MSG_NOT_SPECIFICATION[] = "File %1 is %2, not a specification.";
inline constexpr char VEK_MSG_OK_TO_DISCARD[]
    = "Are you sure you want to always discard Undo information?  You "
      "will no longer be able to generate Change History documents.";

// An entry of the card map: where the card's record lies and its description
// (card name, a TAB, the card's label).
class CVekCard
{
public:
    UINT GetIndex() const { return m_nIndex; }
    const QString& GetDescription() const { return m_strDescription; }
    void SetItems(UINT nIndex, const QString& strDescription)
    {
        m_nIndex = nIndex;
        m_strDescription = strDescription;
    }

private:
    UINT m_nIndex = 0;
    QString m_strDescription;
};

// A skip or edit-check element found by the skip-name pass: its row and, inside
// a table, the table row (1-based) the name belongs to.
struct CSkipElementRow
{
    UINT m_nRow = 0;
    UINT m_nTableRow = 0;
    bool operator==(const CSkipElementRow&) const = default;
};

// What the skip-name pass needs from the element records of a table, a skip
// and an edit check. The element record classes supply it (CElementSkipSource,
// the document's own); a false return means the record did not parse.
class CSkipNameSource
{
public:
    virtual ~CSkipNameSource() = default;
    // The table's number of table rows and the one-character label of each.
    virtual bool ReadTable(CBlock* pData, UINT& nTableRows, QString& strLabels) = 0;
    // The skip's item ID and its per-row-name flag, read with pDefaults as defaults.
    virtual bool ReadSkip(CBlock* pData, CBlockItems* pDefaults, QString& strId, bool& bPerRowName) = 0;
    virtual bool ReadEdit(CBlock* pData, QString& strId) = 0;
};

// The progress displays of long jobs: a modeless dialog that can be cancelled
// and the main window's status-bar progress, with the clock that picks one.
class CVekProgressDisplay
{
public:
    virtual ~CVekProgressDisplay() = default;
    // Milliseconds from any fixed point.
    virtual std::int64_t TickCount() = 0;
    virtual void OpenDialog(const QString& strTitle, const QString& strMessage, UINT nRange, UINT nPos) = 0;
    // Advances the dialog and lets pending events run; false when the user
    // cancelled or the program is quitting.
    virtual bool StepDialog() = 0;
    virtual void CloseDialog() = 0;
    virtual void StartStatus(const QString& strMessage, UINT nRange) = 0;
    virtual void StepStatus() = 0;
    virtual void EndStatus() = 0;
    virtual void BeginWaitCursor() { }
    virtual void EndWaitCursor() { }
};

// What the document asks of the designer's main window.
class CVekDocFrame
{
public:
    enum class FileFormatChoice { Update, Continue, Cancel };
    // The framework commands the document posts to the main window.
    static constexpr UINT ID_FILE_CLOSE = 57602;
    static constexpr UINT ID_FILE_SAVE = 57603;

    virtual ~CVekDocFrame() = default;
    // The language chosen in the main window.
    virtual DWORD GetLCID() = 0;
    virtual void SetLanguageSelection(DWORD dwLCID) = 0;
    // Whether the list colours rows by element kind.
    virtual bool GetLineColorState() = 0;
    virtual void SetStatusCounts(UINT nActiveRow, UINT nElements) = 0;
    // The "File Format" box of a file of an earlier format level.
    virtual FileFormatChoice AskFileFormat() = 0;
    virtual void PostCommand(UINT nId) = 0;
};

// The specification document.
//
// Layout beyond the block document's:
//   header:   UINT file version (absent: version 1)
//   records:  settings and card records, each one BT_AUX_BLOCK block holding
//             one record with its lead word, addressed by auxiliary index
//   trailer:  after the block document's fields, the designer trailer:
//     1  DWORD format level                       (absent: 1)
//     2  int   validated flag (bits 0-23), file version - 1 (bits 24-31)
//     3  DWORD validated language
//     4  UINT  validation count
//     5  dictionary, packed at the file version
//     6  UINT  n languages; n x { DWORD LCID; UINT audio script version;
//                                 font (file version > 1) }
//     8  font  default font                       (file version > 1)
//     9  UINT  c cards; c x { string name; string description; UINT aux index }
//    11  only when validated or a validated language is set:
//          UINT m markers; m x { string name; UINT element index }
//          int site, subject, gender-applicability variable
//          UINT k; k x UINT interview-ID variables
//          int x 4 interview date/time variables
//          int interviewer variable               (absent: -1)
//
// Invariants:
//  1. The last row is the end row (type ITEM_END, no record); it never carries a
//     nesting bit.
//  2. A settings or card record is appended only when its packed bytes differ
//     from its stored block; the directory entry moves only after a full write.
//  3. Every change of the specification clears the validation; writing settings
//     records (build options, textures, translations) keeps it.
//  4. The file version is the trailer's; the header's counts only when no
//     trailer was read. Both say 2 after a modified version-1 file is saved.
class CVekDoc : public CBlockDoc, public CCardSource
{
public:
    CVekDoc();
    ~CVekDoc() override;

    void SetMainFrame(CVekDocFrame* pFrame) { m_pMainFrame = pFrame; }
    void SetProgressDisplay(CVekProgressDisplay* pDisplay) { m_pProgress = pDisplay; }
    // Null gives the document back its own source, the element records.
    void SetSkipNameSource(CSkipNameSource* pSource) { m_pSkipSource = pSource; }

    // ---- files ----
    bool OnOpenDocument(const QString& path, bool bReadOnly) override;
    // The same on a file already open (a MemFile in tests and fuzzing).
    bool OpenDocumentOnFile(std::unique_ptr<platform::File> file, bool bReadOnly = false);
    bool OnSaveDocument(const QString& path) override;
    bool RevertFile() override;
    void InitializeBlocks() override;
    bool ReadExtraFileHeader(CBlock* pBlock) override;
    bool WriteExtraFileHeader(CBlock* pBlock) override;
    bool ReadExtraTrailer(CBlock* pBlock) override;
    bool WriteExtraTrailer(CBlock* pBlock) override;
    bool OkToDiscard() override;

    // ---- modified flag and validation ----
    // bSpecs: the specification itself changed, so its validation no longer holds.
    void SetModifiedFlag(bool bModified = true) override { SetModifiedFlag(bModified, true); }
    void SetModifiedFlag(bool bModified, bool bSpecs);
    bool IsValidated() const { return m_nValidated != 0; }
    // Validation's results: valid for all languages (dwLCID 0) or for one.
    void SetValidated(bool bAllLanguages, DWORD dwLCID);
    DWORD GetValidatedLanguage() const { return m_dwValidatedLang; }
    // A validation that found problems, or was cancelled, leaves none in force.
    void ClearValidation();
    UINT GetValidationCount() const { return m_nValidationCount; }

    // Edits of the rows clear the validation.
    bool PutData(CBlock* pBlock) override;
    bool UpdateInPlace(CBlock* pBlock) override;
    bool InsertAtActive(UINT nType) override;
    void UndoInsert() override;
    bool DeleteActiveSelection() override;
    bool DoPaste() override;
    bool DoUndo() override;
    bool DoRedo(bool bRecovering = false) override;

    // ---- rows ----
    void InsertEntry(UINT nRow, CBlockEntry* pEntry) override;
    void RemoveEntry(UINT nRow) override;
    void ReplaceEntryFromHeader(UINT nRow, const CBlockEntry& fromHeader) override;
    QString GetTitle(UINT nRow) override;
    int GetIndent(UINT nRow) override;
    DWORD GetNormalColor(UINT nRow) override;
    DWORD GetHighlightColor(UINT nRow) override;
    UINT GetActiveRowIndex() override;
    // The number of elements (the rows without the end row).
    UINT GetElementCount() const { return m_nRowCount == 0 ? 0 : m_nRowCount - 1; }
    DWORD GetRowFlags(UINT nRow) const;
    // Row -1 is the active row.
    bool IsInTable(int iRow);
    UINT LastFlaggedIndex(UINT nStart, DWORD dwFlag);
    // Sets a table's or edit check's range (dwData: a row count, or
    // DATA_TO_NEXT_MARKER) and flags the rows it covers with dwFlag. The range
    // reaches the file with the row's next PutData, which writes its header.
    void SetDataWord(UINT nRow, DWORD dwData, DWORD dwFlag);
    static DWORD GetColorForType(UINT nType);
    void SetStatusCounts(bool bActive);
    // Whether the rows are drawn in the colours of their element kinds (the
    // main window's View > Colors).
    bool GetLineColor() const { return m_bLineColor; }
    void SetLineColor(bool bLineColor) { m_bLineColor = bLineColor; }

    // ---- settings records ----
    // Makes sure auxiliary entry nIndex exists; true when it has a block, with
    // the file positioned at it.
    bool PrepAuxEntry(UINT nIndex);
    // Reads the record of auxiliary entry nIndex into pItems: 1 read, 0 no block
    // stored, -1 the stored block did not read or parse.
    int ReadAuxRecord(UINT nIndex, CBlockItems* pItems);
    // Packs pItems and appends it as the entry's block when it differs from the
    // stored one. False when packing or writing failed. pbWritten says whether
    // a block was appended.
    bool WriteAuxRecord(UINT nIndex, CBlockItems* pItems, bool bSpecs, bool* pbWritten = nullptr);

    CBlockItems* GetDefaults() override { return &m_options; }
    std::unique_ptr<CBlockItems> MakeRowItems(UINT nKind, UINT nRow) override;
    COptsItems& GetOptions() { return m_options; }
    // False when the stored options did not parse; the options are then left
    // as they were (the caller decides whether to restore the defaults).
    bool ReadOptions();
    bool WriteOptions(bool bNewSpecs);
    // Loads the translations record and selects the language in it. Returns the
    // language's status: 1 its texts are already in that language, 0 they need
    // translating (also when the record did not read).
    UINT ReadTrans(DWORD dwLCID);
    void FreeTrans() { m_pTranslations.reset(); }
    CTransItems* GetTranslations() { return m_pTranslations.get(); }
    bool WriteTrans();
    void ReadTextures();
    bool WriteTextures();
    CTextureItems* GetTextures() { return m_pTextures.get(); }

    // ---- build options ----
    // The auxiliary index, product name and cache slot of a build mode; false
    // for a mode that has no build options.
    static bool BuildModeInfo(UINT nMode, UINT& nAux, QString& strName, int& nSlot);
    void LoadBuildOptions();
    void UnloadBuildOptions();
    bool IsBuildCacheLoaded() const { return m_bBuildCacheLoaded; }
    // The build options of a product: the cached record (do not free it) or a new
    // one (free it with FreeBuildOptions). A record never stored, or one that did
    // not read, starts from the options. Null for an unknown mode.
    CBuildItems* ReadBuildOptions(UINT nMode);
    // Writes the record when it changed; a written record is copied into the
    // options when it was of the current version or reports changes. A CAPI or
    // ACASI record's texture always goes to the textures record.
    bool WriteBuildOptions(CBuildItems* pBuildItems);
    void FreeBuildOptions(CBuildItems* pBuildItems);
    // Selects the language in the record and refreshes its fonts from the document.
    void SetFontsAndFolders(CBuildItems* pBuildItems, DWORD dwLCID);

    // ---- response cards ----
    // Stores a card's record under its name; its description becomes name, TAB,
    // label. False when the name is taken or the record could not be written.
    bool AddCard(const QString& strCard, const QString& strLabel, CCardItems* pItems);
    bool AnyCards() const override { return !m_cardMap.empty(); }
    bool CardExists(const QString& strCard) const override;
    // The card's record (caller owns it); null for a name not in the map. A
    // card whose record cannot be read is deleted from the map (no message)
    // and null returned.
    std::unique_ptr<CCardItems> GetCard(const QString& strCard) override;
    void DeleteCard(const QString& strCard);
    const std::map<QString, std::unique_ptr<CVekCard>>& GetCardMap() const { return m_cardMap; }
    // Renames the card in every data element that answers with it (exact
    // case); false when an element did not read or store, or on Cancel.
    // Elements already renamed stay renamed.
    bool ChangeCardName(const QString& strOld, const QString& strNew);
    // Adds a copy of a card: with bRename a taken name gets " Copy" appended
    // until it is free (the card keeps the name it got), without it a taken
    // name fails.
    bool PutCard(CCardItems* pCard, bool bRename);
    // The record of the table the active row lies in; null when the row is
    // not in a table or the table does not read.
    std::unique_ptr<CTableItems> ReadActiveTable();
    UINT GetNextCardIndex() const { return m_nNextCardIndex; }

    // ---- languages and fonts ----
    DWORD GetLCID();
    const std::vector<DWORD>& GetLanguages() const { return m_arrLCIDs; }
    // Adds a language with its font and audio script version 0.
    void AddLanguage(DWORD dwLCID, const CRichFontInfo& font);
    void RemoveLanguage(int nIndex);
    CRichFontInfo* GetFontForLng(DWORD dwLCID);
    CRichFontInfo& GetDefaultFont() { return m_defaultFont; }
    UINT GetAudioScriptVersion(int nIndex) const;
    void SetAudioScriptVersion(int nIndex, UINT nVersion);
    static bool IsLangUnicodeOnly(DWORD dwLCID);

    // ---- validation results kept in the trailer ----
    QMap<QString, UINT>& GetMarkerMap() { return m_markerMap; }
    CVarDict& GetDictionary() { return m_dictionary; }
    int m_nSiteVar = -1;
    int m_nSubjectVar = -1;
    int m_nGenderVar = -1;
    std::vector<UINT> m_arrIdVars;
    std::array<int, 4> m_arrDateTimeVars = { -1, -1, -1, -1 };
    int m_nInterviewerVar = -1;

    // ---- skip names ----
    void GetSkipNames();
    void FreeSkipNames() { m_skipNames.clear(); }
    const std::map<QString, CSkipElementRow>& GetSkipNameMap() const { return m_skipNames; }

    // ---- element records ----
    // A record of the element kind with the options as its default record,
    // holding a new element's defaults for a row inside a table or outside;
    // null for a row type that has no record.
    std::unique_ptr<CElementItems> NewElementItems(UINT nKind, bool bInTable);
    // The record of row nRow, read with the row's in-table state, with the
    // current language selected in it (added when the record lacked it). A new
    // element not yet stored holds a new element's defaults. Null for the end
    // row, a row out of range or a record that does not read (bReportError
    // shows why).
    std::unique_ptr<CElementItems> ReadElement(UINT nRow, bool bReportError = false);
    // Stores the record as the active row's new version when it holds something
    // the stored record does not. Neither the languages Process added since it
    // was read nor this build's later version of an older stored record count
    // by themselves. False when the record is not of the row's kind or could
    // not be packed or written; pbWritten says whether a version was stored.
    bool WriteElement(CElementItems* pItems, bool* pbWritten = nullptr);

    // ---- find and replace ----
    // Wrap states of a search: before wrapping, wrapped once, back at the
    // start row, back at the start field.
    enum FindWrap : int {
        FIND_WRAP_NONE = 0,
        FIND_WRAP_ONCE = 1,
        FIND_WRAP_START_ROW = 2,
        FIND_WRAP_START_FIELD = 3
    };
    // A new search from the location: wrap state 0, the start taken from it,
    // the card names sorted afresh.
    void FindStart(const CTextLocation& loc, DWORD dwFlags);
    // The next match from the location, in the rows and then the cards; with
    // pstrReplace every match is replaced where it is found. False when there
    // is none, when a row did not read (3088 shown) or when a replacement was
    // refused (FindReplaceResults says why).
    bool FindNext(DWORD dwLCID, const QString& strFind, DWORD dwFlags, CTextLocation& loc,
        const QString* pstrReplace = nullptr);
    bool FindinList(
        DWORD dwLCID, const QString& strFind, DWORD dwFlags, CTextLocation& loc, const QString* pstrReplace);
    // The record's fields from the location's field in the search direction.
    bool FindinElem(CTextFieldHost* pItems, int nFields, const QString& strFind, DWORD dwFlags,
        CTextLocation& loc, DWORD dwLCID, bool bStartRow);
    bool FindinCards(
        DWORD dwLCID, const QString& strFind, DWORD dwFlags, CTextLocation& loc, const QString* pstrReplace);
    // Replaces the match at the location in the record and stores the row or
    // card; false when a check refused it (the record's stored version stays)
    // or the write failed.
    bool ReplaceinElem(
        CElementItems* pItems, int nFind, const QString& strReplace, CTextLocation& loc, DWORD dwLCID);
    bool ReplaceinCard(
        CCardItems* pCard, int nFind, const QString& strReplace, CTextLocation& loc, DWORD dwLCID);
    // The replacements made since FindStart and the check message that stopped them.
    void FindReplaceResults(UINT& nCount, QString& strError) const
    {
        nCount = m_nReplaceCount;
        strError = m_strReplaceError;
    }
    // Where a refused replacement lay: an element row, or -1 for a card.
    int FindReplaceErrorRow() const { return m_iReplaceErrorRow; }
    // The name of card nIndex in the sorted list; empty out of range.
    QString FindReplaceCard(int nIndex) const;
    int GetFindWrap() const { return m_iFindWrap; }
    // True when the last search stopped at a row it could not read.
    bool FindStopped() const { return m_bFindStopped; }

    // ---- progress ----
    void InitProgress(const QString& strTitle, const QString& strMessage, UINT nCount) override;
    bool StepProgress() override;
    void DoneProgress() override;

    // ---- file state ----
    UINT GetFileVersion() const { return m_nFileVersion; }
    DWORD GetFormatLevel() const { return m_dwFormatLevel; }
    void SetFormatLevel(DWORD dwLevel) { m_dwFormatLevel = dwLevel; }

private:
    enum class ProgressState { Idle, Started, Timed, Dialog, Status, Quiet };

    CVekDocRows Rows() { return CVekDocRows(m_rowDirectory, m_nRowCount); }
    // After the block document opened or reverted a file: the end row in its
    // place and every row's flag word rebuilt from the row headers.
    void FixRowsAfterRead();
    void ResetDesignerState();
    // The document's own steps after the block document opened a file.
    bool AfterOpen();
    // A block file of another kind of this system (a control file, a data file or
    // warehouse) is said to be what it is, never offered for recovery; true when
    // the file is one.
    static bool RefuseOtherKind(platform::File& file, const QString& path);
    bool ReadDesignerTrailer(CBlock* pBlock);
    // Rewrites the header in place when the new one has the stored one's length.
    bool RewriteHeaderIfSameLength();
    bool AfterEdit(bool bOk);
    // The range a table or edit-check record in pBlock gives the row nRow (a
    // row count or DATA_TO_NEXT_MARKER) and the nesting bit of the rows it
    // covers; false for other kinds and records that do not parse.
    bool RangeOfRecord(UINT nRow, CBlock* pBlock, DWORD& dwData, DWORD& dwFlag);
    // The skip-name source in use: the one set, else the document's own.
    CSkipNameSource* SkipSource();
    // Whether row nRow is a new element whose record is not yet stored.
    bool IsNewElement(UINT nRow) const;

    COptsItems m_options;
    std::unique_ptr<CTransItems> m_pTranslations;
    std::unique_ptr<CTextureItems> m_pTextures;
    UINT m_nFileVersion = VEK_FILE_VERSION;
    DWORD m_dwFormatLevel = VEK_FORMAT_LEVEL;
    int m_nValidated = 0;
    UINT m_nValidationCount = 0;
    CVekDocFrame* m_pMainFrame = nullptr;
    CVekProgressDisplay* m_pProgress = nullptr;
    CSkipNameSource* m_pSkipSource = nullptr;
    std::unique_ptr<CSkipNameSource> m_pOwnSkipSource;
    UINT m_nNextCardIndex = AUX_FIRST_CARD;
    CVarDict m_dictionary;
    std::vector<DWORD> m_arrLCIDs;
    std::map<QString, std::unique_ptr<CVekCard>> m_cardMap;
    QMap<QString, UINT> m_markerMap;
    std::vector<UINT> m_arrAudioVersions;
    CRichFontInfo m_defaultFont;
    std::vector<std::unique_ptr<CRichFontInfo>> m_arrLangFonts;
    bool m_bLineColor = true;
    std::map<QString, CSkipElementRow> m_skipNames;
    DWORD m_dwValidatedLang = 0;
    QString m_strProgressTitle;
    QString m_strProgressMessage;
    UINT m_nProgressCount = 0;
    ProgressState m_progressState = ProgressState::Idle;
    std::int64_t m_nProgressStart = 0;
    std::array<std::unique_ptr<CBuildItems>, BUILD_CACHE_SLOTS> m_buildCache;
    // The search: wrap state, where it began, the card names in UTF-16 order.
    UINT CharSetFor(DWORD dwLCID);
    int m_iFindWrap = FIND_WRAP_NONE;
    int m_iFindStartRow = 0;
    int m_iFindStartField = -1;
    int m_iFindStartChar = -1;
    std::vector<QString> m_arrFindCards;
    UINT m_nReplaceCount = 0;
    QString m_strReplaceError;
    int m_iReplaceErrorRow = -1;
    bool m_bFindStopped = false;
    DWORD m_dwReplaceFlags = 0;
    bool m_bBuildCacheLoaded = false;
};
