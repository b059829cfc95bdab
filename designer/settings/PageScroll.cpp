// CPageScroll: a sheet's page area in a scroll area sized by its content.
#include "designer/settings/PageScroll.h"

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
