// CTransItems: the standard texts in their stored order, their built-in defaults and the per-language status.
#include "designer/model/TransItems.h"

#include "common/Block.h"
#include "designer/model/VekDoc.h"
#include "platform/Locale.h"

namespace {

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
    "Please enter a whole or decimal number to continue. Special characters and text responses are not allowed.",
    "Date entered is invalid",
    "Number of items ranked is less than required minimum",
    "Select response buttons in rank order from first to last",
    "Open Keyboard",
    "You must enter a value from {0} to {1}",
};

// The stored order of the texts, each with the version above which it is there.
struct StoredText
{
    UINT nId;
    WORD wAbove;
};

constexpr StoredText kOrder[CTransItems::TEXT_COUNT] = {
    { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 0 }, { 6, 0 }, { 7, 0 }, { 8, 0 }, { 9, 0 }, { 10, 0 }, { 11, 0 },
    { 12, 0 }, { 13, 0 }, { 14, 0 }, { 15, 0 }, { 16, 0 }, { 17, 0 }, { 18, 0 }, { 19, 0 }, { 20, 0 }, { 21, 0 },
    { 22, 0 }, { 24, 0 }, { 23, 0 }, { 26, 0 }, { 27, 0 }, { 28, 0 }, { 29, 0 }, { 30, 0 }, { 31, 0 }, { 32, 0 },
    { 33, 0 }, { 34, 0 }, { 35, 0 }, { 36, 0 }, { 37, 0 }, { 38, 0 }, { 39, 0 }, { 40, 0 }, { 41, 0 }, { 42, 0 },
    { 43, 0 }, { 44, 0 }, { 45, 0 }, { 46, 0 }, { 47, 0 }, { 50, 0 }, { 25, 0 }, { 48, 0 }, { 49, 0 }, { 51, 0 },
    { 52, 0 }, { 53, 0 }, { 54, 0 }, { 55, 0 }, { 56, 0 }, { 57, 1 }, { 58, 2 }, { 59, 3 }, { 60, 3 }, { 61, 3 },
    { 62, 4 }, { 63, 5 }, { 64, 6 }, { 65, 7 }, { 66, 7 }, { 67, 7 }, { 68, 7 }, { 69, 7 }, { 70, 7 }, { 71, 7 },
    { 72, 7 }, { 73, 7 }, { 74, 8 }, { 75, 8 }, { 76, 8 }, { 77, 9 }, { 78, 9 },
};

} // namespace

CTransItems::CTransItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(AUX_TRANSLATIONS);
}

QString CTransItems::DefaultText(UINT nTransID)
{
    return nTransID >= 1 && nTransID <= TEXT_COUNT ? QString::fromLatin1(kDefaults[nTransID]) : QString();
}

CTransItems::Lang CTransItems::NewLang(DWORD dwLCID)
{
    Lang lang;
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
    Lang& lang = m_arrLang[static_cast<size_t>(nIndex)];
    if (!pBlock->MoveUint(lang.nStatus))
        return false;
    const WORD v = GetStoredVersion();
    for (const StoredText& text : kOrder) {
        QString& str = lang.arrTexts[text.nId];
        if (v > text.wAbove) {
            if (!pBlock->MoveString(str))
                return false;
        } else if (!pBlock->IsStoring()) {
            str = DefaultText(text.nId);
        }
    }
    return true;
}

bool CTransItems::MoveData(CBlock* pBlock)
{
    if (!pBlock->IsStoring() && GetStoredVersion() == 0) {
        InitData();
        return true;
    }
    if (!m_arrLCIDs.Move(pBlock))
        return false;
    // Each language holds at least its status and the 56 oldest texts: a list
    // longer than the block can hold is refused before the texts are sized.
    if (!pBlock->IsStoring()) {
        if (!CountFits(pBlock, static_cast<std::uint64_t>(m_arrLCIDs.GetSize()), (1 + 56) * VALUE_LEAD_SIZE))
            return false;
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
    if (!m_arrLCIDs.Select(dwLCID))
        m_arrLang.push_back(NewLang(dwLCID));
}

QString CTransItems::Text(UINT nTransID) const
{
    const int n = m_arrLCIDs.GetCurrentIndex();
    if (nTransID < 1 || nTransID > TEXT_COUNT || n < 0 || n >= static_cast<int>(m_arrLang.size()))
        return QString();
    return m_arrLang[static_cast<size_t>(n)].arrTexts[nTransID];
}

UINT CTransItems::GetStatus() const
{
    const int n = m_arrLCIDs.GetCurrentIndex();
    return n >= 0 && n < static_cast<int>(m_arrLang.size()) ? m_arrLang[static_cast<size_t>(n)].nStatus : 0;
}
