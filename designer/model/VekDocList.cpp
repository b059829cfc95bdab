// CVekDoc: rows and their nesting, the list display, the skip-name pass and the progress of long jobs.
#include "designer/model/VekDoc.h"

#include "common/Block.h"
#include "common/ColorRefItem.h"

#include <QString>

#include <algorithm>

namespace {

// Progress thresholds on the estimated length of a job.
constexpr std::int64_t kDialogAboveMs = 2000;
// Both thresholds are compared with a strict greater-than, so an estimate of exactly 500 ms shows
// nothing.
constexpr std::int64_t kStatusAboveMs = 500;

// The number at the start of s, as the C library's atoi reads it (0 when none).
UINT LeadingNumber(const QString& s)
{
    ULONGLONG n = 0;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Digits saturate at 0xFFFFFFFF instead of overflowing; "12ab" gives 12, and "" or "x1"
        // gives 0.
        n = std::min<ULONGLONG>(n * 10 + static_cast<ULONGLONG>(c.unicode() - '0'), 0xFFFFFFFFull);
    }
    return static_cast<UINT>(n);
}

} // namespace

// ---- rows ----

void CVekDoc::InsertEntry(UINT nRow, CBlockEntry* pEntry)
{
    // The nesting is adjusted before the block document shifts the rows, while the last flagged
    // row of a range is still at its old index.
    const UINT nCountBefore = m_nRowCount;
    if (nRow < nCountBefore)
        CVekDocRows(m_rowDirectory, nCountBefore).BeforeInsert(nRow, pEntry);
    CBlockDoc::InsertEntry(nRow, pEntry);
    // The block document may or may not have counted the new row yet; the
    // directory holds it either way.
    CVekDocRows(m_rowDirectory, std::max(m_nRowCount, nCountBefore + 1)).AfterInsert(nRow);
}

void CVekDoc::RemoveEntry(UINT nRow)
{
    // BeforeRemove runs while the row and its range are still in the directory.
    Rows().BeforeRemove(nRow);
    CBlockDoc::RemoveEntry(nRow);
}

void CVekDoc::ReplaceEntryFromHeader(UINT nRow, const CBlockEntry& fromHeader)
{
    // The older header brings back its range but also the nesting bits of its
    // day, which the rows around it may no longer match.
    CBlockDoc::ReplaceEntryFromHeader(nRow, fromHeader);
    Rows().RebuildNesting();
}

DWORD CVekDoc::GetRowFlags(UINT nRow) const
{
    // CVekDocRows takes a non-const reference; GetFlags only reads through it.
    return CVekDocRows(const_cast<CBlockArray&>(m_rowDirectory), m_nRowCount).GetFlags(nRow);
}

bool CVekDoc::IsInTable(int iRow)
{
    // A negative row means the active row.
    const UINT nRow = iRow < 0 ? m_nActiveRow : static_cast<UINT>(iRow);
    return (GetRowFlags(nRow) & ROW_IN_TABLE) != 0;
}

UINT CVekDoc::LastFlaggedIndex(UINT nStart, DWORD dwFlag)
{
    return Rows().LastFlaggedIndex(nStart, dwFlag);
}

void CVekDoc::SetDataWord(UINT nRow, DWORD dwData, DWORD dwFlag)
{
    Rows().SetDataWord(nRow, dwData, dwFlag);
}

QString CVekDoc::GetTitle(UINT nRow)
{
    // The last row is the end row, which has a fixed title instead of a record title.
    if (m_nRowCount > 0 && nRow == m_nRowCount - 1)
        return QString::fromLatin1(VEK_END_ROW_TITLE);
    return CBlockDoc::GetTitle(nRow);
}

int CVekDoc::GetIndent(UINT nRow)
{
    // The end row, rows past it, markers and sections get no indent. Otherwise a row in a table
    // and an edit check gets 7, in only one of them 5, and in neither 3.
    if (m_nRowCount == 0 || nRow >= m_nRowCount - 1)
        return 0;
    const UINT nType = Rows().GetType(nRow);
    if (nType == ITEM_MARKER || nType == ITEM_SECTION)
        return 0;
    const DWORD dwFlags = GetRowFlags(nRow);
    if (dwFlags & ROW_IN_TABLE)
        return (dwFlags & ROW_IN_EDIT) ? 7 : 5;
    return (dwFlags & ROW_IN_EDIT) ? 5 : 3;
}

DWORD CVekDoc::GetColorForType(UINT nType)
{
    switch (nType) {
    case ITEM_DATA:
    case ITEM_TABLE:
        return RGB(0x00, 0x00, 0x00);
    case ITEM_INFO:
        return 0xEE6E43;
    case ITEM_SKIP:
        return 0x1D66CD;
    case ITEM_EDIT:
        return 0x1F17B0;
    case ITEM_MARKER:
        return 0xA5A500;
    case ITEM_AUTO:
        return 0x89478B;
    case ITEM_COMMENT:
        return 0x008B00;
    // Types not listed, including 0 of the end row, fall back to this value.
    default:
        return 0x707070;
    }
}

DWORD CVekDoc::GetNormalColor(UINT nRow)
{
    // With line colors off, with no rows, or for the end row, the system window text color is
    // used.
    if (!m_bLineColor || m_nRowCount == 0 || nRow >= m_nRowCount - 1)
        return SYSCOLOR_WINDOWTEXT;
    return GetColorForType(Rows().GetType(nRow));
}

DWORD CVekDoc::GetHighlightColor(UINT nRow)
{
    (void)nRow;
    return SYSCOLOR_HIGHLIGHTTEXT;
}

UINT CVekDoc::GetActiveRowIndex()
{
    // Reading the active row also refreshes the status bar counts as a side effect.
    SetStatusCounts(true);
    return m_nActiveRow;
}

void CVekDoc::SetStatusCounts(bool bActive)
{
    if (!m_pMainFrame)
        return;
    // The status shows the 1-based active row and the element count; inactive shows zeros.
    if (bActive)
        m_pMainFrame->SetStatusCounts(m_nActiveRow + 1, GetElementCount());
    else
        m_pMainFrame->SetStatusCounts(0, 0);
}

// ---- skip names ----

void CVekDoc::GetSkipNames()
{
    // Builds m_skipNames from lowercased names to a row and its table row (0 outside a table). A
    // GetData failure empties the map and ends the walk. A failed ReadTable, ReadSkip or ReadEdit
    // empties the map, but the walk goes on and adds the names found after it.
    m_skipNames.clear();
    if (m_nRowCount == 0)
        return;
    const UINT nEnd = m_nRowCount - 1;

    // The table being walked: its rows are visited once per table row.
    bool bInTable = false;
    UINT nTableRow = 0;
    UINT nTableRows = 0;
    UINT nFirstRow = 0;
    UINT nLastRow = 0;
    UINT nFirstRowSkips = 0;
    QString strLabels;

    UINT n = 0;
    while (n < nEnd) {
        const UINT nType = Rows().GetType(n);
        // A table row met while already inside a table is not entered again; it only goes through
        // the range-end check below.
        if (nType == ITEM_TABLE || nType == ITEM_SKIP || nType == ITEM_EDIT) {
            CBlock data(GROW_RECORD);
            if (!GetData(n, &data)) {
                m_skipNames.clear();
                return;
            }
            data.SetPosition(0);
            if (nType == ITEM_TABLE && !bInTable) {
                UINT nRows = 0;
                QString strTableLabels;
                const DWORD dwRange = Rows().GetRange(n);
                if (!SkipSource()->ReadTable(&data, nRows, strTableLabels)) {
                    m_skipNames.clear();
                } else if (dwRange > 0 && nRows > 0 && n + 1 < nEnd) {
                    bInTable = true;
                    nTableRow = 1;
                    nTableRows = nRows;
                    nFirstRow = n + 1;
                    // The covered rows end at the range or at the row before the end row. For
                    // example, n = 3 with range 4 and nEnd = 10 gives 7, and range 20 gives 9.
                    nLastRow = static_cast<UINT>(std::min<ULONGLONG>(ULONGLONG { n } + dwRange, nEnd - 1));
                    nFirstRowSkips = 0;
                    strLabels = strTableLabels;
                }
                ++n;
                continue;
            }
            if (nType == ITEM_SKIP) {
                QString strId;
                bool bPerRowName = false;
                if (!SkipSource()->ReadSkip(&data, GetDefaults(), strId, bPerRowName)) {
                    m_skipNames.clear();
                } else if (!bInTable) {
                    m_skipNames[strId.toLower()] = CSkipElementRow { n, 0 };
                } else if (bPerRowName) {
                    // '&' and the character after it are replaced by the label for the current
                    // table row. For example, "Q&x" with labels "ABC" on table row 2 gives "QB";
                    // with no label for that row, both characters are dropped.
                    const qsizetype amp = strId.indexOf(QLatin1Char('&'));
                    QString strName = strId;
                    if (amp >= 0) {
                        const QString label = nTableRow - 1 < static_cast<UINT>(strLabels.size())
                            ? QString(strLabels.at(nTableRow - 1))
                            : QString();
                        strName = strId.left(amp) + label + strId.mid(amp + 2);
                    }
                    m_skipNames[strName.toLower()] = CSkipElementRow { n, nTableRow };
                } else if (nTableRow == 1) {
                    // The first table row counts its skips, whose names are kept as read.
                    ++nFirstRowSkips;
                    m_skipNames[strId.toLower()] = CSkipElementRow { n, nTableRow };
                } else {
                    // On later table rows the number after the first five characters is shifted by
                    // the first row's skip count. For example, "Skip-3" with 2 first-row skips on
                    // table row 3 gives 3 + 2·2 = 7, that is "Skip-7".
                    const ULONGLONG nNumber = ULONGLONG { LeadingNumber(strId.mid(5)) }
                        + ULONGLONG { nFirstRowSkips } * (nTableRow - 1);
                    const QString strName = QStringLiteral("Skip-%1").arg(static_cast<UINT>(nNumber));
                    m_skipNames[strName.toLower()] = CSkipElementRow { n, nTableRow };
                }
            } else if (nType == ITEM_EDIT) {
                QString strId;
                if (!SkipSource()->ReadEdit(&data, strId))
                    m_skipNames.clear();
                else
                    m_skipNames[strId.toLower()] = CSkipElementRow { n, 0 };
            }
        }
        // At the last covered row the walk jumps back to the first covered row for the next table
        // row; after the last table row it goes on past the range.
        if (bInTable && n == nLastRow) {
            if (nTableRow < nTableRows) {
                ++nTableRow;
                n = nFirstRow;
                continue;
            }
            bInTable = false;
            nTableRow = 0;
            nFirstRowSkips = 0;
        }
        ++n;
    }
}

// ---- progress ----

void CVekDoc::InitProgress(const QString& strTitle, const QString& strMessage, UINT nCount)
{
    m_strProgressTitle = strTitle;
    m_strProgressMessage = strMessage;
    m_nProgressCount = nCount;
    // No time is taken here; the first StepProgress call starts the clock.
    m_progressState = ProgressState::Started;
}

bool CVekDoc::StepProgress()
{
    if (!m_pProgress)
        return true;
    switch (m_progressState) {
    case ProgressState::Idle:
    case ProgressState::Quiet:
        return true;
    case ProgressState::Started:
        // The first step only records the time.
        m_nProgressStart = m_pProgress->TickCount();
        m_progressState = ProgressState::Timed;
        return true;
    case ProgressState::Timed: {
        // The first step's time times the steps still to come. With two steps
        // or fewer nothing is left to show.
        m_progressState = ProgressState::Quiet;
        if (m_nProgressCount <= 2)
            return true;
        // The second step estimates the whole job from the gap between the first two steps, at
        // least 1 ms. With 12 steps, 300 ms gives 3000 and opens the dialog, 100 ms gives 1000 and
        // opens the status bar, and 40 ms gives 400 and shows nothing.
        const std::int64_t nElapsed = std::max<std::int64_t>(1, m_pProgress->TickCount() - m_nProgressStart);
        const std::int64_t nTotal = nElapsed * static_cast<std::int64_t>(m_nProgressCount - 2);
        if (nTotal > kDialogAboveMs) {
            m_pProgress->OpenDialog(m_strProgressTitle, m_strProgressMessage, m_nProgressCount, 1);
            m_pProgress->EndWaitCursor();
            m_progressState = ProgressState::Dialog;
        } else if (nTotal > kStatusAboveMs) {
            m_pProgress->StartStatus(m_strProgressMessage, m_nProgressCount);
            m_progressState = ProgressState::Status;
        }
        return true;
    }
    case ProgressState::Dialog:
        // Only the dialog's step result can be false; every other state returns true.
        return m_pProgress->StepDialog();
    case ProgressState::Status:
        m_pProgress->StepStatus();
        return true;
    }
    return true;
}

void CVekDoc::DoneProgress()
{
    if (m_pProgress) {
        // The wait cursor ended when the dialog opened is begun again here. The state returns to
        // idle even without m_pProgress.
        if (m_progressState == ProgressState::Dialog) {
            m_pProgress->CloseDialog();
            m_pProgress->BeginWaitCursor();
        } else if (m_progressState == ProgressState::Status) {
            m_pProgress->EndStatus();
        }
    }
    m_progressState = ProgressState::Idle;
}
