// CSqlScriptBuilder: web element numbering, the element rows with their responses, expressions and images,
// the dictionary and the trailer of the web build's SQL script.
#include "designer/products/SqlScriptBuild.h"

#include "common/RichFontInfo.h"
#include "common/TextPrep.h"
#include "common/VekVar.h"
#include "common/VersionText.h"
#include "designer/build/BuildRows.h"
#include "designer/model/ArrLCIDs.h"
#include "designer/model/BuildItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/TransItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/products/AutoProcessor.h"
#include "designer/products/ProductStrings.h"
#include "designer/products/SqlScript.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Gender bits for data and info rows. WriteData and WriteInfo set kFlagWomenOnly when
// applicability mode word 0 is zero and kFlagMenOnly when mode word 1 is zero, so a row asked of
// neither sex carries both bits.
constexpr DWORD kFlagMenOnly = 0x10000000;
constexpr DWORD kFlagWomenOnly = 0x20000000;
// Edit-action bits that WriteEdit puts in the action word: kLoopBackLast for branch mode 4 with
// the marker LASTQUES, and kLink for mode 6, which also sends the language's external address.
constexpr DWORD kLoopBackLast = 0x80000000;
constexpr DWORD kLink = 0x8000000;

// Picks the entry for langs' current language index. A negative or out-of-range index gives a
// value-initialised T (an empty string or zero), so a missing translation is written as an empty
// value and the build goes on. For example, index 2 with two entries yields T().
template <class T> T LangValue(const CArrLCIDs& langs, const std::vector<T>& values)
{
    const int i = langs.GetCurrentIndex();
    return i >= 0 && static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : T();
}

// Linear search of the build's language list. It returns the position of dwLCID, or -1 when that
// language is not listed; CWebOptions::From then keeps its default survey name and date order.
int LangIndex(const CBuildWebItems& items, DWORD dwLCID)
{
    for (int i = 0; i < items.m_arrLCIDs.GetSize(); ++i) {
        if (items.m_arrLCIDs.GetAt(i) == dwLCID)
            return i;
    }
    return -1;
}

// The web database's kind of a data element's response.
UINT ResponseKind(int iRespType, int iCardKind, int iPatternKind)
{
    // Cards are mapped by their card kind: scale gives 5, rank gives 8 and any other card gives 2,
    // the same as a pick-one list. Any response type not listed here falls back to 1, the same as
    // yes/no.
    switch (iRespType) {
    case RT_YESNO:
    case RT_GENDER:
        return 1;
    case RT_PICKONE:
    case RT_CHECK:
        return 2;
    case RT_CARD:
        return iCardKind == CARD_SCALE ? 5 : iCardKind == CARD_RANK ? 8 : 2;
    case RT_PATTERN:
        // Only the ZIP code is a plain number; every other kind is a custom mask, whatever kind an
        // earlier designer saved it as.
        return iPatternKind == CRespPatternItems::KIND_ZIP ? 3 : 9;
    case RT_MONEY:
    case RT_NUMBER:
        return 3;
    case RT_DATE:
    case RT_TIME:
    case RT_SPAN:
        return 4;
    case RT_SCALE:
        return 5;
    case RT_TEXT:
        return 6;
    case RT_RANK:
        return 8;
    default:
        return 1;
    }
}

// The response type the element answers with: a card stands for its kind.
int EffectiveType(const CDataItems& data)
{
    // The tip suffix and the rank flag test use this type. A card is replaced by the class
    // ResponseClassFor gives for its card kind, and every other type passes through unchanged.
    return data.m_iRespType == RT_CARD ? ResponseClassFor(RT_CARD, data.m_iCardKind) : data.m_iRespType;
}

} // namespace

CWebOptions CWebOptions::From(const CBuildWebItems& items, DWORD dwLCID)
{
    // Each build switch is stored as a bool. Bits 0, 1 and 2 of nTipMask follow phrases 0, 1 and
    // 2; for example, phrases {on, off, on} give mask 5. The survey name and date order are filled
    // only when the language is listed and has an entry in m_arrLang.
    CWebOptions o;
    o.bReplaceWithSkip = items.m_bReplaceWithSkip != 0;
    o.bShowNumbers = items.m_bShowNumbers != 0;
    o.bTranslatedFormat = items.m_bTranslatedFormat != 0;
    o.bProgressBar = items.m_bProgressBar != 0;
    o.bAutoSubmit = items.m_bAutoSubmit != 0;
    o.nTipMask = (items.m_arrPhrases[0] ? 1U : 0U) | (items.m_arrPhrases[1] ? 2U : 0U)
        | (items.m_arrPhrases[2] ? 4U : 0U);
    const int i = LangIndex(items, dwLCID);
    if (i >= 0 && static_cast<size_t>(i) < items.m_arrLang.size()) {
        o.strSurveyName = items.m_arrLang[static_cast<size_t>(i)].strSurveyName;
        o.nDateOrder = items.m_arrLang[static_cast<size_t>(i)].nDateOrder;
    }
    return o;
}

// Bit 0 of the mask enables the pick-one tip, bit 1 the check-all tip and bit 2 the rank tip. For
// example, RT_CHECK with mask 2 and the tip "Check all" returns "  (Check all)". A cleared bit,
// another type or an empty tip returns an empty string, so AppendToText adds nothing.
QString CSqlScriptBuilder::TipSuffix(int iRespType, UINT nTipMask, const QString& strChooseOne,
    const QString& strCheckAll, const QString& strRank)
{
    const QString* pTip = nullptr;
    if (iRespType == RT_PICKONE && (nTipMask & 1))
        pTip = &strChooseOne;
    else if (iRespType == RT_CHECK && (nTipMask & 2))
        pTip = &strCheckAll;
    else if (iRespType == RT_RANK && (nTipMask & 4))
        pTip = &strRank;
    if (!pTip || pTip->isEmpty())
        return QString();
    return QStringLiteral("  (") + *pTip + QLatin1Char(')');
}

// m_walk is built from the same document and language. Its visit list drives element numbering,
// branch offsets and the order in which elements are written.
CSqlScriptBuilder::CSqlScriptBuilder(CVekDoc& doc, DWORD dwLCID, const CWebOptions& options)
    : m_doc(doc)
    , m_dwLCID(dwLCID)
    , m_opt(options)
    , m_walk(doc, dwLCID)
{
}

CSqlScriptBuilder::~CSqlScriptBuilder() = default;

QString CSqlScriptBuilder::Std(UINT nId) const
{
    return StdText(m_doc, nId);
}

// Uses m_nCharSet, which Build sets from the language's font before any text is converted. Speech
// markup is stripped after the conversion to plain text.
QString CSqlScriptBuilder::Plain(const QString& strRich) const
{
    return StripSpeechMarkup(PlainText(strRich, m_nCharSet));
}

// Speech markup is stripped before the HTML conversion. Only category visits (nCategory > 0) have
// &LBL, &TXT and &ALT replaced, without regard to case, by the category's label, text and
// alternate text. Those values are turned into rich text first so they pass through RichTextToHTML
// like the text around them. Outside a category the markers stay as typed.
QString CSqlScriptBuilder::Html(const CProductVisit& visit, const QString& strRich) const
{
    QString str = StripSpeechMarkup(strRich);
    if (visit.nCategory > 0) {
        str.replace(QLatin1String("&LBL"), PlainToRich(visit.strLabel), Qt::CaseInsensitive);
        str.replace(QLatin1String("&TXT"), PlainToRich(visit.strText), Qt::CaseInsensitive);
        str.replace(QLatin1String("&ALT"), PlainToRich(visit.strAlt), Qt::CaseInsensitive);
    }
    return CSqlScriptDoc::RichTextToHTML(str, m_nCharSet);
}

// The first error wins. A message already set by an earlier step is kept, and only when none is
// set does the script's own error text become the message.
bool CSqlScriptBuilder::Write(const CSqlRecordItems& record)
{
    if (m_pScript->WriteValues(record))
        return true;
    if (m_strError.isEmpty())
        m_strError = m_pScript->ErrorString();
    return false;
}

// nNumber comes back as 0 when there is nothing to write, and the element rows read 0 as "no
// expression". An expression with no tokens writes no rows and still counts as success. The work
// is done on a copy, so the document's stored expression is never bound or shifted.
bool CSqlScriptBuilder::WriteExpr(const CExpr& source, UINT nCategory, UINT& nNumber)
{
    nNumber = 0;
    if (source.m_Tokens.isEmpty())
        return true;
    CExpr expr;
    expr.Copy(&source);
    // A stored expression names its variables; their dictionary indexes (and
    // the table-category marks TableCat shifts by) are bound here, as the
    // control-file builds bind them.
    CBuildRows::ResolveExpr(expr, m_doc.GetDictionary());
    // Only category visits shift the expression by their zero-based category index.
    if (nCategory > 0)
        expr.TableCat(static_cast<int>(nCategory) - 1);
    // Expression numbers run from 1 across the whole script, and WriteDictionary draws from the
    // same m_nExpr, so no two expressions share a number.
    CSqlExpression row(++m_nExpr, expr.m_strText);
    if (!row.StoreTokens(expr)) {
        m_strError = QStringLiteral("The expression \"%1\" cannot be written to the SQL script.")
                         .arg(expr.m_strText);
        return false;
    }
    nNumber = row.Number();
    // The number is handed back before the rows are written. When the write then fails, the error
    // comes from the script.
    if (m_pScript->WriteExpression(row))
        return true;
    m_strError = m_pScript->ErrorString();
    return false;
}

// A negative index is never an identifier. The site variable, the subject variable and every entry
// of m_arrIdVars are identifiers, and WebWritten gives these variables no web element.
bool CSqlScriptBuilder::IsIdentifier(int iVar) const
{
    if (iVar < 0)
        return false;
    if (iVar == m_doc.m_nSiteVar || iVar == m_doc.m_nSubjectVar)
        return true;
    return std::find(m_doc.m_arrIdVars.begin(), m_doc.m_arrIdVars.end(), static_cast<UINT>(iVar))
        != m_doc.m_arrIdVars.end();
}

// Decides whether a visit gets a web element. A data element gets one only when it is marked for
// the web, applies to the visit's letter and its variable is not an identifier. An info element
// gets one when it is marked for the web. Skip, edit and auto elements always get one. Any other
// type, or a row with no items, gets none.
bool CSqlScriptBuilder::WebWritten(const CProductVisit& visit) const
{
    CElementItems* pItems = m_walk.Items(visit.nRow);
    if (!pItems)
        return false;
    switch (m_doc.GetType(visit.nRow)) {
    case ITEM_DATA: {
        const auto& data = static_cast<const CDataItems&>(*pItems);
        return data.m_appl.m_iWeb != 0 && m_walk.Applies(visit.nRow, visit.chLetter)
            && !IsIdentifier(m_walk.VarIndex(visit.nRow, visit.nCategory));
    }
    case ITEM_INFO:
        return static_cast<const CInfoItems&>(*pItems).m_appl.m_iWeb != 0;
    case ITEM_SKIP:
    case ITEM_EDIT:
    case ITEM_AUTO:
        return true;
    default:
        return false;
    }
}

// Gives each written visit the next number from 0 and every other visit -1. For example, written,
// skipped, written gives 0, -1, 1 and a count of 2. This must run before any branch is computed,
// because BranchIC, EndBranch and WriteElement read m_webNumbers.
void CSqlScriptBuilder::NumberElements()
{
    const auto& visits = m_walk.Visits();
    m_webNumbers.assign(visits.size(), -1);
    m_nWebCount = 0;
    for (size_t i = 0; i < visits.size(); ++i) {
        if (WebWritten(visits[i]))
            m_webNumbers[i] = m_nWebCount++;
    }
}

// Returns the first web number at or after nVisit. Past the last written visit it returns
// m_nWebCount, one beyond the last element, which stands for the end of the interview. With
// numbers {0, -1, 1}, starting at 1 returns 1 and starting at 3 returns 2.
long long CSqlScriptBuilder::WebNumberFrom(size_t nVisit) const
{
    for (size_t i = nVisit; i < m_webNumbers.size(); ++i) {
        if (m_webNumbers[i] >= 0)
            return m_webNumbers[i];
    }
    return m_nWebCount;
}

// The offset from this element to the end. An unnumbered visit counts as element 0. For example,
// 10 elements and this element numbered 3 give 7.
long long CSqlScriptBuilder::EndBranch(size_t nVisit) const
{
    return m_nWebCount - std::max<long long>(m_webNumbers[nVisit], 0);
}

// Branches are relative: the web number of the target's first written visit minus this visit's own
// number, so 1 means the next element. For example, when this element is 4 and the target's first
// written element is 9, the offset is 5. No target also gives 1.
long long CSqlScriptBuilder::BranchIC(size_t nVisit, int iMode, int nCount, const QString& strMarker) const
{
    const auto& visits = m_walk.Visits();
    const CProductVisit& visit = visits[nVisit];
    const CBranchTarget t = m_walk.Target(visit, iMode, nCount, strMarker, CProductKinds {});
    const long long nHere = std::max<long long>(m_webNumbers[nVisit], 0);
    switch (t.eKind) {
    case CBranchTarget::None:
        return 1;
    case CBranchTarget::End:
        return EndBranch(nVisit);
    // A jump to the next category passes over the remaining visits of the same category and table
    // row, then lands on the first written visit after them.
    case CBranchTarget::NextCategory: {
        size_t i = nVisit + 1;
        while (i < visits.size() && visits[i].nCategory == visit.nCategory
            && visits[i].nTableRow == visit.nTableRow)
            ++i;
        return WebNumberFrom(i) - nHere;
    }
    default:
        break;
    }
    // A forward target lands on the first visit whose row is at or past the target row. That visit
    // may itself be unwritten, and WebNumberFrom then moves on to the next written one.
    if (t.nRow > visit.nRow) {
        size_t i = nVisit + 1;
        while (i < visits.size() && visits[i].nRow < t.nRow)
            ++i;
        return WebNumberFrom(i) - nHere;
    }
    // Backwards: the earliest visit of the same pass at or after the target.
    size_t i = nVisit;
    // Steps back while the previous visit's row is at or past the target row and is no greater
    // than the current visit's row. A category visit must also stay in its own category. The walk
    // stops where rows would rise going backwards, which keeps it inside the current pass, and the
    // offset is zero or negative: here 7 and landing on 3 gives -4.
    while (i > 0 && visits[i - 1].nRow >= t.nRow && visits[i - 1].nRow < visits[i].nRow + 1
        && (visit.nCategory == 0 || visits[i - 1].nCategory == visit.nCategory))
        --i;
    return WebNumberFrom(i) - nHere;
}

long long CSqlScriptBuilder::AnsweredBranch(
    size_t nVisit, int iMode, UINT nCount, const QString& strMarker, long long lDefault) const
{
    // Mode 1 branches by a count of elements, mode 2 branches to a marker, and any other mode
    // keeps the element's default branch.
    if (iMode == 1)
        return BranchIC(nVisit, BRANCH_SKIP, static_cast<int>(nCount), QString());
    if (iMode == 2)
        return BranchIC(nVisit, BRANCH_MARKER, 0, strMarker);
    return lDefault;
}

void CSqlScriptBuilder::Specials(
    const CRespItems& resp, long long lDefault, long long lAnswered, CSqlCodeBranch* pOut) const
{
    // Fills SPECIAL_COUNT entries of pOut, so the caller's array must hold at least that many.
    // Each special code takes lDefault when its iBranch is SPECIAL_BRANCH_DEFAULT and lAnswered
    // otherwise.
    for (int k = 0; k < SPECIAL_COUNT; ++k) {
        const CSpecialCode& s = resp.m_arrSpecial[static_cast<size_t>(k)];
        pOut[k].lCode = s.lCode;
        pOut[k].lBranch = s.iBranch == SPECIAL_BRANCH_DEFAULT ? lDefault : lAnswered;
    }
}

// The steps run in a fixed order: translations, character set, open, header, attributes, walk
// preparation, numbering, elements, dictionary, trailer, close. Each step runs only if the ones
// before it succeeded. Any failure, including a cancel from the progress bar, abandons the file,
// so an earlier script at strPath stays in place.
bool CSqlScriptBuilder::Build(const QString& strPath)
{
    if (!ReadProductTranslations(m_doc, m_dwLCID, m_strError))
        return false;
    // When the language has no font, m_nCharSet keeps the value it already had.
    if (const CRichFontInfo* pFont = m_doc.GetFontForLng(m_dwLCID))
        m_nCharSet = pFont->m_nCharSet;
    m_pScript = std::make_unique<CSqlScriptDoc>();
    if (!m_pScript->Open(strPath)) {
        m_strError
            = m_pScript->ErrorString().isEmpty() ? prodstr::Get(337).arg(strPath) : m_pScript->ErrorString();
        return false;
    }
    // A version set on the builder beforehand is kept; only an empty one is filled from the
    // program.
    if (m_strVersion.isEmpty())
        m_strVersion = GetProgramVersionText();
    bool bOk = m_pScript->WriteHeader(m_doc.GetFileTitle(), m_strVersion) && WriteAttributes();
    if (bOk && !m_walk.Prepare()) {
        // The walk's failed row is zero-based, and the message shows it one-based.
        m_strError = prodstr::Get(274).arg(m_walk.FailedRow() + 1);
        bOk = false;
    }
    if (bOk) {
        NumberElements();
        const auto& visits = m_walk.Visits();
        m_doc.InitProgress(QStringLiteral("Building"), prodstr::Get(389), static_cast<UINT>(visits.size()));
        for (size_t i = 0; bOk && i < visits.size(); ++i) {
            if (!m_doc.StepProgress()) {
                m_strError = QStringLiteral("The SQL script was cancelled.");
                bOk = false;
                break;
            }
            bOk = WriteElement(i);
        }
        m_doc.DoneProgress();
    }
    // Thanks to short-circuiting, the dictionary and trailer are written only after every element
    // succeeded, and the trailer only after the dictionary.
    bOk = bOk && WriteDictionary() && WriteTrailer();
    if (bOk && !m_pScript->Close()) {
        m_strError = m_pScript->ErrorString();
        bOk = false;
    }
    // When no step left a message, the script's error is used; when that is empty too, the general
    // message with the path is used.
    if (!bOk) {
        m_pScript->Abandon();
        if (m_strError.isEmpty())
            m_strError = m_pScript->ErrorString().isEmpty() ? prodstr::Get(337).arg(strPath)
                                                            : m_pScript->ErrorString();
    }
    // The script object is released on both outcomes, so the builder holds no open file between
    // builds.
    m_pScript.reset();
    return bOk;
}

// Writes the one row of tblInterviewAttributes. Its columns are positional, so the order of the
// Add calls is the column order. The leading numbers are fixed values, followed by the
// skip-replacement switch. Standard texts 17 to 30 come next, with 26 to 28 written as plain text
// rather than rich, then texts 1 to 4, then texts 65 to 73.
bool CSqlScriptBuilder::WriteAttributes()
{
    CSqlGlobalElements row;
    for (const int n : { 13, 6, 500, 1, 0, 0, 0, 0 })
        row.AddNumber(n);
    row.AddNumber(m_opt.bReplaceWithSkip ? 1 : 0);
    for (UINT nId = 17; nId <= 30; ++nId)
        row.AddString(nId >= 26 && nId <= 28 ? Plain(Std(nId)) : Std(nId));
    for (UINT nId = 1; nId <= 4; ++nId)
        row.AddString(Std(nId));
    for (UINT nId = 65; nId <= 73; ++nId)
        row.AddString(Std(nId));
    row.AddString(m_opt.strSurveyName);
    row.AddString(m_strVersion);
    row.AddNumber(m_opt.bProgressBar ? 1 : 0);
    row.AddNumber(m_opt.bAutoSubmit ? 1 : 0);
    row.AddNumber(m_opt.nDateOrder);
    row.AddString(Plain(Std(75)));
    return Write(row);
}

// Visits numbered -1 produce no rows and count as success. The casts in the type-specific writers
// depend on GetType agreeing with the items that the walk returns for the row.
bool CSqlScriptBuilder::WriteElement(size_t nVisit)
{
    if (m_webNumbers[nVisit] < 0)
        return true;
    const CProductVisit& visit = m_walk.Visits()[nVisit];
    switch (m_doc.GetType(visit.nRow)) {
    case ITEM_DATA:
        return WriteData(nVisit, static_cast<CDataItems&>(*m_walk.Items(visit.nRow)));
    case ITEM_INFO:
        return WriteInfo(nVisit);
    case ITEM_SKIP:
        return WriteSkip(nVisit);
    case ITEM_EDIT:
        return WriteEdit(nVisit);
    case ITEM_AUTO:
        return WriteAuto(nVisit);
    default:
        return true;
    }
}

bool CSqlScriptBuilder::WriteData(size_t nVisit, CDataItems& data)
{
    const CProductVisit& visit = m_walk.Visits()[nVisit];
    const int iVar = m_walk.VarIndex(visit.nRow, visit.nCategory);
    const CVarItems* pVar = m_doc.GetDictionary().GetVar(iVar);
    const CRespItems& resp = std::as_const(data).GetResponseItems();
    const int iType = EffectiveType(data);
    // The element row comes first. Incrementing m_nData here also fixes the number that
    // WriteResponse reads as its element number.
    if (!Write(CSqlElements(++m_nData, 1)))
        return false;

    // The question: numbered as the options say, then the text as HTML.
    QString strNumber;
    // The question number is written only when numbers are shown and the variable exists. With the
    // translated format, the translated number is used, falling back to the plain one when empty,
    // and category visits have &C replaced by the category letter. The number is then converted to
    // HTML and followed by a colon and two spaces.
    if (m_opt.bShowNumbers && pVar) {
        if (m_opt.bTranslatedFormat) {
            strNumber = pVar->m_strQNumTrans.isEmpty() ? pVar->m_strQNum : pVar->m_strQNumTrans;
            if (visit.nCategory > 0)
                strNumber.replace(QLatin1String("&C"), QString(visit.chLetter));
        } else {
            strNumber = pVar->m_strQNum;
        }
        strNumber = CSqlScriptDoc::RichTextToHTML(PlainToRich(strNumber), m_nCharSet) + QStringLiteral(":  ");
    }
    const QString strText = strNumber + Html(visit, LangValue(data.m_arrLCIDs, data.m_arrTexts));

    DWORD dwFlags = 0;
    // Each special code that is allowed sets its own bit, 16, 32 and 64 in order.
    const DWORD specialFlags[] = { 16, 32, 64 };
    for (int k = 0; k < SPECIAL_COUNT; ++k) {
        if (resp.m_arrSpecial[static_cast<size_t>(k)].iAllowed != 0)
            dwFlags |= specialFlags[k];
    }
    // Applicability by gender: mode words 0 and 1 ask men and women.
    if (data.m_appl.m_arrModes[0] == 0)
        dwFlags |= kFlagWomenOnly;
    if (data.m_appl.m_arrModes[1] == 0)
        dwFlags |= kFlagMenOnly;
    // The meaning of a bit depends on the response class. For example, 0x2000 marks negative
    // minimums for numbers but upper-case input for text, and 0x1000 marks decimals for numbers
    // but leading text. The first class that matches is the only one tested.
    if (const auto* pNum = dynamic_cast<const CRespNumberItems*>(&resp)) {
        if (!pNum->IsEnforceRange())
            dwFlags |= 4;
        if (pNum->m_nDecimals > 0)
            dwFlags |= 0x1000;
        if (pNum->m_lMin < 0)
            dwFlags |= 0x2000;
    } else if (const auto* pText = dynamic_cast<const CRespTextItems*>(&resp)) {
        if (pText->m_iAllowBlank)
            dwFlags |= 0x400;
        if (pText->m_iUpper)
            dwFlags |= 0x2000;
        if (pText->m_iLeading)
            dwFlags |= 0x1000;
        if (pText->m_iKeyboard)
            dwFlags |= 0x4000;
        if (pText->m_iHide)
            dwFlags |= 0x8000;
        if (pText->m_iNoSpecialChars)
            dwFlags |= 0x4000000;
    } else if (const auto* pDate = dynamic_cast<const CRespDateItems*>(&resp)) {
        // Dates, times and spans always set 2, and set 8 as well unless the keypad is used. Range
        // enforcement left off adds 4.
        dwFlags |= pDate->m_iKeypad ? 2U : 2U | 8U;
        if (!pDate->m_iEnforce)
            dwFlags |= 4;
    } else if (const auto* pTime = dynamic_cast<const CRespTimeItems*>(&resp)) {
        dwFlags |= pTime->m_iKeypad ? 2U : 2U | 8U;
        if (!pTime->m_iEnforce)
            dwFlags |= 4;
    } else if (const auto* pSpan = dynamic_cast<const CRespSpanItems*>(&resp)) {
        dwFlags |= pSpan->m_iKeypad ? 2U : 2U | 8U;
        if (!pSpan->m_iEnforce)
            dwFlags |= 4;
    } else if (iType == RT_RANK) {
        dwFlags |= 4;
    }

    // BRANCH_NEXT means the next element, offset 1. Every other mode is resolved from the visit
    // list. This default is passed on to every response branch that is not answered.
    const long long lDefault = data.m_iBranchMode == BRANCH_NEXT
        ? 1
        : BranchIC(nVisit, data.m_iBranchMode, static_cast<int>(data.m_nBranchCount), data.m_strMarker);
    const auto* pPattern = dynamic_cast<const CRespPatternItems*>(&resp);
    CSqlDataElements row(iVar,
        ResponseKind(data.m_iRespType, data.m_iCardKind, pPattern ? pPattern->m_iKind : 0), lDefault, dwFlags,
        strText);
    // The tip is appended after the row is built so that the stored question text ends with it.
    row.AppendToText(TipSuffix(iType, m_opt.nTipMask, Std(55), Std(56), Std(76)));
    // The row is handed to WriteResponse by reference because the data-element row has to be
    // written between the response row and any list, scale, rank or spin rows.
    if (!WriteResponse(nVisit, data, iVar, row, lDefault))
        return false;
    // The image is written only when a file is set and the variable exists. The item id is the
    // question number and the variable name goes alongside it.
    if (!data.m_image.m_strFile.isEmpty() && pVar
        && !WriteImage(pVar->m_strQNum, pVar->m_strName, data.m_image.m_iPlacement, data.m_image.m_iStretch,
            data.m_image.m_strFile))
        return false;
    return true;
}

bool CSqlScriptBuilder::WriteResponse(
    size_t nVisit, CDataItems& data, int iVar, CSqlDataElements& row, long long lDefault)
{
    (void)iVar;
    // The first response class that matches decides which rows are written. nElement is the number
    // WriteData has just taken, and it ties the response row to its element.
    const CProductVisit& visit = m_walk.Visits()[nVisit];
    const CRespItems& resp = std::as_const(data).GetResponseItems();
    const UINT nElement = m_nData;
    CSqlCodeBranch special[3];
    // Does the same category substitution as Html, but with plain values, for the choice texts of
    // lists and rank topics.
    const auto plainSubst = [&](const QString& strRich) {
        QString str = Plain(strRich);
        if (visit.nCategory > 0) {
            str.replace(QLatin1String("&LBL"), visit.strLabel, Qt::CaseInsensitive);
            str.replace(QLatin1String("&TXT"), visit.strText, Qt::CaseInsensitive);
            str.replace(QLatin1String("&ALT"), visit.strAlt, Qt::CaseInsensitive);
        }
        return str;
    };

    // Each special code follows the no branch, the yes branch or the default, according to its
    // iBranch. Entries 3 and 4 hold the no and yes buttons, in the order given in the header.
    if (const auto* pYes = dynamic_cast<const CRespYesNoItems*>(&resp)) {
        const long long lYes = AnsweredBranch(
            nVisit, pYes->m_branchYes.iMode, pYes->m_branchYes.nCount, pYes->m_branchYes.strMarker, lDefault);
        const long long lNo = AnsweredBranch(
            nVisit, pYes->m_branchNo.iMode, pYes->m_branchNo.nCount, pYes->m_branchNo.strMarker, lDefault);
        CSqlCodeBranch pairs[5];
        for (int k = 0; k < SPECIAL_COUNT; ++k) {
            const CSpecialCode& s = resp.m_arrSpecial[static_cast<size_t>(k)];
            pairs[k] = { s.lCode,
                s.iBranch == SPECIAL_BRANCH_NO        ? lNo
                    : s.iBranch == SPECIAL_BRANCH_YES ? lYes
                                                      : lDefault };
        }
        pairs[3] = { pYes->m_nNo, lNo };
        pairs[4] = { pYes->m_nYes, lYes };
        const auto texts = LangValue(pYes->m_arrLCIDs, pYes->m_arrTexts);
        return Write(CSqlTwoButtonResp(nElement, pairs, Plain(texts[0]), Plain(texts[1]))) && Write(row);
    }
    // Every gender branch uses the default. The female code takes the second-button slot and the
    // male code the first.
    if (const auto* pGender = dynamic_cast<const CRespGenderItems*>(&resp)) {
        CSqlCodeBranch pairs[5];
        Specials(resp, lDefault, lDefault, pairs);
        pairs[3] = { pGender->m_nFemale, lDefault };
        pairs[4] = { pGender->m_nMale, lDefault };
        const auto texts = LangValue(pGender->m_arrLCIDs, pGender->m_arrTexts);
        return Write(CSqlTwoButtonResp(nElement, pairs, Plain(texts[0]), Plain(texts[1]))) && Write(row);
    }
    if (const auto* pPick = dynamic_cast<const CRespPickOneItems*>(&resp)) {
        // BuildWebPickOne: the list row, the data-element row, then the choices.
        const long long lAnswered = AnsweredBranch(nVisit, pPick->m_branchZero.iMode,
            pPick->m_branchZero.nCount, pPick->m_branchZero.strMarker, lDefault);
        CSqlCodeBranch pairs[5];
        Specials(resp, lDefault, lAnswered, pairs);
        pairs[3] = { 0, lAnswered };
        pairs[4] = { 0, lDefault };
        const UINT nItems = static_cast<UINT>(pPick->m_arrCodes.size());
        if (!Write(CSqlListResp(nElement, false, 1, nItems, pairs, pPick->m_iReverse)) || !Write(row))
            return false;
        // List numbers run from 1 and are taken after the list row is written, in the same order
        // as the list rows. Check lists share this counter.
        const UINT nList = ++m_nList;
        const int iLang = pPick->m_arrLCIDs.GetCurrentIndex();
        for (UINT i = 0; i < nItems; ++i) {
            const CCodeItem& item = pPick->m_arrCodes[i];
            CCodeItem::Lang lang;
            if (iLang >= 0 && static_cast<size_t>(iLang) < item.m_arrLang.size())
                lang = item.m_arrLang[static_cast<size_t>(iLang)];
            const QString strText = Plain(lang.strDescription);
            const QString strSubst
                = plainSubst(lang.strButton.isEmpty() ? lang.strDescription : lang.strButton);
            // Reversed lists count their positions down. For example, four items give positions 4,
            // 3, 2, 1 in item order.
            const UINT nPos = pPick->m_iReverse ? nItems - i : i + 1;
            // The key letter is the character at the language's index in m_strKeys. When there is
            // none, a space is used.
            const QChar chKey
                = iLang >= 0 && iLang < item.m_strKeys.size() ? item.m_strKeys.at(iLang) : QChar(u' ');
            if (!Write(CSqlListChoice(nList, nPos, item.m_iCode, strText, strSubst, chKey)))
                return false;
        }
        return true;
    }
    if (const auto* pCheck = dynamic_cast<const CRespCheckItems*>(&resp)) {
        const long long lAnswered = AnsweredBranch(nVisit, pCheck->m_branchNone.iMode,
            pCheck->m_branchNone.nCount, pCheck->m_branchNone.strMarker, lDefault);
        CSqlCodeBranch pairs[5];
        Specials(resp, lDefault, lAnswered, pairs);
        // The not-checked code follows the none branch and the checked code follows the default.
        // The list is written as a multiple list, and m_iNoneRefused goes in as its setting.
        pairs[3] = { pCheck->m_nNotChecked, lAnswered };
        pairs[4] = { pCheck->m_nChecked, lDefault };
        const UINT nItems = static_cast<UINT>(pCheck->m_arrItems.size());
        if (!Write(CSqlListResp(nElement, true, pCheck->m_iNoneRefused, nItems, pairs, 0)) || !Write(row))
            return false;
        const UINT nList = ++m_nList;
        const int iLang = pCheck->m_arrLCIDs.GetCurrentIndex();
        for (UINT i = 0; i < nItems; ++i) {
            const CCheckItem& item = pCheck->m_arrItems[i];
            CCheckItem::Lang lang;
            if (iLang >= 0 && static_cast<size_t>(iLang) < item.m_arrLang.size())
                lang = item.m_arrLang[static_cast<size_t>(iLang)];
            const QString strText = Plain(lang.strDescription);
            const QString strSubst
                = plainSubst(lang.strButton.isEmpty() ? lang.strDescription : lang.strButton);
            if (!Write(CSqlListChoice(nList, i + 1, item.m_iCode, strText, strSubst, item.GetSuffix())))
                return false;
        }
        return true;
    }
    if (const auto* pScale = dynamic_cast<const CRespScaleItems*>(&resp)) {
        Specials(resp, lDefault, lDefault, special);
        // The lowest value is the first point's value, or 1 when there are no points. Each option
        // sets one bit: numbers 1, vertical 2, ticks 4, require OK 8.
        const long long lLowest = pScale->m_arrPoints.empty() ? 1 : pScale->m_arrPoints.front().iValue;
        const DWORD dwFlags = (pScale->m_iNumbers ? 1U : 0U) | (pScale->m_iVertical ? 2U : 0U)
            | (pScale->m_iTicks ? 4U : 0U) | (pScale->m_iRequireOK ? 8U : 0U);
        if (!Write(CSqlScaleResp(nElement, lLowest, pScale->m_nPoints, dwFlags, special)) || !Write(row))
            return false;
        // Scale numbers run from 1 and tie each point row to its scale.
        const UINT nScale = ++m_nScale;
        for (const CRespScaleItems::Point& point : pScale->m_arrPoints) {
            if (!Write(CSqlScalePoint(
                    nScale, point.iValue, Plain(LangValue(pScale->m_arrLCIDs, point.arrLabels)))))
                return false;
        }
        return true;
    }
    if (const auto* pRank = dynamic_cast<const CRespRankItems*>(&resp)) {
        Specials(resp, lDefault, lDefault, special);
        const UINT nItems = static_cast<UINT>(pRank->m_arrItems.size());
        // The largest number of ranked items comes from MostRanked. A topic with no entry for the
        // language is written with empty text.
        const UINT nMax = pRank->MostRanked();
        if (!Write(CSqlRankResponse(nElement, nItems, special, pRank->m_nMinRank, nMax)) || !Write(row))
            return false;
        const UINT nRank = ++m_nRank;
        const int iLang = pRank->m_arrLCIDs.GetCurrentIndex();
        for (const CCheckItem& item : pRank->m_arrItems) {
            const QString strText = iLang >= 0 && static_cast<size_t>(iLang) < item.m_arrLang.size()
                ? plainSubst(item.m_arrLang[static_cast<size_t>(iLang)].strDescription)
                : QString();
            if (!Write(CSqlRankTopic(nRank, item.m_iCode, strText)))
                return false;
        }
        return true;
    }
    if (const auto* pText = dynamic_cast<const CRespTextItems*>(&resp)) {
        // A blank answer follows the blank branch. The same branch serves as the answered branch
        // for the special codes.
        const long long lAnswered = AnsweredBranch(nVisit, pText->m_branchBlank.iMode,
            pText->m_branchBlank.nCount, pText->m_branchBlank.strMarker, lDefault);
        Specials(resp, lDefault, lAnswered, special);
        return Write(CSqlTextResp(nElement, special, lAnswered, lDefault, pText->m_nMaxLength)) && Write(row);
    }
    if (const auto* pNum = dynamic_cast<const CRespNumberItems*>(&resp)) {
        const long long lAnswered = AnsweredBranch(nVisit, pNum->m_branchZero.iMode,
            pNum->m_branchZero.nCount, pNum->m_branchZero.strMarker, lDefault);
        Specials(resp, lDefault, lAnswered, special);
        return Write(CSqlNumericResp(nElement, special, lAnswered, lDefault,
                   Plain(LangValue(pNum->m_arrLCIDs, pNum->m_arrTags))))
            && Write(row);
    }
    // Patterns are written as numeric responses with no units tag, and both branches set to the
    // default.
    if (dynamic_cast<const CRespPatternItems*>(&resp)) {
        Specials(resp, lDefault, lDefault, special);
        return Write(CSqlNumericResp(nElement, special, lDefault, lDefault, QString())) && Write(row);
    }
    // Dates, times and spans: a spin response and its spin controls.
    struct Spin
    {
        QString strCaption;
        long long lLimit;
    };
    // Any response that reaches this point without being a date, time or span still gets a spin
    // response, with no spin controls.
    std::vector<Spin> spins;
    if (const auto* pDate = dynamic_cast<const CRespDateItems*>(&resp)) {
        // A date's parts are captioned by their names, not by the span units.
        spins.push_back({ Std(5), 9999 });
        if (pDate->m_iComponents != 2)
            spins.push_back({ Std(6), 12 });
        if (pDate->m_iComponents == 0)
            spins.push_back({ Std(7), 31 });
    } else if (const auto* pTime = dynamic_cast<const CRespTimeItems*>(&resp)) {
        // The first spin is always added. The second is added unless m_iComponents is 2, and the
        // third only when it is 0. Their limits are 23, 59 and 59.
        spins.push_back({ Std(14), 23 });
        if (pTime->m_iComponents != 2)
            spins.push_back({ Std(15), 59 });
        if (pTime->m_iComponents == 0)
            spins.push_back({ Std(16), 59 });
    } else if (const auto* pSpan = dynamic_cast<const CRespSpanItems*>(&resp)) {
        // Only the first six components are read. Each one that is set adds a spin captioned with
        // its unit text and limited by the span's shared maximum. Weeks add one more spin.
        const UINT units[] = { 8, 9, 10, 14, 15, 16 };
        for (size_t k = 0; k < pSpan->m_arrComponents.size() && k < 6; ++k) {
            if (pSpan->m_arrComponents[k])
                spins.push_back({ Std(units[k]), pSpan->m_lMax });
        }
        if (pSpan->m_iWeeks)
            spins.push_back({ Std(57), pSpan->m_lMax });
    }
    Specials(resp, lDefault, lDefault, special);
    // nFirst is the number the first spin control of this element will get. m_nSpin then advances
    // by one per control, and the controls are grouped under the element number.
    const UINT nFirst = m_nSpin + 1;
    if (!Write(CSqlSpinResp(nElement, special, lDefault, lDefault, static_cast<UINT>(spins.size()), nFirst))
        || !Write(row))
        return false;
    const UINT nGroup = nElement;
    for (const Spin& spin : spins) {
        ++m_nSpin;
        if (!Write(CSqlSpinControl(nGroup, spin.strCaption, 0, QString(), spin.lLimit)))
            return false;
    }
    return true;
}

bool CSqlScriptBuilder::WriteImage(
    const QString& strItemId, const QString& strVar, int iPlacement, int iStretch, const QString& strFile)
{
    // Backslashes are turned into slashes first so that Windows-style paths split correctly on any
    // platform. For example, "C:\pics\a.png" gives "a.png".
    const QString strName
        = QFileInfo(QString(strFile).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // Image numbers run from 1. Only placement 1 sets the right-hand flag, and the stretch value
    // is written as the size.
    return Write(CSqlImage(++m_nImage, strItemId, strVar, strName, iPlacement == 1, iStretch));
}

bool CSqlScriptBuilder::WriteInfo(size_t nVisit)
{
    const CProductVisit& visit = m_walk.Visits()[nVisit];
    const auto& info = static_cast<const CInfoItems&>(*m_walk.Items(visit.nRow));
    // The info row carries the same gender bits as a data element. An image on an info element is
    // written with INFO as both the item id and the variable.
    DWORD dwFlags = 0;
    if (info.m_appl.m_arrModes[0] == 0)
        dwFlags |= kFlagWomenOnly;
    if (info.m_appl.m_arrModes[1] == 0)
        dwFlags |= kFlagMenOnly;
    if (!Write(CSqlElements(++m_nInfo, 2))
        || !Write(CSqlInfoElements(dwFlags, Html(visit, LangValue(info.m_arrLCIDs, info.m_arrTexts)))))
        return false;
    if (!info.m_image.m_strFile.isEmpty())
        return WriteImage(QStringLiteral("INFO"), QStringLiteral("INFO"), info.m_image.m_iPlacement,
            info.m_image.m_iStretch, info.m_image.m_strFile);
    return true;
}

bool CSqlScriptBuilder::WriteSkip(size_t nVisit)
{
    const CProductVisit& visit = m_walk.Visits()[nVisit];
    const auto& skip = static_cast<const CSkipItems&>(*m_walk.Items(visit.nRow));
    UINT nExpr = 0;
    // The element row comes first, then the condition's expression rows. The skip row refers to
    // the expression by number, which is 0 when the condition is empty.
    if (!Write(CSqlElements(++m_nSkip, 3)) || !WriteExpr(skip.m_exprCondition, visit.nCategory, nExpr))
        return false;
    const long long lBranch
        = BranchIC(nVisit, skip.m_iBranchMode, static_cast<int>(skip.m_nBranchCount), skip.m_strMarker);
    // A fill-with value of 1 sets the alternate flag.
    return Write(CSqlSkipElements(
        nExpr, lBranch, skip.m_iFillWith == 1, skip.m_iBranchOnMaybe, skip.m_iReplaceWithSkip));
}

bool CSqlScriptBuilder::WriteEdit(size_t nVisit)
{
    const CProductVisit& visit = m_walk.Visits()[nVisit];
    const auto& edit = static_cast<const CEditItems&>(*m_walk.Items(visit.nRow));
    UINT nExpr = 0;
    if (!Write(CSqlElements(++m_nEdit, 5)) || !WriteExpr(edit.m_exprCondition, visit.nCategory, nExpr))
        return false;
    long long lBranch = 0;
    DWORD dwAction = 0;
    QString strLink;
    // Mode 1 branches forward by a count and mode 3 branches back by the same count, negated. Mode
    // 2 branches to a marker. Mode 4 uses the loop-back bit with branch 0 for LASTQUES and a
    // marker otherwise. Mode 5 goes to the end. Mode 6 sends the language's link with branch 0.
    // Any other mode leaves branch 0 and no action.
    switch (edit.m_iBranchMode) {
    case 1:
        lBranch = BranchIC(nVisit, BRANCH_SKIP, static_cast<int>(edit.m_nBranchCount), QString());
        break;
    case 2:
        lBranch = BranchIC(nVisit, BRANCH_MARKER, 0, edit.m_strMarker);
        break;
    case 3:
        lBranch = BranchIC(nVisit, BRANCH_SKIP, -static_cast<int>(edit.m_nBranchCount), QString());
        break;
    case 4:
        if (edit.m_strMarker.trimmed().compare(QLatin1String("LASTQUES"), Qt::CaseInsensitive) == 0)
            dwAction |= kLoopBackLast;
        else
            lBranch = BranchIC(nVisit, BRANCH_MARKER, 0, edit.m_strMarker);
        break;
    case 5:
        lBranch = EndBranch(nVisit);
        break;
    case 6:
        dwAction |= kLink;
        strLink = LangValue(edit.m_arrLCIDs, edit.m_arrExternal);
        break;
    default:
        break;
    }
    // When m_iNoMessage is set, the message is left empty.
    const QString strMessage
        = edit.m_iNoMessage ? QString() : Html(visit, LangValue(edit.m_arrLCIDs, edit.m_arrMessages));
    return Write(CSqlEditElements(nExpr, lBranch, edit.m_iPerformOnMaybe, strMessage, dwAction, strLink));
}

bool CSqlScriptBuilder::WriteAuto(size_t nVisit)
{
    const CProductVisit& visit = m_walk.Visits()[nVisit];
    const auto& autoItems = static_cast<const CAutoItems&>(*m_walk.Items(visit.nRow));
    UINT nExpr = 0;
    if (!Write(CSqlElements(++m_nAuto, 4)))
        return false;
    // Only numeric and string auto kinds write a calculation. Every other kind keeps expression
    // number 0.
    if ((autoItems.m_iAutoKind == AUTO_NUMERIC || autoItems.m_iAutoKind == AUTO_STRING)
        && !WriteExpr(autoItems.m_exprCalc, visit.nCategory, nExpr))
        return false;
    // The walk's variable for this visit is used. When the walk gives a negative index, the
    // element's own variable index is used instead.
    const int iVar = m_walk.VarIndex(visit.nRow, visit.nCategory);
    return Write(CSqlAutoElements(nExpr, iVar >= 0 ? iVar : autoItems.m_iVarIndex, autoItems.m_iAutoKind,
        Html(visit, LangValue(autoItems.m_arrLCIDs, autoItems.m_arrStrings))));
}

bool CSqlScriptBuilder::WriteDictionary()
{
    CVarDict& dict = m_doc.GetDictionary();
    // For each dictionary index, one row goes to tblDictionaryVariable, then that variable's
    // expression rows, then its value labels. Null entries write nothing, but later rows still use
    // their own dictionary index i.
    for (UINT i = 0; i < dict.GetSize(); ++i) {
        const CVarItems* pItems = dict.GetVar(static_cast<int>(i));
        if (!pItems)
            continue;
        CVekVar var;
        pItems->CopyTo(&var);
        QString strLabel = pItems->m_strLabel;
        // The variable is filled in by the element that owns it, a data or auto element. A label
        // left empty on the variable falls back to that element's label.
        if (const auto* pData = dynamic_cast<const CDataItems*>(m_walk.Items(pItems->m_nElem))) {
            pData->SetVarMgmt(&var, &m_doc.GetOptions(), m_doc.GetTranslations(), m_nCharSet);
            if (strLabel.isEmpty())
                strLabel = pData->m_strLabel;
        } else if (const auto* pAuto = dynamic_cast<const CAutoItems*>(m_walk.Items(pItems->m_nElem))) {
            pAuto->SetVarMgmt(&var, &m_doc.GetOptions(), m_doc.GetTranslations(), m_nCharSet);
            if (strLabel.isEmpty())
                strLabel = var.m_strText21;
        }
        // The identifier column is the one-based position in m_arrIdVars, or 0 when the variable
        // is not an identifier.
        const auto idAt = std::find(m_doc.m_arrIdVars.begin(), m_doc.m_arrIdVars.end(), i);
        CSqlVar row;
        row.AddString(var.m_strName);
        row.AddString(pItems->m_strQNum);
        // Like the other columns of this row, position is fixed by call order. The type and combo
        // are written one greater than their stored values.
        row.AddNumber(var.m_iType + 1);
        row.AddNumber(pItems->m_nWidth);
        row.AddNumber(pItems->m_nSize2);
        row.AddNumber(var.m_dwFlags);
        row.AddNumber(var.m_iCombo + 1);
        row.AddNumber(static_cast<long long>(var.m_Parts.size()));
        // The first part is written one greater than its stored value, or 0 when there are no
        // parts.
        row.AddNumber(var.m_Parts.empty() ? 0 : static_cast<long long>(var.m_Parts.front()) + 1);
        row.AddString(var.m_strPattern);
        row.AddNumber(var.m_nDecimals);
        row.AddNumber(idAt == m_doc.m_arrIdVars.end() ? 0 : (idAt - m_doc.m_arrIdVars.begin()) + 1);
        row.AddString(strLabel);
        row.AddNumber(static_cast<long long>(var.m_Labels.size()));
        row.AddNumber(var.m_lMin);
        row.AddNumber(var.m_lMax);
        row.AddNumber(static_cast<long long>(var.m_Codes.size()));
        row.AddNumber(var.m_nParseSetting2);
        for (const int n : { var.m_indexZero, var.m_indexMale, var.m_indexDK, var.m_indexRef, var.m_indexNA,
                 var.m_iDefMonth, var.m_iDefDay })
            row.AddNumber(n);
        row.AddString(var.m_strText11);
        row.AddNumber(var.m_nAutoKind);
        row.AddNumber(-1);
        row.AddNumber(-1);
        for (const long long n : { static_cast<long long>(var.m_iCodeDK),
                 static_cast<long long>(var.m_lMinDK), static_cast<long long>(var.m_lMaxDK),
                 static_cast<long long>(var.m_iCodeRef), static_cast<long long>(var.m_lMinRef),
                 static_cast<long long>(var.m_lMaxRef), static_cast<long long>(var.m_iCodeNA),
                 static_cast<long long>(var.m_lMinNA), static_cast<long long>(var.m_lMaxNA) })
            row.AddNumber(n);
        row.AddNumber(var.m_lSkip1);
        row.AddNumber(var.m_lSkip2);
        row.AddNumber(var.m_iSetting23a);
        row.AddNumber(var.m_iSetting23b);
        // The expressions' numbers come before their rows, which follow the variable.
        std::vector<std::unique_ptr<CSqlExpression>> exprs;
        for (const CExpr& expr : var.m_SkipExpr) {
            if (expr.m_Tokens.isEmpty()) {
                row.AddNumber(0);
                continue;
            }
            auto pExpr = std::make_unique<CSqlExpression>(++m_nExpr, expr.m_strText);
            if (!pExpr->StoreTokens(expr)) {
                m_strError = QStringLiteral("The expression \"%1\" cannot be written to the SQL script.")
                                 .arg(expr.m_strText);
                return false;
            }
            row.AddNumber(pExpr->Number());
            exprs.push_back(std::move(pExpr));
        }
        if (!Write(row))
            return false;
        for (const auto& pExpr : exprs) {
            if (!m_pScript->WriteExpression(*pExpr)) {
                m_strError = m_pScript->ErrorString();
                return false;
            }
        }
        // Codes and labels are paired by position, up to the shorter list. Each label row refers
        // to the variable by dictionary index i.
        for (size_t k = 0; k < var.m_Codes.size() && k < var.m_Labels.size(); ++k) {
            if (!Write(CSqlValueLabel(var.m_Codes[k], var.m_Labels[k], static_cast<int>(i))))
                return false;
        }
    }
    return true;
}

bool CSqlScriptBuilder::WriteTrailer()
{
    // The time is in seconds since the epoch and the size is cut to 32 bits. Both are 0 when the
    // document has no file on disk.
    const QFileInfo info(m_doc.GetPathName());
    const CVarDict& dict = m_doc.GetDictionary();
    CArrLCIDs lang;
    lang.Add(m_dwLCID);
    CSqlVersion row;
    row.AddString(m_doc.GetFileTitle());
    row.AddNumber(info.exists() ? info.lastModified().toSecsSinceEpoch() : 0);
    row.AddNumber(info.exists() ? static_cast<long long>(static_cast<std::uint32_t>(info.size())) : 0);
    row.AddNumber(m_dwLCID);
    row.AddString(lang.GetLanguage(0));
    row.AddNumber(13);
    row.AddNumber(6 + (CVekDoc::IsLangUnicodeOnly(m_dwLCID) ? 0x4000 : 0));
    row.AddNumber(1);
    // The special variables' indexes are written one greater than their stored values.
    row.AddNumber(m_doc.m_nSiteVar + 1);
    row.AddNumber(m_doc.m_nSubjectVar + 1);
    row.AddNumber(static_cast<long long>(m_doc.m_arrIdVars.size()));
    // There are exactly four identifier slots: identifiers past the fourth are not listed, and
    // empty slots hold 0. The full count goes in the column before them.
    for (size_t k = 0; k < 4; ++k)
        row.AddNumber(k < m_doc.m_arrIdVars.size() ? static_cast<long long>(m_doc.m_arrIdVars[k]) + 1 : 0);
    row.AddNumber(m_doc.m_nGenderVar + 1);
    row.AddNumber(m_doc.m_nInterviewerVar + 1);
    row.AddNumber(m_doc.m_arrDateTimeVars[0] + 1);
    // These captions are the span unit texts plus the weeks text, with the same ids WriteResponse
    // uses for span spins.
    for (const UINT nId : { 8, 9, 10, 14, 15, 16, 57 })
        row.AddString(Std(nId));
    // The dictionary size includes entries that WriteDictionary skipped as null.
    row.AddNumber(dict.GetSize());
    row.AddNumber(1);
    return Write(row);
}
