// CZaiStatic: painting the static text in the answer colours.
#include "interview/ui/ZaiStatic.h"

#include "interview/ui/BackgroundTexture.h"

#include <QPainter>

CZaiStatic::CZaiStatic(QWidget* pParent)
    : QWidget(pParent)
{
    // With opaque painting off, the parent is drawn behind the widget. This lets a textured label
    // show the screen's texture where no text is painted.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CZaiStatic::SetText(const QString& strText)
{
    m_strText = strText;
    update();
}

void CZaiStatic::SetColorItem(const CColorRefItem& item)
{
    m_color = item;
    update();
}

void CZaiStatic::SetAnswerColors(const std::vector<CColorRefItem>& colors)
{
    // Item 8 is used when the table has at least nine entries; otherwise a default
    // CColorRefItem(8) is used.
    SetColorItem(colors.size() > 8 ? colors[8] : CColorRefItem(8));
}

void CZaiStatic::SetTextured(bool bTextured)
{
    m_bTextured = bTextured;
    update();
}

void CZaiStatic::SetCentred(bool bCentred)
{
    m_bCentred = bCentred;
    update();
}

void CZaiStatic::SetTextFont(const QFont& font)
{
    setFont(font);
    update();
}

void CZaiStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The text is inset 2 pixels on each side. The plain fill below still covers the whole widget.
    const QRect rc = rect().adjusted(2, 2, -2, -2);
    if (m_bTextured) {
        // On a textured screen only the text is drawn, with no fill.
        CBackgroundTexture::DrawText(painter, m_color.m_crForeground, rc, m_strText, font(), m_bCentred);
        return;
    }
    const COLORREF bg = m_color.m_crBackground;
    const COLORREF fg = m_color.m_crForeground;
    painter.fillRect(rect(), QColor(GetRValue(bg), GetGValue(bg), GetBValue(bg)));
    painter.setFont(font());
    painter.setPen(QColor(GetRValue(fg), GetGValue(fg), GetBValue(fg)));
    // The text wraps at word boundaries. When centred it is centred both ways; otherwise it sits
    // at the left, centred vertically.
    const int flags = Qt::TextWordWrap | (m_bCentred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    painter.drawText(rc, flags, m_strText);
}
