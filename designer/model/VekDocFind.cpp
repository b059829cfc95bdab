// CVekDoc: find and replace over the rows' element records and then the response cards.
#include "designer/model/VekDoc.h"

#include "common/Block.h"
#include "designer/model/ElementItems.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <algorithm>

// Returns the character set of the font the document keeps for the language, or the default font's
// character set when GetFontForLng finds no font for it.
UINT CVekDoc::CharSetFor(DWORD dwLCID)
{
    const CRichFontInfo* pFont = GetFontForLng(dwLCID);
    return pFont ? pFont->m_nCharSet : m_defaultFont.m_nCharSet;
}

// Resets the search state before a find or replace pass; dwFlags is not used. The start field and
// character are kept as given, and -1 means the search began before any field or character.
void CVekDoc::FindStart(const CTextLocation& loc, DWORD dwFlags)
{
    (void)dwFlags;
    m_iFindWrap = FIND_WRAP_NONE;
    const int nElems = static_cast<int>(GetElementCount());
    // The start row is kept inside the element rows, for example row 15 with 10 elements becomes
    // 9, row -1 becomes 0, and with no elements it is 0.
    m_iFindStartRow = std::clamp(loc.m_iRow, 0, std::max(nElems - 1, 0));
    m_iFindStartField = loc.m_iField;
    m_iFindStartChar = loc.m_iChar;
    // Cards are walked in UTF-16 code-unit order, whatever order the map keeps.
    m_arrFindCards.clear();
    // The card names are copied once per pass, and FindReplaceCard and FindinCards index this
    // copy, so a card added to the map after FindStart is not visited.
    for (const auto& entry : m_cardMap)
        m_arrFindCards.push_back(entry.first);
    std::sort(m_arrFindCards.begin(), m_arrFindCards.end(),
        [](const QString& a, const QString& b) { return QStringView(a).compare(QStringView(b)) < 0; });
    // The count, error text, error row and stop flag start fresh so that each pass reports only
    // its own replacements and failures.
    m_nReplaceCount = 0;
    m_strReplaceError.clear();
    m_iReplaceErrorRow = -1;
    m_bFindStopped = false;
}

QString CVekDoc::FindReplaceCard(int nIndex) const
{
    // An index outside the snapshot, such as -1 after an upward card walk passes the first card,
    // gives an empty name.
    return nIndex >= 0 && nIndex < static_cast<int>(m_arrFindCards.size())
        ? m_arrFindCards[static_cast<size_t>(nIndex)]
        : QString();
}

// Searches the rows first while loc.m_iRow is 0 or above, then the cards; on true, loc holds the
// match, and with pstrReplace set the match has already been replaced and loc moved past it.
bool CVekDoc::FindNext(
    DWORD dwLCID, const QString& strFind, DWORD dwFlags, CTextLocation& loc, const QString* pstrReplace)
{
    m_bFindStopped = false;
    // The direction of this call is kept for ContinueAfter, which the replace methods call without
    // the flags.
    m_dwReplaceFlags = dwFlags;
    if (strFind.isEmpty())
        return false;
    if (loc.m_iRow >= 0) {
        if (FindinList(dwLCID, strFind, dwFlags, loc, pstrReplace))
            return true;
        // A stop, a replace error or finished cards end the search here rather than moving on to
        // the cards.
        if (m_bFindStopped || !m_strReplaceError.isEmpty() || loc.m_dwCardsDone != 0)
            return false;
        loc.m_iRow = -1;
        // Leaving the rows for good: with 4 cards an upward search starts at card 3 and a downward
        // one at card 0; with no cards upward gives -1 and FindinCards marks the cards done at
        // once.
        loc.m_iCard = (dwFlags & FIND_UP) ? static_cast<int>(m_arrFindCards.size()) - 1 : 0;
        loc.m_iField = -1;
        loc.m_iChar = -1;
    }
    if (loc.m_dwCardsDone != 0)
        return false;
    return FindinCards(dwLCID, strFind, dwFlags, loc, pstrReplace);
}

// Walks rows from loc.m_iRow in the search direction, wrapping once past either end. m_iFindWrap
// goes from none to once on the wrap, to start-row on reaching the start row again, and FindinElem
// sets start-field on reaching the start field.
bool CVekDoc::FindinList(
    DWORD dwLCID, const QString& strFind, DWORD dwFlags, CTextLocation& loc, const QString* pstrReplace)
{
    const int nElems = static_cast<int>(GetElementCount());
    if (nElems == 0)
        return false;
    const bool bUp = (dwFlags & FIND_UP) != 0;
    // A row past the last element is moved to the last one and its field and character positions
    // are reset.
    if (loc.m_iRow >= nElems) {
        loc.m_iRow = nElems - 1;
        loc.m_iField = -1;
        loc.m_iChar = -1;
    }
    // Every row once, and the start row a second time up to where it began.
    for (int nGuard = 0; nGuard <= nElems + 1; ++nGuard) {
        const int iRow = loc.m_iRow;
        bool bStartRow = false;
        // On the wrap back to the start row, bStartRow makes FindinElem search only the part of
        // that row not searched on the first visit.
        if (m_iFindWrap >= FIND_WRAP_ONCE && iRow == m_iFindStartRow) {
            if (m_iFindWrap == FIND_WRAP_ONCE)
                m_iFindWrap = FIND_WRAP_START_ROW;
            // Begun before any field, the whole row was searched first.
            if (m_iFindStartField < 0)
                return false;
            bStartRow = true;
        }
        const UINT nRow = static_cast<UINT>(iRow);
        // Rows of a type for which NewElementItems(type, false) gives nothing are passed over
        // without being read.
        if (NewElementItems(GetType(nRow), false)) {
            std::unique_ptr<CElementItems> pItems = ReadElement(nRow, false);
            if (!pItems) {
                // The row number shown is 1-based, and setting m_bFindStopped keeps FindNext from
                // going on to the cards.
                platform::prompt().Show(platform::FormatMessage(QString::fromUtf8(VEK_MSG_FIND_UNREADABLE),
                                            { static_cast<UINT>(iRow + 1) }),
                    platform::Icon::Warning);
                m_bFindStopped = true;
                return false;
            }
            const int nFields = pItems->GetMaxTextFields(dwLCID);
            if (FindinElem(pItems.get(), nFields, strFind, dwFlags, loc, dwLCID, bStartRow)) {
                // A failed replacement returns false; ReplaceinElem has set the error text or the
                // stop flag, which FindNext checks.
                if (pstrReplace
                    && !ReplaceinElem(
                        pItems.get(), static_cast<int>(strFind.size()), *pstrReplace, loc, dwLCID))
                    return false;
                return true;
            }
        }
        // Once the start row has been searched the second time there is nothing left to search.
        if (m_iFindWrap >= FIND_WRAP_START_ROW)
            return false;
        // Example with 5 rows: downward from row 4 the next is 5, which wraps to 0; upward from
        // row 0 the next is -1, which wraps to 4. Either wrap sets the once state.
        int iNext = iRow + (bUp ? -1 : 1);
        if (iNext >= nElems || iNext < 0) {
            iNext = iNext < 0 ? nElems - 1 : 0;
            m_iFindWrap = FIND_WRAP_ONCE;
        }
        loc.m_iRow = iNext;
        loc.m_iField = -1;
        loc.m_iChar = -1;
    }
    return false;
}

// Searches the text fields of one record from loc.m_iField in the direction, asking FindatChar for
// a match from loc.m_iChar; on a match loc.m_iField is set and m_iContinue is set to the match
// position.
bool CVekDoc::FindinElem(CTextFieldHost* pItems, int nFields, const QString& strFind, DWORD dwFlags,
    CTextLocation& loc, DWORD dwLCID, bool bStartRow)
{
    const bool bUp = (dwFlags & FIND_UP) != 0;
    const UINT nCharSet = CharSetFor(dwLCID);
    int iField = loc.m_iField;
    // A field of -1 or one past the last starts at the first field downward or the last upward,
    // from the start of its text.
    if (iField < 0 || iField >= nFields) {
        iField = bUp ? nFields - 1 : 0;
        loc.m_iChar = -1;
    }
    for (; bUp ? iField >= 0 : iField < nFields; iField += bUp ? -1 : 1) {
        int iStop = -1;
        const bool bStartField = bStartRow && iField == m_iFindStartField;
        // On the start row, the fields past the start field in the search direction were searched
        // on the first visit.
        if (bStartRow && (bUp ? iField < m_iFindStartField : iField > m_iFindStartField))
            return false;
        if (bStartField) {
            m_iFindWrap = FIND_WRAP_START_FIELD;
            // A start character of -1 means the whole start field was searched on the first visit;
            // otherwise it is passed to FindatChar as iStop.
            if (m_iFindStartChar < 0)
                return false;
            iStop = m_iFindStartChar;
        }
        const QString strText = pItems->GetNextTextField(iField, dwFlags, dwLCID, nCharSet, loc);
        if (!strText.isEmpty() && FindatChar(strText, strFind, dwFlags, loc, iStop) >= 0) {
            loc.m_iField = iField;
            loc.m_iContinue = loc.m_iChar;
            return true;
        }
        // The next field is searched from its start.
        loc.m_iChar = -1;
        // The start field is the last one searched on the wrap.
        if (bStartField)
            return false;
    }
    // Field -1 makes the next record start afresh.
    loc.m_iField = -1;
    return false;
}

bool CVekDoc::FindinCards(
    DWORD dwLCID, const QString& strFind, DWORD dwFlags, CTextLocation& loc, const QString* pstrReplace)
{
    // When any restrict bit is set and FIND_CARDS is not among them, the cards are marked done
    // without being searched.
    const DWORD dwRestrict = dwFlags & FIND_RESTRICT;
    if (dwRestrict != 0 && (dwRestrict & FIND_CARDS) == 0) {
        loc.m_dwCardsDone = 1;
        return false;
    }
    // Inside a card every text counts.
    const DWORD dwCardFlags = dwFlags & ~static_cast<DWORD>(FIND_RESTRICT);
    const bool bUp = (dwFlags & FIND_UP) != 0;
    const int nCards = static_cast<int>(m_arrFindCards.size());
    // Cards do not wrap: the walk ends when the index leaves the snapshot, and cards that GetCard
    // cannot give are skipped.
    while (loc.m_iCard >= 0 && loc.m_iCard < nCards) {
        std::unique_ptr<CCardItems> pCard = GetCard(m_arrFindCards[static_cast<size_t>(loc.m_iCard)]);
        if (pCard) {
            const int nFields = pCard->GetMaxTextFields(dwLCID);
            if (FindinElem(pCard.get(), nFields, strFind, dwCardFlags, loc, dwLCID, false)) {
                if (pstrReplace
                    && !ReplaceinCard(
                        pCard.get(), static_cast<int>(strFind.size()), *pstrReplace, loc, dwLCID))
                    return false;
                return true;
            }
        }
        loc.m_iCard += bUp ? -1 : 1;
        loc.m_iField = -1;
        loc.m_iChar = -1;
    }
    // m_dwCardsDone makes every later FindNext call of this search return false at once.
    loc.m_dwCardsDone = 1;
    return false;
}

namespace {

// After a replacement the search goes on past the inserted text, so a
// replacement that holds the find string, or that forms it with the text
// beside it, is not found again: downward after the inserted text, upward at
// the latest where the next match would end before it. Upward the position
// stays at 0 or above, since -1 would start the field afresh.
void ContinueAfter(CTextLocation& loc, int nFind, int nReplace, DWORD dwFlags)
{
    // Downward: a match at 10 replaced by 5 characters gives 14, the last inserted position.
    // Upward: a 3-character find string at 10 gives 8, and a match at 1 gives 0.
    if (dwFlags & FIND_UP)
        loc.m_iChar = std::max(loc.m_iChar - nFind + 1, 0);
    else
        loc.m_iChar = loc.m_iChar + nReplace - 1;
    loc.m_iContinue = loc.m_iChar;
}

} // namespace

// Replaces the match in its field, writes the element back and counts it, then moves loc past the
// inserted text.
bool CVekDoc::ReplaceinElem(
    CElementItems* pItems, int nFind, const QString& strReplace, CTextLocation& loc, DWORD dwLCID)
{
    QString strError;
    const int iPos = loc.m_iChar;
    if (!pItems->ReplaceField(loc.m_iField, dwLCID, iPos, nFind, strReplace, CharSetFor(dwLCID),
            m_nValidationCount, strError)) {
        // An empty error text is stored as a single space so that FindNext still sees a non-empty
        // error and stops.
        m_strReplaceError = strError.isEmpty() ? QStringLiteral(" ") : strError;
        m_iReplaceErrorRow = loc.m_iRow;
        return false;
    }
    // m_nActiveRow is set to the match's row only for the WriteElement call and is restored
    // whatever the result.
    const UINT nActive = m_nActiveRow;
    m_nActiveRow = static_cast<UINT>(loc.m_iRow);
    const bool bOk = WriteElement(pItems);
    m_nActiveRow = nActive;
    if (!bOk) {
        platform::prompt().Show(QString::fromUtf8(VEK_MSG_WRITE_ERROR), platform::Icon::Stop);
        m_bFindStopped = true;
        return false;
    }
    ++m_nReplaceCount;
    const int nDelta = static_cast<int>(strReplace.size()) - nFind;
    // A replacement before the start position in the start field shifts where the wrap stops. For
    // example, with the start at 20, replacing 3 characters at 5 with 7 characters moves it to 24.
    if (loc.m_iRow == m_iFindStartRow && loc.m_iField == m_iFindStartField && iPos < m_iFindStartChar)
        m_iFindStartChar += nDelta;
    ContinueAfter(loc, nFind, static_cast<int>(strReplace.size()), m_dwReplaceFlags);
    return true;
}

// Replaces the match in a card and writes the card back under its map entry's record index; an
// error here is not tied to a row, so the error row is -1.
bool CVekDoc::ReplaceinCard(
    CCardItems* pCard, int nFind, const QString& strReplace, CTextLocation& loc, DWORD dwLCID)
{
    QString strError;
    if (!pCard->ReplaceField(loc.m_iField, dwLCID, loc.m_iChar, nFind, strReplace, CharSetFor(dwLCID),
            m_nValidationCount, strError)) {
        m_strReplaceError = strError.isEmpty() ? QStringLiteral(" ") : strError;
        m_iReplaceErrorRow = -1;
        return false;
    }
    const auto it = m_cardMap.find(FindReplaceCard(loc.m_iCard));
    // The map entry can be gone if the card was removed after FindStart; that case is reported
    // like a failed write and stops the search.
    if (it == m_cardMap.end() || !WriteAuxRecord(it->second->GetIndex(), pCard, true)) {
        platform::prompt().Show(QString::fromUtf8(VEK_MSG_WRITE_ERROR), platform::Icon::Stop);
        m_bFindStopped = true;
        return false;
    }
    // The card list shows the label the map holds beside the name.
    it->second->SetItems(it->second->GetIndex(), it->first + QLatin1Char('\t') + pCard->m_strDescription);
    ++m_nReplaceCount;
    ContinueAfter(loc, nFind, static_cast<int>(strReplace.size()), m_dwReplaceFlags);
    return true;
}
