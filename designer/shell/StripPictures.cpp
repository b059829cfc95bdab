// CStripPictures: theme icons for the strip commands and the pictures drawn when the theme lacks them.
#include "designer/shell/StripPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The fixed palette every drawn picture uses, so a drawn picture looks the same whatever the
// desktop's style.
const QColor kInk(40, 40, 40);
const QColor kPaper(250, 250, 245);
const QColor kBlue(40, 90, 170);
const QColor kGreen(30, 140, 60);
const QColor kRed(190, 40, 40);
const QColor kYellow(230, 180, 40);

// Draws a sheet filling r with its top-right corner folded, the fold a third of the width. For r
// at x 7, width 18, the right edge is 25 and the fold is 6, so the cut runs from (19,3) to (25,9).
// The two extra lines draw the fold's inner edges. It leaves the paper brush and the ink pen set
// for the caller.
void Page(QPainter& p, const QRectF& r)
{
    QPainterPath path;
    const qreal fold = r.width() / 3;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setBrush(kPaper);
    p.setPen(QPen(kInk, 1.5));
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// Draws n strokes from x1 to x2, the first at y and each next one step lower. Lines(p, 11, 28, 8,
// 4, 6) gives rows at y 8, 14, 20 and 26. With n of 1 the step is never used.
void Lines(QPainter& p, qreal x1, qreal x2, qreal y, int n, qreal step)
{
    p.setPen(QPen(kInk, 1.5));
    for (int i = 0; i < n; ++i)
        p.drawLine(QPointF(x1, y + i * step), QPointF(x2, y + i * step));
}

// Draws a round-capped shaft and then a filled head at to. u is the unit direction and n its
// perpendicular; the tip lies 3 past to, and the base corners lie 6 back and 6 to each side. From
// (16,4) to (16,24) this gives a tip at (16,27) and corners at (10,18) and (22,18). len is held at
// 1 or more, so equal points never divide by zero.
void Arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& c)
{
    p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::max(1.0, std::hypot(d.x(), d.y()));
    const QPointF u(d.x() / len, d.y() / len);
    const QPointF n(-u.y(), u.x());
    QPolygonF head;
    head << to + u * 3 << to - u * 6 + n * 6 << to - u * 6 - n * 6;
    // With the pen off, the head is only filled, not outlined; the caller is left with no pen and
    // the arrow colour as brush.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(head);
}

// Draws one letter centred over the whole 32-unit grid at 24 pixels, styled by the flags. The ink
// pen is set here, so the text ignores whatever pen the caller left.
void Letter(QPainter& p, const QString& s, bool bBold, bool bItalic, bool bUnder)
{
    QFont f(QStringLiteral("Serif"));
    f.setPixelSize(24);
    f.setBold(bBold);
    f.setItalic(bItalic);
    f.setUnderline(bUnder);
    p.setFont(f);
    p.setPen(kInk);
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, s);
}

// Undo's arrow curls to the left and Redo's mirrors it about x 16: the start x is 26 or 6, the
// control x values are 14 or 18, and the end x is 8 or 24. The head corners are mirrored the same
// way, for example (3,14) and (29,14).
void CurvedArrow(QPainter& p, bool bLeft)
{
    QPainterPath path;
    path.moveTo(bLeft ? 26 : 6, 24);
    path.cubicTo(bLeft ? 26 : 6, 10, bLeft ? 14 : 18, 8, bLeft ? 8 : 24, 12);
    // No brush, so the open curve is stroked and not filled as if it were closed.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    QPolygonF head;
    if (bLeft)
        head << QPointF(3, 14) << QPointF(12, 5) << QPointF(13, 17);
    else
        head << QPointF(29, 14) << QPointF(20, 5) << QPointF(19, 17);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(head);
}

// Each picture on a 32 x 32 grid.
void Draw(QPainter& p, UINT nBitmap)
{
    // The bitmap id picks the picture; each case sets its own pen and brush because helpers leave
    // theirs behind.
    switch (nBitmap) {
    case 405: // New: a blank page with a spark
        // The spark is drawn after the page, so it sits over the page's lower-right corner.
        Page(p, QRectF(7, 3, 18, 26));
        p.setPen(QPen(kYellow, 2.5));
        p.drawLine(QPointF(24, 20), QPointF(24, 30));
        p.drawLine(QPointF(19, 25), QPointF(29, 25));
        break;
    case 392: // Open: a folder
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kYellow.darker(110));
        // The folder's back is drawn first, in a darker yellow, and the front flap is drawn over
        // it.
        p.drawRect(QRectF(3, 8, 24, 18));
        p.setBrush(kYellow);
        p.drawPolygon(QPolygonF { QPointF(7, 14), QPointF(30, 14), QPointF(26, 26), QPointF(3, 26) });
        break;
    case 410: // Save: a diskette
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kBlue);
        p.drawRect(QRectF(4, 4, 24, 24));
        p.setBrush(kPaper);
        // The shutter and the label are paper rectangles laid over the blue body.
        p.drawRect(QRectF(9, 4, 14, 9));
        p.drawRect(QRectF(8, 18, 16, 10));
        break;
    case 411: // Insert: a plus
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        // Two 6-wide bars span 13 to 19, so both are centred on 16 and cross at the middle.
        p.drawRect(QRectF(13, 4, 6, 24));
        p.drawRect(QRectF(4, 13, 24, 6));
        break;
    case 412: // Delete: a cross
        p.setPen(QPen(kRed, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 7), QPointF(25, 25));
        p.drawLine(QPointF(25, 7), QPointF(7, 25));
        break;
    case 443: // Cut: scissors
        p.setPen(QPen(kInk, 2));
        p.setBrush(Qt::NoBrush);
        // The rings are the handles at the bottom, and the two crossing lines are the blades
        // rising from them.
        p.drawEllipse(QPointF(9, 24), 4, 4);
        p.drawEllipse(QPointF(23, 24), 4, 4);
        p.drawLine(QPointF(11, 21), QPointF(22, 4));
        p.drawLine(QPointF(21, 21), QPointF(10, 4));
        break;
    case 414: // Copy: two pages
        // The second page is drawn last, so it overlaps the first as the front copy.
        Page(p, QRectF(3, 3, 16, 20));
        Page(p, QRectF(13, 9, 16, 20));
        break;
    case 415: // Paste: a clipboard with a page
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kYellow.darker(130));
        // The board is drawn first, then the clip across its top, then a page overlapping its
        // right side.
        p.drawRoundedRect(QRectF(4, 5, 20, 24), 2, 2);
        p.setBrush(kInk);
        p.drawRect(QRectF(10, 3, 8, 4));
        Page(p, QRectF(14, 12, 15, 18));
        break;
    case 416: // Find: a magnifier
        p.setPen(QPen(kInk, 3));
        p.setBrush(QColor(200, 225, 250));
        // The lens has its centre at 13 and a radius of 8; the thick handle starts just outside it
        // at (19,19).
        p.drawEllipse(QPointF(13, 13), 8, 8);
        p.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
        break;
    case 421: // Undo
        CurvedArrow(p, true);
        break;
    case 419: // Redo
        CurvedArrow(p, false);
        break;
    case 425: // View Element: a form with fields
        Page(p, QRectF(5, 3, 22, 26));
        p.setPen(QPen(kBlue, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(9, 10, 14, 4));
        p.drawRect(QRectF(9, 18, 14, 4));
        break;
    case 426: // View List: rows with bullets
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        // Four squares 4 high at y 6, 12, 18 and 24, so each row drawn by Lines, at y 8 to 26,
        // runs through the middle of its bullet.
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(4, 6 + i * 6, 4, 4));
        Lines(p, 11, 28, 8, 4, 6);
        break;
    case 427: // Next Element: down
        // The shaft ends at y 24 (or 8 going up), so the tip, 3 further on, lands at 27 (or 5)
        // inside the grid.
        Arrow(p, QPointF(16, 4), QPointF(16, 24), kGreen);
        break;
    case 428: // Previous Element: up
        Arrow(p, QPointF(16, 28), QPointF(16, 8), kGreen);
        break;
    case 417: // Bold
        Letter(p, QStringLiteral("B"), true, false, false);
        break;
    case 418: // Italic
        Letter(p, QStringLiteral("I"), false, true, false);
        break;
    case 420: // Underline
        Letter(p, QStringLiteral("U"), false, false, true);
        break;
    case 423: // Response Cards: a fan of cards
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kRed.lighter(150));
        // Each card is 5 to the right of and 4 above the one before it, and they are drawn from
        // back to front.
        p.drawRect(QRectF(3, 10, 16, 20));
        p.setBrush(kYellow);
        p.drawRect(QRectF(8, 6, 16, 20));
        p.setBrush(kPaper);
        p.drawRect(QRectF(13, 2, 16, 20));
        break;
    case 424: // Validate: a tick
        p.setPen(QPen(kGreen, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF { QPointF(5, 17), QPointF(13, 25), QPointF(27, 7) });
        break;
    case 393: // Print: a printer
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kPaper);
        // The paper tray, then the grey body over it, then the printed sheet in front.
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 20, 14, 9));
        break;
    case 422: // Help: a question mark in a circle
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        p.setPen(kPaper);
        // A lambda called in place builds a bold 20-pixel font in the default family.
        p.setFont([] {
            QFont f;
            f.setPixelSize(20);
            f.setBold(true);
            return f;
        }());
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
        break;
    // The element kinds.
    case 430: // Data element: a question line over an answer box
        // Two question lines, at y 7 and 13, above an answer box that starts at y 20.
        Lines(p, 4, 28, 7, 2, 6);
        p.setPen(QPen(kBlue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 20, 24, 8));
        break;
    case 431: // Information: an "i" in a circle
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        p.setBrush(kPaper);
        // The stem and the dot are painted in paper over the green disc.
        p.drawRect(QRectF(14, 13, 4, 12));
        p.drawEllipse(QPointF(16, 8.5), 2.5, 2.5);
        break;
    case 432: { // Skip instruction: a jump over a row
        // One row at y 16, so the step is unused. The curve rises from (6,26) over the row and
        // comes down at (26,22). The short Arrow then puts a downward head on the curve's end.
        Lines(p, 4, 28, 16, 1, 0);
        QPainterPath path;
        path.moveTo(6, 26);
        path.cubicTo(6, 2, 26, 2, 26, 22);
        p.setPen(QPen(kBlue, 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        Arrow(p, QPointF(26, 18), QPointF(26, 24), kBlue);
        break;
    }
    case 433: // Edit element: a warning triangle
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kYellow);
        // The triangle first, then the exclamation bar and dot in ink over it.
        p.drawPolygon(QPolygonF { QPointF(16, 3), QPointF(30, 28), QPointF(2, 28) });
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(14.5, 11, 3, 10));
        p.drawRect(QRectF(14.5, 23, 3, 3));
        break;
    case 434: // Marker: a flag
        p.setPen(QPen(kInk, 2.5));
        p.drawLine(QPointF(7, 3), QPointF(7, 30));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        // The pole first, then the pennant starting just to its right.
        p.drawPolygon(QPolygonF { QPointF(8, 4), QPointF(27, 10), QPointF(8, 17) });
        break;
    case 436: // Section header: a heading bar over text
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRect(QRectF(3, 4, 26, 8));
        // Three text rows at y 17, 22 and 27 below the heading bar.
        Lines(p, 5, 27, 17, 3, 5);
        break;
    case 435: // Format: a paint roller
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(4, 4, 22, 9), 2, 2);
        p.setPen(QPen(kInk, 2.5));
        // The handle leaves the roller's right end, turns down and back, and ends in a grip at the
        // bottom.
        p.drawPolyline(
            QPolygonF { QPointF(26, 8), QPointF(29, 8), QPointF(29, 17), QPointF(16, 17), QPointF(16, 29) });
        break;
    case 437: // Table: a grid
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 5, 26, 22));
        for (int i = 1; i < 3; ++i) {
            // The inner lines fall at thirds of the grid: x about 11.67 and 20.33, and y about
            // 12.33 and 19.67.
            p.drawLine(QPointF(3 + i * 26.0 / 3, 5), QPointF(3 + i * 26.0 / 3, 27));
            p.drawLine(QPointF(3, 5 + i * 22.0 / 3), QPointF(29, 5 + i * 22.0 / 3));
        }
        break;
    case 438: { // Automatic variable: a gear
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(110, 110, 120));
        // Each of the eight teeth is drawn in a frame moved to the centre and turned by i times 45
        // degrees. save and restore undo the turn, so the rotations do not add up. A tooth spans 8
        // to 14 units out, and the ring of radius 10 covers its inner part.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(16, 16);
            p.rotate(i * 45);
            p.drawRect(QRectF(-3, -14, 6, 6));
            p.restore();
        }
        p.drawEllipse(QPointF(16, 16), 10, 10);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(16, 16), 4, 4);
        break;
    }
    case 439: { // Comment: a speech bubble
        QPainterPath path;
        // simplified() merges the tail and the bubble into one outline, so no tail edge is drawn
        // inside the bubble.
        path.addRoundedRect(QRectF(3, 4, 26, 17), 5, 5);
        QPolygonF tail { QPointF(9, 20), QPointF(7, 29), QPointF(16, 20) };
        path.addPolygon(tail);
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(255, 245, 200));
        p.drawPath(path.simplified());
        break;
    }
    case 440: // Report: a page with a bar chart
        Page(p, QRectF(5, 3, 22, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRect(QRectF(9, 19, 3, 7));
        p.setBrush(kGreen);
        p.drawRect(QRectF(14, 13, 3, 13));
        p.setBrush(kRed);
        p.drawRect(QRectF(19, 16, 3, 10));
        break;
    // The buttons of a maximised document window.
    case 444: // Close
        p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    case 445: // Restore: two windows
        p.setPen(QPen(kInk, 2.5));
        p.setBrush(kPaper);
        // The back window is drawn first; the front one overlaps its lower left.
        p.drawRect(QRectF(11, 4, 17, 15));
        p.drawRect(QRectF(4, 12, 17, 15));
        break;
    default:
        // Any id without a picture gets a plain frame.
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 4, 24, 24));
        break;
    }
}

} // namespace

QPixmap CStripPictures::Drawn(UINT nBitmap, int nSize)
{
    // The pixmap starts transparent, and the scale maps the 32-unit grid onto nSize. At nSize 16
    // the scale is 0.5; at 24 it is 0.75.
    QPixmap pixmap(nSize, nSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(nSize / 32.0, nSize / 32.0);
    Draw(painter, nBitmap);
    // The painter is ended before the pixmap is returned, because the painter is still working on
    // it until then.
    painter.end();
    return pixmap;
}

QString CStripPictures::ThemeName(UINT nBitmap)
{
    // Maps ids to desktop icon-theme names. The view, response-card, validate, element-kind and
    // window-button ids fall to the default and return empty, so Icon keeps their drawn pictures.
    switch (nBitmap) {
    case 405:
        return QStringLiteral("document-new");
    case 392:
        return QStringLiteral("document-open");
    case 410:
        return QStringLiteral("document-save");
    case 411:
        return QStringLiteral("list-add");
    case 412:
        return QStringLiteral("list-remove");
    case 443:
        return QStringLiteral("edit-cut");
    case 414:
        return QStringLiteral("edit-copy");
    case 415:
        return QStringLiteral("edit-paste");
    case 416:
        return QStringLiteral("edit-find");
    case 421:
        return QStringLiteral("edit-undo");
    case 419:
        return QStringLiteral("edit-redo");
    case 427:
        return QStringLiteral("go-down");
    case 428:
        return QStringLiteral("go-up");
    case 417:
        return QStringLiteral("format-text-bold");
    case 418:
        return QStringLiteral("format-text-italic");
    case 420:
        return QStringLiteral("format-text-underline");
    case 393:
        return QStringLiteral("document-print");
    case 422:
        return QStringLiteral("help-contents");
    default:
        return QString();
    }
}

QIcon CStripPictures::Icon(UINT nBitmap, int nSize)
{
    // The drawn picture is always made, since fromTheme returns it when the theme has no icon for
    // the name.
    QIcon drawn(Drawn(nBitmap, nSize));
    const QString strTheme = ThemeName(nBitmap);
    // Commands the theme has no picture for keep the drawn one, so two
    // commands never share a picture.
    return strTheme.isEmpty() ? drawn : QIcon::fromTheme(strTheme, drawn);
}
