// CPageScroll, the scrolled frame of a sheet's pages, so that a sheet fits a small screen.
#pragma once

#include <QScrollArea>

// Holds a sheet's page area: while there is room the pages lay out at their
// full size; on a smaller window they keep their minimum size and scroll
// instead of squeezing their controls. Its size hint is the content's (not the
// scroll area's usual small default), so a window opens as large as its pages
// want, within what the window system allows.
class CPageScroll : public QScrollArea
{
    Q_OBJECT
public:
    explicit CPageScroll(QWidget* pContent, QWidget* pParent = nullptr);

    QSize sizeHint() const override;
    // Scrolls back to the top left corner of the pages.
    void ShowTop();
};
