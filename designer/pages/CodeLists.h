// The item lists of the response pages and card dialogs: pick-one codes and scale points (CCodeList),
// check-each and ranking items (CCheckList) and table categories (CTableList), each on CListBoxEdit.
#pragma once

#include "common/ui/ListBoxEdit.h"
#include "designer/model/RespItems.h"
#include "designer/model/TableItems.h"
#include "designer/pages/PageBase.h"

#include <functional>
#include <optional>

class CDlgItem;

// Gives the validation count now: the date of a text or audio name an edit changes.
using VersionClock = std::function<UINT()>;

// A list entry holding the whole item, every language's texts with it; the
// line shows the description of the list's language as plain text.
template <class Item> class CItemEntry : public CListItem
{
public:
    CItemEntry(const Item& item, int iLang)
        : m_item(item)
        , m_iLang(iLang)
    {
    }
    QString GetDesc() const override;
    Item m_item;
    int m_iLang = 0;
};

// What the item lists share: the language they show, the closing "<Add...>"
// line, and the signal that their count changed (an entry added or deleted).
class CItemListBase : public CListBoxEdit
{
    Q_OBJECT

public:
    explicit CItemListBase(QWidget* pParent = nullptr);
    void SetLanguage(int iLang) { m_iLang = iLang; }
    int GetLanguage() const { return m_iLang; }
    int ItemCount() const { return Model().GetCount(); }
    bool VKeyToItem(QChar cKey, int nIndex) override;
    // Whether the user changed the entries since they were set.
    bool IsModifiedList() const { return m_bEdited; }
    // Edits entry nIndex in its dialog with characters iFirst..iLast of a
    // field selected (bButton: the button text, else the description), as
    // find shows a match; false when refused or cancelled.
    bool EditMatch(int nIndex, bool bButton, int iFirst, int iLast);
    // Selects entry nIndex and, once the search that found it has returned, edits
    // it as EditMatch does.
    void ShowMatch(int nIndex, bool bButton, int iFirst, int iLast);
    // The same with the match in the entry dialog's field of that object name.
    void ShowMatchIn(int nIndex, const QString& strCtrl, int iFirst, int iLast);
    // Refuses an empty list with message nId, the focus on the list.
    bool DDV(CPageDX& dx, UINT nId);
    // The clock that dates what the item dialogs change (without one, 0).
    void SetVersionClock(VersionClock clock) { m_clock = std::move(clock); }

signals:
    void countChanged(int nCount);
    // An entry was added, changed or deleted.
    void edited();

protected:
    void AddItem(int nIndex) override;
    void ReplaceItem(int nIndex, ItemPtr pItem) override;
    // The text of an entry's line.
    virtual QString ItemLine(int nIndex) const;
    // Every line again (after the base list rebuilt them from its model).
    void Relabel();
    // Selects the pending match in a dialog just made for an entry.
    void ShowPendingMatch(CDlgItem& dlg, const QString& strDescription, const QString& strButton);
    // Readies a dialog just made for an entry: it dates its changes and shows the pending match.
    void Prepare(CDlgItem& dlg, const QString& strDescription, const QString& strButton);
    int m_iLang = 0;
    bool m_bEdited = false;

private:
    struct Match
    {
        QString strCtrl; // the field by name; empty: the button text or the description
        bool bButton = false;
        int iFirst = 0;
        int iLast = 0;
    };
    std::optional<Match> m_match;
    VersionClock m_clock;
};

class CCodeList : public CItemListBase
{
    Q_OBJECT

public:
    explicit CCodeList(QWidget* pParent = nullptr);
    // Scale mode: lines " value\tlabel" padded to nDigits, kept in ascending value order.
    void SetScaleMode(bool bScale, int nDigits = 1);
    bool IsScaleMode() const { return m_bScale; }
    void SetScaleDigits(int nDigits);
    void SetCodes(const std::vector<CCodeItem>& codes);
    std::vector<CCodeItem> GetCodes() const;
    // The largest code; -1 for an empty list.
    int Largest() const;

signals:
    // The largest code changed (the page recounts its digits).
    void sizeChanged(int nLargest);

protected:
    ItemPtr DoItemDialog(const CListItem* pCurrent, int nValue) override;
    ItemPtr GetNewItem(int nValue) override;
    void ReplaceItem(int nIndex, ItemPtr pItem) override;
    QString ItemLine(int nIndex) const override;

private:
    bool m_bScale = false;
    int m_nScaleDigits = 1;
};

class CCheckList : public CItemListBase
{
    Q_OBJECT

public:
    explicit CCheckList(QWidget* pParent = nullptr);
    void SetRankMode(bool bRank) { m_bRank = bRank; }
    bool IsRankMode() const { return m_bRank; }
    void SetChecks(const std::vector<CCheckItem>& checks);
    std::vector<CCheckItem> GetChecks() const;

protected:
    ItemPtr DoItemDialog(const CListItem* pCurrent, int nValue) override;
    ItemPtr GetNewItem(int nValue) override;

private:
    bool m_bRank = false;
};

class CTableList : public CItemListBase
{
    Q_OBJECT

public:
    explicit CTableList(QWidget* pParent = nullptr);
    void SetCategories(const std::vector<CTableItem>& items);
    std::vector<CTableItem> GetCategories() const;

protected:
    ItemPtr DoItemDialog(const CListItem* pCurrent, int nValue) override;
    ItemPtr GetNewItem(int nValue) override;
    QString ItemLine(int nIndex) const override;
};
