// The text fields each element, response and card record offers to find and replace, in the order the
// search walks them.
#include "designer/model/CardItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/FormatItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/ReplaceHelper.h"
#include "designer/model/ReportItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"
#include "platform/Strings.h"

#include <algorithm>

namespace {

// The longest label of a printed table's category ("&LBL").
constexpr UINT TABLE_LABEL_MAX = 40;

// Position of the language in the record's list, or -1 when the list lacks it; the index selects
// the matching entry of each per-language array kept in step with the list, e.g. list {1033, 1036}
// and 1036 give 1.
int LangIndex(const CArrLCIDs& arrLCIDs, DWORD dwLCID)
{
    const std::vector<DWORD>& all = arrLCIDs.GetAll();
    const auto it = std::find(all.begin(), all.end(), dwLCID);
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

// Bounds-checked element pointer: -1 or an index past the end gives null, so a language missing
// from the list, or an array shorter than the list, contributes no field instead of reading out of
// range.
template <class T> T* At(std::vector<T>& v, int i)
{
    return i >= 0 && static_cast<size_t>(i) < v.size() ? &v[static_cast<size_t>(i)] : nullptr;
}

QString Name(const char* text)
{
    return QString::fromUtf8(text);
}

// Builds a display name from a format with one argument, such as a 1-based item number or a suffix
// character.
QString NameOf(const char* format, const platform::FormatArg& arg)
{
    return platform::FormatMessage(QString::fromUtf8(format), { arg });
}

// Defaults describe a plain, unchecked, unnamed field with no find category and no token flags;
// iSub stays -1 unless a caller passes the item's position within a list.
CTextField Field(QString* pText, int iCtrl, DWORD dwCategory = 0, bool bRich = false,
    FieldCheck check = FieldCheck::None, const QString& strName = QString(), DWORD dwTokens = 0,
    int iSub = -1)
{
    CTextField f;
    f.pText = pText;
    f.iCtrl = iCtrl;
    f.dwCategory = dwCategory;
    f.bRich = bRich;
    f.check = check;
    f.strName = strName;
    f.dwTokenFlags = dwTokens;
    f.iSub = iSub;
    return f;
}

// Per-language texts are rich and token-checked; a null pText (language absent) adds nothing, and
// the optional version pointer is attached after the push because Field has no parameter for it.
void AddText(std::vector<CTextField>& out, QString* pText, int iCtrl, DWORD dwCategory, const char* name,
    UINT* pVersion = nullptr)
{
    if (pText) {
        out.push_back(Field(pText, iCtrl, dwCategory, true, FieldCheck::Tokens, Name(name)));
        out.back().pVersion = pVersion;
    }
}

// Audio names are plain text checked as file names; the version pointer is attached as for texts.
void AddAudio(std::vector<CTextField>& out, QString* pText, UINT* pVersion)
{
    out.push_back(Field(pText, TFC_AUDIO, 0, false, FieldCheck::FileName, Name(VEK_FIELD_AUDIO)));
    out.back().pVersion = pVersion;
}

// Pictures carry no version pointer, unlike audio.
void AddImage(std::vector<CTextField>& out, QString* pText)
{
    out.push_back(Field(pText, TFC_IMAGE, 0, false, FieldCheck::Image, Name(VEK_FIELD_PICTURE)));
}

// Item IDs get no display name, only the item-name check.
void AddItemId(std::vector<CTextField>& out, QString* pText)
{
    out.push_back(Field(pText, TFC_ITEM_ID, 0, false, FieldCheck::ItemName));
}

// Notes are one string for all languages, so every kind that has them adds them whatever the
// language.
void AddNotes(std::vector<CTextField>& out, CMemoItems& memo)
{
    out.push_back(Field(&memo.m_strNotes, TFC_NOTES));
}

// Per code, the button comes before the description and both point at the same text-version
// counter; the description is named by its 1-based position, e.g. the third code gives
// NameOf(format, 3). A code lacking an entry for the language is skipped, yet iSub keeps the
// code's own position, so indices can have gaps.
void AddCodes(std::vector<CTextField>& out, std::vector<CCodeItem>& codes, int nLang)
{
    for (size_t i = 0; i < codes.size(); ++i) {
        CCodeItem::Lang* pLang = At(codes[i].m_arrLang, nLang);
        if (!pLang)
            continue;
        const int iSub = static_cast<int>(i);
        out.push_back(Field(
            &pLang->strButton, TFC_RESP_BUTTON, 0, false, FieldCheck::None, Name(VEK_FIELD_BUTTON), 0, iSub));
        out.back().pVersion = &pLang->nTextVersion;
        out.push_back(Field(&pLang->strDescription, TFC_RESP_TEXT, 0, true, FieldCheck::None,
            NameOf(VEK_FIELD_CODE_ITEM, static_cast<UINT>(i + 1)), 0, iSub));
        out.back().pVersion = &pLang->nTextVersion;
    }
}

// Unlike codes, the description precedes the button, and it is named by the item's suffix rather
// than a number; format chooses check or rank wording.
void AddChecks(std::vector<CTextField>& out, std::vector<CCheckItem>& items, int nLang, const char* format)
{
    for (size_t i = 0; i < items.size(); ++i) {
        CCheckItem::Lang* pLang = At(items[i].m_arrLang, nLang);
        if (!pLang)
            continue;
        const int iSub = static_cast<int>(i);
        out.push_back(Field(&pLang->strDescription, TFC_RESP_TEXT, 0, true, FieldCheck::None,
            NameOf(format, items[i].GetSuffix()), 0, iSub));
        out.back().pVersion = &pLang->nTextVersion;
        out.push_back(Field(
            &pLang->strButton, TFC_RESP_BUTTON, 0, false, FieldCheck::None, Name(VEK_FIELD_BUTTON), 0, iSub));
        out.back().pVersion = &pLang->nTextVersion;
    }
}

} // namespace

// ---- elements ----

void CDataItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    // nLang may be -1; At then returns null and the language-bound fields are left out while the
    // shared ones below are still added.
    const int nLang = LangIndex(m_arrLCIDs, dwLCID);
    AddText(out, At(m_arrTexts, nLang), TFC_QUESTION, FIND_QUESTION_TEXT, "question text",
        At(m_arrTextVersions, nLang));
    AddText(out, At(m_arrProbes, nLang), TFC_PROBE, 0, "probe text");
    // Variable name and label are not per-language, so they appear in every language's walk; the
    // label is token-checked but with variables excluded.
    out.push_back(Field(&m_strVarName, TFC_VAR_NAME, FIND_VAR_NAME, false, FieldCheck::VarName));
    out.push_back(Field(&m_strLabel, TFC_VAR_LABEL, FIND_VAR_LABEL, false, FieldCheck::Tokens,
        Name("variable label"), TOKENS_NO_VARS));
    AddAudio(out, &m_strAudio, &m_nAudioVersion);
    AddImage(out, &m_image.m_strFile);
    AddNotes(out, m_memo);
    // A card element's response set is the card's: it is searched in the cards.
    if (m_iRespType != RT_CARD)
        Resp().TextFields(dwLCID, out);
}

// Same order as a data element without probe or variable fields, plus the item ID before the
// notes.
void CInfoItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    const int nLang = LangIndex(m_arrLCIDs, dwLCID);
    AddText(out, At(m_arrTexts, nLang), TFC_INFO, FIND_QUESTION_TEXT, "information text",
        At(m_arrTextVersions, nLang));
    AddAudio(out, &m_strAudio, &m_nAudioVersion);
    AddImage(out, &m_image.m_strFile);
    AddItemId(out, &m_strItemID);
    AddNotes(out, m_memo);
}

// Nothing in a skip is per-language, so the language is not used.
void CSkipItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    (void)dwLCID;
    AddItemId(out, &m_strItemID);
    AddNotes(out, m_memo);
}

void CMarkerItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    (void)dwLCID;
    // The marker ID is checked as a marker name; the description has no check and no name.
    out.push_back(Field(&m_strMarkerID, TFC_MARKER_ID, 0, false, FieldCheck::Marker));
    out.push_back(Field(&m_strDescription, TFC_DESCRIPTION));
}

void CCommItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    (void)dwLCID;
    out.push_back(Field(&m_strDescription, TFC_DESCRIPTION));
}

// The variable fields come first; the character string joins only when the language is in the
// list.
void CAutoItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    out.push_back(Field(&m_strVarName, TFC_VAR_NAME, FIND_VAR_NAME, false, FieldCheck::VarName));
    out.push_back(Field(&m_strLabel, TFC_VAR_LABEL, FIND_VAR_LABEL, false, FieldCheck::Tokens,
        Name("variable label"), TOKENS_NO_VARS));
    if (QString* pString = At(m_arrStrings, LangIndex(m_arrLCIDs, dwLCID)))
        out.push_back(Field(pString, TFC_STRING));
    AddNotes(out, m_memo);
}

// Message text, then link, then every launch entry with its position as iSub; launch entries are
// unnamed and unchecked.
void CEditItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    const int nLang = LangIndex(m_arrLCIDs, dwLCID);
    AddText(out, At(m_arrMessages, nLang), TFC_MESSAGE, 0, "message text", At(m_arrTextVersions, nLang));
    if (QString* pLink = At(m_arrExternal, nLang))
        out.push_back(Field(pLink, TFC_LINK, 0, false, FieldCheck::Link, Name(VEK_FIELD_LINK)));
    if (auto* pLaunch = At(m_arrLaunch, nLang)) {
        for (size_t i = 0; i < pLaunch->size(); ++i)
            out.push_back(Field(
                &(*pLaunch)[i], TFC_LAUNCH, 0, false, FieldCheck::None, QString(), 0, static_cast<int>(i)));
    }
    AddAudio(out, &m_strAudio, &m_nAudioVersion);
    AddItemId(out, &m_strItemID);
    AddNotes(out, m_memo);
}

// The heading is rich and token-checked under the section find category but, unlike question
// texts, has no version pointer; the prefix is a plain field.
void CSectItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    const int nLang = LangIndex(m_arrLCIDs, dwLCID);
    AddText(out, At(m_arrHeadings, nLang), TFC_HEADING, FIND_SECTION, "section heading");
    if (QString* pPrefix = At(m_arrPrefixes, nLang))
        out.push_back(Field(pPrefix, TFC_PREFIX));
    AddItemId(out, &m_strItemID);
    AddNotes(out, m_memo);
}

// A format element offers only its notes.
void CFormatItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    (void)dwLCID;
    AddNotes(out, m_memo);
}

// Per table category: text, alternate text and label, each tagged with the category's position; a
// category without an entry for the language is skipped.
void CTableItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    const int nLang = LangIndex(m_arrLCIDs, dwLCID);
    for (size_t i = 0; i < m_arrItems.size(); ++i) {
        CTableItem::Lang* pLang = At(m_arrItems[i].m_arrLang, nLang);
        if (!pLang)
            continue;
        const int iSub = static_cast<int>(i);
        // Computed once and shared: it names the text and alternate fields and becomes the label's
        // owner, while the label keeps its own name.
        const QString strCategory = NameOf(VEK_FIELD_TABLE_CAT, m_arrItems[i].m_chSuffix);
        out.push_back(
            Field(&pLang->strText, TFC_TABLE_TEXT, 0, false, FieldCheck::None, strCategory, 0, iSub));
        out.push_back(Field(&pLang->strAlt, TFC_TABLE_ALT, 0, false, FieldCheck::None, strCategory, 0, iSub));
        CTextField label = Field(
            &pLang->strLabel, TFC_TABLE_LABEL, 0, false, FieldCheck::Length, Name(VEK_FIELD_LABEL), 0, iSub);
        // The label is length-checked against the 40-character limit of a printed category label.
        label.nMax = TABLE_LABEL_MAX;
        label.strOwner = strCategory;
        out.push_back(label);
    }
    AddNotes(out, m_memo);
}

void CReportItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    // All five report fields are per-language and appear only when the language has an entry;
    // header and footer allow page tokens, the content body tokens.
    if (Lang* pLang = At(m_arrLang, LangIndex(m_arrLCIDs, dwLCID))) {
        out.push_back(Field(
            &pLang->strPrefix, TFC_REPORT_FILE, 0, false, FieldCheck::FileName, Name(VEK_FIELD_REPORT_FILE)));
        out.push_back(Field(
            &pLang->strFolder, TFC_REPORT_FOLDER, 0, false, FieldCheck::None, Name(VEK_FIELD_REPORT_FOLDER)));
        out.push_back(Field(&pLang->strHeader, TFC_REPORT_HEADER, 0, true, FieldCheck::Tokens,
            Name("report header"), TOKENS_PAGE));
        out.push_back(Field(&pLang->strFooter, TFC_REPORT_FOOTER, 0, true, FieldCheck::Tokens,
            Name("report footer"), TOKENS_PAGE));
        out.push_back(Field(&pLang->strContent, TFC_REPORT_CONTENT, 0, true, FieldCheck::Tokens,
            Name("report content"), TOKENS_REPORT_BODY));
    }
    AddNotes(out, m_memo);
}

// ---- response records ----

void CRespYesNoItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    // The yes/no record's per-language entry is taken as two button texts, given iSub 0 and 1.
    if (auto* pTexts = At(m_arrTexts, LangIndex(m_arrLCIDs, dwLCID))) {
        for (int i = 0; i < 2; ++i)
            out.push_back(Field(&(*pTexts)[static_cast<size_t>(i)], TFC_RESP_BUTTON, 0, false,
                FieldCheck::None, Name(VEK_FIELD_BUTTON), 0, i));
    }
}

void CRespGenderItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    // Same two-button layout as yes/no.
    if (auto* pTexts = At(m_arrTexts, LangIndex(m_arrLCIDs, dwLCID))) {
        for (int i = 0; i < 2; ++i)
            out.push_back(Field(&(*pTexts)[static_cast<size_t>(i)], TFC_RESP_BUTTON, 0, false,
                FieldCheck::None, Name(VEK_FIELD_BUTTON), 0, i));
    }
}

void CRespPickOneItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    // Pick-one responses reuse the code walk shared with cards.
    AddCodes(out, m_arrCodes, LangIndex(m_arrLCIDs, dwLCID));
}

void CRespCheckItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    // Check and rank records differ only in the name format passed for each item.
    AddChecks(out, m_arrItems, LangIndex(m_arrLCIDs, dwLCID), VEK_FIELD_CHECK_ITEM);
}

void CRespRankItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    AddChecks(out, m_arrItems, LangIndex(m_arrLCIDs, dwLCID), VEK_FIELD_RANK_ITEM);
}

void CRespNumberItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    // A number response has one per-language tag, added only when the language is present.
    if (QString* pTag = At(m_arrTags, LangIndex(m_arrLCIDs, dwLCID)))
        out.push_back(Field(pTag, TFC_RESP_TAG));
}

void CRespScaleItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    // Each scale point's label for the language, named by its 1-based point number and tagged with
    // its position.
    const int nLang = LangIndex(m_arrLCIDs, dwLCID);
    for (size_t i = 0; i < m_arrPoints.size(); ++i) {
        if (QString* pLabel = At(m_arrPoints[i].arrLabels, nLang))
            out.push_back(Field(pLabel, TFC_RESP_TEXT, 0, false, FieldCheck::None,
                NameOf(VEK_FIELD_SCALE_ITEM, static_cast<UINT>(i + 1)), 0, static_cast<int>(i)));
    }
}

// ---- response cards ----

void CCardItems::TextFields(DWORD dwLCID, std::vector<CTextField>& out)
{
    // The card description is not per-language and always comes first.
    out.push_back(Field(&m_strDescription, TFC_CARD_DESCRIPTION));
    const int nLang = LangIndex(m_arrLCIDs, dwLCID);
    // The card's own kind decides which list it searches: check items (with rank wording for a
    // rank card) or codes.
    if (HoldsCheckItems())
        AddChecks(out, m_arrChecks, nLang, m_iKind == CARD_RANK ? VEK_FIELD_RANK_ITEM : VEK_FIELD_CHECK_ITEM);
    else
        AddCodes(out, m_arrCodes, nLang);
}
