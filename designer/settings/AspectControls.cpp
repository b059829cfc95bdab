// The size control and the colour sample.
#include "designer/settings/AspectControls.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>

#include <algorithm>

namespace {

QColor ToQColor(COLORREF c)
{
    // Takes the red, green and blue bytes of the COLORREF; the alpha keeps QColor's default of
    // fully opaque.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

// ---- CAspect ----

CAspect::CAspect(QWidget* pParent)
    : QWidget(pParent)
{
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pSlider = new QSlider(Qt::Horizontal, this);
    m_pValue = new QLabel(this);
    pLayout->addWidget(m_pSlider, 1);
    pLayout->addWidget(m_pValue);
    // Fires for user moves and for setValue alike, so a SetRatio that changes the value also emits
    // ratioChanged.
    connect(m_pSlider, &QSlider::valueChanged, this, [this](int n) {
        m_pValue->setText(QString::number(n));
        emit ratioChanged(n);
    });
}

void CAspect::SetRange(int nMin, int nMax)
{
    m_pSlider->setRange(nMin, nMax);
}

void CAspect::SetRatio(int nRatio)
{
    // A stored ratio outside the range still shows as it is stored.
    if (nRatio < m_pSlider->minimum() || nRatio > m_pSlider->maximum())
        m_pSlider->setRange(std::min(nRatio, m_pSlider->minimum()), std::max(nRatio, m_pSlider->maximum()));
    m_pSlider->setValue(nRatio);
    // Set here as well, because setValue emits nothing when the value is unchanged.
    m_pValue->setText(QString::number(nRatio));
}

int CAspect::GetRatio() const
{
    return m_pSlider->value();
}

// ---- CColorBox ----

CColorBox::CColorBox(QWidget* pParent)
    : QWidget(pParent)
{
    setMinimumSize(160, 48);
}

void CColorBox::SetColors(COLORREF crForeground, COLORREF crBackground, bool bTexture)
{
    m_crFore = crForeground;
    m_crBack = crBackground;
    m_bTexture = bTexture;
    update();
}

void CColorBox::SetSampleText(const QString& strText)
{
    m_strSample = strText;
    update();
}

void CColorBox::paintEvent(QPaintEvent* e)
{
    (void)e;
    QPainter painter(this);
    // With texture on, the Dense5Pattern brush paints only some of the pixels in the background
    // colour, instead of a solid fill.
    painter.fillRect(
        rect(), m_bTexture ? QBrush(ToQColor(m_crBack), Qt::Dense5Pattern) : QBrush(ToQColor(m_crBack)));
    painter.setPen(ToQColor(m_crFore));
    // The sample text is centred over the whole widget in the foreground colour.
    painter.drawText(rect(), Qt::AlignCenter, GetSampleText());
}
