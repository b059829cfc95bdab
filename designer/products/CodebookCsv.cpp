// The comma-separated codebook: code-table rows, the table file, and the two passes that fill the table and
// the value labels.
#include "designer/products/CodebookCsv.h"

#include "common/ExportFile.h"
#include "common/LabelHandler.h"
#include "common/RichFontInfo.h"
#include "common/TextPrep.h"
#include "common/UnicodeTextFile.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "designer/build/PartRanges.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TransItems.h"
#include "designer/model/TreeExpr.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/products/Codebook.h"
#include "designer/products/ProductStrings.h"
#include "platform/Locale.h"

#include <QDate>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The marker a row's minimum or maximum takes when RangeStatus reports that the date or time
// response sets no earliest or latest limit. Bound writes it as a word rather than a number: for
// every date row, but for a time only on the whole variable.
constexpr LONG kUnlimited = 0x7FFFFFFE;
// Flag bits in a variable's m_dwFlags. Bound tests them before writing a whole date bound through
// the locale's short date, or a whole time bound through the locale's time string, instead of as a
// number.
constexpr DWORD kDateForm = 0x1000000;
constexpr DWORD kTimeForm = 0x2000000;

// Returns the text at the language list's current index. A negative index, or one past the end of
// texts, gives an empty string, so a language with no text yields an empty field rather than an
// out-of-range read.
QString LangText(const CArrLCIDs& langs, const std::vector<QString>& texts)
{
    const int i = langs.GetCurrentIndex();
    return i >= 0 && static_cast<size_t>(i) < texts.size() ? texts[static_cast<size_t>(i)] : QString();
}

// Builds one CSV line from the fields, ending in a newline. Nothing is escaped here, so every
// caller passes free text through Quoted first.
QString Join(const QStringList& fields)
{
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// An item of a ranking holds its rank, never an item's code: the ranking's
// item codes, which the item variable takes from its response, are dropped and
// its special codes kept, as the RTF codebook's lines for the item give them.
void KeepSpecialCodesOnly(CVekVar& var)
{
    // Visits the three special indexes in the order don't know, refused, not applicable. Each
    // index is reset to -1 first, so one that falls outside either the codes or the labels ends as
    // -1. Example: codes 1,2,3,97,98 with five labels, DK index 3, refused 4 and NA -1 become
    // codes 97,98 with DK 0, refused 1 and NA -1.
    int* const indexes[] = { &var.m_indexDK, &var.m_indexRef, &var.m_indexNA };
    std::vector<UINT> codes;
    std::vector<QString> labels;
    for (int* pIndex : indexes) {
        const int n = *pIndex;
        *pIndex = -1;
        if (n < 0 || static_cast<size_t>(n) >= var.m_Codes.size()
            || static_cast<size_t>(n) >= var.m_Labels.size())
            continue;
        *pIndex = static_cast<int>(codes.size());
        // The new index is the code's position in the compacted vectors, so codes and labels stay
        // paired.
        codes.push_back(var.m_Codes[static_cast<size_t>(n)]);
        labels.push_back(var.m_Labels[static_cast<size_t>(n)]);
    }
    var.m_Codes = std::move(codes);
    var.m_Labels = std::move(labels);
    // Both of these indexes pointed into the dropped item codes, so they are cleared rather than
    // left pointing at other entries.
    var.m_indexZero = -1;
    var.m_indexMale = -1;
}

} // namespace

// The first two columns of every row kind: the running order number and the kind's word.
QString CCodeTableRowItems::Lead() const
{
    return QString::number(m_nOrder) + QLatin1Char(',') + m_strType;
}

QString CCodeTableRowItems::Quoted(const QString& strText)
{
    return CCommaSepFile::EscapeField(strText);
}

// nRange carries RangeStatus's bits: bit 1 puts kUnlimited in the minimum and bit 2 in the
// maximum. For example, 3 replaces both bounds, and 0 keeps the dictionary's.
CCodeTableRowDataItems::CCodeTableRowDataItems(
    UINT nOrder, DWORD dwLCID, const CVekVar& var, int iRespType, int nRange)
    : CCodeTableRowItems(nOrder, dwLCID, prodstr::Get(496))
    , m_iType(var.m_iType)
    , m_iRespType(iRespType)
    , m_nLength(var.m_nParseSetting)
    , m_dwFlags(var.m_dwFlags)
    , m_lMin(nRange & 1 ? kUnlimited : var.m_lMin)
    , m_lMax(nRange & 2 ? kUnlimited : var.m_lMax)
    , m_strName(var.m_strName)
    , m_strItemId(var.m_strText2)
{
    // A check-all variable that is not itself a component gets a field width sized by the larger
    // of its code count and its part count. For example, 9 items give width 1, and 10 give width
    // 2.
    if (var.m_iCombo < 0 && var.m_iType == VARTYPE_CHECKALL)
        m_nLength = std::max(var.m_Codes.size(), var.m_Parts.size()) >= 10 ? 2 : 1;
}

// The tests run date, then time, then bit 16, so a type carrying several of these bits takes the
// first one matched. Any other type gets the default word.
QString CCodeTableRowDataItems::TypeWord(int iType)
{
    if (iType & VARTYPE_DATE)
        return prodstr::Get(511);
    if (iType & VARTYPE_TIME)
        return prodstr::Get(512);
    if (iType & 16)
        return prodstr::Get(513);
    return prodstr::Get(510);
}

// The string id is 19115 plus the response type, plus one for types below RT_CARD. A card
// therefore has no word, and the types just below and just above RT_CARD map to neighbouring ids.
// A component's word is wrapped in string 505.
QString CCodeTableRowDataItems::ResponseWord(int iRespType, const QString& strSpanUnit, bool bComponent)
{
    if (iRespType < 0 || iRespType >= RT_COUNT || iRespType == RT_CARD)
        return QString();
    QString str = prodstr::Get(19115 + static_cast<UINT>(iRespType) + (iRespType > RT_CARD ? 0 : 1));
    if (iRespType == RT_SPAN)
        str = str.arg(strSpanUnit);
    return bComponent ? prodstr::Get(505).arg(str) : str;
}

// The two marker checks that the condition limits to a whole variable, the whole-time Unlimited
// check and the locale formatting all apply only when bComponent is false. A component row
// therefore prints the plain number. A time is formatted only within 0 to 86399 seconds; for
// example, 3600 gives the locale's time for one hour past midnight. A date is formatted as the
// given day count added to the fixed base date.
QString CCodeTableRowDataItems::Bound(LONG lValue, int iType, DWORD dwFlags, bool bComponent, DWORD dwLCID)
{
    if (iType & VARTYPE_DATE) {
        if (lValue == 0x7FFFFFFA || (!bComponent && lValue == 0x7FFFFFFC))
            return prodstr::Get(137);
        if (lValue == kUnlimited)
            return prodstr::Get(136);
        if (!bComponent && (dwFlags & kDateForm))
            return platform::locale::ShortDate(dwLCID, QDate(1899, 12, 30).addDays(lValue));
    } else if (iType & VARTYPE_TIME) {
        if (lValue == 0x7FFFFFFB || (!bComponent && lValue == 0x7FFFFFFD))
            return prodstr::Get(137);
        if (!bComponent && lValue == kUnlimited)
            return prodstr::Get(136);
        if (!bComponent && (dwFlags & kTimeForm) && lValue >= 0 && lValue < 86400)
            return platform::locale::TimeString(dwLCID, QTime(0, 0).addSecs(lValue));
    }
    return QString::number(lValue);
}

// Column positions are shared across row kinds. After the lead, notes is always the eleventh
// field, and a calculation or condition is the eighth, with the branch and message in the two
// after it. An info or skip row puts its label in the column that a data row uses for its item
// identifier.
QString CCodeTableRowDataItems::PutValues(const CTransItems* pTrans) const
{
    (void)pTrans;
    // A row counts as a component once SetCombo has given it the name of the variable it belongs
    // to.
    const bool bComponent = !m_strCombo.isEmpty();
    // A date's or time's parts are plain numbers in the dictionary, yet their
    // bounds read as the date's or time's own.
    const int iType = bComponent && m_iRespType == RT_DATE ? VARTYPE_DATE
        : bComponent && m_iRespType == RT_TIME             ? VARTYPE_TIME
                                                           : m_iType;
    return Join({ Lead(), TypeWord(m_iType), m_strName, Quoted(m_strLabel), m_strCombo, m_strItemId,
        ResponseWord(m_iRespType, m_strSpanUnit, bComponent), Quoted(m_strText), QString(), QString(),
        QString(), Quoted(m_strNotes), QString::number(m_nLength),
        Bound(m_lMin, iType, m_dwFlags, bComponent, m_dwLCID),
        Bound(m_lMax, iType, m_dwFlags, bComponent, m_dwLCID), m_strCard, m_strFormat });
}

// The automatic bit is cleared from the type so that TypeWord sees the base type. A variable
// excluded from export gets string 140 appended to its row kind's word.
CCodeTableRowAutoItems::CCodeTableRowAutoItems(UINT nOrder, DWORD dwLCID, const CVekVar& var, bool bNoExport)
    : CCodeTableRowItems(nOrder, dwLCID,
        bNoExport ? QStringLiteral("%1 %2").arg(prodstr::Get(501), prodstr::Get(140)) : prodstr::Get(501))
    , m_iType(var.m_iType & ~VARTYPE_AUTOMATIC)
    , m_nLength(var.m_nParseSetting)
    , m_strName(var.m_strName)
{
}

QString CCodeTableRowAutoItems::PutValues(const CTransItems* pTrans) const
{
    (void)pTrans;
    return Join({ Lead(), CCodeTableRowDataItems::TypeWord(m_iType), m_strName, Quoted(m_strLabel), QString(),
        QString(), QString(), QString(), Quoted(m_strCalc), QString(), QString(), Quoted(m_strNotes),
        QString::number(m_nLength), QString() });
}

QString CCodeTableRowInfoItems::PutValues(const CTransItems* pTrans) const
{
    (void)pTrans;
    return Join({ Lead(), QString(), QString(), QString(), QString(), m_strLabel, QString(),
        Quoted(m_strText), QString(), QString(), QString(), Quoted(m_strNotes), QString(), QString(),
        QString(), QString() });
}

QString CCodeTableRowSkipItems::PutValues(const CTransItems* pTrans) const
{
    (void)pTrans;
    return Join({ Lead(), QString(), QString(), QString(), QString(), m_strLabel, QString(), QString(),
        Quoted(m_strCondition), Quoted(m_strBranch), Quoted(m_strMessage), Quoted(m_strNotes), QString(),
        QString(), QString(), QString() });
}

CCodeTableDoc::CCodeTableDoc() = default;
CCodeTableDoc::~CCodeTableDoc() = default;

// CExportFile::Create fills m_strError on failure. The pointer is then reset, so later writes and
// Close return false without touching a file.
bool CCodeTableDoc::Open(const QString& strPath)
{
    m_pFile = std::make_unique<CExportFile>();
    if (!m_pFile->Create(strPath, &m_strError)) {
        m_pFile.reset();
        return false;
    }
    return true;
}

// Copies the file's own error text and always returns false, so failing writers can end with
// return Fail().
bool CCodeTableDoc::Fail()
{
    m_strError = m_pFile ? m_pFile->ErrorText() : QString();
    return false;
}

// The byte-order mark goes first, then the header line, which ends in CR LF.
bool CCodeTableDoc::WriteHeader()
{
    if (!m_pFile)
        return false;
    if (!m_pFile->WriteBom() || !m_pFile->WriteText(prodstr::Get(498) + QStringLiteral("\r\n")))
        return Fail();
    return true;
}

// When no file is open this returns false and leaves m_strError as it was.
bool CCodeTableDoc::WriteValues(const CCodeTableRowItems& row, const CTransItems* pTrans)
{
    if (!m_pFile)
        return false;
    if (!m_pFile->WriteText(row.PutValues(pTrans)))
        return Fail();
    return true;
}

// Commit is what puts the finished file in place. The pointer is dropped whether or not that
// succeeds, so a second Close returns false.
bool CCodeTableDoc::Close()
{
    if (!m_pFile)
        return false;
    const bool bOk = m_pFile->Commit(&m_strError);
    m_pFile.reset();
    return bOk;
}

// Does nothing beyond resetting the pointer when no file is open.
void CCodeTableDoc::Discard()
{
    if (m_pFile)
        m_pFile->Discard();
    m_pFile.reset();
}

CCodebookCsvBuilder::CCodebookCsvBuilder(
    CVekDoc& doc, DWORD dwLCID, const CCodebookOptions& options, bool bSasNames)
    : m_doc(doc)
    , m_dwLCID(dwLCID)
    , m_opt(options)
    , m_bSasNames(bSasNames)
    , m_walk(doc, dwLCID)
{
}

CCodebookCsvBuilder::~CCodebookCsvBuilder() = default;

// Drops the last four characters and appends string 494 and .CSV. For example, book.csv becomes
// book, then that string, then .CSV.
QString CCodebookCsvBuilder::ValuesPath(const QString& strPath)
{
    // The chosen name without its four-character extension.
    return QStringLiteral("%1%2.CSV").arg(strPath.left(strPath.size() - 4), prodstr::Get(494));
}

QString CCodebookCsvBuilder::Std(UINT nId) const
{
    return StdText(m_doc, nId);
}

QString CCodebookCsvBuilder::Subst(const CProductVisit& visit, const QString& strText) const
{
    return SubstVisit(visit, strText);
}

// Rich text is first reduced to plain text in the language's character set, then its substitutions
// are made.
QString CCodebookCsvBuilder::SubstRich(const CProductVisit& visit, const QString& strRich) const
{
    return Subst(visit, PlainText(strRich, m_nCharSet));
}

bool CCodebookCsvBuilder::Prepare()
{
    // A failed walk reports its failing row counted from 1.
    if (!m_walk.Prepare()) {
        m_strError = prodstr::Get(274).arg(m_walk.FailedRow() + 1);
        return false;
    }
    // Without a font for the language, the character set stays as it was. The helper is then given
    // the same value.
    if (const CRichFontInfo* pFont = m_doc.GetFontForLng(m_dwLCID))
        m_nCharSet = pFont->m_nCharSet;
    m_helper.m_nCharSet = m_nCharSet;
    // The working dictionary: every variable completed from its element, so
    // its codes, labels and skip codes are the ones a build gives it.
    const CVarDict& dict = m_doc.GetDictionary();
    m_pDict = std::make_unique<CVekVersDict>();
    // AddVar runs for every index, even one whose source variable is missing. The working
    // dictionary therefore keeps the source dictionary's numbering, and the second loop relies on
    // this when it reads dict.GetVar(i) for working variable i.
    for (UINT i = 0; i < dict.GetSize(); ++i) {
        CVekVar* pVar = m_pDict->AddVar();
        const CVarItems* pItems = dict.GetVar(static_cast<int>(i));
        if (!pVar || !pItems)
            continue;
        pItems->CopyTo(pVar);
        pVar->SetArray(m_pDict.get());
        CElementItems* pElem = m_walk.Items(pItems->m_nElem);
        // The order matters. SetVarMgmt fills the codes and labels, the skip code is taken from
        // them, and only then does ApplyCodebookRanges renumber a pattern's special codes,
        // carrying the skip code along when it matched one of them.
        if (auto* pData = dynamic_cast<CDataItems*>(pElem)) {
            pData->SetVarMgmt(pVar, &m_doc.GetOptions(), m_doc.GetTranslations(), m_nCharSet);
            ApplySkipChoice(*pVar, pData->m_wSkipped);
            pVar->m_lSkip1 = SkipCodeOf(*pData, *pVar);
            if (pData->m_iRespType == RT_TEXT || pData->m_iRespType == RT_PATTERN)
                pVar->m_dwFlags |= VARFLAG_TEXT;
            ApplyCodebookRanges(std::as_const(*pData).GetResponseItems(), *pVar);
        } else if (auto* pAuto = dynamic_cast<CAutoItems*>(pElem)) {
            pAuto->SetVarMgmt(pVar, &m_doc.GetOptions(), m_doc.GetTranslations(), m_nCharSet);
        }
    }
    // The parts come after their variables in the dictionary: each is completed before its range is set.
    for (UINT i = 0; i < m_pDict->GetVarCount(); ++i) {
        // Variables without parts are skipped, and so are parts themselves (a non-negative
        // m_iCombo).
        CVekVar* pVar = m_pDict->GetVarInfo(i);
        const CVarItems* pItems = dict.GetVar(static_cast<int>(i));
        if (!pVar || !pItems || pVar->m_Parts.empty() || pVar->m_iCombo >= 0)
            continue;
        if (const auto* pData = dynamic_cast<const CDataItems*>(m_walk.Items(pItems->m_nElem)))
            ApplyPartRanges(pData->GetResponseItems(), *pVar);
    }
    return true;
}

void CCodebookCsvBuilder::ApplyPartRanges(const CRespItems& resp, CVekVar& var) const
{
    // A part is completed from its question as the question's variable is, so it holds the whole answer's
    // range (a span's count, a date's days). Its row gives the range its field is keyed in instead, as the
    // builds give it: a span's months 0 to 12, a date's day 1 to 31. Only the bounds are taken; the flags the
    // builds mark parts with are no concern of the table.
    const int iType = resp.GetResponseType();
    if (iType != RT_DATE && iType != RT_TIME && iType != RT_SPAN)
        return;
    // The flags of the parts and of the parent are saved before SetKeyedPartRanges and restored
    // after it, so that call changes only the bounds.
    std::vector<DWORD> flags;
    for (const UINT n : var.m_Parts) {
        const CVekVar* pPart = m_pDict->GetVarInfo(n);
        flags.push_back(pPart ? pPart->m_dwFlags : 0);
    }
    const DWORD dwFlags = var.m_dwFlags;
    SetKeyedPartRanges(var, resp, [this](UINT n) { return m_pDict->GetVarInfo(n); });
    var.m_dwFlags = dwFlags;
    for (size_t i = 0; i < var.m_Parts.size(); ++i)
        if (CVekVar* pPart = m_pDict->GetVarInfo(var.m_Parts[i]))
            pPart->m_dwFlags = flags[i];
    // A year or an hour the response sets itself is keyed by no one: its row names it.
    CVekVar* pFirst = var.m_Parts.empty() ? nullptr : m_pDict->GetVarInfo(var.m_Parts.front());
    if (!pFirst)
        return;
    if (iType == RT_DATE) {
        const auto& date = static_cast<const CRespDateItems&>(resp);
        // Both bounds are set to the same value, so the first part's row shows a single value.
        if (date.m_iYearFormat == 3)
            pFirst->m_lMin = pFirst->m_lMax = VARLIMIT_YEAR;
        else if (date.m_iYearFormat == 4)
            pFirst->m_lMin = pFirst->m_lMax = static_cast<LONG>(date.m_nFixedYear);
    } else if (iType == RT_TIME) {
        const auto& time = static_cast<const CRespTimeItems&>(resp);
        if (time.m_iHourFormat == 2)
            pFirst->m_lMin = pFirst->m_lMax = static_cast<LONG>(time.m_nFixedHour);
    }
}

void CCodebookCsvBuilder::ApplyCodebookRanges(const CRespItems& resp, CVekVar& var) const
{
    // The table's bounds and value labels say what the RTF codebook's value
    // lines say: a ranking's counts honour its minimum and maximum, a
    // pattern's come from its record.
    if (const auto* pRank = dynamic_cast<const CRespRankItems*>(&resp)) {
        // A ranking item's row (m_iCombo set) starts at lItemFirst, while the ranking's own count
        // starts at lFirst. Both end at lLast, and an item also loses its item codes.
        const CCodebookRankRange r = CodebookRankRange(*pRank);
        var.m_lMin = var.m_iCombo >= 0 ? r.lItemFirst : r.lFirst;
        var.m_lMax = r.lLast;
        if (var.m_iCombo >= 0)
            KeepSpecialCodesOnly(var);
    } else if (const auto* pPattern = dynamic_cast<const CRespPatternItems*>(&resp)) {
        const CCodebookPatternRange r = CodebookPatternRange(*pPattern);
        var.m_lMin = r.lMin;
        var.m_lMax = r.lMax;
        // The indexes are copied before the loop, so the loop reads stable positions while it
        // rewrites the codes.
        const int indexes[SPECIAL_COUNT] = { var.m_indexDK, var.m_indexRef, var.m_indexNA };
        for (int i = 0; i < SPECIAL_COUNT; ++i) {
            const int n = indexes[i];
            if (n < 0 || static_cast<size_t>(n) >= var.m_Codes.size())
                continue;
            const LONG lCode = CodebookStandardCode(m_doc.GetOptions(), i, r.nCodeDigits);
            // If the skip code was the old special code, it follows the new one, so the skip
            // labels still match the renumbered code.
            if (var.m_lSkip1 == static_cast<LONG>(var.m_Codes[static_cast<size_t>(n)]))
                var.m_lSkip1 = lCode;
            var.m_Codes[static_cast<size_t>(n)] = static_cast<UINT>(lCode);
        }
    }
}

// A variable without parts never has component rows. Check-all and ranking lists always have them,
// while a date, time or span has them only when the options include components.
bool CCodebookCsvBuilder::HasComponentRows(const CVekVar& var, int iRespType) const
{
    if (var.m_Parts.empty())
        return false;
    const bool bList = iRespType == RT_CHECK || iRespType == RT_RANK || var.m_iType == VARTYPE_CHECKALL
        || (var.m_iType & VARTYPE_RANKING) != 0;
    return m_opt.bComponents || bList;
}

void CCodebookCsvBuilder::AddLabels()
{
    // With either skips or edits included, each row's skip status is tracked, so labels can mark
    // variables that a skip passes over.
    const bool bSkipBook = m_opt.bSkips || m_opt.bEdits;
    m_helper.Clear();
    for (const CProductVisit& visit : m_walk.Visits()) {
        const UINT nType = m_doc.GetType(visit.nRow);
        if (bSkipBook)
            m_helper.CheckSkipStatus(visit.nRow);
        CElementItems* pItems = m_walk.Items(visit.nRow);
        if (!pItems)
            continue;
        if (nType == ITEM_DATA && m_walk.Applies(visit.nRow, visit.chLetter)) {
            const int iVar = m_walk.VarIndex(visit.nRow, visit.nCategory);
            CVekVar* pVar = iVar >= 0 ? m_pDict->GetVarInfo(static_cast<UINT>(iVar)) : nullptr;
            if (!pVar)
                continue;
            const bool bSkip = bSkipBook && m_helper.InSkip();
            // A negative skip type from the helper is treated as 0.
            const int nSkipType = std::max(m_helper.GetSkipType(), 0);
            m_pLabels->AddCodeValues(pVar, bSkip, nSkipType);
            const int iResp = static_cast<CDataItems*>(pItems)->m_iRespType;
            if (HasComponentRows(*pVar, iResp)) {
                const bool bDate = (pVar->m_iType & VARTYPE_DATE) != 0;
                // Only the first part gets value labels, except in a date, where every part does.
                // WriteData mirrors this: a non-date part names the first part's label set as its
                // format.
                for (size_t k = 0; k < pVar->m_Parts.size() && (k == 0 || bDate); ++k)
                    m_pLabels->AddCodeValues(m_pDict->GetVarInfo(pVar->m_Parts[k]), bSkip, nSkipType);
            }
        } else if (nType == ITEM_AUTO) {
            // Automatic variables are completed in the working dictionary; they carry no labels.
        } else if (nType == ITEM_SKIP && m_opt.bSkips) {
            const auto& skip = static_cast<const CSkipItems&>(*pItems);
            const CBranchTarget t = m_walk.Target(visit, skip.m_iBranchMode,
                static_cast<int>(skip.m_nBranchCount), skip.m_strMarker, m_opt.Kinds());
            // The helper learns each skip's start and target rows as the walk reaches it, so
            // CheckSkipStatus can judge the rows that follow.
            m_helper.SetSkip(visit.nRow, t.nRow, skip.m_iFillWith != 0 ? 1 : 0, skip.m_iReplaceWithSkip != 0);
        } else if (nType == ITEM_EDIT && bSkipBook) {
            const auto& edit = static_cast<const CEditItems&>(*pItems);
            // Only edits that branch forward, by count (mode 1) or by marker (mode 2), count as
            // skips for labels. They are registered with fill 0 and replacement on.
            if (edit.m_iBranchMode == 1 || edit.m_iBranchMode == 2) {
                const CBranchTarget t
                    = m_walk.Target(visit, edit.m_iBranchMode == 1 ? BRANCH_SKIP : BRANCH_MARKER,
                        static_cast<int>(edit.m_nBranchCount), edit.m_strMarker, m_opt.Kinds());
                m_helper.SetSkip(visit.nRow, t.nRow, 0, true);
            }
        }
    }
}

// bLoop picks the wording for going back. WriteRows sets it for edit modes 3 and 4, whose target
// is found by a negative count or by a marker. Kinds not listed give an empty string.
QString CCodebookCsvBuilder::BranchText(const CBranchTarget& t, bool bLoop) const
{
    switch (t.eKind) {
    case CBranchTarget::End:
        return prodstr::Get(461);
    case CBranchTarget::Data:
        return prodstr::Get(bLoop ? 466 : 463) + t.strName;
    case CBranchTarget::Label:
        return prodstr::Get(bLoop ? 475 : 464) + t.strName;
    case CBranchTarget::Auto:
        return prodstr::Get(bLoop ? 467 : 473) + t.strName;
    case CBranchTarget::NextCategory:
        return Std(59);
    default:
        return QString();
    }
}

// Bit 1 means no earliest limit, and bit 2 means no latest. For example, a date with neither limit
// gives 3. Responses other than date and time give 0.
int CCodebookCsvBuilder::RangeStatus(const CRespItems& resp)
{
    LONG lEarliest = 0;
    LONG lLatest = 0;
    if (const auto* pDate = dynamic_cast<const CRespDateItems*>(&resp)) {
        lEarliest = pDate->m_lEarliest;
        lLatest = pDate->m_lLatest;
    } else if (const auto* pTime = dynamic_cast<const CRespTimeItems*>(&resp)) {
        lEarliest = pTime->m_lEarliest;
        lLatest = pTime->m_lLatest;
    } else {
        return 0;
    }
    return (lEarliest == RESP_LIMIT_NONE ? 1 : 0) | (lLatest == RESP_LIMIT_NONE ? 2 : 0);
}

bool CCodebookCsvBuilder::WriteData(CCodeTableDoc& table, const CProductVisit& visit)
{
    auto& data = static_cast<CDataItems&>(*m_walk.Items(visit.nRow));
    const int iVar = m_walk.VarIndex(visit.nRow, visit.nCategory);
    const CVekVar* pVar = iVar >= 0 ? m_pDict->GetVarInfo(static_cast<UINT>(iVar)) : nullptr;
    if (!pVar)
        return true;
    const CRespItems& resp = std::as_const(data).GetResponseItems();
    const int iResp = data.m_iRespType;
    QString strUnit;
    if (const auto* pSpan = dynamic_cast<const CRespSpanItems*>(&resp)) {
        // The span unit is clamped to 0 to 6 before it indexes this table of standard strings, so
        // an out-of-range unit reads as the nearest end.
        static const UINT units[] = { 8, 9, 57, 10, 14, 15, 16 };
        strUnit = Std(units[std::clamp(pSpan->m_iUnit, 0, 6)]);
    }
    const QString strLabel = Subst(visit, data.m_strLabel);
    const int nRange = RangeStatus(resp);
    // Order numbers are pre-incremented. BuildCBCommaDelimited resets m_nOrder to 0, so the first
    // row is numbered 1.
    CCodeTableRowDataItems row(++m_nOrder, m_dwLCID, *pVar, iResp, nRange);
    row.SetVarLabel(strLabel);
    row.SetText(SubstRich(visit, LangText(data.m_arrLCIDs, data.m_arrTexts)));
    row.SetSpanUnit(strUnit);
    // The format column names the label set that AddLabels registered under this variable's index,
    // so AddLabels must have run first.
    row.SetFormat(m_pLabels->GetLabelName(pVar->GetIndex()));
    if (m_opt.bCards && iResp == RT_CARD)
        row.SetCardName(data.m_strCard);
    if (m_opt.bDataNotes)
        row.SetNotes(data.m_memo.m_strNotes);
    if (!table.WriteValues(row, m_doc.GetTranslations()))
        return false;
    if (!HasComponentRows(*pVar, iResp))
        return true;
    const bool bDate = (pVar->m_iType & VARTYPE_DATE) != 0;
    // A date, time or span part's label is its part word before the question label, for example
    // "Year" then the label. A list item's label is the question label, a colon and the item text.
    const bool bNamedParts = bDate || (pVar->m_iType & VARTYPE_TIME) != 0 || iResp == RT_SPAN;
    const QString strFirstFormat = m_pLabels->GetLabelName(pVar->m_Parts.front());
    // Which parts of a date, time or span the response lets the respondent leave empty.
    const std::vector<CCodebookPartRange> ranges = CodebookPartRanges(resp);
    const std::vector<QString> texts = CodebookPartTexts(m_doc, resp, m_nCharSet);
    // nIndex advances for every part, even a missing one, so texts and ranges stay aligned with
    // the order of the sub-variables.
    size_t nIndex = 0;
    for (const UINT nPart : pVar->m_Parts) {
        const size_t i = nIndex++;
        const CVekVar* pPart = m_pDict->GetVarInfo(nPart);
        if (!pPart)
            continue;
        const QString strPartText = i < texts.size() ? texts[i] : QString();
        // A date's unset bounds are the year's, so its first part says "Unlimited" too.
        CCodeTableRowDataItems part(++m_nOrder, m_dwLCID, *pPart, iResp, bDate && i == 0 ? nRange : 0);
        part.SetVarLabel(bNamedParts ? strPartText + QLatin1Char(' ') + strLabel
                                     : strLabel + QStringLiteral(": ") + strPartText);
        part.SetCombo(pVar->m_strName);
        part.SetSpanUnit(strUnit);
        part.SetFormat(bDate ? m_pLabels->GetLabelName(nPart) : strFirstFormat);
        // The first part never gets note 615. A later part gets it only when its range says it may
        // be left empty.
        if (i > 0 && i < ranges.size() && ranges[i].bMissingAllowed)
            part.SetNotes(prodstr::Get(615));
        if (!table.WriteValues(part, m_doc.GetTranslations()))
            return false;
    }
    return true;
}

// Second pass: writes one row per element the walk visits, in walk order, stopping at the first
// failed write.
bool CCodebookCsvBuilder::WriteRows(CCodeTableDoc& table)
{
    m_helper.Clear();
    const CTransItems* pTrans = m_doc.GetTranslations();
    // An empty condition gives an empty field. Otherwise the %s in string nId is replaced by the
    // printed expression.
    const auto condition = [&](const CExpr& expr, UINT nId) {
        return expr.m_Tokens.isEmpty() ? QString()
                                       : prodstr::Get(nId).replace(QLatin1String("%s"),
                                           CTreeExpr::Print(expr, pTrans, &m_doc.GetDictionary()));
    };
    for (const CProductVisit& visit : m_walk.Visits()) {
        const UINT nType = m_doc.GetType(visit.nRow);
        CElementItems* pItems = m_walk.Items(visit.nRow);
        if (!pItems)
            continue;
        bool bOk = true;
        switch (nType) {
        case ITEM_DATA:
            if (m_walk.Applies(visit.nRow, visit.chLetter))
                bOk = WriteData(table, visit);
            break;
        case ITEM_AUTO: {
            const auto& a = static_cast<const CAutoItems&>(*pItems);
            // An automatic variable is looked up with category 0.
            const int iVar = m_walk.VarIndex(visit.nRow, 0);
            const CVekVar* pVar = iVar >= 0 ? m_pDict->GetVarInfo(static_cast<UINT>(iVar)) : nullptr;
            if (!pVar)
                break;
            CCodeTableRowAutoItems row(++m_nOrder, m_dwLCID, *pVar, a.m_iNoExport != 0);
            row.SetVarLabel(a.m_strLabel);
            // Automatic kinds 0 to 5 name a fixed calculation in English. Kind 6 uses its
            // translated string with one enclosing pair of double quotes removed (a single quote
            // character alone is kept). Kind 9 uses string 453, and any other kind uses its stored
            // calculation.
            static const char* const fixed[] = { "Today's date", "Current time", "Elapsed time",
                "Interview language", "Mode of administration", "Data file name" };
            QString strCalc;
            if (a.m_iAutoKind == 6) {
                strCalc = PlainText(LangText(a.m_arrLCIDs, a.m_arrStrings), m_nCharSet);
                if (strCalc.size() >= 2 && strCalc.startsWith(u'"') && strCalc.endsWith(u'"'))
                    strCalc = strCalc.mid(1, strCalc.size() - 2);
            } else if (a.m_iAutoKind == 9) {
                strCalc = prodstr::Get(453);
            } else if (a.m_iAutoKind >= 0 && a.m_iAutoKind < 6) {
                strCalc = QString::fromLatin1(fixed[a.m_iAutoKind]);
            } else {
                strCalc = a.m_strCalc;
            }
            // The calculation column reads as the variable name, an equals sign and the
            // calculation.
            row.SetCalculation(QStringLiteral("%1 = %2").arg(pVar->m_strName, strCalc));
            if (m_opt.bDataNotes)
                row.SetNotes(a.m_memo.m_strNotes);
            bOk = table.WriteValues(row, pTrans);
            break;
        }
        case ITEM_INFO:
        case ITEM_SECTION: {
            const bool bInfo = nType == ITEM_INFO;
            // Info and section rows need their option and must apply to the row under the blank
            // letter.
            if (!(bInfo ? m_opt.bInfo : m_opt.bSections) || !m_walk.Applies(visit.nRow, QLatin1Char(' ')))
                break;
            CCodeTableRowInfoItems row(
                ++m_nOrder, m_dwLCID, prodstr::Get(bInfo ? 500 : 502), m_walk.Label(visit.nRow));
            if (bInfo) {
                const auto& info = static_cast<const CInfoItems&>(*pItems);
                QString strText = SubstRich(visit, LangText(info.m_arrLCIDs, info.m_arrTexts));
                // A non-zero m_iToWhom puts string 491 before the text.
                if (info.m_iToWhom != 0)
                    strText = QStringLiteral("%1 %2").arg(prodstr::Get(491), strText);
                row.SetText(strText);
                row.SetNotes(info.m_memo.m_strNotes);
            } else {
                const auto& sect = static_cast<const CSectItems&>(*pItems);
                row.SetText(SubstRich(visit, LangText(sect.m_arrLCIDs, sect.m_arrHeadings)));
                row.SetNotes(sect.m_memo.m_strNotes);
            }
            bOk = table.WriteValues(row, pTrans);
            break;
        }
        case ITEM_SKIP: {
            if (!m_opt.bSkips)
                break;
            const auto& skip = static_cast<const CSkipItems&>(*pItems);
            const CBranchTarget t = m_walk.Target(visit, skip.m_iBranchMode,
                static_cast<int>(skip.m_nBranchCount), skip.m_strMarker, m_opt.Kinds());
            CCodeTableRowSkipItems row(
                ++m_nOrder, m_dwLCID, prodstr::Get(503), m_walk.Label(visit.nRow, visit.nCategory));
            row.SetCondition(condition(skip.m_exprCondition, 506));
            QString strBranch;
            // A skip to the end uses the end wording. A skip by count lists the names it passes
            // over, or string 476 when there are none. Every other target is described going
            // forward.
            if (t.eKind == CBranchTarget::End) {
                strBranch = prodstr::Get(461);
            } else if (skip.m_iBranchMode == BRANCH_SKIP) {
                const QStringList names = m_walk.SkippedNames(visit, t.nRow, m_opt.Kinds());
                strBranch = names.isEmpty()
                    ? prodstr::Get(476)
                    : prodstr::Get(462) + QLatin1Char(' ') + names.join(QStringLiteral(", "));
            } else {
                strBranch = BranchText(t, false);
            }
            row.SetBranch(strBranch);
            row.SetNotes(skip.m_memo.m_strNotes);
            bOk = table.WriteValues(row, pTrans);
            break;
        }
        case ITEM_EDIT: {
            if (!m_opt.bEdits)
                break;
            const auto& edit = static_cast<const CEditItems&>(*pItems);
            const int iMode = edit.m_iBranchMode;
            CCodeTableRowSkipItems row(++m_nOrder, m_dwLCID, prodstr::Get(504), m_walk.Label(visit.nRow));
            // Modes 1 and 2 branch forward and take condition string 507. All other modes take
            // 506.
            row.SetCondition(condition(edit.m_exprCondition, iMode == 1 || iMode == 2 ? 507 : 506));
            QString strBranch;
            switch (iMode) {
            case 0:
                strBranch = prodstr::Get(470);
                break;
            case 6:
                strBranch = prodstr::Get(471) + LangText(edit.m_arrLCIDs, edit.m_arrExternal);
                break;
            case 5:
                strBranch = prodstr::Get(461) + prodstr::Get(468);
                break;
            case 1:
            case 2:
                strBranch
                    = BranchText(m_walk.Target(visit, iMode == 1 ? BRANCH_SKIP : BRANCH_MARKER,
                                     static_cast<int>(edit.m_nBranchCount), edit.m_strMarker, m_opt.Kinds()),
                        false);
                break;
            case 3:
            case 4:
                // Mode 4 with the marker LASTQUES (trimmed, any case) gets string 488 without a
                // marker search. Otherwise mode 3 counts back by a negative count, and mode 4
                // looks up the marker.
                if (iMode == 4
                    && edit.m_strMarker.trimmed().compare(QLatin1String("LASTQUES"), Qt::CaseInsensitive)
                        == 0)
                    strBranch = prodstr::Get(488);
                else
                    strBranch = BranchText(iMode == 3
                            ? m_walk.Target(visit, BRANCH_SKIP, -static_cast<int>(edit.m_nBranchCount),
                                QString(), m_opt.Kinds())
                            : m_walk.Target(visit, BRANCH_MARKER, 0, edit.m_strMarker, m_opt.Kinds()),
                        true);
                break;
            default:
                break;
            }
            row.SetBranch(strBranch);
            // The message column is filled only when the edit has its message turned on.
            if (edit.m_iNoMessage == 0)
                row.SetMessage(SubstRich(visit, LangText(edit.m_arrLCIDs, edit.m_arrMessages)));
            row.SetNotes(edit.m_memo.m_strNotes);
            bOk = table.WriteValues(row, pTrans);
            break;
        }
        default:
            break;
        }
        if (!bOk)
            return false;
    }
    return true;
}

// The steps run in order: translations, working dictionary, table file, values file, both headers,
// labels pass, rows pass, table commit, then label writing. Before the table commit, a failure
// discards the table; after it, a label failure drops only the label handler.
bool CCodebookCsvBuilder::BuildCBCommaDelimited(const QString& strPath)
{
    if (!ReadProductTranslations(m_doc, m_dwLCID, m_strError))
        return false;
    if (!Prepare())
        return false;
    const QString strValues = ValuesPath(strPath);
    CCodeTableDoc table;
    if (!table.Open(strPath)) {
        m_strError = prodstr::Get(337).arg(strPath);
        return false;
    }
    m_pLabels = std::make_unique<CLabelHandlerForCSV>(m_nCharSet, m_bSasNames);
    if (!m_pLabels->Open(strValues)) {
        table.Discard();
        m_strError = prodstr::Get(337).arg(strValues);
        return false;
    }
    m_pLabels->SetSkipLabel(Std(41));
    if (!table.WriteHeader() || !m_pLabels->WriteHeader()) {
        // An empty table error means the values file's header failed, which reports string 499.
        // Otherwise the table's header failed, which reports 508.
        m_strError = table.ErrorText().isEmpty() ? prodstr::Get(499) : prodstr::Get(508);
        table.Discard();
        m_pLabels.reset();
        return false;
    }
    const UINT nElements = m_doc.GetElementCount();
    // The progress range is twice the element count, one share for each of the two passes.
    m_doc.InitProgress(prodstr::Get(112), prodstr::Get(112), 2 * nElements);
    AddLabels();
    m_nOrder = 0;
    const bool bRows = WriteRows(table);
    m_doc.DoneProgress();
    if (!bRows) {
        m_strError = table.ErrorText() + QLatin1Char('\n') + prodstr::Get(508);
        table.Discard();
        m_pLabels.reset();
        return false;
    }
    if (!table.Close()) {
        m_strError = table.ErrorText() + QLatin1Char('\n') + prodstr::Get(508);
        m_pLabels.reset();
        return false;
    }
    if (!m_pLabels->WriteLabels() || !m_pLabels->Close()) {
        m_strError = m_pLabels->GetErrorMessage() + QLatin1Char('\n') + prodstr::Get(499);
        m_pLabels.reset();
        return false;
    }
    m_pLabels.reset();
    // The working dictionary is released only on success. On failure it stays until the next
    // Prepare replaces it or the builder is destroyed.
    m_pDict.reset();
    return true;
}
