// CFontMetricsTwipsMeasurer: text widths in twips from the real font metrics, for the designer's window side.
#pragma once

#include "designer/products/TwipsMeasurer.h"

// A font of h half points is h x 10 twips high, so a QFont whose pixel size is
// h x 10 measures its advances directly in twips. Faces missing on the machine
// fall back to what fontconfig substitutes (the Liberation faces stand in for
// the common document fonts with the same metrics).
class CFontMetricsTwipsMeasurer : public ITwipsMeasurer
{
public:
    int TextTwips(const CRichFontInfo& font, UINT nHalfPoints, bool bBold, bool bItalic,
        const QString& strText) const override;
};
