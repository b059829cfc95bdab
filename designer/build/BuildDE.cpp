// The data-entry build: the command's gate and the two passes over the rows that write the .KET file.
#include "designer/build/BuildDE.h"

#include "common/Block.h"
#include "common/RichFontInfo.h"
#include "common/TextPrep.h"
#include "common/VekVar.h"
#include "common/VekVersion.h"
#include "common/ZecDoc.h"
#include "common/ZecItems.h"
#include "designer/build/BuildDERecords.h"
#include "designer/build/BuildMessages.h"
#include "designer/build/BuildRows.h"
#include "designer/build/ElementStamp.h"
#include "designer/build/PartRanges.h"
#include "designer/build/Validator.h"
#include "designer/model/BuildItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/ItemKind.h"
#include "designer/model/OptsItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/SkipCode.h"
#include "designer/model/TableItems.h"
#include "designer/model/TextTools.h"
#include "designer/model/TransItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "platform/Locale.h"
#include "platform/Profile.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The study page's two switches in the options record.
constexpr UINT kOptSubjectRepeats = 5;
constexpr UINT kOptMultipleInterviews = 6;

QString Text(UINT nId)
{
    switch (nId) {
    case MSG_DE_FILTER:
        return QStringLiteral("Data Entry Control File");
    case MSG_DE_CANNOT_CREATE:
        return QStringLiteral("Cannot create the data entry control file %1.");
    case STR_DE_BUILDING:
        return QStringLiteral("Building Data Entry Control File");
    default:
        return buildmsg::Get(nId);
    }
}

// The text of the element's current language in a per-language list.
template <class T> T LangEntry(const CArrLCIDs& lcids, const std::vector<T>& list)
{
    const int n = lcids.GetCurrentIndex();
    if (n >= 0 && static_cast<size_t>(n) < list.size())
        return list[static_cast<size_t>(n)];
    return list.empty() ? T() : list.front();
}

bool IsIdVariable(CVekDoc& doc, int nVar)
{
    if (nVar < 0)
        return false;
    if (nVar == doc.m_nSiteVar || nVar == doc.m_nSubjectVar || nVar == doc.m_nInterviewerVar)
        return true;
    return std::find(doc.m_arrIdVars.begin(), doc.m_arrIdVars.end(), static_cast<UINT>(nVar))
        != doc.m_arrIdVars.end();
}

// A data element's value management leaves the variable's family open; the
// entry program validates by it and the export writes only variables that have
// one. Text variables are of the text family, and so is a check list, whose
// answer is its string of check codes as in the interview build; all others
// are numeric.
void SetFamily(CVekVersDict& dict, CVekVar* pVar)
{
    auto one = [](CVekVar* p) {
        if (p != nullptr && (p->m_dwFlags & (VARFLAG_NUMERIC | VARFLAG_TEXT)) == 0)
            p->m_dwFlags |= (p->m_iType & (VT_TEXT | VT_CHECK)) != 0 ? VARFLAG_TEXT : VARFLAG_NUMERIC;
    };
    one(pVar);
    // A part whose range the value management left empty is validated by its parent; a family would
    // confine it to that empty range.
    for (const UINT n : pVar->m_Parts) {
        CVekVar* pPart = dict.GetVarInfo(n);
        if (pPart != nullptr && (pPart->m_lMax > pPart->m_lMin || !pPart->m_Codes.empty()))
            one(pPart);
    }
}

// The parts of a date, a time and a check list are keyed field by field: each
// gets the range or the codes its field allows, so that the entry program
// checks it as a number and the export writes it. A part the response does not
// key (the year of a fixed or current year, the hour of a fixed hour) keeps
// none and is left to its date.
void SetPartRanges(CVekVersDict& dict, CVekVar& var, const CRespItems& resp, const COptsItems& opts,
    CTransItems& trans, UINT nCharSet)
{
    SetKeyedPartRanges(var, resp, [&](UINT n) { return dict.GetVarInfo(n); });
    // Each item is checked or not: the list's own two codes and its specials.
    SetCheckPartCodes(var, resp, opts, &trans, nCharSet, [&](UINT n) { return dict.GetVarInfo(n); });
}

// A span's unit and a ranking's item are keyed as numbers of their own range,
// so each field is as wide as its range, as the interview screen sizes a
// part's field: months (0 to 12) two digits, weeks one, a rank of up to nine
// items one, the span's longest unit three. With automatic tab a field goes on
// once it is full, so a wider one would take the first digit of the next field.
void SetKeyedPartWidths(CVekVersDict& dict, const CVekVar& var, const CRespItems& resp)
{
    const int iType = resp.GetResponseType();
    if (iType != RT_SPAN && iType != RT_RANK)
        return;
    const auto digits = [](LONG l) {
        return static_cast<UINT>(QString::number(l < 0 ? -static_cast<qint64>(l) : l).size());
    };
    for (const UINT n : var.m_Parts) {
        CVekVar* pPart = dict.GetVarInfo(n);
        if (pPart == nullptr || pPart == &var || pPart->m_lMax <= pPart->m_lMin)
            continue;
        pPart->m_nParseSetting
            = std::max(digits(pPart->m_lMin), digits(pPart->m_lMax)) + (pPart->m_lMin < 0 ? 1 : 0);
    }
}

// The texts of a table category in the build's language: &TXT, &ALT, &LBL.
struct CategoryTexts
{
    QString strText;
    QString strAlt;
    QString strLabel;
};

// The dictionary index of an element's variable: validation numbers the
// dictionary by name, and the element's own index may predate it.
int VarIndexOf(CVarDict& dict, const QString& strName, int nStored)
{
    CVarItems* pNamed = nullptr;
    if (!strName.isEmpty() && dict.Lookup(strName.trimmed().toUpper(), pNamed) && pNamed != nullptr)
        return static_cast<int>(pNamed->m_nIndex);
    return nStored;
}

// Appends a record as the next row of the control file.
bool PutRecord(CZecDoc& zec, UINT nKind, CBlockItems& items)
{
    CBlock block;
    return items.PackData(&block) && zec.PutNextRecord(nKind, &block);
}

} // namespace

CBuildDE::CBuildDE(CVekDoc& doc, CBuildHost& host)
    : m_doc(doc)
    , m_host(host)
{
}

void CBuildDE::Error(UINT nMsgId, const QString& strText)
{
    m_strLastError = strText;
    m_host.ErrorBox(nMsgId, strText);
}

QString CBuildDE::DefaultFolder() const
{
    QString strDir
        = platform::Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("Data Path"));
    // A folder of only a separator, or one of the old form that starts with a backslash, counts as none.
    if (strDir == QStringLiteral("/") || strDir.startsWith(QLatin1Char('\\')))
        strDir.clear();
    if (strDir.isEmpty() && !m_doc.GetPathName().isEmpty())
        strDir = QFileInfo(m_doc.GetPathName()).absolutePath();
    if (!strDir.isEmpty() && !strDir.endsWith(QLatin1Char('/')))
        strDir += QLatin1Char('/');
    return strDir;
}

QString CBuildDE::DefaultFileName(const CBuildDEItems& opts) const
{
    const QString strTitle = QFileInfo(m_doc.GetPathName()).completeBaseName();
    return DEFileName(strTitle, DETargetPlatform(opts));
}

bool CBuildDE::OnBuildDE()
{
    const DWORD dwLCID = m_doc.GetLCID();
    if (!m_doc.IsValidated()) {
        CVekValidator validator(m_doc, m_host.ValidateDisplay());
        if (!validator.Validate(dwLCID, 0, false)) {
            if (validator.GetErrorCount() > 0 || validator.GetWarningCount() == 0) {
                Error(buildmsg::MSG_SPEC_ERRORS, Text(buildmsg::MSG_SPEC_ERRORS));
                return false;
            }
            if (!m_host.AskYesNo(buildmsg::MSG_SPEC_WARNINGS, Text(buildmsg::MSG_SPEC_WARNINGS)))
                return false;
            m_host.CloseErrors();
        }
    }
    if (!m_host.SaveNeeded(m_doc))
        return false;

    CBuildItems* pItems = m_doc.ReadBuildOptions(DE_BUILD_MODE);
    auto* pOpts = dynamic_cast<CBuildDEItems*>(pItems);
    if (pOpts == nullptr) {
        m_doc.FreeBuildOptions(pItems);
        return false;
    }
    // The record is the document's cached one or ours; either way it is freed here.
    struct Free
    {
        CVekDoc& doc;
        CBuildItems* p;
        ~Free() { doc.FreeBuildOptions(p); }
    } free { m_doc, pItems };

    const QString strFilter = Text(MSG_DE_FILTER) + QStringLiteral("|*.KET||");
    const QString strPath = m_host.AskBuildFile(DE_BUILD_MODE, pOpts, dwLCID, DefaultFolder(),
        QStringLiteral("KET"), DefaultFileName(*pOpts), strFilter);
    if (strPath.isEmpty())
        return false;
    m_doc.WriteBuildOptions(pOpts);

    m_doc.ReadTrans(dwLCID);
    CTransItems* pTrans = m_doc.GetTranslations();
    if (pTrans == nullptr) {
        Error(buildmsg::MSG_NO_TRANSLATIONS, Text(buildmsg::MSG_NO_TRANSLATIONS));
        return false;
    }
    const bool ok = BuildDE2(*pOpts, *pTrans, strPath);
    m_doc.FreeTrans();
    if (ok && m_host.AskYesNo(buildmsg::MSG_TRY_IT_OUT, Text(buildmsg::MSG_TRY_IT_OUT)))
        m_host.StartProgram(QStringLiteral("ket"), strPath);
    return ok;
}

bool CBuildDE::BuildDE2(CBuildDEItems& opts, CTransItems& trans, const QString& strPath)
{
    const DWORD dwLCID = m_doc.GetLCID();
    trans.Process(dwLCID);
    const int nPlatform = DETargetPlatform(opts);
    WORD wPlatform = static_cast<WORD>(nPlatform) | QPLATFORM_PASSWORD;
    if (platform::locale::IsUnicodeOnly(dwLCID))
        wPlatform |= 0x4000;

    const QFileInfo specInfo(m_doc.GetPathName());
    ZecSourceFile source;
    source.strFullName = m_doc.GetPathName();
    source.modified = specInfo.exists() ? specInfo.lastModified() : QDateTime::currentDateTimeUtc();
    source.size = specInfo.exists() ? specInfo.size() : 0;

    // Every failure below leaves the earlier file: the document writes a new one beside it.
    CZecDoc zec;
    const QString strShown = QDir::toNativeSeparators(strPath);
    if (!zec.CreateNewDocument(strPath, source, dwLCID, wPlatform)) {
        Error(MSG_DE_CANNOT_CREATE, Text(MSG_DE_CANNOT_CREATE).replace(QStringLiteral("%1"), strShown));
        return false;
    }

    // Global record.
    CRichFontTable fonts;
    if (CRichFontInfo* pFont = m_doc.GetFontForLng(dwLCID))
        fonts.Add(*pFont);
    else
        fonts.Add(m_doc.GetDefaultFont());
    CZecGlobalItems global = MakeDEGlobal(opts, trans, fonts);
    {
        CBlock block;
        if (!global.PackData(&block) || !zec.PutAuxValues(ZEC_AUX_GLOBAL, &block)) {
            Error(MSG_DE_CANNOT_CREATE, Text(MSG_DE_CANNOT_CREATE).replace(QStringLiteral("%1"), strShown));
            return false;
        }
    }

    // Dictionary: every entry at its own index, the study's passwords and identifiers.
    const COptsItems& options = m_doc.GetOptions();
    CVarDict& specDict = m_doc.GetDictionary();
    CVekVersDict& dict = zec.GetDict();
    dict.m_Password.Initialize(reinterpret_cast<const BYTE*>(options.m_readPassword.constData()),
        static_cast<WORD>(options.m_readPassword.size()),
        reinterpret_cast<const BYTE*>(options.m_updatePassword.constData()),
        static_cast<WORD>(options.m_updatePassword.size()), options.m_dwEncryption);
    zec.InitMgmtDict(0);
    for (UINT i = 0; i < specDict.GetSize(); ++i) {
        CVekVar* pNew = dict.AddVar();
        if (pNew == nullptr) {
            Error(MSG_DE_CANNOT_CREATE, Text(MSG_DE_CANNOT_CREATE).replace(QStringLiteral("%1"), strShown));
            return false;
        }
        if (const CVarItems* pVar = specDict.GetVar(static_cast<int>(i)))
            pVar->CopyTo(pNew);
    }
    dict.m_iSiteID = m_doc.m_nSiteVar;
    dict.m_iSubjectID = m_doc.m_nSubjectVar;
    dict.m_QualIDs = m_doc.m_arrIdVars;
    dict.m_iInterviewerID = m_doc.m_nInterviewerVar;
    dict.m_iIDExtra1 = m_doc.m_nGenderVar;
    for (size_t i = 0; i < m_doc.m_arrDateTimeVars.size(); ++i)
        dict.m_iSettings[i] = m_doc.m_arrDateTimeVars[i];
    // The study's arrangement (sites) and its two switches: a subject identifier
    // repeated across sites, and several interviews of one subject. The
    // warehouse reads them back from every version.
    const COptsItems& study = m_doc.GetOptions();
    dict.m_iIDSetting = study.GetInt(OPT_SITES);
    dict.m_iIDExtra3 = study.GetInt(kOptSubjectRepeats);
    dict.m_iIDExtra4 = study.GetInt(kOptMultipleInterviews);
    // Span unit names: years, months, days, hours, minutes, seconds, weeks.
    const UINT unitTexts[UNIT_COUNT] = { 8, 9, 10, 14, 15, 16, 57 };
    for (int i = 0; i < UNIT_COUNT; ++i)
        dict.m_strUnits[static_cast<size_t>(i)] = trans.Text(unitTexts[i]);

    // First pass: one item per applicable data element, skip, edit check and automatic value.
    CBuildRows rows;
    UINT nBadRow = 0;
    const UINT nRows = m_doc.GetElementCount();
    m_host.StartProgress(Text(buildmsg::STR_BUILDING), Text(STR_DE_BUILDING), nRows * 2);
    struct End
    {
        CBuildHost& host;
        ~End() { host.EndProgress(); }
    } end { m_host };
    auto badRow = [&](UINT nRow) {
        Error(buildmsg::MSG_BAD_ELEMENT,
            buildmsg::Format(buildmsg::MSG_BAD_ELEMENT, QString::number(nRow + 1)));
        return false;
    };
    if (!rows.Expand(m_doc, &nBadRow))
        return badRow(nBadRow);
    std::vector<bool> produced(rows.StepCount(), false);
    UINT nItem = 0;
    UINT nLastRow = 0xFFFFFFFF;
    for (size_t i = 0; i < rows.StepCount(); ++i) {
        const CBuildStep& step = rows.Step(i);
        if (step.nRow != nLastRow) {
            nLastRow = step.nRow;
            if (!m_host.StepProgress())
                return false;
        }
        if (step.nKind != ItemKindData && step.nKind != ItemKindSkip && step.nKind != ItemKindEdit
            && step.nKind != ItemKindAuto)
            continue;
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(step.nRow);
        if (!pItems)
            return badRow(step.nRow);
        // Skips, edit checks and automatic values have no applicability of their own: they always apply.
        const auto* pData = dynamic_cast<const CDataItems*>(pItems.get());
        if (pData == nullptr || CBuildRows::AppliesTo(pData->m_appl, DE_BUILD_MODE, step)) {
            rows.SetItems(i, 1);
            produced[i] = true;
            // The variable remembers the item that keys or computes it and the element it belongs to.
            int nVar = -1;
            if (pData != nullptr)
                nVar = VarIndexOf(specDict, pData->m_strVarName, pData->m_iVarIndex);
            else if (const auto* pAuto = dynamic_cast<const CAutoItems*>(pItems.get()))
                nVar = VarIndexOf(specDict, pAuto->m_strVarName, pAuto->m_iVarIndex);
            if (nVar >= 0) {
                nVar += step.InTable() ? step.CategoryOffset() : 0;
                CVekVar* pVar = dict.GetVarInfo(static_cast<UINT>(nVar));
                bool bStamped = true;
                if (pVar != nullptr && pData != nullptr)
                    bStamped = StampQuestionVariable(m_doc, step.nRow, *pData, step.chCategory, *pVar, nItem,
                        platform::locale::CharSet(dwLCID));
                else if (pVar != nullptr)
                    bStamped = StampElementVariable(m_doc, step.nRow, *pVar, nItem);
                if (!bStamped)
                    return badRow(step.nRow);
            }
            ++nItem;
        }
    }

    // Second pass: the records.
    const UINT nCharSet = platform::locale::CharSet(dwLCID);
    const QMap<QString, UINT>& markers = m_doc.GetMarkerMap();
    nLastRow = 0xFFFFFFFF;
    for (size_t i = 0; i < rows.StepCount(); ++i) {
        const CBuildStep& step = rows.Step(i);
        if (step.nRow != nLastRow) {
            nLastRow = step.nRow;
            if (!m_host.StepProgress())
                return false;
        }
        if (!produced[i])
            continue;
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(step.nRow);
        if (!pItems)
            return badRow(step.nRow);
        const DEBranchFn branch = [&rows, &markers, i](int iMode, int nCount, const QString& strMarker) {
            if (iMode == BRANCH_SKIP)
                return rows.BranchIC(i, nCount);
            return rows.BranchIC(i, strMarker.trimmed().toUpper(), markers);
        };
        const int nOffset = step.InTable() ? step.CategoryOffset() : 0;
        CategoryTexts cat;
        if (step.InTable() && step.iTableRow >= 0) {
            std::unique_ptr<CElementItems> pTable = m_doc.ReadElement(static_cast<UINT>(step.iTableRow));
            const auto* pT = dynamic_cast<const CTableItems*>(pTable.get());
            if (pT == nullptr)
                return badRow(static_cast<UINT>(step.iTableRow));
            if (static_cast<size_t>(step.iCategory) < pT->m_arrItems.size()) {
                const CTableItem& item = pT->m_arrItems[static_cast<size_t>(step.iCategory)];
                const CTableItem::Lang lang = LangEntry(pT->m_arrLCIDs, item.m_arrLang);
                cat = { lang.strText, lang.strAlt, lang.strLabel };
            }
        }
        // The fills of a text as the entry program expands them: the category's
        // texts, "&C", and a variable's answer by its dictionary index.
        const auto subs = [&](const QString& strRich) {
            return TextSubs(CBuildRows::ReplaceCat(strRich, step.chCategory), &specDict, cat.strLabel,
                cat.strText, cat.strAlt, QString(), false, false);
        };
        bool ok = true;
        switch (step.nKind) {
        case ItemKindData: {
            auto& data = static_cast<CDataItems&>(*pItems);
            const int nBase = VarIndexOf(specDict, data.m_strVarName, data.m_iVarIndex);
            const int nVar = nBase + nOffset;
            const CVarItems* pSpecVar = specDict.GetVar(nBase);
            QString strNumber;
            if (pSpecVar)
                strNumber
                    = pSpecVar->m_strQNumTrans.isEmpty() ? pSpecVar->m_strQNum : pSpecVar->m_strQNumTrans;
            const CVarItems* pVar = specDict.GetVar(nVar);
            DEFieldSource src;
            src.strQuestion = DEQuestionText(
                strNumber, subs(LangEntry(data.m_arrLCIDs, data.m_arrTexts)), step.chCategory, nCharSet);
            src.nVarIndex = nVar;
            src.nWidth = pVar ? pVar->m_nWidth : 0;
            src.bIdVariable = IsIdVariable(m_doc, nVar);
            DEResponseContext ctx;
            ctx.pTrans = &trans;
            ctx.nDateOrder = platform::locale::ShortDateOrder(dwLCID);
            ctx.nCharSet = nCharSet;
            ctx.branch = branch;
            CZecDataItems item = MakeDEDataItem(data, *data.GetResponseItems(), src, ctx);
            if (CVekVar* pCtl = dict.GetVarInfo(static_cast<UINT>(std::max(0, nVar)))) {
                data.SetVarMgmt(pCtl, &options, &trans, nCharSet);
                // The entry program picks the designated-code continuation by the
                // variable's zero code: make it the field's zero code (the No of a
                // yes/no), so the two agree.
                const int nZeroPos = item.m_iSettings[DE_POS_ZERO];
                if (nZeroPos >= 0 && static_cast<size_t>(nZeroPos) < item.m_Codes.size()) {
                    const auto it = std::find(pCtl->m_Codes.begin(), pCtl->m_Codes.end(),
                        static_cast<UINT>(item.m_Codes[static_cast<size_t>(nZeroPos)].GetValue()));
                    if (it != pCtl->m_Codes.end())
                        pCtl->m_indexZero = static_cast<int>(it - pCtl->m_Codes.begin());
                }
                SetPartRanges(dict, *pCtl, *data.GetResponseItems(), options, trans, nCharSet);
                SetFamily(dict, pCtl);
                SetKeyedPartWidths(dict, *pCtl, *data.GetResponseItems());
                // A field the entry jumps over stores what the question's
                // if-skipped choice gives (the conditions pick among several),
                // with the code the codebook documents.
                pCtl->m_dwFlags = (pCtl->m_dwFlags & ~(VARFLAG_SKIP_MASK | VARFLAG_SKIP_CONDITIONAL))
                    | (data.m_wSkipped & (VARFLAG_SKIP_MASK | VARFLAG_SKIP_CONDITIONAL));
                for (size_t k = 0; k < pCtl->m_SkipExpr.size() && k < data.m_arrSkipExprs.size(); ++k) {
                    pCtl->m_SkipExpr[k].Copy(&data.m_arrSkipExprs[k]);
                    CBuildRows::ResolveExpr(pCtl->m_SkipExpr[k], specDict);
                    if (step.InTable())
                        pCtl->m_SkipExpr[k].TableCat(step.CategoryOffset());
                }
                SetSkipCodes(data, *pCtl);
                if (step.InTable())
                    pCtl->m_dwFlags |= 0x80;
                // The variable carries the element's variable label into the
                // data file and its exports; the question text stays only where
                // none was given.
                const QString strLabel = StripSpeechMarkup(subs(data.m_strLabel)).trimmed();
                if (!strLabel.isEmpty())
                    pCtl->m_strText11 = strLabel;
            }
            ok = PutRecord(zec, ZEC_KIND_DATA, item);
            break;
        }
        case ItemKindSkip: {
            auto& skip = static_cast<CSkipItems&>(*pItems);
            // The record keeps the variables' dictionary indexes of the validation
            // that last stored it; the dictionary may have been numbered anew since.
            CExpr cond = skip.m_exprCondition;
            CBuildRows::ResolveExpr(cond, specDict);
            if (step.InTable())
                cond.TableCat(step.CategoryOffset());
            CZecSkipItems item = MakeDESkipItem(skip, cond, branch);
            ok = PutRecord(zec, ZEC_KIND_SKIP, item);
            break;
        }
        case ItemKindEdit: {
            auto& edit = static_cast<CEditItems&>(*pItems);
            CExpr cond = edit.m_exprCondition;
            CBuildRows::ResolveExpr(cond, specDict);
            if (step.InTable())
                cond.TableCat(step.CategoryOffset());
            const QString strMessage = DEQuestionText(
                {}, subs(LangEntry(edit.m_arrLCIDs, edit.m_arrMessages)), step.chCategory, nCharSet);
            CZecEditItems item = MakeDEEditItem(edit, edit.m_nBranchCount, cond, strMessage, branch);
            ok = PutRecord(zec, ZEC_KIND_EDIT, item);
            break;
        }
        case ItemKindAuto: {
            auto& autoItems = static_cast<CAutoItems&>(*pItems);
            const int nBase = VarIndexOf(specDict, autoItems.m_strVarName, autoItems.m_iVarIndex);
            // A value calculated inside a table has one variable of its own, stored
            // in for every category; only a table's combined variable has one per
            // category after it, for the category to pick.
            const CVarItems* pTarget = specDict.GetVar(nBase);
            const int nVar = pTarget && pTarget->m_iTableLink == -2 ? nBase + nOffset : nBase;
            CExpr expr = autoItems.m_exprCalc;
            CBuildRows::ResolveExpr(expr, specDict);
            if (step.InTable())
                expr.TableCat(step.CategoryOffset());
            CZecAutoItems item = MakeDEAutoItem(
                autoItems, nVar, LangEntry(autoItems.m_arrLCIDs, autoItems.m_arrStrings), expr);
            if (CVekVar* pCtl = dict.GetVarInfo(static_cast<UINT>(std::max(0, nVar))))
                autoItems.SetVarMgmt(pCtl, &options, &trans, nCharSet);
            ok = PutRecord(zec, ZEC_KIND_AUTO, item);
            break;
        }
        default:
            break;
        }
        if (!ok) {
            Error(MSG_DE_CANNOT_CREATE, Text(MSG_DE_CANNOT_CREATE).replace(QStringLiteral("%1"), strShown));
            return false;
        }
    }

    if (!zec.WriteDict() || !zec.SaveDocument()) {
        Error(MSG_DE_CANNOT_CREATE, Text(MSG_DE_CANNOT_CREATE).replace(QStringLiteral("%1"), strShown));
        return false;
    }
    return true;
}
