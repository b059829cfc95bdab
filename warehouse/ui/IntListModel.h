// CIntListModel, the rows of an interview list: one per directory entry of a document, texts made only
// when a row is shown.
#pragma once

#include "platform/Types.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QString>

#include <unordered_map>
#include <vector>

class CWhDoc;

// Columns of the list; a warehouse list has all seven, others the first four.
enum IntListColumn {
    INTCOL_STATUS,
    INTCOL_VERSION,
    INTCOL_RECORDED,
    INTCOL_SUBJECT,
    INTCOL_DATE_IN,
    INTCOL_DATE_OUT,
    INTCOL_CHANGED,
};

// The document holds every interview's record in memory once it is open; the list
// only formats what the view asks for, so a warehouse of 100,000 interviews shows at
// once. Formatted rows are kept until the document changes. While a worker writes
// the document (SetFrozen) the model reads nothing from it and shows only rows it
// has already formatted.
class CIntListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int PictureRole = Qt::UserRole; // int 0..9
    static constexpr int StatusKeyRole = Qt::UserRole + 1; // int 11..97
    static constexpr int EntryRole = Qt::UserRole + 2; // the directory entry

    CIntListModel(CWhDoc* pDoc, bool bWarehouseColumns, QObject* pParent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Columns 0-3 sort by status key, version name, start time, identifier text, ascending.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    CWhDoc* GetDocument() const { return m_pDoc; }
    // The directory entry shown in row nRow.
    UINT EntryOfRow(int nRow) const;
    int RowOfEntry(UINT nEntry) const;
    // Everything is read again (1126, a document change).
    void Refresh();
    // Entry nEntry was added or changed.
    void EntryAdded(UINT nEntry);
    // Status pictures and texts are read again.
    void UpdateAllImages();
    void SetFrozen(bool bFrozen);
    bool IsFrozen() const { return m_bFrozen; }
    // How many rows have been formatted since the last refresh (rows are read lazily).
    int RowsRead() const { return m_nRowsRead; }
    int SortColumn() const { return m_nSortColumn; }

    // The picture of status picture nPicture (0..9).
    static QImage StatusImage(int nPicture);

private:
    struct Row
    {
        QString texts[7];
        int nPicture = 0;
        int nKey = 0;
        DWORD dwStart = 0;
    };
    const Row* RowOf(UINT nEntry) const;
    Row MakeRow(UINT nEntry) const;
    void ApplySort();

    CWhDoc* m_pDoc;
    bool m_bWarehouse;
    bool m_bFrozen = false;
    int m_nRows = 0;
    int m_nSortColumn = -1;
    // Row -> entry when sorted (empty: the directory's order).
    std::vector<UINT> m_order;
    mutable std::unordered_map<UINT, Row> m_cache;
    mutable int m_nRowsRead = 0;
};
