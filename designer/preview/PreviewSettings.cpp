// CPreviewSettings: the preview's fields of the options record.
#include "designer/preview/PreviewSettings.h"

#include "designer/model/OptsItems.h"

#include <QDateTime>

namespace {

// Returns the position of dwLCID in the record's language list. If the language is absent, it
// returns the list's current index instead, which callers must check against m_arrLang before
// using it.
int CategoryIndex(const COptsItems& opts, DWORD dwLCID)
{
    const std::vector<DWORD>& all = opts.m_arrLCIDs.GetAll();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == dwLCID)
            return static_cast<int>(i);
    return opts.m_arrLCIDs.GetCurrentIndex();
}

} // namespace

CPreviewSettings CPreviewSettings::Read(const COptsItems& opts, DWORD dwLCID)
{
    CPreviewSettings s;
    // Any stored mode other than 1 reads as 0 (CAPI); a stored 2, for example, becomes 0.
    s.iMode = static_cast<int>(opts.m_arrTestWords[0]) == 1 ? 1 : 0;
    s.bIgnorePreceding = opts.m_arrTestWords[1] != 0;
    const DWORD dwAppend = opts.m_arrTestWords[2];
    s.bAppendName = (dwAppend & APPEND_NAME) != 0;
    s.bAppendInfoId = (dwAppend & APPEND_INFO_ID) != 0;
    s.bAppendEditId = (dwAppend & APPEND_EDIT_ID) != 0;
    s.bDate = opts.m_arrTestWords[3] != 0;
    // Each word is cast to 32 bits unsigned first, so a negative low word cannot sign-extend into
    // the high half. For example, low 0x12345678 and high 0x1 give 0x112345678.
    s.llDate = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(opts.m_arrOptionWords[1])) << 32)
        | static_cast<std::uint32_t>(opts.m_arrOptionWords[0]));
    s.bLog = opts.m_arrTestWords2[0] != 0;
    s.strLogFolder = opts.m_strTestOption;
    const int i = CategoryIndex(opts, dwLCID);
    if (i >= 0 && static_cast<size_t>(i) < opts.m_arrLang.size()) {
        s.strSection = opts.m_arrLang[static_cast<size_t>(i)].arrTestTexts[0];
        s.strLogName = opts.m_arrLang[static_cast<size_t>(i)].arrTestTexts[1];
    }
    for (const QString& str : opts.m_arrTestStrings)
        s.tracked << str;
    return s;
}

void CPreviewSettings::Write(COptsItems& opts, DWORD dwLCID) const
{
    opts.m_arrTestWords[0] = iMode == 1 ? 1 : 0;
    opts.m_arrTestWords[1] = bIgnorePreceding ? 1 : 0;
    opts.m_arrTestWords[2] = (bAppendName ? APPEND_NAME : 0) | (bAppendInfoId ? APPEND_INFO_ID : 0)
        | (bAppendEditId ? APPEND_EDIT_ID : 0);
    opts.m_arrTestWords[3] = bDate ? 1 : 0;
    // With the date switch off, 0 is stored whatever llDate holds, so a later Read gives llDate 0.
    const std::int64_t llStored = bDate ? llDate : 0;
    // Splits the value into its low and high 32 bits, the exact inverse of the join in Read.
    opts.m_arrOptionWords[0] = static_cast<int>(static_cast<std::uint32_t>(llStored & 0xFFFFFFFF));
    opts.m_arrOptionWords[1]
        = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(llStored) >> 32));
    opts.m_arrTestWords2[0] = bLog ? 1 : 0;
    opts.m_strTestOption = strLogFolder;
    const int i = CategoryIndex(opts, dwLCID);
    // If the language is missing and the current index is out of range, the per-language texts are
    // skipped while every other field is still written.
    if (i >= 0 && static_cast<size_t>(i) < opts.m_arrLang.size()) {
        opts.m_arrLang[static_cast<size_t>(i)].arrTestTexts[0] = strSection;
        opts.m_arrLang[static_cast<size_t>(i)].arrTestTexts[1] = strLogName;
    }
    opts.m_arrTestStrings.assign(tracked.begin(), tracked.end());
}

QDate CPreviewSettings::PreviewDate() const
{
    // A stored time that is zero or negative gives a null date; this covers the 0 that Write
    // stores when the switch is off.
    if (!bDate || llDate <= 0)
        return QDate();
    return QDateTime::fromSecsSinceEpoch(llDate, Qt::UTC).date();
}

void CPreviewSettings::SetPreviewDate(const QDate& date)
{
    // Noon UTC keeps the stored instant well inside the day, so PreviewDate's UTC conversion reads
    // back the same date. An invalid date stores 0, which PreviewDate reports as null.
    llDate = date.isValid() ? QDateTime(date, QTime(12, 0), Qt::UTC).toSecsSinceEpoch() : 0;
}
