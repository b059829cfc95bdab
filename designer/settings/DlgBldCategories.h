// CDlgBldCategories, Options > Build Options: every product's build-option pages under one category tree.
#pragma once

#include "platform/Types.h"

#include <QDialog>

#include <map>
#include <vector>

class CBuildItems;
class CBuildPage;
class CVekDoc;
class QLabel;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Works on the document's build-option cache. OK writes every cached record,
// then the textures, then the options. Cancel drops the cache, so that edits
// made on the pages visited never reach a later build.
class CDlgBldCategories : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgBldCategories(QWidget* pParent = nullptr);

    // Loads the cache when needed and gives every record the current
    // language's fonts and folders.
    void SetItems(CVekDoc* pDoc, DWORD dwLCID);

    QTreeWidget* Tree() const { return m_pTree; }
    QLabel* CaptionLabel() const { return m_pCaption; }
    // The page shown; null while a product (not a page) is selected.
    CBuildPage* CurrentPage() const { return m_pCurrent; }
    // Selects the page of the product by titles; false when there is none.
    bool SelectPage(const QString& strProduct, const QString& strPage);

public slots:
    void accept() override;
    void reject() override;

private slots:
    void OnSelectionChanging(QTreeWidgetItem* pCurrent, QTreeWidgetItem* pPrevious);

private:
    CBuildPage* PageFor(QTreeWidgetItem* pItem);

    CVekDoc* m_pDoc = nullptr;
    QTreeWidget* m_pTree;
    QStackedWidget* m_pStack;
    QLabel* m_pCaption;
    CBuildPage* m_pCurrent = nullptr;
    std::map<QTreeWidgetItem*, CBuildPage*> m_pages;
    bool m_bReverting = false;
};
