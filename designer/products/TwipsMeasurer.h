// ITwipsMeasurer: how the products measure text in twips, and the fixed-advance measurer tests and headless
// builds use.
#pragma once

#include "common/RichFontInfo.h"
#include "platform/Types.h"

#include <QString>

// Widths only choose tab positions and line breaks, so any measure that gives
// twips for a font at a size will do. The window side measures with the
// font's real metrics (CFontMetricsTwipsMeasurer); a build without a display
// and the tests use CFixedTwipsMeasurer.
class ITwipsMeasurer
{
public:
    virtual ~ITwipsMeasurer() = default;
    // The width in twips of strText in the font at nHalfPoints half points.
    virtual int TextTwips(const CRichFontInfo& font, UINT nHalfPoints, bool bBold, bool bItalic,
        const QString& strText) const = 0;
};

// Every character advances the same number of twips, whatever the font.
class CFixedTwipsMeasurer : public ITwipsMeasurer
{
public:
    explicit CFixedTwipsMeasurer(int nAdvance = 100)
        : m_nAdvance(nAdvance)
    {
    }
    int TextTwips(const CRichFontInfo& font, UINT nHalfPoints, bool bBold, bool bItalic,
        const QString& strText) const override
    {
        (void)font;
        (void)nHalfPoints;
        (void)bBold;
        (void)bItalic;
        return m_nAdvance * static_cast<int>(strText.size());
    }

private:
    int m_nAdvance;
};
