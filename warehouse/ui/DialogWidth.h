// The width hux's dialogs open at: their title, every tab and the columns of their lists in sight.
#pragma once

class QDialog;
class QTreeWidget;

// Sizes each column of pList to its texts and header within [nMin, nMax] pixels; returns their sum.
int HuxFitColumns(QTreeWidget* pList, int nMin, int nMax);
// The width that shows pDialog's title whole in a title bar (beside the icon and the window's buttons)
// and the tabs of each of its tab widgets without scroll arrows.
int HuxTitleAndTabsWidth(const QDialog* pDialog);
// Resizes pDialog before it is shown so that it opens wide enough for its title, its tabs and the
// columns of its lists (each at most 30 characters), within the screen it opens on.
void HuxOpenWide(QDialog* pDialog);
