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
// Adds a page to such a sheet in its own scrolled frame, at the end or as tab n.
void AddScrolledTab(QTabWidget* pTabs, QWidget* pPage, const QString& strTitle);
void InsertScrolledTab(QTabWidget* pTabs, int n, QWidget* pPage, const QString& strTitle);
// Removes tab n of such a sheet and hands back its page without a parent; its frame goes once control
// returns to the event loop, as the page may be removed from inside one of its own signals.
QWidget* TakeScrolledTab(QTabWidget* pTabs, int n);
// The page of tab n of such a sheet, and the tab of a page (-1: none).
QWidget* ScrolledTabPage(const QTabWidget* pTabs, int n);
int ScrolledTabIndex(const QTabWidget* pTabs, const QWidget* pPage);
