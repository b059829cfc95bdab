// CPageScroll: a sheet's page area in a scroll area sized by its content.
#include "designer/settings/PageScroll.h"

#include <QScrollBar>

CPageScroll::CPageScroll(QWidget* pContent, QWidget* pParent)
    : QScrollArea(pParent)
{
    setObjectName(QStringLiteral("pageScroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(pContent);
}

QSize CPageScroll::sizeHint() const
{
    const int nFrame = 2 * frameWidth();
    QSize size(nFrame, nFrame);
    if (QWidget* pContent = widget())
        size += pContent->sizeHint().expandedTo(pContent->minimumSizeHint());
    return size;
}
