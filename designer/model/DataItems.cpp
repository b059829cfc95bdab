// CDataItems: the data element's fields up to its response record, the kept rest, title and changes.
#include "designer/model/DataItems.h"

#include "common/Block.h"
#include "designer/model/OptsItems.h"

namespace {

// Options fields of the data element defaults.
constexpr UINT kOptVarNamePattern = 42;
constexpr UINT kOptResponseType = 43;
constexpr UINT kOptAudioInterrupt = 44;

} // namespace

CDataItems::CDataItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(ItemKindData);
    Initialize();
}

void CDataItems::Initialize()
{
    const COptsItems* pOpts = Options();
    m_iVarIndex = -1;
    m_nReserved = 0;
    m_strSuffix.clear();
    m_iIncrement = 0;
    m_strVarName = pOpts != nullptr ? pOpts->GetString(kOptVarNamePattern) : QStringLiteral("V&Q");
    m_strLabel = QStringLiteral("New Variable");
    m_iRespType = pOpts != nullptr ? pOpts->GetInt(kOptResponseType) : RT_YESNO;
    m_strCard.clear();
    m_iCardKind = 0;
    m_strAudio.clear();
    m_nAudioVersion = 0;
    m_iAudioInterrupt = pOpts != nullptr ? pOpts->GetInt(kOptAudioInterrupt) : 0;
    m_iBranchMode = BRANCH_NEXT;
    m_nBranchCount = 1;
    m_strMarker.clear();
    m_iProbesPrinted = 1;
    m_dwStyle = pOpts != nullptr ? pOpts->GetDword(OPT_STYLE) : 0x48D00;
    // Built-in values as the options start with them.
    static constexpr std::array<Calc, CALC_GROUPS> kCalcs
        = { { { 1, 5, 99999999 }, { 1, 0, 9999999 }, { 0, 0, 99999999 } } };
    for (int i = 0; i < CALC_GROUPS; ++i) {
        const UINT nField = OPT_CALC1_MODE + 3 * static_cast<UINT>(i);
        Calc& calc = m_arrCalcs[static_cast<size_t>(i)];
        calc = pOpts != nullptr
            ? Calc { pOpts->GetInt(nField), pOpts->GetLong(nField + 1), pOpts->GetLong(nField + 2) }
            : kCalcs[static_cast<size_t>(i)];
    }
    m_wSkipped = SKIPPED_NOT_APPLICABLE;
    m_arrSkipExprs = {};
    m_arrLCIDs.Empty();
    m_arrTexts.clear();
    m_arrTextVersions.clear();
    m_arrProbes.clear();
    m_appl.Initialize(pOpts, m_bInTable);
    m_memo = CMemoItems();
    m_tail.clear();
    m_wTailVersion = CURRENT_VERSION;
}

bool CDataItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    const WORD wVersion = GetStoredVersion();
    if (!(b.MoveInt(m_iVarIndex) && b.MoveUint(m_nReserved) && b.MoveString(m_strSuffix)
            && b.MoveInt(m_iIncrement) && b.MoveString(m_strVarName) && b.MoveString(m_strLabel)
            && b.MoveInt(m_iRespType) && b.MoveString(m_strCard) && b.MoveInt(m_iCardKind)))
        return false;
    if (!(b.MoveString(m_strAudio) && b.MoveUint(m_nAudioVersion) && b.MoveInt(m_iAudioInterrupt)
            && b.MoveInt(m_iBranchMode) && b.MoveUint(m_nBranchCount) && b.MoveString(m_strMarker)
            && b.MoveInt(m_iProbesPrinted) && b.MoveDword(m_dwStyle)))
        return false;
    for (Calc& calc : m_arrCalcs) {
        if (!(b.MoveInt(calc.iMode) && b.MoveLong(calc.lFrom) && b.MoveLong(calc.lTo)))
            return false;
    }
    if (!b.MoveWord(m_wSkipped))
        return false;
    for (CExpr& expr : m_arrSkipExprs) {
        if (!expr.MoveData(pBlock))
            return false;
    }
    if (!m_arrLCIDs.Move(pBlock))
        return false;
    if (!bStoring) {
        // A language's three fields take at least two string leads and a UINT field.
        if (!SizeFits(pBlock, m_arrLCIDs, 3 * VALUE_LEAD_SIZE + 4))
            return false;
        const auto nLangs = static_cast<size_t>(m_arrLCIDs.GetSize());
        m_arrTexts.assign(nLangs, QString());
        m_arrTextVersions.assign(nLangs, 0);
        m_arrProbes.assign(nLangs, QString());
    }
    for (size_t i = 0; i < m_arrTexts.size(); ++i) {
        if (!(b.MoveString(m_arrTexts[i]) && b.MoveUint(m_arrTextVersions[i])
                && b.MoveString(m_arrProbes[i])))
            return false;
    }
    // Written at the kept bytes' version, applicability holds that version's fields.
    if (!(m_appl.Move(pBlock, wVersion, m_bInTable, true) && m_memo.Move(pBlock)))
        return false;
    if (bStoring) {
        if (!m_tail.isEmpty())
            b.PutBytes(m_tail.constData(), static_cast<DWORD>(m_tail.size()));
        return true;
    }
    const DWORD dwPos = b.GetPosition();
    const DWORD dwEnd = b.GetDataLength();
    m_tail = dwPos < dwEnd ? QByteArray(
                 reinterpret_cast<const char*>(b.GetBuffer()) + dwPos, static_cast<qsizetype>(dwEnd - dwPos))
                           : QByteArray();
    b.SetPosition(dwEnd);
    m_wTailVersion = wVersion;
    return true;
}

bool CDataItems::PackData(CBlock* pBlock)
{
    if (m_bLanguageAdded && !m_tail.isEmpty())
        return false;
    pBlock->SetStoring(true);
    m_wStoredVersion = m_wTailVersion;
    if (pBlock->GetPosition() == 0) {
        m_dwLead = (static_cast<DWORD>(m_wKind) << 16) | m_wTailVersion;
        pBlock->PutDword(m_dwLead);
    }
    if (!MoveData(pBlock))
        return false;
    m_bLanguageAdded = false;
    return true;
}

void CDataItems::Process(DWORD dwLCID)
{
    if (AddLanguage(m_arrLCIDs, dwLCID)) {
        m_arrTexts.emplace_back();
        m_arrTextVersions.push_back(0);
        m_arrProbes.emplace_back();
    }
}

QString CDataItems::Changes(const CElementItems* pBefore) const
{
    const auto* p = dynamic_cast<const CDataItems*>(pBefore);
    if (p == nullptr)
        return QString();
    CChangeList list;
    const bool bTexts = !list.AddLanguages(m_arrLCIDs, p->m_arrLCIDs);
    list.Add(
        bTexts && TextsDiffer(m_arrLCIDs, m_arrTexts, p->m_arrLCIDs, p->m_arrTexts, true), "Question text");
    list.Add(m_strSuffix != p->m_strSuffix || m_iIncrement != p->m_iIncrement, "Question number");
    list.Add(m_strVarName != p->m_strVarName, "Variable name");
    list.Add(m_strLabel != p->m_strLabel, "Variable label");
    list.Add(m_strAudio != p->m_strAudio || m_nAudioVersion != p->m_nAudioVersion
            || m_iAudioInterrupt != p->m_iAudioInterrupt,
        "Audio");
    list.Add(BranchDiffers(m_iBranchMode, m_nBranchCount, m_strMarker, p->m_iBranchMode, p->m_nBranchCount,
                 p->m_strMarker),
        "Branching");
    list.Add(m_iRespType != p->m_iRespType || m_strCard != p->m_strCard, "Response type");
    list.Add(m_iProbesPrinted != p->m_iProbesPrinted
            || (bTexts && TextsDiffer(m_arrLCIDs, m_arrProbes, p->m_arrLCIDs, p->m_arrProbes, true)),
        "Probes");
    list.Add(m_appl.AnyChange(&p->m_appl), "Applicability");
    list.Add(m_dwStyle != p->m_dwStyle, "Styles");
    list.Add(m_arrCalcs != p->m_arrCalcs, "Calculations");
    bool bSkipped = m_wSkipped != p->m_wSkipped;
    for (size_t i = 0; i < m_arrSkipExprs.size(); ++i)
        bSkipped = bSkipped || m_arrSkipExprs[i].m_strText != p->m_arrSkipExprs[i].m_strText;
    list.Add(bSkipped, "If skipped");
    list.Add(m_memo.m_strNotes != p->m_memo.m_strNotes, "Notes");
    return list.Text();
}

QString CDataItems::GetTitle() const
{
    QString strText = TablePlaceholders(m_strLabel, QStringLiteral("[category]"));
    if (strText.isEmpty())
        strText = ResponseTypeName(m_iRespType, m_strCard);
    return QStringLiteral("Data collected for %1").arg(strText);
}

QString ResponseTypeName(int iRespType, const QString& strCard)
{
    switch (iRespType) {
    case RT_GENDER:
        return QStringLiteral("Gender Response");
    case RT_CARD:
        return QStringLiteral("Card %1 Response").arg(strCard);
    case RT_PICKONE:
        return QStringLiteral("Nominal Pick-One Response");
    case RT_CHECK:
        return QStringLiteral("Nominal Check-All-That-Apply Response");
    case RT_YESNO:
        return QStringLiteral("Yes/No Response");
    default:
        // A type outside the list counts as yes/no; the others have no name.
        return iRespType < RT_YESNO || iRespType > RT_RANK ? QStringLiteral("Yes/No Response") : QString();
    }
}

QString TablePlaceholders(const QString& strText, const QString& strCategory)
{
    QString strOut;
    strOut.reserve(strText.size());
    const qsizetype n = strText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = strText.at(i);
        if (c != QLatin1Char('&') || i + 1 >= n) {
            strOut.append(c);
            continue;
        }
        const QChar next = strText.at(i + 1);
        if (next == QLatin1Char('&')) {
            strOut.append(QStringLiteral("&&"));
            ++i;
        } else if ((next == QLatin1Char('L') || next == QLatin1Char('T') || next == QLatin1Char('A'))
            && i + 3 < n) {
            strOut.append(strCategory);
            i += 3;
        } else {
            strOut.append(c);
        }
    }
    return strOut;
}
