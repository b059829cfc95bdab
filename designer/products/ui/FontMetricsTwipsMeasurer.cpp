// CFontMetricsTwipsMeasurer: QFontMetricsF at a pixel size of ten times the half points.
#include "designer/products/ui/FontMetricsTwipsMeasurer.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>

int CFontMetricsTwipsMeasurer::TextTwips(
    const CRichFontInfo& font, UINT nHalfPoints, bool bBold, bool bItalic, const QString& strText) const
{
    QFont qfont(font.m_strName);
    qfont.setPixelSize(static_cast<int>(nHalfPoints) * 10);
    qfont.setBold(bBold);
    qfont.setItalic(bItalic);
    // Hinting would round each advance to whole device pixels of this
    // artificial size; the design advances are what a word processor lays out.
    qfont.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(qfont);
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(strText)));
}
