// The report element record and the conversion of its old font block.
#include "designer/model/ReportItems.h"

#include "common/Block.h"
#include "common/ReportOldFonts.h"
#include "common/TextPrep.h"
#include "designer/model/ElementLanguages.h"
#include "designer/model/OptsItems.h"
#include "designer/model/SettingsMove.h"

using elementlang::SizeForLanguages;

namespace {

// The first version that keeps a font table per language.
constexpr WORD kFirstFontTableVersion = 7;
// Texts and alignments of one language.
constexpr int kLangFields = 7;

// Rich texts differ when the texts they show differ, so stored markup alone is
// no change.
bool RichDiffers(const QString& strAfter, const QString& strBefore)
{
    // Equal stored texts are settled by the quick comparison. Otherwise both texts are reduced to
    // plain text with character set 0 and compared.
    return strAfter != strBefore && PlainText(strAfter, 0) != PlainText(strBefore, 0);
}

// Tables of different sizes differ. Otherwise entries are compared pairwise at the same index, on
// every stored font attribute.
bool FontsDiffer(const CRichFontTable& after, const CRichFontTable& before)
{
    if (after.GetSize() != before.GetSize())
        return true;
    for (int i = 0; i < after.GetSize(); ++i) {
        const CRichFontInfo& a = *after.GetAt(i);
        const CRichFontInfo& b = *before.GetAt(i);
        if (a.m_wStyle != b.m_wStyle || a.m_nFontNumber != b.m_nFontNumber || a.m_nCharSet != b.m_nCharSet
            || a.m_nPitch != b.m_nPitch || a.m_lSize != b.m_lSize || a.m_strFamily != b.m_strFamily
            || a.m_strName != b.m_strName)
            return true;
    }
    return false;
}

} // namespace

CReportItems::CReportItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(ItemKindReport);
    // Every field is reset at construction, so a new record has defaults without a read.
    Initialize();
}

void CReportItems::Initialize()
{
    m_iPromptView = 0;
    m_iOrientation = 0;
    m_arrLCIDs.Empty();
    m_arrLang.clear();
    // Applicability takes its defaults from the options and from whether the element lies in a
    // table.
    m_appl.Initialize(Options(), m_bInTable);
    m_memo = CMemoItems();
}

CRichFontTable CReportItems::NewFonts(DWORD dwLCID) const
{
    // A table with no entries cannot be stored, so a new language starts with
    // every style in the language's font.
    CRichFontInfo font;
    // Tahoma at size 20 is kept when there are no options, when the options lack the language, or
    // when that language has no first paper font.
    font.m_strName = QStringLiteral("Tahoma");
    font.m_lSize = 20;
    if (const COptsItems* pOpts = Options()) {
        const std::vector<DWORD>& arrLCIDs = pOpts->m_arrLCIDs.GetAll();
        // The search runs over both option arrays in step and stops at the shorter one. It takes
        // entry 0 of the matching language's paper fonts.
        for (size_t i = 0; i < arrLCIDs.size() && i < pOpts->m_arrLang.size(); ++i) {
            const CRichFontInfo* pFont = pOpts->m_arrLang[i].paperFonts.GetAt(0);
            if (arrLCIDs[i] == dwLCID && pFont != nullptr) {
                font = *pFont;
                break;
            }
        }
    }
    CRichFontTable table;
    // One entry is added per style, numbered 0 to STYLE_COUNT - 1 and all in the same font.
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
    // The old font block is read only from records older than version 7. Writing always produces
    // font tables.
    const bool bOldFonts = !bStoring && GetStoredVersion() < kFirstFontTableVersion;
    if (!(b.MoveInt(m_iPromptView) && b.MoveInt(m_iOrientation)))
        return false;
    CReportOldFonts oldFonts;
    // The old block sits between orientation and the language list, so it has to be parsed at this
    // point in the order.
    if (bOldFonts && !oldFonts.ParseProps(pBlock))
        return false;
    if (!m_arrLCIDs.Move(pBlock))
        return false;
    const int nLangs = m_arrLCIDs.GetSize();
    // Checks that the block can hold nLangs languages of kLangFields fields each, and sizes
    // m_arrLang to match before the loop fills it.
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
    // An old record holds no tables. Each language gets the table converted from the one old
    // block.
    if (bOldFonts) {
        for (Lang& lang : m_arrLang)
            oldFonts.ConvertToTable(lang.fonts);
        return true;
    }
    // The tables come after applicability and notes, one per language, in language order.
    for (Lang& lang : m_arrLang) {
        if (!settingsmove::MoveFontTable(pBlock, lang.fonts))
            return false;
    }
    return true;
}

void CReportItems::Process(DWORD dwLCID)
{
    // A Lang is appended only when AddLanguage returns true, which keeps m_arrLang in step with
    // m_arrLCIDs.
    if (!AddLanguage(m_arrLCIDs, dwLCID))
        return;
    Lang lang;
    lang.fonts = NewFonts(dwLCID);
    m_arrLang.push_back(std::move(lang));
}

QString CReportItems::Changes(const CElementItems* pBefore) const
{
    // Comparing against anything that is not a report record yields no change text.
    const auto* p = dynamic_cast<const CReportItems*>(pBefore);
    if (p == nullptr)
        return QString();
    const auto differs = [this, p](bool (*pDiffers)(const Lang&, const Lang&)) {
        return LanguagesDiffer(m_arrLCIDs, m_arrLang, p->m_arrLCIDs, p->m_arrLang, pDiffers);
    };
    CChangeList list;
    list.Add(m_iPromptView != p->m_iPromptView || m_iOrientation != p->m_iOrientation, "Option(s)");
    // The per-language comparisons run only when AddLanguages returns false.
    const bool bTexts = !list.AddLanguages(m_arrLCIDs, p->m_arrLCIDs);
    list.Add(bTexts && differs([](const Lang& a, const Lang& b) {
        return a.strPrefix != b.strPrefix || a.strFolder != b.strFolder;
    }),
        "Filename");
    list.Add(bTexts
            && differs([](const Lang& a, const Lang& b) { return RichDiffers(a.strContent, b.strContent); }),
        "Content");
    list.Add(bTexts && differs([](const Lang& a, const Lang& b) {
        return a.nHeaderAlign != b.nHeaderAlign || RichDiffers(a.strHeader, b.strHeader);
    }),
        "Header");
    list.Add(bTexts && differs([](const Lang& a, const Lang& b) {
        return a.nFooterAlign != b.nFooterAlign || RichDiffers(a.strFooter, b.strFooter);
    }),
        "Footer");
    list.Add(bTexts && differs([](const Lang& a, const Lang& b) { return FontsDiffer(a.fonts, b.fonts); }),
        "Style");
    // Applicability and notes are compared on every call, whatever the result of the language
    // check.
    list.Add(m_appl.AnyChange(&p->m_appl), "Applicability");
    list.Add(m_memo.m_strNotes != p->m_memo.m_strNotes, "Notes");
    return list.Text();
}
