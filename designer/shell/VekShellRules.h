// CVekShellRules, CVekDisplayFlags and CVekRecentFiles: the designer window's decisions that need no window.
#pragma once

#include "common/ui/VekRecentFiles.h"
#include "platform/Types.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>

// Profile places of the designer.
inline constexpr char VEK_SETTINGS[] = "Vadezo Settings";
inline constexpr char VEK_STATUS_BAR[] = "StatusBar";
inline constexpr char VEK_TOOL_BAR[] = "ToolBar";
inline constexpr char VEK_ELEM_BAR[] = "ElemBar";
inline constexpr char VEK_SHOW_COLORS[] = "ShowColors";
inline constexpr char VEK_WINDOW_POS[] = "WindowPos";
// The last document window's placement inside the main window's client area.
inline constexpr char VEK_DOC_WINDOW_POS[] = "DocWindowPos";
inline constexpr char VEK_RECENT_SECTION[] = "Recent File List";

class CVekShellRules
{
public:
    // The element-count pane: nothing open (0 of 0) "No questionnaire ", past
    // the end "End of Elements", else "Element <current> of <count>".
    static QString StatusCounts(UINT nCurrent, UINT nCount);
    // A recent-file item: "&<n> <name>", the tenth "1&0 <name>".
    static QString RecentCaption(int n, const QString& strName);
    // The number of a recent-file caption (the digits before its first blank,
    // "1&0 " giving 10); 0 when it holds none.
    static int RecentNumber(const QString& strCaption);
    // A window-list item: "&<n> <caption>".
    static QString WindowCaption(int n, const QString& strCaption);
    // A recent file's shown name: relative to strCurrentDir when it lies below it.
    static QString ShortName(const QString& strPath, const QString& strCurrentDir);

    // The default main-window size: 388 x 220 dialog units in a font of the
    // given base units (average character width, height), the height times 21/20.
    static QSize DefaultWindowSize(QSize baseUnits);
    // The first placement without a stored one: width x 13/12 and height x 4/3,
    // centred in the available area and clipped to it.
    static QRect InitialGeometry(QSize defaultSize, const QRect& available);

    // Where a new document window goes in a client area: its remembered normal
    // rectangle, shrunk and moved as little as needed to lie inside, or, with
    // none, the whole area.
    static QRect DocWindowGeometry(const QRect& remembered, const QRect& client);

    // The top-level menu an Alt+letter opens: the one whose caption's character
    // after the leading "&", upper-cased, is the key; -1 when none.
    static int AltMenuIndex(const QStringList& captions, QChar key);

    // Whether the delayed progress dialog shows now: t milliseconds after it was
    // made, at position p of [lo, hi], when the time still to come exceeds two
    // seconds: (hi - p) x t > (p - lo) x 2000, in 64 bits.
    static bool ShowProgressNow(std::int64_t lo, std::int64_t hi, std::int64_t p, std::int64_t t);

    // Window > Tile: the places of n windows in a client area. Horizontal stacks
    // them one above the other at the area's full width; vertical sets them side
    // by side at its full height. The last takes what division leaves over.
    static QList<QRect> TileRects(const QRect& area, int n, bool bHorizontal);
};

// The four display flags kept in "Vadezo Settings".
struct CVekDisplayFlags
{
    bool bStatusBar = true; // "StatusBar" 1/0
    bool bToolBar = true; // "ToolBar" 2/0
    bool bElemBar = false; // "ElemBar" 1/0
    bool bShowColors = true; // "ShowColors" 1/0

    static CVekDisplayFlags Read();
    bool Write() const;
};
