// CBuildSheet: the pages of one product as tabs.
#include "designer/settings/BuildSheet.h"

#include "designer/build/BuildSheetPages.h"
#include "designer/model/VekDoc.h"
#include "designer/settings/BuildPage.h"

#include "designer/settings/PageScroll.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

// Each page listed for the mode becomes one tab. Pages that MakeBuildPage cannot make are skipped
// entirely, so tab i always holds m_pages[i]; accept relies on that pairing.
CBuildSheet::CBuildSheet(UINT nMode, CBuildItems* pItems, CVekDoc* pDoc, QWidget* pParent)
    : QDialog(pParent)
{
    UINT nAux = 0;
    QString strName;
    int nSlot = 0;
    // BuildModeInfo supplies the dialog caption for nMode through strName.
    CVekDoc::BuildModeInfo(nMode, nAux, strName, nSlot);
    setWindowTitle(strName);
    m_pTabs = new QTabWidget(this);
    ShowAllTabs(m_pTabs);
    setMinimumWidth(TitleBarWidth(this));
    for (const CBuildSheetPages::Page& page : CBuildSheetPages::Pages(nMode)) {
        CBuildPage* p
            = MakeBuildPage(page.kind, QString::fromLatin1(page.pszTitle), nMode, pItems, pDoc, this);
        if (!p)
            continue;
        // Pages are loaded once, here; accept only validates and saves them.
        p->Load();
        m_pages.push_back(p);
        AddScrolledTab(m_pTabs, p, p->GetTitle());
    }
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pTabs, 1);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CBuildSheet::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CBuildSheet::reject);
}

void CBuildSheet::accept()
{
    // Pages are checked in tab order, and each tab is made current before its check, so the page
    // that fails is the one left on screen.
    for (size_t i = 0; i < m_pages.size(); ++i) {
        m_pTabs->setCurrentIndex(static_cast<int>(i));
        if (!m_pages[i]->Validate())
            return;
    }
    // Saving starts only after every page has passed, so a failure on any page means no page is
    // saved.
    for (CBuildPage* p : m_pages)
        p->Save();
    // The dialog closes as Accepted only after all saves.
    QDialog::accept();
}
