// CRichStyle: a paragraph style of an RTF product together with the font its text is measured in.
#pragma once

#include "common/RichFontInfo.h"
#include "designer/products/TwipsMeasurer.h"
#include "platform/Types.h"

#include <QString>

// One style of a product: its control words, the font control word ("\f0 "),
// the size in half points, and a measurer that gives text widths in that font.
class CRichStyle
{
public:
    CRichStyle(const CRichFontInfo& font, const ITwipsMeasurer& measurer, UINT nHalfPoints = 20)
        : m_font(font)
        , m_measurer(measurer)
        , m_nHalfPoints(nHalfPoints)
    {
    }

    void SetStyle(const QString& strStyle) { m_strStyle = strStyle; }
    const QString& GetStyle() const { return m_strStyle; }
    // The font control word of font number nFont, followed by a space.
    void AddFont(int nFont) { m_strFont = QStringLiteral("\\f%1 ").arg(nFont); }
    const QString& FontChange() const { return m_strFont; }
    UINT GetFontSize() const { return m_nHalfPoints; }
    void SetBold(bool bBold) { m_bBold = bBold; }
    void SetItalic(bool bItalic) { m_bItalic = bItalic; }
    // The width of the text in twips.
    int GetTextWid(const QString& strText) const
    {
        return m_measurer.TextTwips(m_font, m_nHalfPoints, m_bBold, m_bItalic, strText);
    }

private:
    CRichFontInfo m_font;
    const ITwipsMeasurer& m_measurer;
    UINT m_nHalfPoints;
    QString m_strStyle;
    QString m_strFont;
    bool m_bBold = false;
    bool m_bItalic = false;
};
