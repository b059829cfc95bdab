// CDlgTransCategories, the category dialog of one language's standard texts: text pages and keyboard pages.
#pragma once

#include "platform/Types.h"

#include <QDialog>

#include <array>
#include <map>
#include <vector>

class CRichFontInfo;
class CTransItems;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Edits the current language of the record. A text page holds one box per
// text, a keyboard page 28 one-character boxes. Leaving a page checks it;
// OK checks them all and writes every box back.
class CDlgTransCategories : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgTransCategories(QWidget* pParent = nullptr);

    void SetItems(CTransItems* pTrans, const CRichFontInfo* pFont, const QString& strTitle);

    QTreeWidget* Tree() const { return m_pTree; }
    // The box of text nId; null when no page shows it.
    QLineEdit* TextBox(UINT nId) const;
    // Box i (0-27) of keyboard text 51 or 52.
    QLineEdit* KeyBox(UINT nId, int i) const;
    bool SelectPage(const QString& strPage);

public slots:
    void accept() override;

private slots:
    void OnSelectionChanging(QTreeWidgetItem* pCurrent, QTreeWidgetItem* pPrevious);

private:
    // False (message shown) when the page at nPage does not check.
    bool CheckPage(int nPage);

    CTransItems* m_pTrans = nullptr;
    QTreeWidget* m_pTree;
    QStackedWidget* m_pStack;
    std::map<UINT, QLineEdit*> m_texts;
    std::map<UINT, std::array<QLineEdit*, 28>> m_keys;
    bool m_bReverting = false;
};
