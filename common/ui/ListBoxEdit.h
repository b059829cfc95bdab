// CListBoxEdit, a list box of numbered codes and their labels that the user edits in place.
#pragma once

#include "common/ui/ListBoxEditModel.h"

#include <QListWidget>

// The window side of CListBoxEditModel: shows its lines, beeps where the
// rules refuse, and hands the editing of one entry to DoItemDialog, which a
// derived list fills in with its own dialog.
class CListBoxEdit : public QListWidget
{
    Q_OBJECT
public:
    using ItemPtr = CListBoxEditModel::ItemPtr;

    explicit CListBoxEdit(QWidget* pParent = nullptr);

    virtual void SetStyle(UINT nStyle);
    virtual int GetMaxValue() const { return m_model.GetMaxValue(); }
    virtual int GetNumDigits() const { return m_model.GetNumDigits(); }
    void SetMaxValue(int nMax) { m_model.SetMaxValue(nMax); }
    void SetLimit(int nLimit) { m_model.SetLimit(nLimit); }
    void SetAllowDuplicates(bool bAllow) { m_model.SetAllowDuplicates(bAllow); }
    void SetDuplicateMessage(const QString& str) { m_model.SetDuplicateMessage(str); }

    // Fills the list from the items, with the closing item after them.
    virtual void SetArray(const std::vector<ItemPtr>& aItems);
    // The entries, without the closing item.
    virtual void GetArray(std::vector<ItemPtr>& aItems) const { m_model.GetArray(aItems); }
    // Renumbers the closing item after the last entry.
    virtual void SetEndItem();
    // The digit count the values need; when it changed, every line is rebuilt.
    virtual int GetDigits();
    // Shows (or replaces) the line of entry `nIndex`.
    virtual void AddItem(int nIndex);
    // Edits entry `nIndex` (the closing item adds one); false when refused or cancelled.
    virtual bool UpdateItem(int nIndex);
    // Selects a line and scrolls it into view.
    virtual void ShowItem(int nIndex);
    // "." deletes, "-" adds; returns true when the key was used.
    virtual bool VKeyToItem(QChar cKey, int nIndex);

    const CListBoxEditModel& Model() const { return m_model; }

protected:
    // Edits `pCurrent` (null for a new entry) into a new item with the value
    // `nValue` proposed; null when cancelled. The base list has no dialog.
    virtual ItemPtr DoItemDialog(const CListItem* pCurrent, int nValue);
    // A new entry for the closing item, before its dialog runs.
    virtual ItemPtr GetNewItem(int nValue);
    // Stores the edited entry.
    virtual void ReplaceItem(int nIndex, ItemPtr pItem);
    // The error beep of a refused edit.
    virtual void Beep();

    void keyPressEvent(QKeyEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;

private:
    void RebuildLines();

    CListBoxEditModel m_model;
};
