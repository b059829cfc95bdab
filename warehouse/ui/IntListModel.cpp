// The interview list's rows: status, version, times and identifiers of each directory entry.
#include "warehouse/ui/IntListModel.h"

#include "common/BlockArray.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "warehouse/WhDoc.h"
#include "warehouse/ui/IntStatus.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {

// A zero time means no date was stored and gives an empty cell; any other value is read as seconds
// since the epoch, moved to local time and shown as the system locale's short date.
QString DateText(DWORD dwTime)
{
    if (dwTime == 0)
        return {};
    return QLocale::system().toString(
        QDateTime::fromSecsSinceEpoch(dwTime).toLocalTime().date(), QLocale::ShortFormat);
}

// Zero again gives an empty cell. Otherwise the date uses the system's short format and the time
// uses the C locale's "hh:mmAP", so 14:05 always reads "02:05PM" whatever the user's locale.
QString DateTimeText(DWORD dwTime)
{
    if (dwTime == 0)
        return {};
    const QDateTime when = QDateTime::fromSecsSinceEpoch(dwTime).toLocalTime();
    return QLocale::system().toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + QLocale::c().toString(when.time(), QStringLiteral("hh:mmAP"));
}

} // namespace

// The row count is taken once here and a null document gives an empty list. Later growth reaches
// the model only through Refresh or EntryAdded.
CIntListModel::CIntListModel(CWhDoc* pDoc, bool bWarehouseColumns, QObject* pParent)
    : QAbstractTableModel(pParent)
    , m_pDoc(pDoc)
    , m_bWarehouse(bWarehouseColumns)
    , m_nRows(pDoc ? static_cast<int>(pDoc->GetIntCount()) : 0)
{
}

int CIntListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nRows;
}

int CIntListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (m_bWarehouse ? 7 : 4);
}

QVariant CIntListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const std::array<const char*, 7> kHeads
        = { "Status", "Version", "Recorded", "Subject ID", "Date In", "Date Out", "Changed" };
    // Bounding by columnCount keeps a four-column list from showing the last three headers.
    if (section < 0 || section >= columnCount())
        return {};
    return QString::fromLatin1(kHeads[static_cast<std::size_t>(section)]);
}

// Unsorted lists map row to entry one to one. A row outside m_order also falls back to its own
// number.
UINT CIntListModel::EntryOfRow(int nRow) const
{
    if (!m_order.empty() && nRow >= 0 && static_cast<std::size_t>(nRow) < m_order.size())
        return m_order[static_cast<std::size_t>(nRow)];
    return static_cast<UINT>(nRow);
}

// A sorted list is searched linearly, so the cost grows with the row count. The result is -1 when
// the entry is not shown.
int CIntListModel::RowOfEntry(UINT nEntry) const
{
    if (m_order.empty())
        return nEntry < static_cast<UINT>(m_nRows) ? static_cast<int>(nEntry) : -1;
    const auto it = std::find(m_order.begin(), m_order.end(), nEntry);
    return it == m_order.end() ? -1 : static_cast<int>(it - m_order.begin());
}

// Each call counts in m_nRowsRead, even for a missing entry, which yields a blank row with key 0
// and picture 0. The mode stays 0 when the entry's version has no dictionary.
CIntListModel::Row CIntListModel::MakeRow(UINT nEntry) const
{
    Row row;
    ++m_nRowsRead;
    const CBlockEntry* pEntry = m_pDoc->GetIntEntry(nEntry);
    if (!pEntry)
        return row;
    WORD wMode = 0;
    if (const CVekVersDict* pDict = m_pDoc->GetVersion(pEntry->m_nType))
        wMode = pDict->GetVersion().wMode;
    const UINT nStatus = CIntStatus::ForMode(pEntry->m_dwAttributeB, wMode);
    const CIntStatus st = CIntStatus::Classify(nStatus, wMode == INTMODE_WEB);
    row.nKey = st.nKey;
    row.nPicture = st.nPicture;
    row.texts[INTCOL_STATUS] = st.strText;
    row.texts[INTCOL_VERSION] = m_pDoc->GetVersionName(pEntry->m_nType);
    row.texts[INTCOL_SUBJECT] = pEntry->m_strName;
    // The record is in memory since the document opened; nothing is read from the file here.
    if (const CVekIntData* pData = m_pDoc->GetInterview(nEntry)) {
        // A file written by another program may leave the directory's name empty;
        // identifiers under a key not given do not read.
        if (!m_pDoc->IsVersionLocked(pEntry->m_nType))
            row.texts[INTCOL_SUBJECT] = CWhDoc::IdentifierText(*pData);
        // The raw start time is kept so that Recorded sorts by time rather than by its formatted
        // text.
        row.dwStart = pData->m_dwStartTime;
        row.texts[INTCOL_RECORDED] = DateTimeText(pData->m_dwStartTime);
        if (m_bWarehouse) {
            row.texts[INTCOL_DATE_IN] = DateText(pData->m_dwExtra[WHEXTRA_ADDED]);
            // A deleted interview shows its changed date as Date Out, and a shipped one shows its
            // shipped date. Deleted wins when both bits are set, and the cell stays empty when
            // neither is set.
            if ((nStatus & INTST_DELETED) != 0)
                row.texts[INTCOL_DATE_OUT] = DateText(pData->m_dwExtra[WHEXTRA_CHANGED]);
            else if ((nStatus & INTST_SHIPPED) != 0)
                row.texts[INTCOL_DATE_OUT] = DateText(pData->m_dwExtra[WHEXTRA_SHIPPED]);
            row.texts[INTCOL_CHANGED] = DateText(pData->m_dwExtra[WHEXTRA_CHANGED]);
        }
    }
    return row;
}

// A cached row is served even while frozen. Otherwise the result is null when frozen or out of
// range. The returned pointer stays valid across later emplaces, because unordered_map keeps
// element references on rehash, until the cache is cleared or the entry is erased.
const CIntListModel::Row* CIntListModel::RowOf(UINT nEntry) const
{
    const auto it = m_cache.find(nEntry);
    if (it != m_cache.end())
        return &it->second;
    if (m_bFrozen || !m_pDoc || nEntry >= m_pDoc->GetIntCount())
        return nullptr;
    return &m_cache.emplace(nEntry, MakeRow(nEntry)).first->second;
}

QVariant CIntListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_nRows)
        return {};
    const UINT nEntry = EntryOfRow(index.row());
    // EntryRole is answered without formatting the row; only the four roles below cause a row to
    // be made.
    if (role == EntryRole)
        return nEntry;
    if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != PictureRole && role != StatusKeyRole)
        return {};
    const Row* pRow = RowOf(nEntry);
    if (!pRow)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return pRow->texts[index.column()];
    case Qt::DecorationRole:
        return index.column() == INTCOL_STATUS ? QVariant(StatusImage(pRow->nPicture)) : QVariant();
    case PictureRole:
        return pRow->nPicture;
    default:
        return pRow->nKey;
    }
}

void CIntListModel::sort(int column, Qt::SortOrder order)
{
    (void)order; // the list always sorts ascending
    // Only Status, Version, Recorded and Subject sort, and a frozen list keeps its order.
    if (column < INTCOL_STATUS || column > INTCOL_SUBJECT || m_bFrozen)
        return;
    // The column is remembered so that Refresh can sort again after a document change.
    m_nSortColumn = column;
    emit layoutAboutToBeChanged();
    ApplySort();
    emit layoutChanged();
}

// The order is rebuilt as 0..n-1 and then stable-sorted, so equal keys keep directory order.
// Comparing formats every row, so the first sort reads the whole document. A null row compares as
// equal.
void CIntListModel::ApplySort()
{
    if (m_nSortColumn < 0 || !m_pDoc)
        return;
    m_order.resize(static_cast<std::size_t>(m_nRows));
    for (int i = 0; i < m_nRows; ++i)
        m_order[static_cast<std::size_t>(i)] = static_cast<UINT>(i);
    const int col = m_nSortColumn;
    std::stable_sort(m_order.begin(), m_order.end(), [&](UINT a, UINT b) {
        const Row* pa = RowOf(a);
        const Row* pb = RowOf(b);
        if (!pa || !pb)
            return false;
        switch (col) {
        case INTCOL_STATUS:
            return pa->nKey < pb->nKey;
        case INTCOL_RECORDED:
            return pa->dwStart < pb->dwStart;
        default:
            // Version and Subject use QString::compare, which orders by UTF-16 code units, so "Z"
            // sorts before "a".
            return pa->texts[col].compare(pb->texts[col], Qt::CaseSensitive) < 0;
        }
    });
}

// Everything is dropped inside one reset, and then the remembered sort column is applied to the
// new rows.
void CIntListModel::Refresh()
{
    beginResetModel();
    m_cache.clear();
    m_nRowsRead = 0;
    m_order.clear();
    m_nRows = m_pDoc ? static_cast<int>(m_pDoc->GetIntCount()) : 0;
    ApplySort();
    endResetModel();
}

void CIntListModel::EntryAdded(UINT nEntry)
{
    if (m_bFrozen)
        return;
    m_cache.erase(nEntry);
    // An entry past the known rows means the document grew. New rows are appended, and m_order
    // gets them only when the list is sorted (the loop stops on an empty order), so they stay at
    // the end unsorted.
    if (nEntry >= static_cast<UINT>(m_nRows)) {
        // Rows of a sorted list go to the end until the next sort.
        const int nNew = m_pDoc ? static_cast<int>(m_pDoc->GetIntCount()) : 0;
        if (nNew <= m_nRows)
            return;
        beginInsertRows({}, m_nRows, nNew - 1);
        for (int i = m_nRows; i < nNew && !m_order.empty(); ++i)
            m_order.push_back(static_cast<UINT>(i));
        m_nRows = nNew;
        endInsertRows();
        return;
    }
    // For an existing entry the cached row has already been erased, so repainting every column
    // formats it again on demand.
    const int nRow = RowOfEntry(nEntry);
    if (nRow >= 0)
        emit dataChanged(index(nRow, 0), index(nRow, columnCount() - 1));
}

void CIntListModel::UpdateAllImages()
{
    if (m_bFrozen)
        return;
    m_cache.clear();
    // Clearing the cache and then signalling every cell makes each visible row be formatted
    // afresh.
    if (m_nRows > 0)
        emit dataChanged(index(0, 0), index(m_nRows - 1, columnCount() - 1));
}

void CIntListModel::SetFrozen(bool bFrozen)
{
    // No signal is sent. While frozen, RowOf serves only the cache, and sort and EntryAdded do
    // nothing.
    m_bFrozen = bFrozen;
}

// One 16×16 picture is made per status picture on first use and kept in a static array shared by
// every model. It is a black-outlined square filled with the status colour on a transparent
// ground. Out-of-range numbers are clamped, so 12 shows picture 9 and -1 shows picture 0.
QImage CIntListModel::StatusImage(int nPicture)
{
    // Empty, unverified, incomplete, complete, shipped, transferred, deleted or
    // resumed, duplicate, changed, encrypted.
    static const std::array<QColor, INTPIC_COUNT> kColours = { QColor(255, 255, 255), QColor(255, 200, 0),
        QColor(255, 255, 0), QColor(0, 160, 0), QColor(0, 0, 200), QColor(0, 160, 200), QColor(200, 0, 0),
        QColor(160, 0, 160), QColor(255, 120, 0), QColor(96, 96, 96) };
    static std::array<QImage, INTPIC_COUNT> images;
    const int n = std::clamp(nPicture, 0, INTPIC_COUNT - 1);
    QImage& pm = images[static_cast<std::size_t>(n)];
    if (pm.isNull()) {
        pm = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(Qt::black);
        p.setBrush(kColours[static_cast<std::size_t>(n)]);
        p.drawRect(2, 2, 11, 11);
    }
    return pm;
}
