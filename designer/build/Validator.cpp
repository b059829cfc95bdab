// Validation of a specification: the dictionary pass, the ID variables, the checking pass and the write-back.
#include "designer/build/Validator.h"

#include "common/Expr.h"
#include "common/VekEval.h"
#include "designer/build/BuildStrings.h"
#include "designer/build/SpanUnits.h"
#include "designer/build/VNForm.h"
#include "designer/model/CardItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/FormatItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/ReportItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "platform/Strings.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>

namespace {

// 100 * 1024 * 1024 bytes: a document file longer than this draws warning 452 in BetweenPasses.
constexpr std::int64_t kLargeFile = 104857600;
// The longest name CheckName accepts. One '&' in the name is not counted toward it.
constexpr UINT kMaxNameLength = 32;
// A check list with more codes than this is error 366. A pick-one list with more draws warning
// 367, but only for CAPI or ACASI elements that do not already use a drop-down.
constexpr size_t kMaxListCodes = 24;
// Only rankings answered on a card are held to this many items (error 580).
constexpr UINT kMaxCardRanks = 20;
// CheckScalePoints allows this many points when any point has a label in any language, and
// kMaxPlainPoints otherwise.
constexpr UINT kMaxLabelledPoints = 70;
constexpr UINT kMaxPlainPoints = 30;
// The speech command quoted in warning 192 is cut to this many characters.
constexpr qsizetype kMaxCommandText = 255;
// A date or time bound with this value counts as not given. Either bound left so draws warning 455
// for dates, and skips the special-code conflict test for both dates and times.
constexpr LONG kDateNone = 0x7FFFFFFE;

// Option fields naming the ID variables.
constexpr UINT kOptSiteVar = 2;
// BetweenPasses reads the ID variable names from these option fields and reports each name that
// has no data element.
constexpr UINT kOptInterviewerVar = 3;
constexpr UINT kOptInterviewVars = 7;
// Four consecutive fields, read as kOptFirstDateTimeVar + 0 to + 3 into the four slots of
// m_arrDateTimeVars.
constexpr UINT kOptFirstDateTimeVar = 8; // start date, start time, end date, end time
// The sites choice: 1 "at multiple sites" (the first of the two), 2 a single site.
constexpr int kMultipleSites = 1;
// When this option is non-zero, a report element warns about every interview ID variable collected
// after it.
constexpr UINT kOptSeveralInterviews = 6;

// Element-kind names of message 255.
constexpr UINT kStrGender = 12;
constexpr UINT kStrCheckList = 13;
constexpr UINT kStrInfo = 23;
constexpr UINT kStrEdit = 25;
constexpr UINT kStrSection = 27;
constexpr UINT kStrTable = 28;
constexpr UINT kStrMarker = 51;
constexpr UINT kStrSubjectID = 52;
constexpr UINT kStrRankList = 483;
constexpr UINT kStrReport = 3079;

// Pre-inserted into the marker map at every start, so a marker element of this name is recorded as
// a duplicate in FirstPass.
const QString kNextCat = QStringLiteral("NEXTCAT");
// Handled in CheckBranch before the map lookup, since no marker element defines it.
const QString kLastQues = QStringLiteral("LASTQUES");
// HasTableToken matches this in any case, but the &C test on a variable-name form in SecondData
// compares it against an upper-cased form.
const QString kTableToken = QStringLiteral("&C");

// The speech-synthesiser commands of an older text-to-speech engine that the
// interview programs no longer understand.
const QStringList kDECtalkCommands
    = { "com", "comma", "cp", "dv", "dial", "error", "index", "log", "mode", "name", "np", "nh", "nf", "nd",
          "nb", "nu", "nw", "nr", "nk", "nv", "peri", "period", "pp", "phon", "phoneme", "pitch", "play",
          "pron", "pronounce", "punc", "punct", "rate", "say", "skip", "sync", "tone", "volu", "volume" };

// Decimal text for substitutions the texts take as %s, such as the second element number in
// "duplicated in Element %s".
QString U(UINT n)
{
    return QString::number(n);
}

bool HasTableToken(const QString& str)
{
    return str.contains(kTableToken, Qt::CaseInsensitive);
}

bool HasTextToken(const QString& str)
{
    return str.contains(QStringLiteral("&TXT"), Qt::CaseInsensitive)
        || str.contains(QStringLiteral("&ALT"), Qt::CaseInsensitive)
        || str.contains(QStringLiteral("&LBL"), Qt::CaseInsensitive);
}

// Per-language arrays in a record are parallel to its language list, so this position indexes
// them. It is -1 when the record lacks the language.
int LangIndex(const CArrLCIDs& arr, DWORD dwLCID)
{
    const std::vector<DWORD>& all = arr.GetAll();
    const auto it = std::find(all.begin(), all.end(), dwLCID);
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

// The text of language dwLCID in a per-language array; empty when the record
// lacks the language.
QString LangText(const CArrLCIDs& arr, const std::vector<QString>& texts, DWORD dwLCID)
{
    const int i = LangIndex(arr, dwLCID);
    return i < 0 || static_cast<size_t>(i) >= texts.size() ? QString() : texts[static_cast<size_t>(i)];
}

// The number of digits of the widest code.
UINT CodeWidth(const std::vector<CCodeItem>& codes)
{
    // Starts at 1 so an empty code list still gives a width. A minus sign counts as a digit: codes
    // 7, 120 and -5 give 3.
    UINT nWidth = 1;
    for (const CCodeItem& code : codes)
        nWidth = std::max(nWidth, static_cast<UINT>(QString::number(code.m_iCode).size()));
    return nWidth;
}

} // namespace

// Per-row facts that FirstPass gathers and BetweenPasses, SecondPass and CheckDup read later, so
// no record has to be parsed for them twice.
struct CVekValidator::RowState
{
    // SecondPass skips any row whose kind is still 0. That covers both an unreadable record and a
    // data element whose response type has no width.
    UINT nKind = 0; // 0: the record could not be read
    DWORD dwAppl = 0;
    // Dictionary index of the row's variable. Inside a table, the category variables added after
    // it are read back as iVar + 1 onward.
    int iVar = -1;
    // Row of the earlier marker with the same name, or -1 when this marker is the first of its
    // name.
    int iDupMarker = -1;
    // Not owned: it points into m_resets, which Run clears at the end of every run, successful or
    // not.
    CZNReset* pReset = nullptr;
    QString strPrefix;
    UINT nInteger = 0;
    // The table element's row, copied into every row inside that table.
    UINT nTableRow = 0;
    // One character per table category, taken from the table items' suffixes and copied to each
    // row inside the table.
    QString strCategories;
    // Kept only on the table element's row: how many skips inside the table have no item ID of
    // their own. SecondPass uses it to number them category by category.
    UINT nTableSkips = 0;
};

CVekValidator::CVekValidator(CVekDoc& doc, CValidateDisplay* pDisplay)
    : m_doc(doc)
    , m_pDisplay(pDisplay)
{
}

CVekValidator::~CVekValidator() = default;

DWORD CVekValidator::GetRowAppl(UINT nRow) const
{
    // A row past the end has no applicability, and 0 never overlaps anything.
    return nRow < m_rows.size() ? m_rows[nRow].dwAppl : 0;
}

// ---- reporting ----

void CVekValidator::Error(UINT nElem, DWORD dwLCID, UINT nMsgID, const QStringList& subs)
{
    // Rows are 0-based, but entries are stored 1-based so that element 0 can mean "not tied to an
    // element".
    m_errors.AddError(nElem + 1, dwLCID, nMsgID, &subs);
    m_nLastFlagged = nElem;
    m_bValid = false;
    ++m_nErrors;
}

void CVekValidator::Warning(UINT nElem, DWORD dwLCID, UINT nMsgID, const QStringList& subs)
{
    m_errors.AddError(nElem + 1, dwLCID, nMsgID, &subs);
    m_nLastFlagged = nElem;
    m_bNoWarning = false;
    ++m_nWarnings;
}

void CVekValidator::Error(UINT nMsgID, const QStringList& subs)
{
    // Entries not tied to an element go in with element and language 0, do not move
    // m_nLastFlagged, and sort ahead of all element entries.
    m_errors.AddError(0, 0, nMsgID, &subs);
    m_bValid = false;
    ++m_nErrors;
}

void CVekValidator::Warning(UINT nMsgID, const QStringList& subs)
{
    m_errors.AddError(0, 0, nMsgID, &subs);
    m_bNoWarning = false;
    ++m_nWarnings;
}

void CVekValidator::BadBlock(UINT nElem)
{
    // Set so that SecondPass and CheckResponse stop at the end of the current row instead of
    // checking on with a half-read document.
    m_bBadBlock = true;
    m_bValid = false;
    m_doc.ClearValidation();
    if (m_pDisplay) {
        // The message takes the element number as users see it, 1-based, while the selected row
        // stays 0-based.
        m_pDisplay->ErrorBox(platform::FormatMessage(buildstr::Get(308), { nElem + 1 }));
        m_pDisplay->EndProgress();
        m_pDisplay->SelectRow(nElem);
    }
}

QString CVekValidator::LanguageName(DWORD dwLCID) const
{
    // Goes through a one-entry language list to get the display name.
    CArrLCIDs arr;
    arr.Add(dwLCID);
    return arr.GetLanguage(0);
}

bool CVekValidator::Step()
{
    // A cancel from the progress display stays set, so every later Step also fails and Run ends
    // with Cancel.
    if (m_pDisplay && !m_pDisplay->StepProgress())
        m_bCancelled = true;
    return !m_bCancelled;
}

// ---- the run ----

bool CVekValidator::Validate(DWORD dwLCID, UINT nMode, bool bIncludeTest)
{
    (void)nMode;
    // nMode is not used.
    const bool bClean = Run(dwLCID, bIncludeTest);
    // What was filled in goes after the file's last tail; without a tail of its
    // own a file the user never changed would open as a damaged one after a kill.
    m_doc.SealWriteBack();
    return bClean;
}

bool CVekValidator::Run(DWORD dwLCID, bool bIncludeTest)
{
    // Skips the run when this single language was already validated and no test responses are to
    // be checked. A run over all languages (dwLCID 0) always goes ahead.
    if (dwLCID != 0 && dwLCID == m_doc.GetValidatedLanguage() && !bIncludeTest)
        return true;
    if (!Start(dwLCID))
        return false;
    m_bIncludeTest = bIncludeTest;
    // A pass fails on cancel or on an unreadable record. Only a cancel calls Cancel, since
    // BadBlock has already cleared the validation itself.
    if (!FirstPass()) {
        if (m_bCancelled)
            Cancel();
        // Cleared on every exit, because RowState::pReset points into it.
        m_resets.clear();
        return false;
    }
    BetweenPasses();
    if (!SecondPass()) {
        if (m_bCancelled)
            Cancel();
        m_resets.clear();
        return false;
    }
    // Skip names are gathered only when no error was found; warnings alone do not prevent it.
    if (m_bValid)
        m_doc.GetSkipNames();
    m_resets.clear();
    // Taken before Finish, which resets m_bNoWarning to true whenever errors exist.
    const bool bClean = m_bValid && m_bNoWarning;
    Finish(dwLCID, bIncludeTest);
    return bClean;
}

bool CVekValidator::Start(DWORD dwLCID)
{
    // Either the one language asked for or every document language. Each per-language check loops
    // over this list.
    m_arrCheckLCIDs.clear();
    if (dwLCID != 0)
        m_arrCheckLCIDs.push_back(dwLCID);
    else
        m_arrCheckLCIDs = m_doc.GetLanguages();
    m_bValid = true;
    m_bNoWarning = true;
    m_bCancelled = false;
    m_bBadBlock = false;
    m_nErrors = 0;
    m_nWarnings = 0;
    m_nLastFlagged = 0;
    // Provisional: BetweenPasses recomputes it from the rows' gender applicability before the
    // second pass reads it.
    m_bGenderAscertained = true;
    m_iGenderElem = -1;
    m_nSkipIDs = m_nEditIDs = m_nInfoIDs = m_nSectIDs = 0;
    m_itemIDs.clear();
    m_pickOneCards.clear();
    m_errors.EmptyList();
    // With question numbers locked, each data element keeps the integer its
    // variable had at the last validation, found through the dictionary index
    // the element recorded then.
    m_oldQNums.clear();
    // The old integers must be copied before EmptyDict below empties the dictionary that holds
    // them. They are indexed by the variable index each element stored at the last validation.
    if (m_doc.GetOptions().GetInt(OPT_LOCK_QNUM) != 0) {
        const CVarDict& old = m_doc.GetDictionary();
        for (UINT i = 0; i < old.GetSize(); ++i) {
            const CVarItems* pOld = old.GetVar(static_cast<int>(i));
            m_oldQNums.push_back(pOld ? pOld->m_nQNum : 0);
        }
    }
    m_iFirstUnordered = -1;
    // The dictionary and marker map are rebuilt from scratch, so a variable or marker removed
    // since the last run leaves nothing behind.
    m_doc.GetDictionary().EmptyDict();
    m_doc.GetMarkerMap().clear();
    m_doc.GetMarkerMap().insert(kNextCat, MARKER_NEXTCAT_INDEX);
    // Every ID variable is reset to -1 (not found); BetweenPasses sets those the options name.
    m_doc.m_nSiteVar = m_doc.m_nSubjectVar = m_doc.m_nGenderVar = m_doc.m_nInterviewerVar = -1;
    m_doc.m_arrIdVars.clear();
    m_doc.m_arrDateTimeVars = { -1, -1, -1, -1 };
    // One fresh state per element, so no row keeps facts from an earlier run.
    m_rows.assign(m_doc.GetElementCount(), RowState());
    m_resets.clear();
    if (m_pDisplay)
        m_pDisplay->StartProgress(buildstr::Get(110), buildstr::Get(111), 2 * m_doc.GetElementCount());
    return true;
}

void CVekValidator::Cancel()
{
    // Both flags go false, so Run reports failure even if nothing was found before the cancel.
    m_bValid = false;
    m_bNoWarning = false;
    m_doc.ClearValidation();
    if (m_pDisplay) {
        m_pDisplay->EndProgress();
        m_pDisplay->ShowErrors(&m_errors, false, QString());
    }
    // The display is shown the list before it is emptied here, so it must not keep the pointer for
    // later reading.
    m_errors.EmptyList();
}

void CVekValidator::Finish(DWORD dwLCID, bool bIncludeTest)
{
    m_bIncludeTest = bIncludeTest;
    if (m_pDisplay)
        m_pDisplay->EndProgress();
    // Clean run. With several languages and only one checked, the document is marked validated for
    // that language alone, so a build still asks for the others; otherwise it is marked fully
    // validated.
    if (m_bValid && m_bNoWarning) {
        // A language checked alone leaves the others to be checked before a
        // build; the language is remembered so it is not checked twice.
        if (dwLCID != 0 && m_doc.GetLanguages().size() > 1)
            m_doc.SetValidated(false, dwLCID);
        else
            m_doc.SetValidated(true, 0);
        if (m_pDisplay)
            m_pDisplay->ShowErrors(&m_errors, false, QString());
        return;
    }
    // Entries are sorted by element so the window lists them in questionnaire order, with entries
    // not tied to an element first.
    m_errors.Sort();
    m_doc.ClearValidation();
    // After any error only m_bValid records the failure; warnings found alongside errors no longer
    // clear m_bNoWarning.
    if (m_nErrors != 0)
        m_bNoWarning = true;
    if (m_pDisplay) {
        m_pDisplay->ShowErrors(
            &m_errors, true, platform::FormatMessage(buildstr::Get(32), { m_doc.GetFileTitle() }));
        // Row 0 is selected once the list is shown.
        m_pDisplay->SelectRow(0);
    }
}

bool CVekValidator::OnValidate()
{
    // Checks every language with no test responses, so the early return in Run never applies here.
    // The confirmation (242) is shown only when neither errors nor warnings were found.
    if (!Validate(0, 0, false))
        return false;
    if (m_pDisplay)
        m_pDisplay->InformationBox(buildstr::Get(242));
    return true;
}

bool CVekValidator::CanValidate(bool bElementListActive) const
{
    // Offered only when the document is not already validated, has at least one element, and the
    // element list is the active view.
    return !m_doc.IsValidated() && m_doc.GetElementCount() >= 1 && bElementListActive;
}

// ---- helpers ----

DWORD CVekValidator::PackFlags(const CApplItems& appl, DWORD dwFlags)
{
    // The gender and mode bits and two further bits are cleared before the applicability record is
    // packed. m_arrModes[0..5] give men, women, paper-interviewer, paper-self, CAPI and ACASI;
    // HAPI and web come from their own fields.
    dwFlags &= ~(APPL_GENDERS | APPL_MODES | 0x300u);
    const auto on = [&](size_t i) { return appl.m_arrModes[i] != 0; };
    if (on(0))
        dwFlags |= APPL_MEN;
    if (on(1))
        dwFlags |= APPL_WOMEN;
    if (on(2))
        dwFlags |= APPL_PAPER_INTERVIEWER;
    if (on(3))
        dwFlags |= APPL_PAPER_SELF;
    if (on(4))
        dwFlags |= APPL_CAPI;
    if (on(5))
        dwFlags |= APPL_ACASI;
    if (appl.m_iHapi != 0)
        dwFlags |= APPL_HAPI;
    if (appl.m_iWeb != 0)
        dwFlags |= APPL_WEB;
    return dwFlags;
}

bool CVekValidator::Overlapping(DWORD dwRow1, DWORD dwRow2)
{
    // Rows overlap only when they share a gender and share a mode other than HAPI. Men/CAPI
    // against women/CAPI does not overlap, and neither does men/CAPI against men/ACASI.
    const DWORD dwModes = APPL_MODES & ~APPL_HAPI;
    return (dwRow1 & dwRow2 & APPL_GENDERS) != 0 && (dwRow1 & dwRow2 & dwModes) != 0;
}

bool CVekValidator::CheckName(UINT nElem, const QString& strName)
{
    // One '&' is not counted, so a table form such as "Q1&C" counts 3 characters. A name may begin
    // with '&', as an unexpanded form does.
    qsizetype nLength = strName.size();
    if (strName.contains(QLatin1Char('&')))
        --nLength;
    const bool bFirstOk = !strName.isEmpty() && (strName[0] == QLatin1Char('&') || strName[0].isLetter());
    if (nLength > static_cast<qsizetype>(kMaxNameLength) || !bFirstOk) {
        Error(nElem, 0, 313, { strName });
        return false;
    }
    return true;
}

// Two entries from one element never conflict. Entries whose rows share no mode also pass. Rows
// sharing gender and mode draw error 249 on both. Otherwise an identical type, width, response
// type and value set draws warning 436 on the later row, and anything else draws 249 on both.
bool CVekValidator::CheckDup(int iVar, int iEarlier)
{
    CVarDict& dict = m_doc.GetDictionary();
    CVarItems* pVar = dict.GetVar(iVar);
    CVarItems* pEarlier = dict.GetVar(iEarlier);
    if (!pVar || !pEarlier || pVar->m_nElem == pEarlier->m_nElem)
        return true;
    // The rows are ordered by position, so messages name the later and the earlier element
    // whichever index came in first.
    const UINT nLater = std::max(pVar->m_nElem, pEarlier->m_nElem);
    const UINT nFirst = std::min(pVar->m_nElem, pEarlier->m_nElem);
    const DWORD dwLater = GetRowAppl(nLater);
    const DWORD dwFirst = GetRowAppl(nFirst);
    if ((dwLater & dwFirst & APPL_MODES) == 0)
        return true;
    const QString& strName = pVar->m_strName;
    const auto both = [&] {
        Error(nLater, 0, 249, { strName, U(nFirst + 1) });
        Error(nFirst, 0, 249, { strName, U(nLater + 1) });
    };
    if (Overlapping(dwLater, dwFirst)) {
        both();
        return true;
    }
    bool bSame = pVar->m_iType == pEarlier->m_iType && pVar->m_nWidth == pEarlier->m_nWidth
        && pVar->m_iRespType == pEarlier->m_iRespType;
    if (bSame) {
        std::unique_ptr<CElementItems> pA = m_doc.ReadElement(nLater);
        std::unique_ptr<CElementItems> pB = m_doc.ReadElement(nFirst);
        auto* pDataA = dynamic_cast<CDataItems*>(pA.get());
        auto* pDataB = dynamic_cast<CDataItems*>(pB.get());
        if (!pDataA || !pDataB) {
            // When only one record reads as data, the unreadable one is blamed: a readable later
            // row means the earlier row is the bad one.
            BadBlock(pDataA ? nFirst : nLater);
            return false;
        }
        bSame = pDataA->GetResponseItems()->SameValues(pDataB->GetResponseItems());
    }
    if (bSame)
        Warning(nLater, 0, 436, { strName, U(nFirst + 1) });
    else
        both();
    return true;
}

void CVekValidator::CheckBranch(
    UINT nElem, int iKind, UINT& nSkipCount, const QString& strMarker, UINT nTableEnd, bool bCategoriesFirst)
{
    // Index of the last element; an empty document gives 0.
    const UINT nLast = m_doc.GetElementCount() == 0 ? 0 : m_doc.GetElementCount() - 1;
    // A count skip or NEXTCAT inside a categories-first table stays within
    // the category's pass: the builds reach its targets through the pass's
    // redirection entry, so neither is refused there.
    (void)bCategoriesFirst;
    switch (iKind) {
    case VBRANCH_SKIP:
        // A count skip from row 10 over 5 elements in a 12-element document (last index 11) lands
        // past the end, 15 > 11, so it is error 253. Inside a table, the table's last row is the
        // limit instead (355).
        if (nElem + nSkipCount > nLast)
            Error(nElem, 0, 253, { U(nSkipCount) });
        else if (nTableEnd != 0 && nElem + nSkipCount > nTableEnd)
            Error(nElem, 0, 355, { U(nSkipCount) });
        break;
    case VBRANCH_MARKER:
    case VBRANCH_LOOP_MARKER: {
        // Marker names are compared trimmed and upper-cased, the form FirstPass stored them in.
        const QString strName = strMarker.trimmed().toUpper();
        if (strName == kLastQues) {
            // LASTQUES is accepted only as a loop-back target; as a forward marker it is error
            // 3121.
            if (iKind == VBRANCH_MARKER)
                Error(nElem, 0, 3121);
            return;
        }
        // NEXTCAT needs a table; nTableEnd is 0 for rows outside one.
        if (strName == kNextCat) {
            if (nTableEnd == 0)
                Error(nElem, 0, 369);
            return;
        }
        const auto it = m_doc.GetMarkerMap().constFind(strName);
        if (it == m_doc.GetMarkerMap().constEnd()) {
            Error(nElem, 0, 252, { strMarker });
            return;
        }
        const UINT nTarget = it.value();
        if (iKind == VBRANCH_MARKER && nTarget < nElem) {
            Error(nElem, 0, 254, { strMarker });
            return;
        }
        if (iKind == VBRANCH_LOOP_MARKER && nTarget > nElem) {
            Error(nElem, 0, 376, { strMarker });
            return;
        }
        // A forward target is turned into the number of elements skipped: from row 10 to a marker
        // at row 15 skips 4.
        if (nTarget > nElem)
            nSkipCount = nTarget - nElem - 1;
        // Forward and loop-back targets alike must stay inside the branching row's table.
        if (nTableEnd != 0 && nTarget > nTableEnd)
            Error(nElem, 0, 356, { strMarker });
        break;
    }
    case VBRANCH_LOOP_COUNT:
        // A loop back cannot go further than the rows above the branch: from row 3, a loop back
        // over 4 is error 377.
        if (nSkipCount > nElem)
            Error(nElem, 0, 377, { U(nSkipCount) });
        break;
    default:
        break;
    }
}

// Whether an existing variable's type suits what the automatic element would compute: kinds 0 and
// 10 need a date, 1 and 11 a time, 2 and 7 a number, and any other kind text. SecondAuto turns the
// answer into warning 427 or error 428.
bool CVekValidator::CheckAutoType(int iAutoKind, const CVarItems& var)
{
    switch (iAutoKind) {
    case 0:
    case 10:
        return (var.m_iType & VT_DATE) != 0;
    case 1:
    case 11:
        return (var.m_iType & VT_TIME) != 0;
    case 2:
    case 7:
        return (var.m_iType & VT_NUMERIC) != 0;
    default:
        return (var.m_iType & VT_TEXT) != 0;
    }
}

void CVekValidator::CheckForDECtalkCommand(
    UINT nElem, DWORD dwLCID, const QString& strLanguage, const QString& strText)
{
    qsizetype nPos = 0;
    // Scans each "[:" ... "]" group and compares its first word, lower-cased, with the command
    // list. "[:rate 200]" matches on "rate" and is quoted whole. An unclosed group ends the scan.
    while ((nPos = strText.indexOf(QStringLiteral("[:"), nPos)) >= 0) {
        const qsizetype nEnd = strText.indexOf(QLatin1Char(']'), nPos + 2);
        if (nEnd < 0)
            return;
        const QString strCommand = strText.mid(nPos + 2, nEnd - nPos - 2);
        const QString strWord = strCommand.section(QLatin1Char(' '), 0, 0).toLower();
        if (kDECtalkCommands.contains(strWord))
            Warning(nElem, dwLCID, 192,
                { strText.mid(nPos, nEnd - nPos + 1).left(kMaxCommandText), strLanguage });
        nPos = nEnd + 1;
    }
}

void CVekValidator::CheckScalePoints(UINT nElem, const CRespScaleItems& scale)
{
    // Below two points the scale is an error, and the size warning is not also given.
    if (scale.m_nPoints < 2) {
        Error(nElem, 0, 224);
        return;
    }
    bool bLabels = false;
    for (const CRespScaleItems::Point& point : scale.m_arrPoints) {
        for (const QString& strLabel : point.arrLabels)
            bLabels = bLabels || !strLabel.isEmpty();
    }
    const UINT nMax = bLabels ? kMaxLabelledPoints : kMaxPlainPoints;
    // The limit is 70 once any point has a label in any language, and 30 otherwise. A scale with
    // m_iNumbers and m_iTicks both 2 is never warned.
    if (scale.m_nPoints > nMax && !(scale.m_iNumbers == 2 && scale.m_iTicks == 2))
        Warning(nElem, 0, 225);
}

void CVekValidator::CheckItemID(UINT nElem, UINT nCategoryRow, const QString& strItemID, QChar chCategory)
{
    const QString strUpper = strItemID.toUpper();
    QString strShown = strItemID;
    // For a category row the shown ID names its category: the given character, or else the letter
    // counted from 'A', so category row 2 with no character shows 'B'.
    if (nCategoryRow > 0) {
        const QChar ch
            = chCategory.isNull() ? QChar(static_cast<char16_t>(u'A' + nCategoryRow - 1)) : chCategory;
        strShown = platform::FormatMessage(buildstr::Get(576), { strItemID, ch });
    }
    CVarItems* pVar = nullptr;
    // IDs are compared upper-cased, first against variable names and then against earlier IDs. A
    // duplicate is reported against the first holder and not recorded, so the first stays the
    // reference.
    if (m_doc.GetDictionary().Lookup(strUpper, pVar) && pVar) {
        Error(nElem, 0, 575, { strShown, U(pVar->m_nElem + 1) });
        return;
    }
    const auto it = m_itemIDs.constFind(strUpper);
    if (it != m_itemIDs.constEnd()) {
        Error(nElem, 0, 574, { strShown, U(it.value().first + 1) });
        return;
    }
    m_itemIDs.insert(strUpper, { nElem, nCategoryRow });
}

bool CVekValidator::VarWidthAndType(const CDataItems& data, UINT& nWidth, int& iType)
{
    const CRespItems& resp = data.GetResponseItems();
    // A pick-one answered on a card drops the pick-one flag and is typed as a plain number.
    const bool bCard = data.m_iRespType == RT_CARD;
    switch (resp.GetResponseType()) {
    case RT_YESNO:
    case RT_GENDER:
        nWidth = 1;
        iType = VT_NUMERIC;
        return true;
    case RT_PICKONE:
        nWidth = CodeWidth(static_cast<const CRespPickOneItems&>(resp).m_arrCodes);
        iType = bCard ? VT_NUMERIC : VT_PICKONE | VT_NUMERIC;
        return true;
    case RT_CHECK:
        nWidth = static_cast<UINT>(static_cast<const CRespCheckItems&>(resp).m_arrItems.size());
        iType = VT_CHECK;
        return true;
    case RT_RANK: {
        const auto& rank = static_cast<const CRespRankItems&>(resp);
        // The number of ranks it takes: "All items" keeps whatever maximum an earlier choice left.
        nWidth = rank.MostRanked();
        iType = VT_RANKING | VT_NUMERIC;
        return true;
    }
    case RT_DATE: {
        const auto& date = static_cast<const CRespDateItems&>(resp);
        // Year of 2 or 4 digits, plus 2 for a month, plus 4 for month and day: a full date with a
        // four-digit year is 8 wide. A year-only date (components 2) is a plain number.
        nWidth = (date.m_iYearFormat == 1 || date.m_iYearFormat == 2) ? 2 : 4;
        if (date.m_iComponents == 1)
            nWidth += 2;
        else if (date.m_iComponents == 0)
            nWidth += 4;
        iType = date.m_iComponents == 2 ? VT_NUMERIC : VT_DATE;
        return true;
    }
    case RT_TIME: {
        const auto& time = static_cast<const CRespTimeItems&>(resp);
        if (time.m_iComponents == 2) {
            nWidth = 2;
            iType = VT_NUMERIC;
        } else {
            // An hour alone (components 2) is a 2-digit number, hours and minutes are 4 wide, and
            // a full time is 6.
            nWidth = time.m_iComponents == 0 ? 6 : 4;
            iType = VT_TIME;
        }
        return true;
    }
    case RT_SPAN: {
        // A record saved before the digit count followed the range holds the page's default of 2.
        const auto& span = static_cast<const CRespSpanItems&>(resp);
        nWidth = std::max(span.m_nDigits, span.NeededDigits());
        iType = VT_SPAN;
        return true;
    }
    case RT_MONEY:
    case RT_NUMBER: {
        const auto& number = static_cast<const CRespNumberItems&>(resp);
        // Decimals add their count plus one for the point: 5 digits with 2 decimals is 8 wide.
        nWidth = number.NeededDigits() + (number.m_nDecimals != 0 ? number.m_nDecimals + 1 : 0);
        iType = VT_NUMERIC;
        return true;
    }
    case RT_SCALE: {
        // A record saved before the digit count followed the special codes holds one too small for them.
        const auto& scale = static_cast<const CRespScaleItems&>(resp);
        nWidth = std::max(scale.m_nDigits, scale.NeededDigits());
        iType = VT_NUMERIC;
        return true;
    }
    case RT_TEXT: {
        const auto& text = static_cast<const CRespTextItems&>(resp);
        nWidth = text.m_nMaxLength;
        iType = VT_TEXT | (text.m_iNoSpecialChars != 0 ? VT_TEXT_OPTION : 0);
        return true;
    }
    case RT_PATTERN: {
        // A custom pattern's answer is the text it shows, literals included.
        const auto& pattern = static_cast<const CRespPatternItems&>(resp);
        // A ZIP pattern is a number of a fixed width. Any other pattern is text as wide as the
        // pattern itself.
        if (pattern.IsZip()) {
            nWidth = CRespPatternItems::ZIP_WIDTH;
            iType = VT_NUMERIC;
        } else {
            nWidth = static_cast<UINT>(pattern.m_strCustom.size());
            iType = VT_TEXT;
        }
        return true;
    }
    default:
        return false;
    }
}

bool CVekValidator::AutoWidthAndType(int iAutoKind, UINT& nWidth, int& iType)
{
    struct Kind
    {
        int iType;
        UINT nWidth;
    };
    static constexpr Kind kKinds[]
        = { { 0x1002, 8 }, { 0x1004, 8 }, { 0x1001, 4 }, { 0x1010, 100 }, { 0x1010, 7 }, { 0x1010, 260 },
              { 0x1010, 0 }, { 0x1001, 9 }, { 0x1010, 128 }, { 0x1010, 16 }, { 0x1003, 4 }, { 0x1005, 4 } };
    // Indexed by automatic kind. A kind outside the table returns false and leaves both outputs as
    // they were.
    if (iAutoKind < 0 || static_cast<size_t>(iAutoKind) >= std::size(kKinds))
        return false;
    nWidth = kKinds[iAutoKind].nWidth;
    iType = kKinds[iAutoKind].iType;
    return true;
}

// Recomputes the string-comparison and table-category flags of every variable token from the
// dictionary. The flags are cleared first, so none left from an earlier validation stays. A
// table-link of -2 marks a table element's main variable, as FirstPass sets it.
void MarkVariableTokens(CExpr& expr, const CVarDict& dict)
{
    for (DWORD& dwToken : expr.m_Tokens) {
        WORD wType = TokenType(dwToken);
        const WORD wIndex = TokenIndex(dwToken);
        if (ExprKindOf(wType) != ExprKind::Var || wIndex >= expr.m_ElemNums.size())
            continue;
        const CVarItems* pVar = dict.GetVar(static_cast<int>(expr.m_ElemNums[wIndex]));
        wType &= static_cast<WORD>(~(TF_REL_STRING | TF_TABLE_CAT));
        if (pVar && (pVar->m_iType & VT_TEXT) != 0)
            wType |= TF_REL_STRING;
        if (pVar && pVar->m_iTableLink == -2)
            wType |= TF_TABLE_CAT;
        dwToken = MakeToken(wType, wIndex);
    }
}

bool CVekValidator::CheckVars(UINT nElem, CExpr& expr, bool bInTable)
{
    CVarDict& dict = m_doc.GetDictionary();
    // Every name is resolved before any token is touched. One unresolved name returns false with
    // the tokens unmarked and the type walk skipped.
    expr.m_ElemNums = QList<DWORD>(expr.m_VarNames.size(), 0);
    bool bAll = true;
    for (qsizetype i = 0; i < expr.m_VarNames.size(); ++i) {
        const QString strName = expr.m_VarNames[i].trimmed().toUpper();
        // Outside a table no referenced name may carry the category token (303).
        if (!bInTable && HasTableToken(strName)) {
            Error(nElem, 0, 303);
            bAll = false;
            continue;
        }
        CVarItems* pVar = nullptr;
        if (!dict.Lookup(strName, pVar) || !pVar) {
            Error(nElem, 0, 251, { expr.m_VarNames[i] });
            bAll = false;
            continue;
        }
        // A variable collected at this element or later has no value yet when the expression runs
        // (314).
        if (pVar->m_nElem >= nElem) {
            Error(nElem, 0, 314, { expr.m_VarNames[i] });
            bAll = false;
            continue;
        }
        expr.m_ElemNums[i] = pVar->m_nIndex;
    }
    if (!bAll)
        return false;
    MarkVariableTokens(expr, dict);
    int iPos = 0;
    // Each GetTokenType call consumes one whole expression in prefix order. The loop walks
    // successive top-level expressions until punctuation, a bad token, or the end, where a damaged
    // walk also leaves iPos.
    while (iPos < expr.m_Tokens.size()) {
        const WORD wType = TokenType(expr.m_Tokens[iPos]);
        if (ExprKindOf(wType) == ExprKind::Punc || ExprKindOf(wType) == ExprKind::Bad)
            break;
        GetTokenType(nElem, expr, iPos, false, 0);
    }
    return true;
}

int CVekValidator::GetTokenType(
    UINT nElem, CExpr& expr, int& iPos, bool bNumbersOnly, int iDatePart, int nDepth)
{
    // A damaged token array ends the walk; it cannot run past the tokens or
    // nest without end.
    constexpr int kMaxDepth = 256;
    // A position out of range or nesting past the limit moves iPos to the end so every caller's
    // loop stops, and answers as a number.
    if (iPos < 0 || iPos >= expr.m_Tokens.size() || nDepth > kMaxDepth) {
        iPos = static_cast<int>(expr.m_Tokens.size());
        return 1;
    }
    // Operators come before their operands, so iPos moves past this token before any operand is
    // walked.
    const int iAt = iPos++;
    const DWORD dwToken = expr.m_Tokens[iAt];
    const WORD wType = TokenType(dwToken);
    const WORD wIndex = TokenIndex(dwToken);
    const auto walk = [&](bool bNumbers, int iPart = 0) {
        return GetTokenType(nElem, expr, iPos, bNumbers, iPart, nDepth + 1);
    };
    switch (ExprKindOf(wType)) {
    case ExprKind::String:
        return 0;
    case ExprKind::Var: {
        if (wIndex >= expr.m_ElemNums.size())
            return 1;
        CVarDict& dict = m_doc.GetDictionary();
        const CVarItems* pVar = dict.GetVar(static_cast<int>(expr.m_ElemNums[wIndex]));
        if (!pVar)
            return 1;
        // Year(), Month() or Day() applied to a date variable without a Y sub-variable, which is a
        // date with no separate parts, draws warning 600, 610 or 611, chosen by iDatePart - 1.
        if (iDatePart != 0 && pVar->m_iRespType == RT_DATE
            && !dict.Lookup(pVar->m_strName + QLatin1Char('Y'))) {
            static constexpr UINT kDateMessages[] = { 600, 610, 611 };
            Warning(nElem, 0, kDateMessages[iDatePart - 1]);
        }
        const bool bText = (pVar->m_iType & VT_TEXT) != 0;
        if (bText && bNumbersOnly)
            Error(nElem, 0, 280, { pVar->m_strName });
        // 0 means text and 1 a number; relations and IF take their result from these codes.
        return bText ? 0 : 1;
    }
    case ExprKind::List:
        // wIndex holds how many elements the list has.
        for (WORD i = 0; i < wIndex && iPos < expr.m_Tokens.size(); ++i)
            walk(false);
        return 1;
    case ExprKind::Func: {
        // The argument count is in the token's low nibble. Functions outside bAnyType take only
        // numbers, so a text variable among their arguments is error 280.
        const int nArgs = wType & TF_NIBBLE_MASK;
        const bool bAnyType = wIndex == FN_IF || wIndex == FN_LENGTH || wIndex == FN_SUBSTRING
            || wIndex == FN_CONCAT || wIndex == FN_DBSTATUS || wIndex == FN_DBVALUE
            || wIndex == FN_STRINGTONUMBER;
        const int iPart = wIndex == FN_YEAR ? 1 : wIndex == FN_MONTH ? 2 : wIndex == FN_DAY ? 3 : 0;
        int iResult = 1;
        for (int i = 0; i < nArgs; ++i) {
            const int iArg = walk(!bAnyType, iPart);
            // IF takes the type of its second argument, the value it yields when the condition
            // holds.
            if (wIndex == FN_IF && i == 1)
                iResult = iArg;
        }
        // These functions always give text, whatever their arguments.
        if (wIndex == FN_SUBSTRING || wIndex == FN_CONCAT || wIndex == FN_SHORTDATE || wIndex == FN_LONGDATE
            || wIndex == FN_DBSTATUS || wIndex == FN_DBVALUE)
            return 0;
        return iResult;
    }
    case ExprKind::LogOp:
        walk(false);
        if (wIndex != LOP_NOT)
            walk(false);
        return 1;
    case ExprKind::NumOp:
        walk(true);
        if (wIndex != NOP_NEGATE)
            walk(true);
        return 1;
    case ExprKind::Rel: {
        // The left operand alone decides whether the relation compares strings. That flag is
        // written back into the relation's own token, and the right operand is walked only to move
        // past it.
        const int iLeft = walk(false);
        walk(false);
        WORD wRel = static_cast<WORD>(wType & ~TF_REL_STRING);
        if (iLeft == 0)
            wRel |= TF_REL_STRING;
        expr.m_Tokens[iAt] = MakeToken(wRel, wIndex);
        return 1;
    }
    default:
        return 1;
    }
}

void CVekValidator::CheckVToks(UINT nElem, const QString& strText)
{
    // Substitution forms: "&&" is a literal ampersand and is skipped. "&[x]" shows a value.
    // "&{x}", or "&\{x\}" in rich text, and "&*name" or "&?name" (letters, digits and underscores)
    // refer to a question. For example, "Age &[AGE]" checks AGE.
    for (qsizetype i = 0; i + 1 < strText.size(); ++i) {
        if (strText[i] != QLatin1Char('&'))
            continue;
        if (strText[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        const QChar c = strText[i + 1];
        QString strToken;
        if (c == QLatin1Char('[')) {
            const qsizetype nEnd = strText.indexOf(QLatin1Char(']'), i + 2);
            if (nEnd < 0)
                continue;
            strToken = strText.mid(i + 2, nEnd - i - 2);
            i = nEnd;
        } else if (c == QLatin1Char('{')
            || (c == QLatin1Char('\\') && i + 2 < strText.size() && strText[i + 2] == QLatin1Char('{'))) {
            // Rich text stores the braces escaped: "\{" ... "\}".
            const qsizetype nStart = i + (c == QLatin1Char('{') ? 2 : 3);
            const qsizetype nEnd = strText.indexOf(QLatin1Char('}'), nStart);
            if (nEnd < 0)
                continue;
            strToken = strText.mid(nStart, nEnd - nStart);
            if (strToken.endsWith(QLatin1Char('\\')))
                strToken.chop(1);
            i = nEnd;
        } else if (c == QLatin1Char('*') || c == QLatin1Char('?')) {
            qsizetype j = i + 2;
            while (j < strText.size() && (strText[j].isLetterOrNumber() || strText[j] == QLatin1Char('_')))
                ++j;
            strToken = strText.mid(i + 2, j - i - 2);
            i = j - 1;
        } else {
            continue;
        }
        // Only "&[" counts as the value form; every other form is checked as a question reference.
        if (!strToken.trimmed().isEmpty())
            CheckIfVarCollected(nElem, strToken.trimmed(), c != QLatin1Char('['));
    }
}

void CVekValidator::CheckIfVarCollected(UINT nElem, const QString& strToken, bool bQuestionForm)
{
    CVarDict& dict = m_doc.GetDictionary();
    bool bNumber = false;
    // A numeric token is a dictionary index; any other is a name, looked up upper-cased.
    const UINT nIndex = strToken.toUInt(&bNumber);
    const CVarItems* pVar = nullptr;
    if (bNumber) {
        pVar = dict.GetVar(static_cast<int>(nIndex));
    } else {
        // A name the text still holds is one no dictionary entry had.
        CVarItems* pNamed = nullptr;
        if (dict.Lookup(strToken.toUpper(), pNamed))
            pVar = pNamed;
    }
    if (!pVar) {
        Error(nElem, 0, 307, { strToken });
        return;
    }
    // Only "&[...]" shows a value; the note, probe and question-text forms read the
    // question that asks the variable, and an automatic variable has none.
    if (bQuestionForm && (pVar->m_iType & VT_AUTOMATIC) != 0) {
        Error(nElem, 0, 3096, { pVar->m_strName });
        return;
    }
    // A variable collected at this element or later has nothing to substitute yet (321).
    if (pVar->m_nElem >= nElem)
        Error(nElem, 0, 321, { pVar->m_strName });
}

bool CVekValidator::StoreRecord(UINT nRow, CElementItems& items)
{
    // The whole record is packed again and written over the current one. A pack or write failure
    // returns false with no message, and the callers shown ignore the result.
    CBlock packed(GROW_RECORD);
    packed.SetPosition(0);
    if (!items.PackData(&packed))
        return false;
    m_doc.SetCurrentRow(nRow);
    if (!m_doc.UpdateInPlace(&packed))
        return false;
    // The record changed for validation's own sake: the result still holds.
    m_doc.SetModifiedFlag(true, false);
    return true;
}

void CVekValidator::GiveItemID(UINT nRow, QString& strItemID, UINT nStringID, UINT& nCount, bool& bChanged)
{
    // Only an empty ID takes a generated one, so the counter advances only for those: the third
    // generated edit ID is 473 filled with 3. User IDs are still checked for clashes.
    if (strItemID.isEmpty()) {
        strItemID = platform::FormatMessage(buildstr::Get(nStringID), { ++nCount });
        bChanged = true;
    }
    CheckItemID(nRow, 0, strItemID);
}

// ---- first pass ----

bool CVekValidator::FirstPass()
{
    CVarDict& dict = m_doc.GetDictionary();
    const UINT nCount = m_doc.GetElementCount();
    std::vector<UINT> sections;
    // Row of the table being crossed, or -1. It resets at the first row outside a table, so
    // categories never leak past the table's end.
    int iTableRow = -1;
    // Integer set by a format element, held for the next data element, which consumes it.
    int iPendingNumber = -1;
    for (UINT nRow = 0; nRow < nCount; ++nRow) {
        if (!Step())
            return false;
        RowState& row = m_rows[nRow];
        const bool bInTable = (m_doc.GetRowFlags(nRow) & ROW_IN_TABLE) != 0;
        // A table row lends its categories to each following in-table row, which FirstPass and
        // SecondPass use to make one variable per category.
        if (!bInTable && iTableRow >= 0)
            iTableRow = -1;
        if (bInTable && iTableRow >= 0) {
            row.nTableRow = static_cast<UINT>(iTableRow);
            row.strCategories = m_rows[static_cast<size_t>(iTableRow)].strCategories;
        }
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(nRow);
        // An unreadable record is reported and keeps kind 0, so SecondPass skips it.
        if (!pItems) {
            Error(nRow, 0, 247);
            continue;
        }
        row.nKind = m_doc.GetType(nRow);
        switch (row.nKind) {
        case ITEM_SECTION: {
            auto& sect = static_cast<CSectItems&>(*pItems);
            // A section's applicability is packed now, so later data elements can test which
            // sections reach the same audience.
            row.dwAppl = PackFlags(sect.m_appl, 0);
            if (sect.m_iResetInteger != 0)
                row.dwAppl |= APPL_RESETS_INTEGER;
            // A reset is recorded when the section restarts the prefix or the integer. Both
            // settings are kept, since either may be off.
            if (sect.m_iResetPrefix != 0 || sect.m_iResetInteger != 0) {
                auto pReset = std::make_unique<CZNReset>();
                pReset->m_nElem = nRow;
                pReset->m_bResetPrefix = sect.m_iResetPrefix != 0;
                pReset->m_strPrefix = sect.m_strPrefix;
                pReset->m_bResetInteger = sect.m_iResetInteger != 0;
                pReset->m_nInteger = sect.m_nInteger;
                row.pReset = pReset.get();
                m_resets.push_back(std::move(pReset));
            }
            sections.push_back(nRow);
            break;
        }
        case ITEM_DATA: {
            auto& data = static_cast<CDataItems&>(*pItems);
            row.dwAppl = PackFlags(data.m_appl, 0);
            // The question number: an overlapping section new since the last
            // overlapping data element may reset it, a format element sets it.
            int iData = -1;
            // Numbers continue per audience: the nearest earlier data element with a variable and
            // overlapping applicability. Men-only and women-only elements therefore run separate
            // sequences.
            for (int i = static_cast<int>(nRow) - 1; i >= 0 && iData < 0; --i) {
                const RowState& earlier = m_rows[static_cast<size_t>(i)];
                if (earlier.nKind == ITEM_DATA && earlier.iVar >= 0
                    && Overlapping(earlier.dwAppl, row.dwAppl))
                    iData = i;
            }
            int iSection = -1;
            for (auto it = sections.rbegin(); it != sections.rend() && iSection < 0; ++it) {
                if (Overlapping(m_rows[*it].dwAppl, row.dwAppl))
                    iSection = static_cast<int>(*it);
            }
            QString strPrefix = iData >= 0 ? m_rows[static_cast<size_t>(iData)].strPrefix
                                           : m_doc.GetOptions().GetString(OPT_QNUM_PREFIX);
            UINT nInt = 1;
            bool bReset = false;
            // A section reset counts only when the section comes after that element; a section
            // before it was already used by it.
            if (iSection > iData) {
                if (const CZNReset* pReset = m_rows[static_cast<size_t>(iSection)].pReset) {
                    if (pReset->m_bResetPrefix)
                        strPrefix = pReset->m_strPrefix;
                    if (pReset->m_bResetInteger) {
                        nInt = pReset->m_nInteger;
                        bReset = true;
                    }
                }
            }
            // A pending format integer overrides any section reset and is used once.
            if (iPendingNumber >= 0) {
                nInt = static_cast<UINT>(iPendingNumber);
                bReset = true;
                iPendingNumber = -1;
            }
            // Without a reset the number continues. With increment on it is the previous integer +
            // 1. Otherwise the suffix's leading digits are used ("12b" gives 12), or the previous
            // integer when the suffix starts with none ("b").
            if (!bReset && iData >= 0) {
                const UINT nEarlier = m_rows[static_cast<size_t>(iData)].nInteger;
                if (data.m_iIncrement != 0) {
                    nInt = nEarlier + 1;
                } else {
                    static const QRegularExpression digits(QStringLiteral("^\\d+"));
                    const QRegularExpressionMatch m = digits.match(data.m_strSuffix);
                    nInt = m.hasMatch() ? m.captured(0).toUInt() : nEarlier;
                }
            }
            // With locking, a non-zero old integer replaces the computed one. The first row where
            // the computed number ran past the locked one is kept for warning 325.
            if (data.m_iVarIndex >= 0 && static_cast<size_t>(data.m_iVarIndex) < m_oldQNums.size()) {
                const UINT nLocked = m_oldQNums[static_cast<size_t>(data.m_iVarIndex)];
                if (nLocked > 0) {
                    if (nInt > nLocked && m_iFirstUnordered < 0)
                        m_iFirstUnordered = static_cast<int>(nRow);
                    nInt = nLocked;
                }
            }
            row.strPrefix = strPrefix;
            row.nInteger = nInt;
            const QString strLabel = strPrefix + U(nInt) + data.m_strSuffix;
            // Names are upper-cased here, so all dictionary lookups compare upper-case names.
            const QString strName
                = CVNForm::GetName(data.m_strVarName, strPrefix, nInt, data.m_strSuffix).toUpper();
            UINT nWidth = 0;
            int iType = 0;
            // A response type with no width cannot give a variable: the row is marked unusable for
            // the second pass.
            if (!VarWidthAndType(data, nWidth, iType)) {
                Error(nRow, 0, 247);
                row.nKind = 0;
                break;
            }
            // Each entry carries this row's element, integer, width and types. The returned index
            // is the one the row and the expressions refer to.
            auto add = [&](const QString& strVarName, const QString& strQNum, int iLink) {
                auto* pVar = new CVarItems;
                pVar->m_strName = strVarName;
                pVar->m_strQNum = strQNum;
                pVar->m_nQNum = nInt;
                pVar->m_nElem = nRow;
                pVar->m_nWidth = nWidth;
                pVar->m_iType = iType;
                pVar->m_iRespType = data.m_iRespType;
                pVar->m_iTableLink = iLink;
                return static_cast<int>(dict.Add(pVar));
            };
            // Outside a table there is one variable, with link -1. Inside a table the main
            // variable takes -2, and each category adds one more, linked to the main index, with
            // &C replaced by the category upper-cased in the name and as is in the label.
            if (!bInTable) {
                row.iVar = add(strName, strLabel, -1);
            } else {
                row.iVar = add(strName, strLabel, -2);
                for (const QChar ch : row.strCategories) {
                    QString strCatName = strName;
                    QString strCatLabel = strLabel;
                    strCatName.replace(kTableToken, QString(ch).toUpper(), Qt::CaseInsensitive);
                    strCatLabel.replace(kTableToken, QString(ch), Qt::CaseInsensitive);
                    add(strCatName, strCatLabel, row.iVar);
                }
            }
            break;
        }
        case ITEM_MARKER: {
            // The first marker of a name keeps the map slot; a later one only remembers where the
            // first is, for error 250 on both.
            const QString strName = static_cast<CMarkerItems&>(*pItems).m_strMarkerID.trimmed().toUpper();
            const auto it = m_doc.GetMarkerMap().constFind(strName);
            if (it == m_doc.GetMarkerMap().constEnd())
                m_doc.GetMarkerMap().insert(strName, nRow);
            else
                row.iDupMarker = static_cast<int>(it.value());
            break;
        }
        case ITEM_AUTO: {
            auto& autoItems = static_cast<CAutoItems&>(*pItems);
            const QString strName = autoItems.m_strVarName.trimmed().toUpper();
            CVarItems* pVar = nullptr;
            // An automatic element naming an existing variable reuses its index, so the duplicate
            // checks in SecondAuto can follow the name. Otherwise it makes an entry of its own.
            if (dict.Lookup(strName, pVar) && pVar) {
                row.iVar = static_cast<int>(pVar->m_nIndex);
            } else {
                auto* pNew = new CVarItems;
                pNew->m_strName = strName;
                pNew->m_strQNum = QStringLiteral("Calculated");
                pNew->m_nElem = nRow;
                AutoWidthAndType(autoItems.m_iAutoKind, pNew->m_nWidth, pNew->m_iType);
                row.iVar = static_cast<int>(dict.Add(pNew));
            }
            break;
        }
        case ITEM_TABLE: {
            auto& table = static_cast<CTableItems&>(*pItems);
            // One category per table item, in item order; the characters are the category codes
            // used for &C.
            for (const CTableItem& item : table.m_arrItems)
                row.strCategories += item.m_chSuffix;
            iTableRow = static_cast<int>(nRow);
            break;
        }
        case ITEM_SKIP:
            // Only skips without an item ID are counted, because only they need generated
            // per-category IDs in SecondPass.
            if (bInTable && iTableRow >= 0 && static_cast<CSkipItems&>(*pItems).m_strItemID.isEmpty())
                ++m_rows[static_cast<size_t>(iTableRow)].nTableSkips;
            break;
        case ITEM_FORMAT: {
            auto& format = static_cast<CFormatItems&>(*pItems);
            // Held until the next data element, whatever rows lie in between.
            if (format.m_iResetInteger != 0)
                iPendingNumber = static_cast<int>(format.m_nInteger);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// ---- between the passes ----

void CVekValidator::BetweenPasses()
{
    CVarDict& dict = m_doc.GetDictionary();
    const COptsItems& opts = m_doc.GetOptions();
    // Trimmed and upper-cased like the dictionary's names; -1 when no variable has the name.
    const auto find = [&](const QString& strName) {
        CVarItems* pVar = nullptr;
        return dict.Lookup(strName.trimmed().toUpper(), pVar) && pVar ? static_cast<int>(pVar->m_nIndex) : -1;
    };
    const QString strSite = opts.GetString(kOptSiteVar).trimmed();
    // A site variable is optional, but one that is named must exist.
    if (!strSite.isEmpty()) {
        m_doc.m_nSiteVar = find(strSite);
        if (m_doc.m_nSiteVar < 0)
            Error(330, { strSite });
    }
    const QString strSubject = opts.GetString(OPT_SUBJECT_VAR).trimmed();
    // A missing subject ID is only a warning; a named one that does not exist is an error.
    if (strSubject.isEmpty()) {
        Warning(454);
    } else {
        m_doc.m_nSubjectVar = find(strSubject);
        if (m_doc.m_nSubjectVar < 0)
            Error(297, { strSubject });
    }
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    // The interview ID option may list several names, separated by commas and/or white space:
    // "SITE, WAVE" gives two.
    for (const QString& strName : opts.GetString(kOptInterviewVars).split(separators, Qt::SkipEmptyParts)) {
        const int iVar = find(strName);
        if (iVar < 0)
            Error(347, { strName });
        else
            m_doc.m_arrIdVars.push_back(static_cast<UINT>(iVar));
    }
    const QString strInterviewer = opts.GetString(kOptInterviewerVar).trimmed();
    if (!strInterviewer.isEmpty()) {
        m_doc.m_nInterviewerVar = find(strInterviewer);
        if (m_doc.m_nInterviewerVar < 0)
            Error(375, { strInterviewer });
    }
    // Each of the four date/time slots is optional; an empty option keeps its slot at -1.
    for (UINT i = 0; i < m_doc.m_arrDateTimeVars.size(); ++i) {
        const QString strName = opts.GetString(kOptFirstDateTimeVar + i).trimmed();
        if (strName.isEmpty())
            continue;
        m_doc.m_arrDateTimeVars[i] = find(strName);
        if (m_doc.m_arrDateTimeVars[i] < 0)
            Error(353, { strName });
    }
    if (const platform::File* pFile = m_doc.GetFile(); pFile && pFile->Length() > kLargeFile)
        Warning(452);
    // Numbers out of sequence are what locking them after an insertion gives: the
    // author is told, and the questionnaire still builds.
    if (m_iFirstUnordered >= 0)
        Warning(static_cast<UINT>(m_iFirstUnordered), 0, 325);

    // The union of gender bits over data and section rows. Only when it covers both genders does
    // gender count as not ascertained. For example, if every row is men-only the union is men
    // alone, and no row draws 296.
    DWORD dwGenders = 0;
    for (const RowState& row : m_rows) {
        if (row.nKind == ITEM_DATA || row.nKind == ITEM_SECTION)
            dwGenders |= row.dwAppl & APPL_GENDERS;
    }
    m_bGenderAscertained = dwGenders != APPL_GENDERS;
}

// ---- second pass ----

bool CVekValidator::SecondPass()
{
    const UINT nCount = m_doc.GetElementCount();
    int iTableRow = -1;
    UINT nTableEnd = 0;
    bool bTableData = false;
    bool bCategoriesFirst = false;
    UINT nLastInteger = 0;
    // Skips without an ID inside a table are numbered category by category:
    // the table's first category takes the numbers after those used before
    // it, each further category the next run of the table's skip count.
    UINT nSkipBase = 0;
    UINT nSkipInTable = 0;
    // Closes the open table: error 348 if it held no data element. The skip counter then moves
    // past every number the table's categories used: base 4, 2 ID-less skips and 3 categories give
    // 10. A table with no categories counts as one.
    const auto endTable = [&] {
        if (iTableRow < 0)
            return;
        if (!bTableData)
            Error(static_cast<UINT>(iTableRow), 0, 348);
        const RowState& table = m_rows[static_cast<size_t>(iTableRow)];
        m_nSkipIDs = nSkipBase
            + table.nTableSkips * static_cast<UINT>(std::max<qsizetype>(table.strCategories.size(), 1));
        iTableRow = -1;
        nTableEnd = 0;
    };
    for (UINT nRow = 0; nRow < nCount; ++nRow) {
        if (!Step())
            return false;
        RowState& row = m_rows[nRow];
        const bool bInTable = (m_doc.GetRowFlags(nRow) & ROW_IN_TABLE) != 0;
        // Leaving a table closes it before this row is checked, so the row gets no table end.
        if (iTableRow >= 0 && !bInTable)
            endTable();
        // Rows FirstPass could not read or type are left out.
        if (row.nKind == 0)
            continue;
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(nRow);
        if (!pItems) {
            Error(nRow, 0, 247);
            continue;
        }
        bool bChanged = false;
        // Branch checks get the table's last row only for rows inside it; 0 means no limit.
        const UINT nTableLast = bInTable ? nTableEnd : 0;
        switch (row.nKind) {
        case ITEM_SECTION: {
            auto& sect = static_cast<CSectItems&>(*pItems);
            if (bInTable)
                Error(nRow, 0, 255, { buildstr::Get(kStrSection) });
            if ((row.dwAppl & APPL_GENDERS) != APPL_GENDERS && !m_bGenderAscertained)
                Error(nRow, 0, 296);
            // Two sections resetting to the same prefix for an overlapping audience both get error
            // 267. Only the first such earlier section is reported.
            if (row.pReset && row.pReset->m_bResetPrefix) {
                for (UINT n = 0; n < nRow; ++n) {
                    const RowState& earlier = m_rows[n];
                    if (earlier.nKind == ITEM_SECTION && earlier.pReset && earlier.pReset->m_bResetPrefix
                        && earlier.pReset->m_strPrefix == row.pReset->m_strPrefix
                        && Overlapping(earlier.dwAppl, row.dwAppl)) {
                        Error(nRow, 0, 267, { row.pReset->m_strPrefix, U(n + 1) });
                        Error(n, 0, 267, { row.pReset->m_strPrefix, U(nRow + 1) });
                        break;
                    }
                }
            }
            // An integer reset without a prefix reset must go past the highest integer used so
            // far. 0 means no data element has been seen yet.
            if (row.pReset && row.pReset->m_bResetInteger && !(row.pReset->m_bResetPrefix)
                && nLastInteger != 0 && row.pReset->m_nInteger <= nLastInteger)
                Error(nRow, 0, 332);
            if (!bInTable)
                GiveItemID(nRow, sect.m_strItemID, 492, m_nSectIDs, bChanged);
            break;
        }
        case ITEM_DATA: {
            auto& data = static_cast<CDataItems&>(*pItems);
            if (bInTable)
                bTableData = true;
            nLastInteger = std::max(nLastInteger, row.nInteger);
            // False only when a record needed for a duplicate check could not be read; the pass
            // stops there.
            if (!SecondData(nRow, data))
                return false;
            // The element records its current dictionary index. Locked numbers read it at the next
            // validation, and the record is stored when it changed.
            if (data.m_iVarIndex != row.iVar) {
                data.m_iVarIndex = row.iVar;
                bChanged = true;
            }
            for (CExpr& expr : data.m_arrSkipExprs) {
                if (!expr.m_Tokens.isEmpty())
                    CheckVars(nRow, expr, bInTable);
            }
            if (!CheckResponse(nRow, data, bChanged))
                return false;
            if ((row.dwAppl & APPL_GENDERS) != APPL_GENDERS && !m_bGenderAscertained)
                Error(nRow, 0, 296);
            // A copy is passed because CheckBranch may rewrite the count; the element's own count
            // stays as entered.
            UINT nSkip = data.m_nBranchCount;
            CheckBranch(nRow, data.m_iBranchMode, nSkip, data.m_strMarker, nTableLast, bCategoriesFirst);
            break;
        }
        case ITEM_INFO: {
            auto& info = static_cast<CInfoItems&>(*pItems);
            if (bInTable)
                Error(nRow, 0, 255, { buildstr::Get(kStrInfo) });
            for (const DWORD dwLCID : m_arrCheckLCIDs) {
                const QString strText = LangText(info.m_arrLCIDs, info.m_arrTexts, dwLCID);
                if (strText.isEmpty()) {
                    Error(nRow, dwLCID, 311, { LanguageName(dwLCID) });
                } else {
                    CheckVToks(nRow, strText);
                    CheckForDECtalkCommand(nRow, dwLCID, LanguageName(dwLCID), strText);
                }
            }
            // An information element never repeats per category, so a category token in its image
            // name is an error.
            if (HasTableToken(info.m_image.m_strFile))
                Error(nRow, 0, 3123);
            if (!bInTable)
                GiveItemID(nRow, info.m_strItemID, 482, m_nInfoIDs, bChanged);
            break;
        }
        case ITEM_SKIP: {
            auto& skip = static_cast<CSkipItems&>(*pItems);
            if (!skip.m_exprCondition.m_Tokens.isEmpty())
                CheckVars(nRow, skip.m_exprCondition, bInTable);
            UINT nSkip = skip.m_nBranchCount;
            CheckBranch(nRow, skip.m_iBranchMode, nSkip, skip.m_strMarker, nTableLast, bCategoriesFirst);
            if (!bInTable) {
                if (HasTableToken(skip.m_strItemID))
                    Error(nRow, 0, 570);
                GiveItemID(nRow, skip.m_strItemID, 472, m_nSkipIDs, bChanged);
            } else if (skip.m_strItemID.isEmpty()) {
                // Generated per category for the check only: a stored one would
                // lack the category token every ID inside a table needs.
                const UINT nSkips = iTableRow >= 0 ? m_rows[static_cast<size_t>(iTableRow)].nTableSkips : 0;
                ++nSkipInTable;
                UINT nCategory = 0;
                for (const QChar ch : row.strCategories) {
                    // The k-th category (from 0) of the n-th ID-less skip is numbered base + n + k
                    // * skips. With base 4 and 2 skips, the second skip in category B is 4 + 2 + 2
                    // = 8, after category A's 5 and 6.
                    const QString strID = platform::FormatMessage(
                        buildstr::Get(472), { nSkipBase + nSkipInTable + nCategory * nSkips });
                    CheckItemID(nRow, ++nCategory, strID, ch);
                }
            } else {
                // A given ID inside a table must carry &C. Each category's expanded ID is then
                // checked for clashes.
                if (!HasTableToken(skip.m_strItemID)) {
                    Error(nRow, 0, 569);
                } else {
                    UINT nCategory = 0;
                    for (const QChar ch : row.strCategories) {
                        QString strID = skip.m_strItemID;
                        strID.replace(kTableToken, QString(ch), Qt::CaseInsensitive);
                        CheckItemID(nRow, ++nCategory, strID, ch);
                    }
                }
            }
            break;
        }
        case ITEM_EDIT: {
            auto& edit = static_cast<CEditItems&>(*pItems);
            if (bInTable)
                Error(nRow, 0, 255, { buildstr::Get(kStrEdit) });
            for (const DWORD dwLCID : m_arrCheckLCIDs) {
                const QString strText = LangText(edit.m_arrLCIDs, edit.m_arrMessages, dwLCID);
                if (strText.isEmpty()) {
                    if (edit.m_iNoMessage == 0)
                        Error(nRow, dwLCID, 312, { LanguageName(dwLCID) });
                } else {
                    CheckVToks(nRow, strText);
                    CheckForDECtalkCommand(nRow, dwLCID, LanguageName(dwLCID), strText);
                }
            }
            if (!edit.m_exprCondition.m_Tokens.isEmpty())
                CheckVars(nRow, edit.m_exprCondition, bInTable);
            UINT nSkip = edit.m_nBranchCount;
            // Modes from SKIP to LOOP_MARKER are ordinary branches. Mode 5 launches a control file
            // and mode 6 links an external file, each with checks of its own.
            if (edit.m_iBranchMode >= VBRANCH_SKIP && edit.m_iBranchMode <= VBRANCH_LOOP_MARKER) {
                CheckBranch(nRow, edit.m_iBranchMode, nSkip, edit.m_strMarker, nTableLast, bCategoriesFirst);
            } else if (edit.m_iBranchMode == 5) {
                CVarDict& dict = m_doc.GetDictionary();
                // Each shared variable must exist and be collected earlier. It may be neither an
                // automatic date or time nor, outside a table, one with a special index of 0 or
                // more.
                for (const QString& strShared : edit.m_arrShared) {
                    CVarItems* pVar = nullptr;
                    if (!dict.Lookup(strShared.trimmed().toUpper(), pVar) || !pVar)
                        Error(nRow, 0, 251, { strShared });
                    else if (pVar->m_nElem >= nRow)
                        Error(nRow, 0, 314, { strShared });
                    else if ((pVar->m_iType & VT_AUTOMATIC && pVar->m_iType & (VT_DATE | VT_TIME))
                        || (pVar->m_iTableLink < 0 && pVar->m_iSpecial >= 0))
                        Error(nRow, 0, 3094, { strShared });
                }
                for (const DWORD dwLCID : m_arrCheckLCIDs) {
                    const int i = LangIndex(edit.m_arrLCIDs, dwLCID);
                    // A language has no launch file when neither of its two file slots is filled.
                    const bool bNone = i < 0 || static_cast<size_t>(i) >= edit.m_arrLaunch.size()
                        || (edit.m_arrLaunch[static_cast<size_t>(i)][0].isEmpty()
                            && edit.m_arrLaunch[static_cast<size_t>(i)][1].isEmpty());
                    if (bNone)
                        Warning(nRow, dwLCID, 3093, { LanguageName(dwLCID) });
                }
                // Launching a control file draws warning 209 whenever web applicability is on.
                if (m_doc.GetOptions().m_nWebApplicable != 0)
                    Warning(nRow, 0, 209);
            } else if (edit.m_iBranchMode == 6) {
                for (const DWORD dwLCID : m_arrCheckLCIDs) {
                    const QString strFile = LangText(edit.m_arrLCIDs, edit.m_arrExternal, dwLCID);
                    // A missing file is an error. A name without "://" draws warning 205 only when
                    // web applicability is on.
                    if (strFile.isEmpty())
                        Error(nRow, dwLCID, 67, { LanguageName(dwLCID) });
                    else if (!strFile.contains(QStringLiteral("://"))
                        && m_doc.GetOptions().m_nWebApplicable != 0)
                        Warning(nRow, dwLCID, 205);
                }
            }
            if (!bInTable)
                GiveItemID(nRow, edit.m_strItemID, 473, m_nEditIDs, bChanged);
            break;
        }
        case ITEM_MARKER: {
            const QString strName = static_cast<CMarkerItems&>(*pItems).m_strMarkerID;
            if (bInTable)
                Error(nRow, 0, 255, { buildstr::Get(kStrMarker) });
            if (row.iDupMarker >= 0) {
                Error(nRow, 0, 250, { strName, U(static_cast<UINT>(row.iDupMarker) + 1) });
                Error(static_cast<UINT>(row.iDupMarker), 0, 250, { strName, U(nRow + 1) });
            }
            break;
        }
        case ITEM_TABLE: {
            auto& table = static_cast<CTableItems&>(*pItems);
            if (bInTable)
                Error(nRow, 0, 255, { buildstr::Get(kStrTable) });
            for (const DWORD dwLCID : m_arrCheckLCIDs) {
                const int i = LangIndex(table.m_arrLCIDs, dwLCID);
                // A language fails when any category item lacks its label there.
                const bool bMissing = std::any_of(
                    table.m_arrItems.begin(), table.m_arrItems.end(), [&](const CTableItem& item) {
                        return i < 0 || static_cast<size_t>(i) >= item.m_arrLang.size()
                            || item.m_arrLang[static_cast<size_t>(i)].strLabel.isEmpty();
                    });
                if (bMissing)
                    Error(nRow, dwLCID, 362, { LanguageName(dwLCID) });
            }
            // The table's element count must fit in the rows after it. In 10 elements, a table at
            // row 7 has rows 8 and 9 after it, so 3 elements give 10 > 9 and error 430.
            if (nRow + table.m_nElements > nCount - 1)
                Error(nRow, 0, 430);
            iTableRow = static_cast<int>(nRow);
            // The last row still flagged as inside this table; branch targets are held to it.
            nTableEnd = m_doc.LastFlaggedIndex(nRow, ROW_IN_TABLE);
            bTableData = false;
            // The skip numbering of the table's categories starts after the IDs used before the
            // table.
            nSkipBase = m_nSkipIDs;
            nSkipInTable = 0;
            const WORD wSeq = table.m_wSequence;
            // Categories-first when exactly one of the sequence's two low bits is set.
            bCategoriesFirst = ((wSeq & 0x1) != 0) != ((wSeq & 0x2) != 0);
            break;
        }
        case ITEM_AUTO: {
            const int iBefore = static_cast<CAutoItems&>(*pItems).m_iVarIndex;
            SecondAuto(nRow, *pItems);
            // An automatic record is stored only when its variable index moved.
            bChanged = static_cast<CAutoItems&>(*pItems).m_iVarIndex != iBefore;
            break;
        }
        case ITEM_REPORT: {
            if (bInTable)
                Error(nRow, 0, 255, { buildstr::Get(kStrReport) });
            CheckReport(nRow, *pItems);
            break;
        }
        default:
            break;
        }
        // A record that failed to read stops the pass before anything more is stored.
        if (m_bBadBlock)
            return false;
        // Stores only records the checks changed: generated IDs, variable indices and corrected
        // test responses.
        if (bChanged)
            StoreRecord(nRow, *pItems);
    }
    // Closes a table that runs to the last row.
    endTable();
    // Cards are checked after every row, once the pass has listed every card a pick-one names.
    CheckCards();
    return true;
}

// For each checked language: a missing text is reported (316) only when asked. A text present gets
// its substitutions checked, and its speech commands too when bSpeech is set.
void CVekValidator::CheckItemText(UINT nRow, const CArrLCIDs& arrLCIDs, const std::vector<QString>& texts,
    const QString& strItem, bool bSpeech, bool bReportMissing)
{
    for (const DWORD dwLCID : m_arrCheckLCIDs) {
        const QString strText = LangText(arrLCIDs, texts, dwLCID);
        if (strText.isEmpty()) {
            if (bReportMissing)
                Error(nRow, dwLCID, 316, { LanguageName(dwLCID), strItem });
            continue;
        }
        CheckVToks(nRow, strText);
        if (bSpeech)
            CheckForDECtalkCommand(nRow, dwLCID, LanguageName(dwLCID), strText);
    }
}

void CVekValidator::CheckCards()
{
    // A card named by a pick-one must describe each code in each checked language. A card that
    // does not read is passed over.
    for (const QString& strCard : m_pickOneCards) {
        std::unique_ptr<CCardItems> pCard = m_doc.GetCard(strCard);
        if (!pCard)
            continue;
        for (const CCodeItem& code : pCard->m_arrCodes) {
            for (const DWORD dwLCID : m_arrCheckLCIDs) {
                const int i = LangIndex(pCard->m_arrLCIDs, dwLCID);
                if (i < 0 || static_cast<size_t>(i) >= code.m_arrLang.size()
                    || code.m_arrLang[static_cast<size_t>(i)].strDescription.isEmpty())
                    Error(322, { strCard, LanguageName(dwLCID), U(static_cast<UINT>(code.m_iCode)) });
            }
        }
    }
}

void CVekValidator::CheckReport(UINT nRow, CElementItems& items)
{
    auto& report = static_cast<CReportItems&>(items);
    for (const DWORD dwLCID : m_arrCheckLCIDs) {
        const int i = LangIndex(report.m_arrLCIDs, dwLCID);
        const CReportItems::Lang* pLang = i < 0 || static_cast<size_t>(i) >= report.m_arrLang.size()
            ? nullptr
            : &report.m_arrLang[static_cast<size_t>(i)];
        if (pLang) {
            CheckVToks(nRow, pLang->strHeader);
            CheckVToks(nRow, pLang->strFooter);
            CheckVToks(nRow, pLang->strContent);
        }
        // A language with no details at all draws both 68 and 3095.
        if (!pLang || pLang->strPrefix.trimmed().isEmpty())
            Error(nRow, dwLCID, 68, { LanguageName(dwLCID) });
        if (!pLang || pLang->strContent.isEmpty())
            Error(nRow, dwLCID, 3095, { LanguageName(dwLCID) });
    }
    // The report's file name is made from the ID variables.
    const CVarDict& dict = m_doc.GetDictionary();
    // The report's file name needs the subject ID. One collected after the report is an error; the
    // site and interview IDs below only warn.
    if (const CVarItems* pSubject = dict.GetVar(m_doc.m_nSubjectVar); pSubject && pSubject->m_nElem > nRow)
        Error(nRow, 0, 3102, { pSubject->m_strName });
    const COptsItems& opts = m_doc.GetOptions();
    // The site variable matters only for questionnaires run at multiple sites.
    if (opts.GetInt(OPT_SITES) == kMultipleSites) {
        if (const CVarItems* pSite = dict.GetVar(m_doc.m_nSiteVar); pSite && pSite->m_nElem > nRow)
            Warning(nRow, 0, 3103, { pSite->m_strName });
    }
    // Interview IDs are checked only when several interviews per subject are allowed.
    if (opts.GetInt(kOptSeveralInterviews) != 0) {
        for (const UINT nVar : m_doc.m_arrIdVars) {
            if (const CVarItems* pVar = dict.GetVar(static_cast<int>(nVar)); pVar && pVar->m_nElem > nRow)
                Warning(nRow, 0, 3103, { pVar->m_strName });
        }
    }
}

bool CVekValidator::CheckVarDup(int iVar)
{
    CVarItems* pVar = m_doc.GetDictionary().GetVar(iVar);
    if (!pVar)
        return true;
    // m_iNamesake leads to the earlier entry of the same name, the one the new entry is compared
    // with.
    const CVarItems* pEarlier = m_doc.GetDictionary().GetVar(pVar->m_iNamesake);
    // A namesake of an automatic element is compared when that element is checked.
    if (!pEarlier || (pEarlier->m_iType & VT_AUTOMATIC) != 0)
        return true;
    return CheckDup(iVar, pEarlier->m_nIndex);
}

bool CVekValidator::SecondData(UINT nRow, CDataItems& data)
{
    RowState& row = m_rows[nRow];
    CVarDict& dict = m_doc.GetDictionary();
    const bool bInTable = (m_doc.GetRowFlags(nRow) & ROW_IN_TABLE) != 0;
    CVarItems* pVar = dict.GetVar(row.iVar);
    // A row without a dictionary entry has nothing to check.
    if (!pVar)
        return true;
    CheckName(nRow, pVar->m_strName);
    if (!CheckVarDup(row.iVar))
        return false;
    // A subject ID must be numeric or text, and cannot sit inside a table.
    if (row.iVar == m_doc.m_nSubjectVar) {
        if (data.m_iRespType != RT_NUMBER && data.m_iRespType != RT_TEXT)
            Error(nRow, 0, 299, { pVar->m_strName });
        if (bInTable)
            Error(nRow, 0, 255, { buildstr::Get(kStrSubjectID) });
    }
    if (bInTable) {
        // Each category variable follows the main one, so each is checked for duplicates as well.
        for (UINT i = 1; i <= static_cast<UINT>(row.strCategories.size()); ++i) {
            if (!CheckVarDup(row.iVar + static_cast<int>(i)))
                return false;
        }
        if (!HasTableToken(data.m_strSuffix))
            Error(nRow, 0, 358);
        const QString strForm = data.m_strVarName.toUpper();
        // The form must carry &C, directly or through &S or &Q, which insert the suffix that 358
        // requires to hold &C.
        if (!strForm.contains(kTableToken) && !strForm.contains(QStringLiteral("&S"))
            && !strForm.contains(QStringLiteral("&Q")))
            Error(nRow, 0, 301);
    } else {
        if (HasTableToken(data.m_strSuffix))
            Error(nRow, 0, 318);
        if (std::any_of(data.m_arrTransSuffixes.begin(), data.m_arrTransSuffixes.end(), HasTableToken))
            Error(nRow, 0, 193);
        if (HasTableToken(data.m_strVarName))
            Error(nRow, 0, 303);
        if (data.m_appl.m_iCatMode > 0)
            Error(nRow, 0, 305);
        if (HasTableToken(data.m_strAudio))
            Error(nRow, 0, 372);
        if (HasTableToken(data.m_image.m_strFile))
            Error(nRow, 0, 3123);
    }
    if (bInTable) {
        // Category letters in the applicability must be categories of this table; spaces and
        // commas are separators.
        for (const QChar ch : data.m_appl.m_strCategories) {
            if (ch != QLatin1Char(' ') && ch != QLatin1Char(',') && !row.strCategories.contains(ch))
                Error(nRow, 0, 361, { QString(ch) });
        }
        // Audio inside a table must carry &C unless it is the "no audio" choice (19008).
        if (!data.m_strAudio.isEmpty() && data.m_strAudio != buildstr::Get(19008)
            && !HasTableToken(data.m_strAudio))
            Error(nRow, 0, 373);
        if (!data.m_image.m_strFile.isEmpty() && !HasTableToken(data.m_image.m_strFile))
            Error(nRow, 0, 3124);
    }
    if (data.m_strVarName.contains(QStringLiteral("&Q"), Qt::CaseInsensitive))
        Warning(nRow, 0, 446);
    // Table-token errors 302 and 304 are given once per element, not once per language.
    bool bTextTokenReported = false;
    bool bNoTokenReported = false;
    for (const DWORD dwLCID : m_arrCheckLCIDs) {
        const QString strText = LangText(data.m_arrLCIDs, data.m_arrTexts, dwLCID);
        if (strText.isEmpty()) {
            Error(nRow, dwLCID, 298, { LanguageName(dwLCID) });
            continue;
        }
        if (bInTable && !HasTextToken(strText) && !bNoTokenReported) {
            Error(nRow, 0, 302);
            bNoTokenReported = true;
        }
        if (!bInTable && HasTextToken(strText) && !bTextTokenReported) {
            Error(nRow, 0, 304);
            bTextTokenReported = true;
        }
        CheckVToks(nRow, strText);
        CheckForDECtalkCommand(nRow, dwLCID, LanguageName(dwLCID), strText);
    }
    // Once any language has a probe, every checked language needs one (186).
    const bool bAnyProbe = std::any_of(
        data.m_arrProbes.begin(), data.m_arrProbes.end(), [](const QString& s) { return !s.isEmpty(); });
    if (bAnyProbe) {
        for (const DWORD dwLCID : m_arrCheckLCIDs) {
            if (LangText(data.m_arrLCIDs, data.m_arrProbes, dwLCID).isEmpty())
                Warning(nRow, dwLCID, 186, { buildstr::Get(189), LanguageName(dwLCID) });
        }
    }
    return true;
}

void CVekValidator::AddSubVariables(UINT nRow, const QString& strSubs, UINT nWidth, int iType)
{
    // The combined variable and, inside a table, each category's variable.
    CVarDict& dict = m_doc.GetDictionary();
    const RowState& row = m_rows[nRow];
    const bool bInTable = (m_doc.GetRowFlags(nRow) & ROW_IN_TABLE) != 0;
    // The main variable and, inside a table, one per category, read from iVar onward.
    const int nVars = bInTable ? 1 + static_cast<int>(row.strCategories.size()) : 1;
    for (int i = 0; i < nVars; ++i) {
        CVarItems* pVar = dict.GetVar(row.iVar + i);
        if (!pVar)
            continue;
        // A negative iType keeps the variable's type; otherwise it replaces it.
        if (iType >= 0)
            pVar->m_iType = iType;
        for (const QChar ch : strSubs) {
            // One sub-variable per suffix character. Each inherits its parent's table link and is
            // checked for name and duplicates like any variable.
            CVarItems* pSub = dict.AddSub(pVar, QString(ch), nWidth);
            pSub->m_iTableLink = pVar->m_iTableLink;
            CheckName(nRow, pSub->m_strName);
            CheckVarDup(static_cast<int>(pSub->m_nIndex));
        }
    }
}

bool CVekValidator::CheckResponse(UINT nRow, CDataItems& data, bool& bChanged)
{
    RowState& row = m_rows[nRow];
    const bool bInTable = (m_doc.GetRowFlags(nRow) & ROW_IN_TABLE) != 0;
    CRespItems* pResp = data.GetResponseItems();
    if (!pResp)
        return true;
    // True when an allowed special code falls in [lLow, lHigh], where it could not be told from a
    // normal answer.
    const auto specialConflict = [&](LONG lLow, LONG lHigh) {
        for (const CSpecialCode& special : pResp->m_arrSpecial) {
            if (special.iAllowed != 0 && special.lCode >= lLow && special.lCode <= lHigh)
                return true;
        }
        return false;
    };
    CVarDict& dict = m_doc.GetDictionary();
    switch (pResp->GetResponseType()) {
    case RT_YESNO: {
        auto& yesNo = static_cast<CRespYesNoItems&>(*pResp);
        UINT nSkip = yesNo.m_branchYes.nCount;
        CheckBranch(nRow, yesNo.m_branchYes.iMode, nSkip, yesNo.m_branchYes.strMarker, 0, false);
        nSkip = yesNo.m_branchNo.nCount;
        CheckBranch(nRow, yesNo.m_branchNo.iMode, nSkip, yesNo.m_branchNo.strMarker, 0, false);
        // The yes code and the no code must each differ from every allowed special code.
        if (specialConflict(static_cast<LONG>(yesNo.m_nYes), static_cast<LONG>(yesNo.m_nYes))
            || specialConflict(static_cast<LONG>(yesNo.m_nNo), static_cast<LONG>(yesNo.m_nNo)))
            Error(nRow, 0, 174);
        // An answer left without a button text is shown with the language's
        // standard "Yes" or "No" by every product, so only a text given is checked.
        for (size_t n = 0; n < 2; ++n) {
            std::vector<QString> texts;
            for (const auto& pair : yesNo.m_arrTexts)
                texts.push_back(pair[n]);
            CheckItemText(nRow, yesNo.m_arrLCIDs, texts, U(n == 0 ? yesNo.m_nYes : yesNo.m_nNo), true, false);
        }
        break;
    }
    case RT_GENDER: {
        auto& gender = static_cast<CRespGenderItems&>(*pResp);
        // Only the first gender-determining element counts; a later one is error 379. From here on
        // gender is ascertained, so later gender-limited rows no longer draw 296.
        if (gender.m_iDeterminesGender != 0) {
            if (bInTable)
                Error(nRow, 0, 255, { buildstr::Get(kStrGender) });
            if (m_iGenderElem >= 0)
                Error(nRow, 0, 379, { U(static_cast<UINT>(m_iGenderElem) + 1) });
            else {
                m_iGenderElem = static_cast<int>(nRow);
                m_doc.m_nGenderVar = row.iVar;
            }
            m_bGenderAscertained = true;
        }
        if (specialConflict(static_cast<LONG>(gender.m_nMale), static_cast<LONG>(gender.m_nMale))
            || specialConflict(static_cast<LONG>(gender.m_nFemale), static_cast<LONG>(gender.m_nFemale)))
            Error(nRow, 0, 174);
        break;
    }
    case RT_CHECK: {
        auto& check = static_cast<CRespCheckItems&>(*pResp);
        // A check list inside a table is refused only when the element has a paper mode.
        if (bInTable && (row.dwAppl & (APPL_PAPER_INTERVIEWER | APPL_PAPER_SELF)) != 0)
            Error(nRow, 0, 255, { buildstr::Get(kStrCheckList) });
        if (check.m_arrItems.empty())
            Error(nRow, 0, 357);
        else if (check.m_arrItems.size() > kMaxListCodes)
            Error(nRow, 0, 366);
        QString strSubs;
        for (const CCheckItem& item : check.m_arrItems) {
            strSubs += item.GetSuffix();
            std::vector<QString> texts;
            for (const CCheckItem::Lang& lang : item.m_arrLang)
                texts.push_back(lang.strDescription);
            CheckItemText(nRow, check.m_arrLCIDs, texts, QString(item.GetSuffix()), true);
        }
        // One 1-character sub-variable per item, named by its suffix.
        AddSubVariables(nRow, strSubs, 1);
        UINT nSkip = check.m_branchNone.nCount;
        CheckBranch(nRow, check.m_branchNone.iMode, nSkip, check.m_branchNone.strMarker, 0, false);
        break;
    }
    case RT_RANK: {
        auto& rank = static_cast<CRespRankItems&>(*pResp);
        if (bInTable)
            Error(nRow, 0, 255, { buildstr::Get(kStrRankList) });
        // A ranking needs two items. Rankings on a card may also have no more than 20.
        if (rank.m_arrItems.size() < 2)
            Error(nRow, 0, 485);
        else if (data.m_iRespType == RT_CARD && rank.m_arrItems.size() > kMaxCardRanks)
            Error(nRow, 0, 580);
        QString strSubs;
        for (const CCheckItem& item : rank.m_arrItems) {
            strSubs += item.GetSuffix();
            std::vector<QString> texts;
            for (const CCheckItem::Lang& lang : item.m_arrLang)
                texts.push_back(lang.strDescription);
            CheckItemText(nRow, rank.m_arrLCIDs, texts, QString(item.GetSuffix()), false);
        }
        // The width of each item's rank sub-variable, at least 1.
        AddSubVariables(nRow, strSubs, static_cast<UINT>(std::max(rank.m_nDigits, 1)));
        break;
    }
    case RT_PICKONE: {
        auto& pick = static_cast<CRespPickOneItems&>(*pResp);
        UINT nSkip = pick.m_branchZero.nCount;
        CheckBranch(nRow, pick.m_branchZero.iMode, nSkip, pick.m_branchZero.strMarker, 0, false);
        // An empty list is error 357; a long one only warns, and only under the conditions given.
        if (pick.m_arrCodes.empty())
            Error(nRow, 0, 357);
        else if (pick.m_arrCodes.size() > kMaxListCodes && (row.dwAppl & (APPL_CAPI | APPL_ACASI)) != 0
            && pick.m_iDropDown == 0)
            Warning(nRow, 0, 367);
        for (const CCodeItem& code : pick.m_arrCodes) {
            std::vector<QString> texts;
            for (const CCodeItem::Lang& lang : code.m_arrLang)
                texts.push_back(lang.strDescription);
            // Code texts of a card are not reported missing here, because CheckCards checks the
            // card's own texts.
            CheckItemText(nRow, pick.m_arrLCIDs, texts, U(static_cast<UINT>(code.m_iCode)), true,
                data.m_iRespType != RT_CARD);
        }
        if (data.m_iRespType == RT_CARD && !data.m_strCard.isEmpty())
            m_pickOneCards.push_back(data.m_strCard);
        break;
    }
    case RT_SCALE: {
        auto& scale = static_cast<CRespScaleItems&>(*pResp);
        // The first and last points are the scale's anchors; once one has a
        // label in some language, every language needs one.
        if (!scale.m_arrPoints.empty()) {
            const std::pair<const CRespScaleItems::Point*, UINT> anchors[]
                = { { &scale.m_arrPoints.front(), 187 }, { &scale.m_arrPoints.back(), 188 } };
            // The first point is the low anchor and the last the high one. A one-point scale is
            // checked once, because of the break below.
            for (const auto& [pPoint, nName] : anchors) {
                const bool bAny = std::any_of(pPoint->arrLabels.begin(), pPoint->arrLabels.end(),
                    [](const QString& str) { return !str.isEmpty(); });
                if (!bAny)
                    continue;
                for (const DWORD dwLCID : m_arrCheckLCIDs) {
                    if (LangText(scale.m_arrLCIDs, pPoint->arrLabels, dwLCID).isEmpty())
                        Warning(nRow, dwLCID, 186, { buildstr::Get(nName), LanguageName(dwLCID) });
                }
                if (scale.m_arrPoints.size() == 1)
                    break;
            }
        }
        CheckScalePoints(nRow, scale);
        break;
    }
    case RT_DATE: {
        auto& date = static_cast<CRespDateItems&>(*pResp);
        // A date with parts gets Y (2 or 4 digits), M and, for a full date, D sub-variables. Only
        // the year's name is checked here.
        if (date.m_iComponents != 2) {
            const UINT nYear = (date.m_iYearFormat == 1 || date.m_iYearFormat == 2) ? 2 : 4;
            const int nVars = bInTable ? 1 + static_cast<int>(row.strCategories.size()) : 1;
            for (int i = 0; i < nVars; ++i) {
                if (CVarItems* p = dict.GetVar(row.iVar + i)) {
                    p->m_iType = VT_DATE;
                    CVarItems* pSub = dict.AddSub(p, QStringLiteral("Y"), nYear);
                    CheckName(nRow, pSub->m_strName);
                    dict.AddSub(p, QStringLiteral("M"), 2);
                    if (date.m_iComponents == 0)
                        dict.AddSub(p, QStringLiteral("D"), 2);
                }
            }
        } else if (date.m_iYearFormat >= 3) {
            // A year-only date cannot use the year formats from 3 up.
            Error(nRow, 0, 222);
        }
        // Year formats from 3 up are not warned about missing bounds.
        if ((date.m_lEarliest == kDateNone || date.m_lLatest == kDateNone) && date.m_iYearFormat < 3)
            Warning(nRow, 0, 455);
        if (date.m_lEarliest != kDateNone && date.m_lLatest != kDateNone) {
            // Day numbers count from 1899-12-30; a bound of today's date only
            // fixes its year as the year of the run.
            const auto year = [](LONG lDay, bool& bToday) {
                // Day numbers count from 1899-12-30, and only the year is compared. Bounds 1950
                // and 2000 with an allowed special code of 1999 give error 174. With a today bound
                // only the two years themselves are tested.
                bToday = lDay == RESP_LIMIT_TODAY;
                const QDate day = bToday ? QDate::currentDate() : QDate(1899, 12, 30).addDays(lDay);
                return static_cast<LONG>(day.year());
            };
            bool bTodayLow = false;
            bool bTodayHigh = false;
            const LONG lLow = year(date.m_lEarliest, bTodayLow);
            const LONG lHigh = year(date.m_lLatest, bTodayHigh);
            const bool bConflict = (bTodayLow || bTodayHigh)
                ? specialConflict(lLow, lLow) || specialConflict(lHigh, lHigh)
                : specialConflict(lLow, lHigh);
            if (bConflict)
                Error(nRow, 0, 174);
        }
        break;
    }
    case RT_TIME: {
        auto& time = static_cast<CRespTimeItems&>(*pResp);
        // A time with parts gets 2-digit H and M sub-variables, plus S for a full time, all typed
        // as times.
        if (time.m_iComponents != 2)
            AddSubVariables(
                nRow, time.m_iComponents == 0 ? QStringLiteral("HMS") : QStringLiteral("HM"), 2, VT_TIME);
        if (time.m_lEarliest != kDateNone && time.m_lLatest != kDateNone) {
            // Bounds are seconds of the day; the current time fixes only its hour.
            const auto hour = [](LONG lTime, bool& bNow) {
                bNow = lTime == RESP_LIMIT_NOW;
                // Bounds are seconds of the day, so 30600 gives hour 8; a current-time bound takes
                // the hour of the run.
                return static_cast<LONG>(bNow ? QTime::currentTime().hour() : lTime / 3600);
            };
            bool bNowLow = false;
            bool bNowHigh = false;
            const LONG lLow = hour(time.m_lEarliest, bNowLow);
            const LONG lHigh = hour(time.m_lLatest, bNowHigh);
            const bool bConflict = (bNowLow || bNowHigh)
                ? specialConflict(lLow, lLow) || specialConflict(lHigh, lHigh)
                : specialConflict(lLow, lHigh);
            if (bConflict)
                Error(nRow, 0, 174);
        }
        break;
    }
    case RT_SPAN: {
        const auto& span = static_cast<CRespSpanItems&>(*pResp);
        const std::vector<CSpanUnitInUse> units = SpanUnitsInUse(span);
        // Only a span in two or more units gets sub-variables, 3 wide each.
        if (units.size() > 1) {
            QString strSubs;
            for (const CSpanUnitInUse& unit : units)
                strSubs += QLatin1Char(unit.chSuffix);
            AddSubVariables(nRow, strSubs, 3);
        }
        break;
    }
    case RT_MONEY:
    case RT_NUMBER: {
        auto& number = static_cast<CRespNumberItems&>(*pResp);
        UINT nSkip = number.m_branchZero.nCount;
        CheckBranch(nRow, number.m_branchZero.iMode, nSkip, number.m_branchZero.strMarker, 0, false);
        break;
    }
    case RT_TEXT: {
        auto& text = static_cast<CRespTextItems&>(*pResp);
        UINT nSkip = text.m_branchBlank.nCount;
        CheckBranch(nRow, text.m_branchBlank.iMode, nSkip, text.m_branchBlank.strMarker, 0, false);
        break;
    }
    default:
        break;
    }
    // With test checking on, a test answer out of range is corrected and reported (555) with its
    // label, and the record is stored.
    if (m_bIncludeTest && !pResp->ValidateTest()) {
        pResp->CorrectTest();
        QString strLabel;
        pResp->GetTestLabel(pResp->m_nTestType, strLabel);
        Warning(nRow, 0, 555, { strLabel });
        bChanged = true;
    }
    // False only when a record could not be read during these checks.
    return !m_bBadBlock;
}

void CVekValidator::SecondAuto(UINT nRow, CElementItems& items)
{
    auto& autoItems = static_cast<CAutoItems&>(items);
    CVarDict& dict = m_doc.GetDictionary();
    const QString strName = autoItems.m_strVarName.trimmed().toUpper();
    CVarItems* pHead = nullptr;
    dict.Lookup(strName, pHead);
    // Follows the chain of same-named entries. Automatic entries, entries without a question
    // number and this row's own entry are skipped. A later data element draws warning 427 when its
    // type suits the computation and error 428 otherwise; an earlier one draws 249 on both rows.
    for (CVarItems* pVar = pHead; pVar; pVar = dict.GetVar(pVar->m_iNamesake)) {
        if ((pVar->m_iType & VT_AUTOMATIC) != 0 || pVar->m_strQNum.isEmpty() || pVar->m_nElem == nRow)
            continue;
        if (pVar->m_nElem > nRow) {
            if (CheckAutoType(autoItems.m_iAutoKind, *pVar))
                Warning(pVar->m_nElem, 0, 427, { pVar->m_strName, U(nRow + 1) });
            else
                Error(pVar->m_nElem, 0, 428, { pVar->m_strName, U(nRow + 1) });
        } else {
            Error(pVar->m_nElem, 0, 249, { pVar->m_strName, U(nRow + 1) });
            Error(nRow, 0, 249, { pVar->m_strName, U(pVar->m_nElem + 1) });
        }
        if (pVar->m_iNamesake < 0)
            break;
    }
    const int iKind = autoItems.m_iAutoKind;
    // Only kinds 7, 8, 10 and 11 have a calculation whose variables are checked.
    if ((iKind == 7 || iKind == 8 || iKind == 10 || iKind == 11) && !autoItems.m_exprCalc.m_Tokens.isEmpty())
        CheckVars(nRow, autoItems.m_exprCalc, false);
    const int iVar = m_rows[nRow].iVar;
    autoItems.m_iVarIndex = iVar;
    // An ID variable cannot be left out of the export.
    if (autoItems.m_iNoExport != 0) {
        const bool bID = iVar >= 0
            && (iVar == m_doc.m_nSiteVar || iVar == m_doc.m_nSubjectVar
                || std::find(m_doc.m_arrIdVars.begin(), m_doc.m_arrIdVars.end(), static_cast<UINT>(iVar))
                    != m_doc.m_arrIdVars.end());
        if (bID)
            Error(nRow, 0, 3122);
    }
    // Only the row that created the entry sets its width and type. A reused variable keeps those
    // of the element that collects it.
    if (CVarItems* pVar = dict.GetVar(iVar); pVar && pVar->m_nElem == nRow) {
        AutoWidthAndType(autoItems.m_iAutoKind, pVar->m_nWidth, pVar->m_iType);
        // Kind 6 holds one string per language. Each checked language needs one (384), and the
        // variable is as wide as the longest.
        if (autoItems.m_iAutoKind == 6) {
            UINT nLongest = 0;
            for (const DWORD dwLCID : m_arrCheckLCIDs) {
                const QString str = LangText(autoItems.m_arrLCIDs, autoItems.m_arrStrings, dwLCID);
                if (str.isEmpty())
                    Error(nRow, dwLCID, 384, { LanguageName(dwLCID) });
                nLongest = std::max(nLongest, static_cast<UINT>(str.size()));
            }
            pVar->m_nWidth = nLongest;
        }
    }
}
