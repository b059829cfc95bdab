// CPageScroll, the scrolled frame of a sheet's pages, so that a sheet fits a small screen, and the helpers of
// sheets whose pages scroll inside their tabs.
#pragma once

#include <QScrollArea>

class QTabWidget;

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

// The width a window needs for its title bar to show the title whole: the
// title in bold beside the window's icon and buttons.
int TitleBarWidth(const QWidget* pWindow);

// Shows every tab of a sheet: the bar never scrolls its tabs, and each page
// scrolls inside its tab, under the bar, when the window is shorter than the
// page. A page shown again opens at its top.
void ShowAllTabs(QTabWidget* pTabs);
// Adds a page to such a sheet in its own scrolled frame.
void AddScrolledTab(QTabWidget* pTabs, QWidget* pPage, const QString& strTitle);
// The page of tab n of such a sheet.
QWidget* ScrolledTabPage(const QTabWidget* pTabs, int n);
