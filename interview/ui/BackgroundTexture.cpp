// Background textures from stored pictures, and text drawn over them.
#include "interview/ui/BackgroundTexture.h"

#include "interview/ui/DibHeader.h"
#include "platform/Prompt.h"

#include <QColor>
#include <QFont>
#include <QIODevice>
#include <QPainter>
#include <QRect>
#include <QString>

namespace {
const char kMsgCannotCreate[] = "Unable to create background pattern.";
} // namespace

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
    // A screen asks again at every layout while it has no texture: the same bad
    // picture is neither decoded nor reported twice.
    if (!bytes.isEmpty() && bytes == m_failed) {
        m_image = QImage();
        return false;
    }
    m_image = CDibHeader::DecodePicture(bytes);
    if (!m_image.isNull()) {
        m_failed.clear();
        return true;
    }
    if (!bytes.isEmpty()) {
        m_failed = bytes;
        platform::prompt().Show(QString::fromLatin1(kMsgCannotCreate), platform::Icon::Warning);
    }
    return false;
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
