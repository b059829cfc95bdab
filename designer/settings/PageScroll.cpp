// CPageScroll: a sheet's page area in a scroll area sized by its content; tabs that scroll their pages.
#include "designer/settings/PageScroll.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>

CPageScroll::CPageScroll(QWidget* pContent, QWidget* pParent)
    : QScrollArea(pParent)
{
    setObjectName(QStringLiteral("pageScroll"));
    setFrameShape(QFrame::NoFrame);
    // Tab goes from the pages' fields to the buttons: the frame is no stop of its own. It still brings the
    // field Tab reaches into sight.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setWidget(pContent);
    // A page is shown from its top, wherever the page before it was scrolled to.
    if (auto* pTabs = qobject_cast<QTabWidget*>(pContent))
        connect(pTabs, &QTabWidget::currentChanged, this, &CPageScroll::ShowTop);
    else if (auto* pStack = qobject_cast<QStackedWidget*>(pContent))
        connect(pStack, &QStackedWidget::currentChanged, this, &CPageScroll::ShowTop);
}

void CPageScroll::ShowTop()
{
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

QSize CPageScroll::sizeHint() const
{
    const int nFrame = 2 * frameWidth();
    QSize size(nFrame, nFrame);
    if (QWidget* pContent = widget())
        size += pContent->sizeHint().expandedTo(pContent->minimumSizeHint());
    return size;
}

int TitleBarWidth(const QWidget* pWindow)
{
    QFont bold = pWindow->font();
    bold.setBold(true);
    // Window managers often draw titles larger than the program's font: a quarter more, and room for the
    // icon on the left and the minimise, maximise and close buttons on the right.
    constexpr int kFrameParts = 160;
    return QFontMetrics(bold).horizontalAdvance(pWindow->windowTitle()) * 5 / 4 + kFrameParts;
}

void ShowAllTabs(QTabWidget* pTabs)
{
    pTabs->setUsesScrollButtons(false);
    QObject::connect(pTabs, &QTabWidget::currentChanged, pTabs, [pTabs](int n) {
        if (auto* pScroll = qobject_cast<CPageScroll*>(pTabs->widget(n)))
            pScroll->ShowTop();
    });
}

void AddScrolledTab(QTabWidget* pTabs, QWidget* pPage, const QString& strTitle)
{
    InsertScrolledTab(pTabs, pTabs->count(), pPage, strTitle);
}

void InsertScrolledTab(QTabWidget* pTabs, int n, QWidget* pPage, const QString& strTitle)
{
    pTabs->insertTab(n, new CPageScroll(pPage, pTabs), strTitle);
}

QWidget* TakeScrolledTab(QTabWidget* pTabs, int n)
{
    QWidget* pTab = pTabs->widget(n);
    if (!pTab)
        return nullptr;
    pTabs->removeTab(n);
    auto* pScroll = qobject_cast<CPageScroll*>(pTab);
    if (!pScroll) {
        pTab->setParent(nullptr);
        return pTab;
    }
    QWidget* pPage = pScroll->takeWidget();
    if (pPage)
        pPage->setParent(nullptr);
    // Left with the sheet until it goes, so that it goes with the sheet should that be first.
    pScroll->hide();
    pScroll->deleteLater();
    return pPage;
}

QWidget* ScrolledTabPage(const QTabWidget* pTabs, int n)
{
    auto* pScroll = qobject_cast<CPageScroll*>(pTabs->widget(n));
    return pScroll ? pScroll->widget() : pTabs->widget(n);
}

int ScrolledTabIndex(const QTabWidget* pTabs, const QWidget* pPage)
{
    for (int i = 0; pPage && i < pTabs->count(); ++i) {
        if (ScrolledTabPage(pTabs, i) == pPage)
            return i;
    }
    return -1;
}
