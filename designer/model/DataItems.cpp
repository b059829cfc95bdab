// CDataItems: the data element's fields and response record, its response card, title, changes and the
// variable it fills.
#include "designer/model/DataItems.h"

#include "common/Block.h"
#include "common/TextPrep.h"
#include "common/VekVar.h"
#include "designer/model/CardItems.h"
#include "designer/model/OptsItems.h"
#include "platform/Prompt.h"

#include <algorithm>

namespace {

// Options fields of the data element defaults.
constexpr UINT kOptVarNamePattern = 42;
constexpr UINT kOptResponseType = 43;
constexpr UINT kOptAudioInterrupt = 44;

// This default chooser always returns an empty name, so ToCard(true) fails until a real chooser is
// installed.
class CNoCardChooser : public CCardChooser
{
public:
    QString ChooseCard(CCardSource* pCards, const QString& strCurrent) override
    {
        (void)pCards;
        (void)strCurrent;
        return QString();
    }
};

CNoCardChooser g_noCard;
// The pointer is never null: SetCardChooser falls back to g_noCard.
CCardChooser* g_pChooser = &g_noCard;

// Per-language entries of a card's items, laid out for the element's
// languages: a language the card lacks gets an empty entry.
template <class Entry>
std::vector<Entry> ForLanguages(const std::vector<Entry>& arrCard, const CArrLCIDs& card, const CArrLCIDs& to)
{
    // The output has one default entry per target language. For example, card languages {A, B} and
    // element languages {B, C} give out[0] = card entry 1 and an empty out[1].
    std::vector<Entry> out(static_cast<size_t>(to.GetSize()));
    const std::vector<DWORD>& from = card.GetAll();
    for (size_t i = 0; i < out.size(); ++i) {
        const auto it = std::find(from.begin(), from.end(), to.GetAll()[i]);
        const auto j = static_cast<size_t>(it - from.begin());
        // The size check covers an item that has fewer entries than the card has languages.
        if (it != from.end() && j < arrCard.size())
            out[i] = arrCard[j];
    }
    return out;
}

template <class Item>
std::vector<Item> ItemsFor(const std::vector<Item>& arrCard, const CArrLCIDs& card, const CArrLCIDs& to)
{
    // Every field of each item is copied; only its per-language entries are re-laid.
    std::vector<Item> out = arrCard;
    for (Item& item : out)
        item.m_arrLang = ForLanguages(item.m_arrLang, card, to);
    return out;
}

struct Fallback
{
    int iType;
    const char* pszMessage;
};

// The type a card element falls back to when its card is gone.
Fallback FallbackFor(int iCardKind)
{
    // For example, CARD_SCALE gives RT_SCALE, and any kind without a case, 0 included, gives
    // pick-one.
    switch (iCardKind) {
    case CARD_CHECK:
        return { RT_CHECK, MSG_CARD_TO_CHECK };
    case CARD_SCALE:
        return { RT_SCALE, MSG_CARD_TO_SCALE };
    case CARD_RANK:
        return { RT_RANK, MSG_CARD_TO_RANK };
    default:
        return { RT_PICKONE, MSG_CARD_TO_PICKONE };
    }
}

} // namespace

CCardChooser& CardChooser()
{
    return *g_pChooser;
}

CCardChooser* SetCardChooser(CCardChooser* pChooser)
{
    CCardChooser* pPrevious = g_pChooser;
    // Null restores the default. The previous chooser is returned, or null when it was the
    // default, so passing the result back restores it.
    g_pChooser = pChooser != nullptr ? pChooser : &g_noCard;
    return pPrevious == &g_noCard ? nullptr : pPrevious;
}

CDataItems::CDataItems(CBlockItems* pDefaults)
{
    // m_pDefaults is set before Initialize, because the response records made later are built from
    // it.
    m_pDefaults = pDefaults;
    SetVersion(CURRENT_VERSION);
    SetKind(ItemKindData);
    Initialize();
}

void CDataItems::Initialize()
{
    // Without options, the built-in value on the right of each conditional below is used.
    const COptsItems* pOpts = Options();
    m_iVarIndex = -1;
    m_nReserved = 0;
    m_strSuffix.clear();
    // A new question takes the next number: left off, every question made
    // after the first would repeat its number and its default variable name.
    m_iIncrement = 1;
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
        // Each group takes three consecutive options fields (mode, from, to), so group 1 reads
        // OPT_CALC1_MODE + 3 to + 5.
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
    m_image.Initialize();
    m_arrTransSuffixes.clear();
    // The records of every class are dropped; Resp() makes one on first use.
    for (auto& pResp : m_arrResp)
        pResp.reset();
    m_nCardIndex = 0;
    m_unseen = UnseenFallback();
}

bool CDataItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    const WORD wVersion = GetStoredVersion();
    // Reading and writing share this field sequence, so any change to it changes the stored form
    // for both.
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
    // Every skip expression in the fixed array is moved in turn.
    for (CExpr& expr : m_arrSkipExprs) {
        if (!expr.MoveData(pBlock))
            return false;
    }
    if (!m_arrLCIDs.Move(pBlock))
        return false;
    // When reading, the per-language arrays are sized to the language count just read; when
    // storing, they are written as they stand.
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
    if (!(m_appl.Move(pBlock, wVersion, m_bInTable, true) && m_memo.Move(pBlock)))
        return false;
    if (bStoring) {
        // Storing writes the current record as CURRENT_VERSION, then one suffix per text, with an
        // empty string for each text that has no suffix.
        if (!Resp().Write(b, CURRENT_VERSION) || !m_image.Move(pBlock, CURRENT_VERSION))
            return false;
        for (size_t i = 0; i < m_arrTexts.size(); ++i) {
            if (!b.Put(i < m_arrTransSuffixes.size() ? m_arrTransSuffixes[i] : QString()))
                return false;
        }
        return true;
    }
    // What was read is a new element: the records of other classes held for
    // the previous one go.
    m_iRespType = NormalizeResponseType(m_iRespType);
    for (auto& pResp : m_arrResp)
        pResp.reset();
    m_nCardIndex = 0;
    // Only the slot for the read class is filled, and it is read with the stored version.
    std::unique_ptr<CRespItems> pResp = MakeResponseItems(m_iRespType, m_iCardKind, m_pDefaults);
    if (!pResp->Read(b, wVersion))
        return false;
    m_arrResp[static_cast<size_t>(ResponseClassFor(m_iRespType, m_iCardKind))] = std::move(pResp);
    if (!m_image.Move(pBlock, wVersion))
        return false;
    m_arrTransSuffixes.assign(m_arrTexts.size(), QString());
    // Records of version 7 and below hold no suffixes, which stay empty strings.
    if (wVersion > 7) {
        if (!SizeFits(pBlock, m_arrLCIDs, VALUE_LEAD_SIZE))
            return false;
        for (QString& strSuffix : m_arrTransSuffixes) {
            if (!b.Get(strSuffix))
                return false;
        }
    }
    return true;
}

bool CDataItems::ParseData(CBlock* pBlock, bool bReportError)
{
    // The fallback is reset so that none from a previous read outlives this one.
    m_unseen = UnseenFallback();
    if (!CElementItems::ParseData(pBlock, bReportError))
        return false;
    if (m_iRespType == RT_CARD && m_bFindCard)
        FindCard(bReportError);
    return true;
}

bool CDataItems::PackData(CBlock* pBlock)
{
    // While a fallback is unseen, the stored type, card and scale style are put back for the write
    // and then restored, so the file keeps its card reference.
    if (!HasUnseenFallback())
        return CElementItems::PackData(pBlock);
    // Written as the file held it; the element itself keeps the fallback.
    auto* pScale = dynamic_cast<CRespScaleItems*>(&Resp());
    const int iType = m_iRespType;
    const int iStyle = pScale != nullptr ? pScale->m_iStyle : 0;
    m_iRespType = m_unseen.iStoredType;
    m_strCard = m_unseen.strStoredCard;
    if (pScale != nullptr)
        pScale->m_iStyle = m_unseen.iStoredStyle;
    const bool bOk = CElementItems::PackData(pBlock);
    m_iRespType = iType;
    // The card name returns to empty, as FindCard left it.
    m_strCard.clear();
    if (pScale != nullptr)
        pScale->m_iStyle = iStyle;
    return bOk;
}

bool CDataItems::HasUnseenFallback() const
{
    // The fallback counts only while the element is untouched since FindCard: still the fallback
    // type, no card, and a scale style still STYLE_FROM_CARD. Any change makes the element pack as
    // it stands.
    if (!m_unseen.bActive || m_iRespType != m_unseen.iFallbackType || !m_strCard.isEmpty())
        return false;
    const auto* pScale = dynamic_cast<const CRespScaleItems*>(&Resp());
    return pScale == nullptr || pScale->m_iStyle == CRespScaleItems::STYLE_FROM_CARD;
}

void CDataItems::Process(DWORD dwLCID)
{
    // A new language grows every per-language array, keeping their indexes aligned with
    // m_arrLCIDs.
    if (AddLanguage(m_arrLCIDs, dwLCID)) {
        m_arrTexts.emplace_back();
        m_arrTextVersions.push_back(0);
        m_arrProbes.emplace_back();
        m_arrTransSuffixes.resize(m_arrTexts.size());
    }
    // Every record held is updated, not just the current class's.
    for (auto& pResp : m_arrResp) {
        if (pResp != nullptr)
            pResp->Process(dwLCID);
    }
}

CRespItems& CDataItems::Resp() const
{
    // The slot is chosen from the type and the card kind, and a record is made there on first use.
    std::unique_ptr<CRespItems>& pResp
        = m_arrResp[static_cast<size_t>(ResponseClassFor(m_iRespType, m_iCardKind))];
    if (pResp == nullptr) {
        pResp = MakeResponseItems(m_iRespType, m_iCardKind, m_pDefaults);
        // A new record speaks the element's languages, the current one selected.
        for (DWORD dwLCID : m_arrLCIDs.GetAll())
            pResp->Process(dwLCID);
        if (m_arrLCIDs.GetSize() > 0)
            pResp->Process(m_arrLCIDs.GetLCID());
    }
    return *pResp;
}

CRespItems* CDataItems::SetResponseItems(CBlockItems* pDefaults)
{
    std::unique_ptr<CRespItems>& pResp
        = m_arrResp[static_cast<size_t>(ResponseClassFor(m_iRespType, m_iCardKind))];
    // pDefaults is used only when no record exists; with null, Resp() below makes the record from
    // m_pDefaults.
    if (pResp == nullptr && pDefaults != nullptr) {
        pResp = MakeResponseItems(m_iRespType, m_iCardKind, pDefaults);
        for (DWORD dwLCID : m_arrLCIDs.GetAll())
            pResp->Process(dwLCID);
        if (m_arrLCIDs.GetSize() > 0)
            pResp->Process(m_arrLCIDs.GetLCID());
    }
    return &Resp();
}

const CRespItems& CDataItems::GetResponseItems() const
{
    return Resp();
}

bool CDataItems::ToCard(bool bAsk)
{
    // When asking, the chooser picks the card; otherwise the current card name is used.
    const QString strCard = bAsk ? CardChooser().ChooseCard(m_pCards, m_strCard) : m_strCard;
    if (strCard.isEmpty() || m_pCards == nullptr || !m_pCards->CardExists(strCard))
        return false;
    const std::unique_ptr<CCardItems> pCard = m_pCards->GetCard(strCard);
    if (pCard == nullptr)
        return false;
    // An empty record name is filled from the key, because AttachCard takes m_strCard from it.
    if (pCard->m_strName.isEmpty())
        pCard->m_strName = strCard;
    AttachCard(pCard.get());
    return true;
}

void CDataItems::AttachCard(const CCardItems* pCard)
{
    m_iRespType = RT_CARD;
    m_strCard = pCard->m_strName;
    m_iCardKind = pCard->m_iKind;
    // The card index comes from the record's kind.
    m_nCardIndex = pCard->GetKind();
    // The record is fetched after the type and kind are set, so its class matches the card kind.
    CRespItems* pResp = SetResponseItems();
    if (auto* pPick = dynamic_cast<CRespPickOneItems*>(pResp)) {
        // Each branch replaces the record's item list with the card's items, re-laid for the
        // record's languages.
        pPick->m_arrCodes = ItemsFor(pCard->m_arrCodes, pCard->m_arrLCIDs, pPick->m_arrLCIDs);
    } else if (auto* pCheck = dynamic_cast<CRespCheckItems*>(pResp)) {
        pCheck->m_arrItems = ItemsFor(pCard->m_arrChecks, pCard->m_arrLCIDs, pCheck->m_arrLCIDs);
    } else if (auto* pRank = dynamic_cast<CRespRankItems*>(pResp)) {
        pRank->m_arrItems = ItemsFor(pCard->m_arrChecks, pCard->m_arrLCIDs, pRank->m_arrLCIDs);
    } else if (auto* pScale = dynamic_cast<CRespScaleItems*>(pResp)) {
        // A scale card's codes are its points: the code's value, its
        // description the point's label.
        pScale->m_arrPoints.clear();
        for (const CCodeItem& code : pCard->m_arrCodes) {
            std::vector<QString> arrLabels;
            for (const CCodeItem::Lang& lang : code.m_arrLang)
                arrLabels.push_back(lang.strDescription);
            pScale->m_arrPoints.push_back(
                { code.m_iCode, ForLanguages(arrLabels, pCard->m_arrLCIDs, pScale->m_arrLCIDs) });
        }
    }
    // ListReplaced runs once the list has been replaced, whichever branch ran.
    pResp->ListReplaced();
}

void CDataItems::FindCard(bool bReport)
{
    bool bAttached = false;
    // An existing card is attached without any prompt.
    if (m_pCards != nullptr && m_pCards->CardExists(m_strCard)) {
        bAttached = ToCard(false);
    } else if (bReport) {
        platform::Prompt& prompt = platform::prompt();
        // With no cards at all there is only a warning. Otherwise the user may choose another
        // card, and Cancel or a failed choice falls through to the fallback.
        if (m_pCards == nullptr || !m_pCards->AnyCards()) {
            prompt.Show(QString::fromLatin1(MSG_CARD_ALL_DELETED).arg(m_strCard), platform::Icon::Warning);
        } else if (prompt.Ask(QString::fromLatin1(MSG_CARD_DELETED).arg(m_strCard),
                       platform::Buttons::OkCancel, platform::Icon::Warning)
            == platform::Button::Ok) {
            bAttached = ToCard(true);
        }
    }
    if (bAttached)
        return;
    // For example, a deleted check card turns the element into RT_CHECK.
    const Fallback fallback = FallbackFor(m_iCardKind);
    UnseenFallback unseen;
    // The stored type and card are captured before the lines below change them.
    unseen.iStoredType = m_iRespType;
    unseen.strStoredCard = m_strCard;
    unseen.iFallbackType = fallback.iType;
    m_strCard.clear();
    m_iRespType = fallback.iType;
    // A scale record keeps its old style in unseen and takes STYLE_FROM_CARD.
    if (auto* pScale = dynamic_cast<CRespScaleItems*>(SetResponseItems())) {
        unseen.iStoredStyle = pScale->m_iStyle;
        pScale->m_iStyle = CRespScaleItems::STYLE_FROM_CARD;
    }
    // When reported, the user is told and the element keeps the fallback when saved; when
    // unreported, the fallback is marked active so PackData writes the original card reference.
    if (bReport) {
        platform::prompt().Show(QString::fromLatin1(fallback.pszMessage), platform::Icon::Information);
    } else {
        unseen.bActive = true;
        m_unseen = unseen;
    }
}

bool CDataItems::NewText(UINT nValCount, DWORD dwLCID) const
{
    const std::vector<DWORD>& lcids = m_arrLCIDs.GetAll();
    // Only indexes that both arrays have are checked, and an LCID of 0 matches any language. For
    // example, versions {3, 5} with nValCount 4 give true from the second.
    for (size_t i = 0; i < lcids.size() && i < m_arrTextVersions.size(); ++i) {
        if ((dwLCID == 0 || lcids[i] == dwLCID) && m_arrTextVersions[i] >= nValCount)
            return true;
    }
    return false;
}

void CDataItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    const int nLang = m_arrLCIDs.GetCurrentIndex();
    // A current language index outside the texts gives empty text.
    pVar->m_strText11 = nLang >= 0 && static_cast<size_t>(nLang) < m_arrTexts.size()
        ? StripSpeechMarkup(PlainText(m_arrTexts[static_cast<size_t>(nLang)], nCharSet))
        : QString();
    const int iCode = ResponseCodeFor(m_iRespType, m_iCardKind);
    pVar->m_nAutoKind = static_cast<UINT>(iCode);
    // Only the pick-one code passes nCharSet; every other code passes 1.
    Resp().SetVarMgmt(pVar, pOpts, pTrans, iCode == RT_PICKONE ? nCharSet : 1);
    for (int i = 0; i < CALC_GROUPS; ++i) {
        const Calc& calc = m_arrCalcs[static_cast<size_t>(i)];
        ApplyCalcGroup(pVar, i, calc.iMode, calc.lFrom, calc.lTo);
    }
}

QString CDataItems::Changes(const CElementItems* pBefore) const
{
    const auto* p = dynamic_cast<const CDataItems*>(pBefore);
    if (p == nullptr)
        return QString();
    CChangeList list;
    // The per-language comparisons below run only when AddLanguages returns false.
    const bool bTexts = !list.AddLanguages(m_arrLCIDs, p->m_arrLCIDs);
    list.Add(
        bTexts && TextsDiffer(m_arrLCIDs, m_arrTexts, p->m_arrLCIDs, p->m_arrTexts, true), "Question text");
    list.Add(m_strSuffix != p->m_strSuffix || m_iIncrement != p->m_iIncrement
            || (bTexts
                && TextsDiffer(m_arrLCIDs, m_arrTransSuffixes, p->m_arrLCIDs, p->m_arrTransSuffixes, false)),
        "Question number");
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
    // Skip expressions are compared by their text only.
    for (size_t i = 0; i < m_arrSkipExprs.size(); ++i)
        bSkipped = bSkipped || m_arrSkipExprs[i].m_strText != p->m_arrSkipExprs[i].m_strText;
    list.Add(bSkipped, "If skipped");
    list.Add(m_memo.m_strNotes != p->m_memo.m_strNotes, "Notes");
    list.Add(m_image.AnyChange(&p->m_image), "Image");
    // Records of two classes have nothing in common: the whole set changed.
    const CRespItems& resp = Resp();
    const CRespItems& before = p->Resp();
    // Records of different types count as a changed set, and their test attributes are not
    // compared.
    const bool bSameClass = resp.GetResponseType() == before.GetResponseType();
    list.Add(!bSameClass || resp.AnyChange(&before), "Response set attributes");
    list.Add(bSameClass && resp.AnyChangeToTest(&before), "Test attributes");
    return list.Text();
}

QString CDataItems::GetTitle() const
{
    // Placeholders become "[category]", and an empty result falls back to the type name, as in
    // "Data collected for Yes/No Response".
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
        // A lone '&' at the end is copied as is.
        if (c != QLatin1Char('&') || i + 1 >= n) {
            strOut.append(c);
            continue;
        }
        const QChar next = strText.at(i + 1);
        if (next == QLatin1Char('&')) {
            // Both characters of "&&" are consumed, so the second '&' cannot start a placeholder.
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
