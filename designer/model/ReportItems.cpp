// The report element record and the conversion of its old font block.
#include "designer/model/ReportItems.h"

#include "common/Block.h"
#include "common/ReportOldFonts.h"
#include "designer/model/ElementLanguages.h"
#include "designer/model/OptsItems.h"
#include "designer/model/SettingsMove.h"

using elementlang::SizeForLanguages;

namespace {

// The first version that keeps a font table per language.
constexpr WORD kFirstFontTableVersion = 7;
// Texts and alignments of one language.
constexpr int kLangFields = 7;

} // namespace

CReportItems::CReportItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(ItemKindReport);
    Initialize();
}

void CReportItems::Initialize()
{
    m_iPromptView = 0;
    m_iOrientation = 0;
    m_arrLCIDs.Empty();
    m_arrLang.clear();
    m_appl.Initialize(Options(), m_bInTable);
    m_memo = CMemoItems();
}

CRichFontTable CReportItems::NewFonts(DWORD dwLCID) const
{
    // A table with no entries cannot be stored, so a new language starts with
    // every style in the language's font.
    CRichFontInfo font;
    font.m_strName = QStringLiteral("Tahoma");
    font.m_lSize = 20;
    if (const COptsItems* pOpts = Options()) {
        const std::vector<DWORD>& arrLCIDs = pOpts->m_arrLCIDs.GetAll();
        for (size_t i = 0; i < arrLCIDs.size() && i < pOpts->m_arrLang.size(); ++i) {
            const CRichFontInfo* pFont = pOpts->m_arrLang[i].paperFonts.GetAt(0);
            if (arrLCIDs[i] == dwLCID && pFont != nullptr) {
                font = *pFont;
                break;
            }
        }
    }
    CRichFontTable table;
    for (int i = 0; i < STYLE_COUNT; ++i) {
        font.m_nFontNumber = static_cast<UINT>(i);
        table.Add(font);
    }
    return table;
}

bool CReportItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    const bool bOldFonts = !bStoring && GetStoredVersion() < kFirstFontTableVersion;
    if (!(b.MoveInt(m_iPromptView) && b.MoveInt(m_iOrientation)))
        return false;
    CReportOldFonts oldFonts;
    if (bOldFonts && !oldFonts.ParseProps(pBlock))
        return false;
    if (!m_arrLCIDs.Move(pBlock))
        return false;
    const int nLangs = m_arrLCIDs.GetSize();
    if (!SizeForLanguages(pBlock, nLangs, kLangFields, VALUE_LEAD_SIZE, m_arrLang))
        return false;
    for (Lang& lang : m_arrLang) {
        if (!(b.MoveString(lang.strPrefix) && b.MoveString(lang.strFolder) && b.MoveString(lang.strHeader)
                && b.MoveString(lang.strFooter) && b.MoveString(lang.strContent)
                && b.MoveUint(lang.nHeaderAlign) && b.MoveUint(lang.nFooterAlign)))
            return false;
    }
    if (!(m_appl.Move(pBlock, GetStoredVersion(), m_bInTable) && m_memo.Move(pBlock)))
        return false;
    if (bOldFonts) {
        for (Lang& lang : m_arrLang)
            oldFonts.ConvertToTable(lang.fonts);
        return true;
    }
    for (Lang& lang : m_arrLang) {
        if (!settingsmove::MoveFontTable(pBlock, lang.fonts))
            return false;
    }
    return true;
}

void CReportItems::Process(DWORD dwLCID)
{
    if (!AddLanguage(m_arrLCIDs, dwLCID))
        return;
    Lang lang;
    lang.fonts = NewFonts(dwLCID);
    m_arrLang.push_back(std::move(lang));
}
