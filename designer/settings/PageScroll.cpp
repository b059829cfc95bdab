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
    pTabs->addTab(new CPageScroll(pPage, pTabs), strTitle);
}

QWidget* ScrolledTabPage(const QTabWidget* pTabs, int n)
{
    auto* pScroll = qobject_cast<CPageScroll*>(pTabs->widget(n));
    return pScroll ? pScroll->widget() : pTabs->widget(n);
}
