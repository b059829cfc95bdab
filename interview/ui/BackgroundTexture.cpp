// Background textures from stored pictures, and text drawn over them.
#include "interview/ui/BackgroundTexture.h"

#include "interview/ui/DibHeader.h"

#include <QColor>
#include <QFont>
#include <QIODevice>
#include <QPainter>
#include <QRect>
#include <QString>

bool CBackgroundTexture::Create(QIODevice& stream)
{
    if (!stream.isReadable()) {
        m_image = QImage();
        return false;
    }
    return Create(stream.readAll());
}

bool CBackgroundTexture::Create(const QByteArray& bytes)
{
    m_image = CDibHeader::DecodePicture(bytes);
    return !m_image.isNull();
}

QBrush CBackgroundTexture::GetBrush() const
{
    if (m_image.isNull())
        return QBrush(Qt::NoBrush);
    return QBrush(m_image);
}

void CBackgroundTexture::DrawText(QPainter& painter, COLORREF color, const QRect& rect, const QString& text,
    const QFont& font, bool bCentred)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    const int flags = bCentred ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignTop);
    painter.drawText(rect, flags | Qt::TextWordWrap, text);
    painter.restore();
}
