// CTransItems: the standard texts in their stored order, their built-in defaults and the per-language status.
#include "designer/model/TransItems.h"

#include "common/Block.h"
#include "designer/model/VekDoc.h"
#include "platform/Locale.h"

namespace {

// Indexed by text ID, with slot 0 empty, so IDs from 1 on index the table directly.
constexpr const char* kDefaults[CTransItems::TEXT_COUNT + 1] = {
    "",
    "Yes",
    "No",
    "Male",
    "Female",
    "Year",
    "Month",
    "Day",
    "Years",
    "Months",
    "Days", // 10
    "Hour",
    "Minutes",
    "Seconds",
    "Hours",
    "Minutes",
    "Seconds",
    "Don't Know",
    "Refuse to Answer",
    "Not Applicable",
    "Previous Question", // 20
    "Next Question",
    "Repeat the Question",
    "Clear",
    "Back",
    "Alt",
    "Response is required",
    "Number is too big",
    "Number is too small",
    "Try Again",
    "Use Anyway", // 30
    "READ:",
    "Skip to",
    "instruction before",
    "end of questionnaire",
    "Response to",
    "If",
    "then",
    "not",
    "missing",
    "zero", // 40
    "skipped",
    "is equal to",
    "is not equal to",
    "is greater than",
    "is not greater than",
    "is less than",
    "is not less than",
    "and",
    "or",
    "Hand Card", // 50
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ  ",
    "1234567890-.,;:?!/'+()*%$#<>",
    "Ask of Men Only",
    "Ask of Women Only",
    "Choose one",
    "Check all that apply",
    "Weeks",
    "Skip to next category",
    "More Choices...",
    "User Input", // 60
    "Selected",
    "Probe",
    "View Picture",
    "Page",
    "This question only allows {0} {1}.  Please correct your response.",
    "decimal place",
    "decimal places",
    "The date entered is invalid.  Please correct your response.",
    "One or more required date elements was not completed.  Please correct your response.",
    "One or more required time elements was not completed.  Please correct your response.", // 70
    "One or more required time span elements was not completed.  Please correct your response.",
    "Please enter a whole number to continue. Decimal values, special characters, and text responses are not "
    "allowed.",
    "Please enter a whole or decimal number to continue. Special characters and text responses are not "
    "allowed.",
    "Date entered is invalid",
    "Number of items ranked is less than required minimum",
    "Select response buttons in rank order from first to last",
    "Open Keyboard",
    // The braces are escaped as in a rich text; the interview programs fill the
    // placeholders either way.
    "You must enter a value from \\{0\\} to \\{1\\}",
};

// The stored order of the texts.
constexpr UINT kOrder[CTransItems::TEXT_COUNT] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
    18, 19, 20, 21, 22, 24, 23, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
    45, 46, 47, 50, 25, 48, 49, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69,
    70, 71, 72, 73, 74, 75, 76, 77, 78 };

// The record version above which a text is stored.
WORD StoredAbove(UINT nId)
{
    // A text is stored only when the record version exceeds this value. Example: ID 62 gives 4, so
    // it is stored from version 5 on; IDs up to 56 give 0, so they are stored at any version above
    // 0.
    if (nId <= 56)
        return 0;
    if (nId <= 58)
        return static_cast<WORD>(nId - 56); // 57: 1, 58: 2
    if (nId <= 61)
        return 3;
    if (nId <= 64)
        return static_cast<WORD>(nId - 58); // 62: 4, 63: 5, 64: 6
    if (nId <= 73)
        return 7;
    return nId <= 76 ? 8 : 9;
}

} // namespace

CTransItems::CTransItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(AUX_TRANSLATIONS);
}

QString CTransItems::DefaultText(UINT nTransID)
{
    // An ID of 0 or one above TEXT_COUNT gives an empty string.
    return nTransID >= 1 && nTransID <= TEXT_COUNT ? QString::fromLatin1(kDefaults[nTransID]) : QString();
}

CTransItems::Lang CTransItems::NewLang(DWORD dwLCID)
{
    Lang lang;
    // Only the user's default LCID starts as translated (status 1); every new language starts with
    // all default texts.
    lang.nStatus = dwLCID == platform::locale::UserDefaultLcid() ? 1 : 0;
    for (UINT n = 1; n <= TEXT_COUNT; ++n)
        lang.arrTexts[n] = DefaultText(n);
    return lang;
}

void CTransItems::InitData()
{
    m_arrLCIDs.Empty();
    m_arrLang.clear();
}

bool CTransItems::MoveLang(CBlock* pBlock, int nIndex)
{
    // The index is not checked, so the caller must size m_arrLang to cover it first, as MoveData
    // and Parse do.
    Lang& lang = m_arrLang[static_cast<size_t>(nIndex)];
    if (!pBlock->MoveUint(lang.nStatus))
        return false;
    // The version that gates each text is the record's stored version. Example: at version 3, ID
    // 57 is moved (3 > 1), while ID 59 (3 > 3 fails) is skipped on storing and set to its default
    // on loading.
    const WORD v = GetStoredVersion();
    // The texts are moved in stored order, not by ID: 24 comes before 23, and 50 and 25 come
    // between 47 and 48.
    for (const UINT nId : kOrder) {
        QString& str = lang.arrTexts[nId];
        if (v > StoredAbove(nId)) {
            if (!pBlock->MoveString(str))
                return false;
        } else if (!pBlock->IsStoring()) {
            str = DefaultText(nId);
        }
    }
    return true;
}

bool CTransItems::MoveData(CBlock* pBlock)
{
    // When loading, a stored version of 0 leaves the record with no languages and counts as
    // success.
    if (!pBlock->IsStoring() && GetStoredVersion() == 0) {
        InitData();
        return true;
    }
    if (!m_arrLCIDs.Move(pBlock))
        return false;
    // Each language holds at least its status and the 56 oldest texts: a list
    // longer than the block can hold is refused before the texts are sized.
    if (!pBlock->IsStoring()) {
        // Each language needs at least 1 + 56 values of VALUE_LEAD_SIZE bytes each, so a count
        // that the remaining block cannot hold fails before anything is allocated.
        if (!CountFits(pBlock, static_cast<std::uint64_t>(m_arrLCIDs.GetSize()), (1 + 56) * VALUE_LEAD_SIZE))
            return false;
        // Only a load resizes the languages to the LCID count; a store relies on the two already
        // matching.
        m_arrLang.assign(static_cast<size_t>(m_arrLCIDs.GetSize()), Lang());
    }
    for (int i = 0; i < m_arrLCIDs.GetSize(); ++i) {
        if (!MoveLang(pBlock, i))
            return false;
    }
    return true;
}

void CTransItems::Process(DWORD dwLCID)
{
    // When Select reports false, a language with default texts is appended to m_arrLang.
    if (!m_arrLCIDs.Select(dwLCID))
        m_arrLang.push_back(NewLang(dwLCID));
}

QString CTransItems::Text(UINT nTransID) const
{
    const int n = m_arrLCIDs.GetCurrentIndex();
    // The current language comes from the LCID list's selection; no selection, or an ID outside 1
    // to TEXT_COUNT, gives an empty string.
    if (nTransID < 1 || nTransID > TEXT_COUNT || n < 0 || n >= static_cast<int>(m_arrLang.size()))
        return QString();
    return m_arrLang[static_cast<size_t>(n)].arrTexts[nTransID];
}

UINT CTransItems::GetStatus() const
{
    const int n = m_arrLCIDs.GetCurrentIndex();
    // With no current language, the status is 0, the same as untranslated.
    return n >= 0 && n < static_cast<int>(m_arrLang.size()) ? m_arrLang[static_cast<size_t>(n)].nStatus : 0;
}
