// CZaiImage: the picture area, colours and the OK button.
#include "interview/ui/ZaiImage.h"

#include <QImageReader>
#include <QPainter>
#include <QPushButton>

CZaiImage::CZaiImage(QWidget* pParent)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("ZaiImage"));
    setWindowTitle(tr("Image"));
    m_pOk = new QPushButton(tr("OK"), this);
    m_pOk->setObjectName(QStringLiteral("IDOK"));
    // As the default button, OK is pressed by Enter.
    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 480);
}

bool CZaiImage::LoadPicture(const QString& strPath)
{
    QImageReader reader(strPath);
    // Auto-transform applies the orientation stored in the file. A failed read leaves the current
    // picture in place.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    SetPicture(QPixmap::fromImage(image));
    return true;
}

void CZaiImage::SetPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void CZaiImage::SetColors(COLORREF crText, COLORREF crBack)
{
    QPalette pal = palette();
    // Window and Button share the background colour so the button blends in. Auto-fill is needed
    // for the Window colour to be painted at all.
    const QColor text(GetRValue(crText), GetGValue(crText), GetBValue(crText));
    const QColor back(GetRValue(crBack), GetGValue(crBack), GetBValue(crBack));
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::Button, back);
    pal.setColor(QPalette::ButtonText, text);
    pal.setColor(QPalette::WindowText, text);
    setPalette(pal);
    setAutoFillBackground(true);
}

QRect CZaiImage::PictureArea(const QSize& client, int nButtonHeight)
{
    const int nWidth = client.width() - 2 * kMargin;
    // Below the picture, room is kept for the button and kButtonGap; both sizes clamp to 0 in a
    // tiny window.
    const int nHeight = client.height() - kMargin - (nButtonHeight + kButtonGap);
    return QRect(kMargin, kMargin, std::max(0, nWidth), std::max(0, nHeight));
}

QRect CZaiImage::PictureRect() const
{
    // The size hint is used, as in resizeEvent, so the picture and the button agree on the strip.
    return PictureArea(size(), m_pOk->sizeHint().height());
}

void CZaiImage::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    const QSize button = m_pOk->sizeHint();
    // Centred under the picture, in the strip the picture leaves free.
    m_pOk->setGeometry((width() - button.width()) / 2, height() - button.height() - kButtonGap / 2,
        button.width(), button.height());
}

void CZaiImage::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The pixmap is stretched to the whole rectangle, without keeping its aspect ratio; the
    // smoothing hint softens that scaling.
    painter.drawPixmap(PictureRect(), m_picture);
}
