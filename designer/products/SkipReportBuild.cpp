// CSkipReportBuilder: scope, relevance pass and test walk of the skip and edit-check report.
#include "designer/products/SkipReportBuild.h"

#include "common/Block.h"
#include "common/DateItem.h"
#include "common/TextPrep.h"
#include "common/TimeItem.h"
#include "common/VekEval.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "designer/build/BuildRows.h"
#include "designer/build/Validator.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/PropItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/TreeExpr.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/products/ProductStrings.h"
#include "designer/products/TestValue.h"
#include "platform/File.h"
#include "platform/Locale.h"

#include <QDateTime>

namespace {

// The applicability word of each test method.
bool ModeApplies(const CApplItems& appl, UINT nMethod)
{
    // Methods 1 to 4 read m_arrModes[2] to [5] in order, and method 13 reads m_iWeb. Any other
    // method counts as applying. For example, method 3 is excluded only when m_arrModes[4] is 0.
    switch (nMethod) {
    case 1:
        return appl.m_arrModes[2] != 0;
    case 2:
        return appl.m_arrModes[3] != 0;
    case 3:
        return appl.m_arrModes[4] != 0;
    case 4:
        return appl.m_arrModes[5] != 0;
    case 13:
        return appl.m_iWeb != 0;
    default:
        return true;
    }
}

// Only data items carry an applicability block. Automatic, skip, edit and every other item kind
// give null, and both Applies… methods treat null as "applies".
const CApplItems* ApplOf(CElementItems* pItems)
{
    if (auto* pData = dynamic_cast<CDataItems*>(pItems))
        return &pData->m_appl;
    return nullptr;
}

} // namespace

CSkipReportBuilder::CSkipReportBuilder(
    CVekDoc& doc, DWORD dwLCID, const CSkipReportOptions& options, const ITwipsMeasurer& measurer)
    : m_doc(doc)
    , m_dwLCID(dwLCID)
    , m_opt(options)
    , m_measurer(measurer)
    , m_walk(doc, dwLCID)
{
}

// The body runs before any member is destroyed. m_pData is declared after m_pDict, so it is
// destroyed first; the dictionary's pointer to it is cleared here, while both still exist.
CSkipReportBuilder::~CSkipReportBuilder()
{
    if (m_pDict)
        m_pDict->SetValues(nullptr);
}

// The message text takes strArg through arg() only when strArg is non-empty. The result is always
// false, so callers can write `return Fail(...)`.
bool CSkipReportBuilder::Fail(UINT nId, const QString& strArg)
{
    m_nMessageId = nId;
    m_strError = strArg.isEmpty() ? prodstr::Get(nId) : prodstr::Get(nId).arg(strArg);
    return false;
}

QString CSkipReportBuilder::Condition(const CExpr& expr) const
{
    return CTreeExpr::Print(expr, m_doc.GetTranslations(), &m_doc.GetDictionary());
}

// Without a font for the report language, the data font stays default-constructed; labels always
// use the document's default font. Prepare runs before Open, so a failed preparation never creates
// or touches the target. An Open or a Close failure both report message 337 with the path.
bool CSkipReportBuilder::Build(const QString& strPath)
{
    CRichFontInfo dataFont;
    if (const CRichFontInfo* pFont = m_doc.GetFontForLng(m_dwLCID))
        dataFont = *pFont;
    CSkipReporter reporter(m_dwLCID, dataFont, m_doc.GetDefaultFont(), m_measurer);
    if (!Prepare())
        return false;
    if (!reporter.Open(strPath))
        return Fail(337, strPath);
    if (!Run(reporter))
        return false;
    if (!reporter.Close())
        return Fail(337, strPath);
    return true;
}

// The caller's file is used as given: the result of OpenOn is not checked. A failed Close reports
// message 337 with "(memory)" in place of a path.
bool CSkipReportBuilder::BuildOn(platform::File& file)
{
    CRichFontInfo dataFont;
    if (const CRichFontInfo* pFont = m_doc.GetFontForLng(m_dwLCID))
        dataFont = *pFont;
    CSkipReporter reporter(m_dwLCID, dataFont, m_doc.GetDefaultFont(), m_measurer);
    if (!Prepare())
        return false;
    reporter.OpenOn(file);
    if (!Run(reporter))
        return false;
    if (!reporter.Close())
        return Fail(337, QStringLiteral("(memory)"));
    return true;
}

bool CSkipReportBuilder::AppliesToMethod(UINT nRow) const
{
    const CApplItems* pAppl = ApplOf(m_walk.Items(nRow));
    return !pAppl || ModeApplies(*pAppl, m_opt.nMethod);
}

// m_iGender stays 0 until Run reads the gender variable's answer. Until then every row applies.
// After a male answer (1), a row applies only when m_arrModes[0] is set; after a female answer
// (2), only when m_arrModes[1] is set.
bool CSkipReportBuilder::AppliesToGender(UINT nRow) const
{
    const CApplItems* pAppl = ApplOf(m_walk.Items(nRow));
    if (!pAppl || m_iGender == 0)
        return true;
    return m_iGender == 1 ? pAppl->m_arrModes[0] != 0 : pAppl->m_arrModes[1] != 0;
}

bool CSkipReportBuilder::Prepare()
{
    m_doc.ReadTrans(m_dwLCID);
    if (!m_doc.GetTranslations())
        return Fail(273);
    // The failing row is reported 1-based: a failure at row 4 is reported as 5.
    if (!m_walk.Prepare())
        return Fail(274, QString::number(m_walk.FailedRow() + 1));

    // Scope. An identifier the instruction map lacks leaves the scope at the
    // whole survey.
    if (m_opt.iScope == 1) {
        m_doc.GetSkipNames();
        const auto& names = m_doc.GetSkipNameMap();
        // The lookup tries three forms in turn: the trimmed, lower-cased identifier; then the
        // trimmed identifier as typed; then a case-insensitive scan of every key. The scan keeps
        // the last key that matches. For " Q5 ", it tries "q5", then "Q5", then any key equal to
        // "Q5" ignoring case.
        auto it = names.find(m_opt.strItemId.trimmed().toLower());
        if (it == names.end())
            it = names.find(m_opt.strItemId.trimmed());
        if (it == names.end()) {
            for (auto i = names.begin(); i != names.end(); ++i) {
                if (i->first.compare(m_opt.strItemId.trimmed(), Qt::CaseInsensitive) == 0)
                    it = i;
            }
        }
        if (it != names.end())
            m_ranger.SetTarget(it->second.m_nRow, it->second.m_nTableRow);
    } else if (m_opt.iScope == 2) {
        // The bounds are passed as given. IsVarInSection compares them inclusively, so nFirst 3
        // and nLast 7 cover rows 3 through 7.
        m_ranger.SetSection(m_opt.nFirst, m_opt.nLast);
    }

    // The working dictionary and an interview record on it. The dictionary
    // carries the report's language, in whose form its dates and times read.
    const CVarDict& dict = m_doc.GetDictionary();
    m_pDict = std::make_unique<CVekVersDict>();
    tagQVERSION version = m_pDict->GetVersion();
    version.dwLCID = m_dwLCID;
    m_pDict->SetVersion(version);
    // One working variable is added per dictionary entry, in the same order, so a dictionary index
    // is also a working-dictionary index. An entry without items still gets an (empty) variable,
    // which keeps the indices aligned.
    for (UINT i = 0; i < dict.GetSize(); ++i) {
        CVekVar* pVar = m_pDict->AddVar();
        if (const CVarItems* pItems = dict.GetVar(static_cast<int>(i))) {
            pItems->CopyTo(pVar);
            CElementItems* pElem = m_walk.Items(pItems->m_nElem);
            if (auto* pData = dynamic_cast<CDataItems*>(pElem)) {
                pData->SetVarMgmt(pVar, &m_doc.GetOptions(), m_doc.GetTranslations(), 0);
                ApplySkipChoice(*pVar, pData->m_wSkipped);
                // The value a skipped variable records; the alternate code is
                // the same unless the variable has one of its own.
                pVar->m_lSkip1 = SkipCodeOf(*pData, *pVar);
                // A negative alternate code means the variable has none of its own.
                if (pVar->m_lSkip2 < 0)
                    pVar->m_lSkip2 = pVar->m_lSkip1;
            } else if (auto* pAuto = dynamic_cast<CAutoItems*>(pElem))
                pAuto->SetVarMgmt(pVar, &m_doc.GetOptions(), m_doc.GetTranslations(), 0);
        }
    }
    // The values live in a memory file, with one slot per working variable. The dictionary and the
    // values are then linked both ways; the destructor undoes the dictionary's side.
    m_pValuesFile = std::make_unique<platform::MemFile>();
    m_pData = std::make_unique<CVekIntData>();
    m_pData->Create(m_pValuesFile.get(), m_pDict->GetVarCount(), BT_DATA_VALUES, false);
    m_pData->SetDict(m_pDict.get());
    m_pDict->SetValues(m_pData.get());

    // Relevance.
    m_targets.Reset(dict.GetSize());
    // Relevance pass, in walk order. In whole-survey mode, every applicable data or automatic
    // variable is marked. In section mode, only those whose row lies inside the section are
    // marked. In target mode, none is marked here; variables become relevant only through the
    // conditions in scope.
    for (const CProductVisit& visit : m_walk.Visits()) {
        const UINT nType = m_doc.GetType(visit.nRow);
        CElementItems* pItems = m_walk.Items(visit.nRow);
        if (nType == ITEM_DATA || nType == ITEM_AUTO) {
            if (!AppliesToMethod(visit.nRow) || !m_walk.Applies(visit.nRow, visit.chLetter))
                continue;
            const bool bAll = m_ranger.GetMode() == CSkipReportRanger::All;
            const int iVar = m_walk.VarIndex(visit.nRow, visit.nCategory);
            if (iVar >= 0 && (bAll || m_ranger.IsVarInSection(visit.nRow)))
                m_targets.AddVar(dict, static_cast<UINT>(iVar));
        } else if (nType == ITEM_SKIP || nType == ITEM_EDIT) {
            // A table visit (category above 0) is tested with its row and category. The variables
            // of a skip or edit in scope are marked from its condition.
            if (!m_ranger.IsSkipInReport(visit.nCategory > 0, visit.nRow, visit.nCategory))
                continue;
            const CExpr& expr = nType == ITEM_SKIP ? static_cast<CSkipItems*>(pItems)->m_exprCondition
                                                   : static_cast<CEditItems*>(pItems)->m_exprCondition;
            m_targets.ProcessExpression(expr, dict);
        }
    }
    // A section whose data and conditions mark no variable ends the build with message 579.
    if (m_ranger.GetMode() == CSkipReportRanger::Section && !m_targets.AnyRelevant())
        return Fail(579);
    // Outside whole-survey mode, each automatic variable met in a condition pulls in the variables
    // of its calculation, repeatedly. `seen` stops a row from being processed twice. Once a round
    // meets only rows already seen, the next call returns nothing and the loop ends, even when
    // calculations refer to each other.
    if (m_ranger.GetMode() != CSkipReportRanger::All) {
        std::vector<UINT> autos;
        std::vector<UINT> seen;
        for (m_targets.GetReferencedAutoVars(autos); !autos.empty(); m_targets.GetReferencedAutoVars(autos)) {
            for (const UINT nRow : autos) {
                if (std::find(seen.begin(), seen.end(), nRow) != seen.end())
                    continue;
                seen.push_back(nRow);
                if (auto* pAuto = dynamic_cast<CAutoItems*>(m_walk.Items(nRow)))
                    m_targets.ProcessExpression(pAuto->m_exprCalc, dict);
            }
        }
    }
    return true;
}

CExpr CSkipReportBuilder::Bound(const CExpr& stored, UINT nCategory) const
{
    // The condition page stores names only: the positions it leaves are not
    // those of the dictionary.
    CExpr expr;
    // The condition is worked on as a copy, so the stored condition keeps its unresolved form.
    expr.Copy(&stored);
    CBuildRows::ResolveExpr(expr, m_doc.GetDictionary());
    if (nCategory > 0)
        expr.TableCat(static_cast<int>(nCategory));
    return expr;
}

LOGVALUE CSkipReportBuilder::Evaluate(const CExpr& expr)
{
    // An empty condition reads as TRUE: a skip with no condition is always taken.
    if (expr.m_Tokens.isEmpty())
        return LOG_TRUE;
    CVekEval eval(&expr, m_pData.get(), m_dwLCID);
    return eval.EvaluateCondition();
}

// Only data items get a test value; any other item, or a null variable, is left untouched.
void CSkipReportBuilder::StoreTest(UINT nRow, CVekVar* pVar)
{
    auto* pData = dynamic_cast<CDataItems*>(m_walk.Items(nRow));
    if (!pData || !pVar)
        return;
    // A bound at today is the report's test date when one is set.
    StoreTestValue(*pData->GetResponseItems(), *pVar, m_dwLCID, m_opt.bTestDate ? m_opt.testDate : QDate());
}

// The automatic item's literal is the one for the current language, used only when that index lies
// inside m_arrStrings.
void CSkipReportBuilder::CalcAuto(UINT nRow, int iVar)
{
    auto* pAuto = dynamic_cast<CAutoItems*>(m_walk.Items(nRow));
    CVekVar* pVar = m_pDict->GetVarInfo(static_cast<UINT>(iVar));
    if (!pAuto || !pVar)
        return;
    CAutoProcessor proc(m_dwLCID);
    proc.SetExpression(pAuto->m_iAutoKind, pAuto->m_exprCalc);
    const int iLang = pAuto->m_arrLCIDs.GetCurrentIndex();
    if (iLang >= 0 && static_cast<size_t>(iLang) < pAuto->m_arrStrings.size())
        proc.SetLiteral(pAuto->m_arrStrings[static_cast<size_t>(iLang)]);
    proc.SetPath(m_opt.strDataFile);
    // Methods 1 and 2 (the two paper methods) are both passed as 21; every other method is passed
    // as its own number.
    proc.SetInterviewMode(m_opt.nMethod == 1 || m_opt.nMethod == 2 ? 21 : m_opt.nMethod);
    // A "today" variable with a test date set takes that date. Only a nonzero result from
    // CalcUserDate falls through to the ordinary calculation.
    if (pAuto->m_iAutoKind == AUTO_TODAY && m_opt.bTestDate && proc.CalcUserDate(pVar, m_opt.testDate) == 0)
        return;
    proc.CalcAuto(pVar, m_pData.get());
}

// A variable not marked relevant, or with a negative index, writes nothing. Automatic variables
// show "Calculated" in place of their identifier, and a variable with no data gets a no-value
// line.
void CSkipReportBuilder::WriteVar(CSkipReporter& reporter, const CProductVisit& visit, int iVar, bool bAuto)
{
    if (iVar < 0 || !m_targets.IsRelevant(static_cast<UINT>(iVar)))
        return;
    CVekVar* pVar = m_pDict->GetVarInfo(static_cast<UINT>(iVar));
    if (!pVar)
        return;
    const QString strId = bAuto ? QStringLiteral("Calculated") : pVar->m_strText2;
    if (!pVar->GetVarData()) {
        reporter.WriteNoValue(strId, pVar->m_strName);
        return;
    }
    QString strMin;
    QString strMax;
    // Variables that are neither numeric, special nor text show their range as strings. Numeric or
    // text data variables show bounds only when they are dates or times with a moving or open
    // bound. Automatic and special variables show none.
    if (!pVar->IsNumber() && !pVar->IsSpecial() && (pVar->m_iType & VT_TEXT) == 0) {
        strMin = pVar->GetRangeMin();
        strMax = pVar->GetRangeMax();
    } else if (!pVar->IsSpecial() && !bAuto) {
        // A date or time answered inside bounds that move with the day (or
        // have none) shows those bounds: the reader cannot tell them from the
        // value alone.
        const auto* pData = dynamic_cast<const CDataItems*>(m_walk.Items(visit.nRow));
        const int iType = pData ? ResponseClassFor(pData->m_iRespType, pData->m_iCardKind) : -1;
        if (iType == RT_DATE || iType == RT_TIME) {
            const auto bound = [](LONG l) {
                if (l == RESP_LIMIT_NOW || l == RESP_LIMIT_TODAY)
                    return prodstr::Get(137);
                if (l == RESP_LIMIT_NONE || l == RESP_LIMIT_TOP)
                    return prodstr::Get(136);
                return QString();
            };
            // When one bound moves with the day or is open, the other is shown too, as its raw
            // number. For example, min RESP_LIMIT_TODAY with max 20 gives text 137 and "20". When
            // neither bound is such, both stay empty.
            if (!bound(pVar->m_lMin).isEmpty() || !bound(pVar->m_lMax).isEmpty()) {
                strMin = bound(pVar->m_lMin);
                strMax = bound(pVar->m_lMax);
                if (strMin.isEmpty())
                    strMin = QString::number(pVar->m_lMin);
                if (strMax.isEmpty())
                    strMax = QString::number(pVar->m_lMax);
            }
        }
    }
    const CVekValue* pValue = pVar->GetVarData();
    // Only a non-special number carries its divisor; everything else is written with 1.
    const LONG lDiv = pVar->IsNumber() && !pVar->IsSpecial() ? pValue->m_range.lDiv : 1;
    reporter.WriteData(strId, pVar->m_strName, pVar->GetValue(), pVar->GetDisp(), strMin, strMax, lDiv);
}

// End and next-category targets return before the count form is considered. bLower lower-cases
// only the string-table words, never the bold target name.
QString CSkipReportBuilder::Action(
    const CBranchTarget& t, const CProductVisit& visit, bool bCount, bool bLower) const
{
    const auto lower = [bLower](const QString& s) { return bLower ? s.toLower() : s; };
    const auto bold
        = [](const QString& s) { return QStringLiteral("{\\b ") + PlainToRich(s) + QLatin1Char('}'); };
    switch (t.eKind) {
    case CBranchTarget::End:
        return lower(prodstr::Get(461));
    case CBranchTarget::NextCategory:
        return PlainToRich(m_doc.GetTranslations() ? m_doc.GetTranslations()->Text(59) : QString());
    default:
        break;
    }
    // The count form lists the items skipped between this visit and the target row, each name
    // escaped and set in bold. An empty list gives message 476 instead.
    if (bCount) {
        const QStringList names = m_walk.SkippedNames(visit, t.nRow, CProductKinds {});
        return names.isEmpty()
            ? prodstr::Get(476)
            : prodstr::Get(462) + QLatin1Char(' ') + bold(names.join(QStringLiteral(", ")));
    }
    switch (t.eKind) {
    case CBranchTarget::Data:
        return lower(prodstr::Get(463)) + bold(t.strName);
    case CBranchTarget::Auto:
        return lower(prodstr::Get(473)) + bold(t.strName);
    default:
        return lower(prodstr::Get(464)) + bold(t.strName);
    }
}

bool CSkipReportBuilder::Run(CSkipReporter& reporter)
{
    CPropItems props;
    m_doc.ReadAuxRecord(AUX_PROPERTIES, &props);
    QString strSurvey = m_doc.GetFileTitle();
    // In target mode, the instruction's identifier follows the survey title in the header.
    if (m_ranger.GetMode() == CSkipReportRanger::Target)
        strSurvey = QStringLiteral("%1 %2").arg(m_doc.GetFileTitle(), m_opt.strItemId.trimmed());
    reporter.WriteHeaders(props.m_strTitle, props.m_strAuthor, strSurvey);
    // Each run starts a fresh interview on the same values.
    m_pDict->BeginInterview(static_cast<DWORD>(QDateTime::currentSecsSinceEpoch()), m_pData.get(), nullptr);

    const int iGenderVar = m_doc.m_nGenderVar;
    const CVarItems* pGender = m_doc.GetDictionary().GetVar(iGenderVar);
    // The gender and the skip state are reset, so each run starts with no known gender and no skip
    // in force.
    m_iGender = 0;
    m_helper.Clear();
    for (const CProductVisit& visit : m_walk.Visits()) {
        const UINT nRow = visit.nRow;
        const UINT nType = m_doc.GetType(nRow);
        CElementItems* pItems = m_walk.Items(nRow);
        // The helper is shown every row, whatever its type, before the row is handled.
        m_helper.CheckSkipStatus(nRow);
        switch (nType) {
        case ITEM_DATA: {
            if (!AppliesToMethod(nRow) || !m_walk.Applies(nRow, visit.chLetter) || !AppliesToGender(nRow))
                break;
            const int iVar = m_walk.VarIndex(nRow, visit.nCategory);
            CVekVar* pVar = m_pDict->GetVarInfo(static_cast<UINT>(iVar));
            if (!pVar)
                break;
            // Inside a skip, the variable receives a skip value only when it has no data yet, or
            // when the skip replaces existing values. The skip-value choice follows the helper's
            // skip type (1 or not).
            if (m_helper.InSkip()) {
                if (!pVar->GetVarData() || m_helper.ReplaceValues())
                    pVar->SkipVar(m_helper.GetSkipType() == 1);
            } else {
                StoreTest(nRow, pVar);
                // Only a numeric answer to the gender variable sets m_iGender. A value matching
                // the male code gives 1, the female code gives 2, and any other value leaves it
                // unchanged. Later rows then pass through AppliesToGender.
                if (pGender && pGender->m_nElem == nRow) {
                    const auto* pResp = dynamic_cast<const CRespGenderItems*>(
                        static_cast<CDataItems*>(pItems)->GetResponseItems());
                    if (pResp && pVar->IsNumber() && pVar->GetValue() == static_cast<LONG>(pResp->m_nMale))
                        m_iGender = 1;
                    else if (pResp && pVar->IsNumber()
                        && pVar->GetValue() == static_cast<LONG>(pResp->m_nFemale))
                        m_iGender = 2;
                }
            }
            // A variable is written whether it was answered or skipped, so the report shows the
            // skip value.
            WriteVar(reporter, visit, iVar, false);
            break;
        }
        case ITEM_AUTO: {
            const int iVar = m_walk.VarIndex(nRow, 0);
            // An automatic variable is calculated only outside a skip, but it is written either
            // way.
            if (!m_helper.InSkip())
                CalcAuto(nRow, iVar);
            WriteVar(reporter, visit, iVar, true);
            break;
        }
        case ITEM_SKIP: {
            auto& skip = static_cast<CSkipItems&>(*pItems);
            const bool bInScope = m_ranger.IsSkipInReport(visit.nCategory > 0, nRow, visit.nCategory);
            const QString strLabel = m_walk.Label(nRow, visit.nCategory);
            // The label and the condition text are built before the scope check but used only for
            // in-scope lines.
            const CExpr cond = Bound(skip.m_exprCondition, visit.nCategory);
            const QString strCond = cond.m_Tokens.isEmpty() ? QString() : Condition(cond);
            // A skip outside the scope, with ignore-leading set, is not evaluated at all. It then
            // starts no skip, and later rows are walked as if it did not exist.
            if (m_opt.bIgnoreLeading && !bInScope)
                break;
            // Inside a running skip, an instruction is not evaluated. An in-scope one is written
            // with no result.
            if (m_helper.InSkip()) {
                if (bInScope)
                    reporter.WriteNoResult(strLabel, strCond);
                break;
            }
            const LOGVALUE verdict = Evaluate(cond);
            QString strAction = prodstr::Get(550);
            if (SkipTaken(verdict, skip.m_iBranchOnMaybe != 0)) {
                const CBranchTarget t = m_walk.Target(visit, skip.m_iBranchMode,
                    static_cast<int>(skip.m_nBranchCount), skip.m_strMarker, CProductKinds {});
                // A taken skip starts the helper's skip from this row to the target. Fill-with
                // selects skip type 1, and the replace flag decides whether answered values are
                // overwritten.
                m_helper.SetSkip(nRow, t.nRow, skip.m_iFillWith != 0 ? 1 : 0, skip.m_iReplaceWithSkip != 0);
                strAction = Action(t, visit, skip.m_iBranchMode == BRANCH_SKIP, false);
            }
            if (bInScope)
                reporter.WriteSkip(strLabel, strCond, VerdictText(verdict), strAction);
            break;
        }
        case ITEM_EDIT: {
            auto& edit = static_cast<CEditItems&>(*pItems);
            // An edit's scope is always tested in its non-table form, whatever its category.
            const bool bInScope = m_ranger.IsSkipInReport(false, nRow, 0);
            const QString strLabel = m_walk.Label(nRow);
            const CExpr cond = Bound(edit.m_exprCondition, visit.nCategory);
            const QString strCond = cond.m_Tokens.isEmpty() ? QString() : Condition(cond);
            if (m_opt.bIgnoreLeading && !bInScope)
                break;
            if (m_helper.InSkip()) {
                if (bInScope)
                    reporter.WriteNoResult(strLabel, strCond);
                break;
            }
            const LOGVALUE verdict = Evaluate(cond);
            const int iMode = edit.m_iBranchMode;
            // Modes 1 and 2 are skip actions, which EditActs runs on FALSE; every other mode acts
            // on TRUE.
            const bool bSkipAction = iMode == 1 || iMode == 2;
            const bool bActs = EditActs(verdict, edit.m_iPerformOnMaybe != 0, bSkipAction);
            QString strAction = prodstr::Get(550);
            QString strMessage;
            if (bActs) {
                switch (iMode) {
                // Mode 0 only names the alert. Mode 6 adds the external link of the current
                // language, or nothing when the index is out of range.
                case 0:
                    strAction = prodstr::Get(470);
                    break;
                case 6: {
                    const int i = edit.m_arrLCIDs.GetCurrentIndex();
                    strAction = prodstr::Get(471)
                        + PlainToRich(i >= 0 && static_cast<size_t>(i) < edit.m_arrExternal.size()
                                ? edit.m_arrExternal[static_cast<size_t>(i)]
                                : QString());
                    break;
                }
                // Skip-to-end skips from here to the walk's end row and replaces values already
                // held.
                case 5:
                    strAction = prodstr::Get(461) + prodstr::Get(468);
                    m_helper.SetSkip(nRow, m_walk.EndRow(), 0, true);
                    break;
                case 1:
                // Mode 1 skips a count of items forward; mode 2 skips to the marker. Both replace
                // values already held.
                case 2: {
                    const CBranchTarget t = m_walk.Target(visit, iMode == 1 ? BRANCH_SKIP : BRANCH_MARKER,
                        static_cast<int>(edit.m_nBranchCount), edit.m_strMarker, CProductKinds {});
                    m_helper.SetSkip(nRow, t.nRow, 0, true);
                    strAction = Action(t, visit, iMode == 1, false);
                    break;
                }
                // Loop-backs only name their target; no skip is set, and the walk goes on with the
                // next row. Mode 3 goes back by the count, passed as a negative count. Mode 4 goes
                // to the marker, and the marker LASTQUES gives message 488 without looking up a
                // target.
                case 3:
                case 4: {
                    if (iMode == 4
                        && edit.m_strMarker.trimmed().compare(QLatin1String("LASTQUES"), Qt::CaseInsensitive)
                            == 0) {
                        strAction = prodstr::Get(488);
                        break;
                    }
                    const CBranchTarget t = iMode == 3
                        ? m_walk.Target(visit, BRANCH_SKIP, -static_cast<int>(edit.m_nBranchCount), QString(),
                            CProductKinds {})
                        : m_walk.Target(visit, BRANCH_MARKER, 0, edit.m_strMarker, CProductKinds {});
                    const UINT nId = t.eKind == CBranchTarget::Data ? 466
                        : t.eKind == CBranchTarget::Auto            ? 467
                                                                    : 475;
                    strAction = prodstr::Get(nId) + QStringLiteral("{\\b ") + PlainToRich(t.strName)
                        + QLatin1Char('}');
                    break;
                }
                default:
                    break;
                }
                // The message is shown only when the edit acts, its message is not turned off, and
                // a message exists for the current language.
                const int i = edit.m_arrLCIDs.GetCurrentIndex();
                if (edit.m_iNoMessage == 0 && i >= 0 && static_cast<size_t>(i) < edit.m_arrMessages.size())
                    strMessage = StripSpeechMarkup(edit.m_arrMessages[static_cast<size_t>(i)]);
            }
            if (bInScope)
                reporter.WriteEdit(strLabel, strCond, VerdictText(verdict), strMessage, strAction);
            break;
        }
        default:
            break;
        }
    }
    return true;
}
