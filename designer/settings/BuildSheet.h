// CBuildSheet, the property sheet of one product's build options (CBuildAISheet, CBuildQxSheet,
// CBuildDESheet, CBuildWebSheet, CBuildCodebookSheet and CBuildSkipReportSheet are its instances by mode).
#pragma once

#include "platform/Types.h"

#include <QDialog>

#include <vector>

class CBuildItems;
class CBuildPage;
class CVekDoc;
class QTabWidget;

class CBuildSheet : public QDialog
{
    Q_OBJECT
public:
    // Caption: the product's name (string 35 for the interview sheets).
    CBuildSheet(UINT nMode, CBuildItems* pItems, CVekDoc* pDoc, QWidget* pParent = nullptr);

    QTabWidget* Tabs() const { return m_pTabs; }
    CBuildPage* Page(int n) const { return m_pages[static_cast<size_t>(n)]; }
    int PageCount() const { return static_cast<int>(m_pages.size()); }

public slots:
    // Every page is checked (a failure shows its page) and then saved.
    void accept() override;

private:
    QTabWidget* m_pTabs;
    std::vector<CBuildPage*> m_pages;
};
