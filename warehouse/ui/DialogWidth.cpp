// The width hux's dialogs open at.
#include "warehouse/ui/DialogWidth.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

// A title bar's icon and its three buttons, on the window managers in use.
constexpr int kTitleBarExtra = 160;
// A column opens at most this many characters wide: a long question or label is cut rather than
// pushing the columns after it out of sight.
constexpr int kWidestColumn = 30;
// What a dialog leaves free of the screen's width.
constexpr int kScreenMargin = 60;

} // namespace

int HuxFitColumns(QTreeWidget* pList, int nMin, int nMax)
{
    int nColumns = 0;
    for (int c = 0; c < pList->columnCount(); ++c) {
        if (pList->isColumnHidden(c))
            continue;
        pList->resizeColumnToContents(c);
        pList->setColumnWidth(c, std::clamp(pList->columnWidth(c), nMin, std::max(nMin, nMax)));
        nColumns += pList->columnWidth(c);
    }
    return nColumns;
}

int HuxTitleAndTabsWidth(const QDialog* pDialog)
{
    // Title bars commonly set the title in bold.
    QFont title = pDialog->font();
    title.setBold(true);
    int nWidth = QFontMetrics(title).horizontalAdvance(pDialog->windowTitle()) + kTitleBarExtra;
    const int nOwn = pDialog->sizeHint().width();
    for (const QTabWidget* pTabs : pDialog->findChildren<QTabWidget*>()) {
        // A tab widget asks for less than its bar when the bar can scroll; a few pixels
        // more cover the frame's overlap of the bar.
        const int nMissing = pTabs->tabBar()->sizeHint().width() - pTabs->sizeHint().width();
        if (nMissing > 0)
            nWidth = std::max(nWidth, nOwn + nMissing + 8);
    }
    return nWidth;
}

void HuxOpenWide(QDialog* pDialog)
{
    const int nMax = pDialog->fontMetrics().horizontalAdvance(QLatin1Char('x')) * kWidestColumn;
    int nWidth = std::max(pDialog->sizeHint().width(), HuxTitleAndTabsWidth(pDialog));
    for (QTreeWidget* pList : pDialog->findChildren<QTreeWidget*>()) {
        const int nColumns = HuxFitColumns(pList, 0, nMax);
        const int nFrame = pDialog->sizeHint().width() - pList->sizeHint().width() + 2 * pList->frameWidth()
            + pList->verticalScrollBar()->sizeHint().width();
        nWidth = std::max(nWidth, nColumns + nFrame);
    }
    const QScreen* pScreen = pDialog->screen() ? pDialog->screen() : QGuiApplication::primaryScreen();
    const QRect room = pScreen ? pScreen->availableGeometry() : QRect(0, 0, 1024, 768);
    nWidth = std::min(nWidth, room.width() - kScreenMargin);
    pDialog->resize(std::max(nWidth, pDialog->minimumSizeHint().width()), pDialog->sizeHint().height());
}
