// The stored placement of a top-level window, taken from the window.
#include "platform/ui/WindowPlacement.h"

#include <QWidget>

namespace platform {

WindowPlacement PlacementOf(const QWidget& window)
{
    WindowPlacement p;
    p.showCmd = window.isMaximized() ? 3u : window.isMinimized() ? 2u : 1u;
    p.minX = p.minY = p.maxX = p.maxY = -1;
    const QRect rc = window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    const QRect normal = rc.isValid() ? rc : window.geometry();
    p.left = normal.left();
    p.top = normal.top();
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    return p;
}

} // namespace platform
