// CDlgBldCategories: the category tree, one page at a time, and what OK and Cancel do to the cache.
#include "designer/settings/DlgBldCategories.h"

#include "designer/build/BuildSheetPages.h"
#include "designer/model/VekDoc.h"
#include "designer/settings/BuildPage.h"
#include "designer/settings/PageScroll.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace {

// Only page items carry these roles. They hold the product mode and the page kind that PageFor
// needs to build a page on first visit. Product rows carry neither.
constexpr int kModeRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

} // namespace

CDlgBldCategories::CDlgBldCategories(QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Build Options"));
    m_pTree = new QTreeWidget(this);
    m_pTree->setHeaderHidden(true);
    m_pTree->setMinimumWidth(240);
    m_pStack = new QStackedWidget(this);
    // Index 0 is a blank widget, shown while a product row or nothing is selected.
    m_pStack->addWidget(new QWidget(m_pStack));
    m_pCaption = new QLabel(this);
    auto* pRight = new QVBoxLayout;
    pRight->addWidget(m_pCaption);
    pRight->addWidget(new CPageScroll(m_pStack, this), 1);
    auto* pTop = new QHBoxLayout;
    pTop->addWidget(m_pTree);
    pTop->addLayout(pRight, 1);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTop, 1);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CDlgBldCategories::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CDlgBldCategories::reject);
    // currentItemChanged fires after the selection has already moved, so OnSelectionChanging
    // undoes a failed validation by reselecting the previous item.
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &CDlgBldCategories::OnSelectionChanging);
}

void CDlgBldCategories::SetItems(CVekDoc* pDoc, DWORD dwLCID)
{
    m_pDoc = pDoc;
    // The cache is loaded only when absent, so an already loaded cache is reused as it stands.
    if (!m_pDoc->IsBuildCacheLoaded())
        m_pDoc->LoadBuildOptions();
    for (const CBuildSheetPages::Product& product : CBuildSheetPages::Products()) {
        // A product whose record cannot be read still gets its branch. PageFor then returns null
        // for its pages, and the blank widget is shown.
        if (CBuildItems* pItems = m_pDoc->ReadBuildOptions(product.nMode))
            m_pDoc->SetFontsAndFolders(pItems, dwLCID);
        auto* pTop = new QTreeWidgetItem(m_pTree, { QString::fromLatin1(product.pszName) });
        for (const CBuildSheetPages::Page& page : CBuildSheetPages::Pages(product.nMode)) {
            auto* pItem = new QTreeWidgetItem(pTop, { QString::fromLatin1(page.pszTitle) });
            pItem->setData(0, kModeRole, product.nMode);
            pItem->setData(0, kKindRole, static_cast<int>(page.kind));
        }
    }
    m_pTree->expandAll();
}

CBuildPage* CDlgBldCategories::PageFor(QTreeWidgetItem* pItem)
{
    // Product rows have no parent and never get a page.
    if (!pItem || !pItem->parent())
        return nullptr;
    // Pages are built on first visit and cached per tree item, so revisiting shows the same widget
    // with its edits.
    const auto it = m_pages.find(pItem);
    if (it != m_pages.end())
        return it->second;
    const UINT nMode = pItem->data(0, kModeRole).toUInt();
    CBuildItems* pItems = m_pDoc->ReadBuildOptions(nMode);
    if (!pItems)
        return nullptr;
    CBuildPage* pPage
        = MakeBuildPage(static_cast<CBuildSheetPages::PageKind>(pItem->data(0, kKindRole).toInt()),
            pItem->text(0), nMode, pItems, m_pDoc, m_pStack);
    if (!pPage)
        return nullptr;
    pPage->Load();
    m_pStack->addWidget(pPage);
    m_pages[pItem] = pPage;
    return pPage;
}

void CDlgBldCategories::OnSelectionChanging(QTreeWidgetItem* pCurrent, QTreeWidgetItem* pPrevious)
{
    // setCurrentItem below emits currentItemChanged again. Without this guard, the revert would
    // validate the same page again and recurse.
    if (m_bReverting)
        return;
    // Leaving a page exchanges its data; a failure keeps it selected.
    if (m_pCurrent) {
        if (!m_pCurrent->Validate()) {
            m_bReverting = true;
            // m_pCurrent is left unchanged, so it still matches pPrevious after the revert.
            m_pTree->setCurrentItem(pPrevious);
            m_bReverting = false;
            return;
        }
        m_pCurrent->Save();
    }
    m_pCurrent = PageFor(pCurrent);
    if (m_pCurrent) {
        // The page is reloaded on every arrival, after the page being left has saved, so it shows
        // the current state of its record.
        m_pCurrent->Load();
        m_pStack->setCurrentWidget(m_pCurrent);
        m_pCaption->setText(CBuildSheetPages::Caption(pCurrent->parent()->text(0), pCurrent->text(0)));
    } else {
        // Product rows, and pages whose record or widget could not be made, show the blank widget
        // with the plain item text as caption.
        m_pStack->setCurrentIndex(0);
        m_pCaption->setText(pCurrent ? pCurrent->text(0) : QString());
    }
}

bool CDlgBldCategories::SelectPage(const QString& strProduct, const QString& strPage)
{
    for (int i = 0; i < m_pTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* pTop = m_pTree->topLevelItem(i);
        if (pTop->text(0) != strProduct)
            continue;
        for (int j = 0; j < pTop->childCount(); ++j) {
            if (pTop->child(j)->text(0) == strPage) {
                m_pTree->setCurrentItem(pTop->child(j));
                // Returns false when the page being left fails validation and the selection is
                // reverted.
                return m_pTree->currentItem() == pTop->child(j);
            }
        }
    }
    return false;
}

void CDlgBldCategories::accept()
{
    // Only the page on screen needs checking. Every page left earlier was validated and saved on
    // the way out.
    if (m_pCurrent) {
        if (!m_pCurrent->Validate())
            return;
        m_pCurrent->Save();
    }
    // Codebook and skip report share one record: each record is written once.
    std::set<CBuildItems*> written;
    for (const CBuildSheetPages::Product& product : CBuildSheetPages::Products()) {
        CBuildItems* pItems = m_pDoc->ReadBuildOptions(product.nMode);
        // insert(...).second is true only the first time a pointer is seen. If two modes return
        // the same record, the second mode finds it already in the set and does not write it
        // again.
        if (pItems && written.insert(pItems).second)
            m_pDoc->WriteBuildOptions(pItems);
    }
    m_pDoc->WriteTextures();
    m_pDoc->WriteOptions(false);
    QDialog::accept();
}

void CDlgBldCategories::reject()
{
    // The pages have written into the cached records; they must not outlive the cancel.
    m_pCurrent = nullptr;
    // m_pDoc is null when SetItems was never called, and then there is no cache to drop.
    if (m_pDoc)
        m_pDoc->UnloadBuildOptions();
    QDialog::reject();
}
