// CBackgroundTexture, the brush a textured screen background is painted with, and text drawn over it.
#pragma once

#include "common/ColorRefItem.h"

#include <QBrush>
#include <QByteArray>
#include <QImage>

class QFont;
class QIODevice;
class QPainter;
class QRect;
class QString;

// A texture brush made from a stored picture. Without a picture there is no
// brush, and the screens paint their plain background colour instead.
class CBackgroundTexture
{
public:
    // Loads the picture from the rest of the stream and makes the brush of it,
    // replacing the old one. False, with no brush left, when the bytes hold no
    // sound picture: a damaged picture never reaches the image decoder, and the
    // user is told "Unable to create background pattern." (once for the same bytes).
    // No bytes at all mean no pattern, which is no fault.
    bool Create(QIODevice& stream);
    bool Create(const QByteArray& bytes);

    bool HasTexture() const { return !m_image.isNull(); }
    // The texture brush; Qt::NoBrush without a picture.
    QBrush GetBrush() const;
    const QImage& GetImage() const { return m_image; }
    void Clear() { m_image = QImage(); }

    // Draws `text` in a solid brush of `color` inside `rect`, centred both ways
    // when asked, else from the top left.
    static void DrawText(QPainter& painter, COLORREF color, const QRect& rect, const QString& text,
        const QFont& font, bool bCentred);

private:
    QImage m_image;
    QByteArray m_failed; // the last bytes that made no picture
};
