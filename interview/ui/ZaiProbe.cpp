// CZaiProbe: probe text, font fitting, colours and the remembered position.
#include "interview/ui/ZaiProbe.h"

#include "interview/ui/RichTextBody.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QTextEdit>
#include <QVBoxLayout>

CZaiProbe::CZaiProbe(const QString& strTitle, const QString& strText, QWidget* pParent)
    : QDialog(pParent)
    , m_font(QStringLiteral("MS Sans Serif"), 12)
{
    setObjectName(QStringLiteral("ZaiProbe"));
    // An empty title falls back to the translated "Help".
    setWindowTitle(strTitle.isEmpty() ? tr("Help") : strTitle);
    auto* pLayout = new QVBoxLayout(this);
    m_pText = new QTextEdit(this);
    m_pText->setObjectName(QStringLiteral("23105"));
    m_pText->setReadOnly(true);
    m_pText->setMinimumSize(360, 180);
    CRichTextBody::Load(strText, m_pText->document());
    pLayout->addWidget(m_pText, 1);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CZaiProbe::accept);
    pLayout->addWidget(pButtons);
}

void CZaiProbe::SetProbeFont(const QFont& font)
{
    m_font = font;
}

void CZaiProbe::SetColors(COLORREF crText, COLORREF crBack)
{
    // Base and Text colour the read-only editor's text area and letters. Window and WindowText are
    // set to the same pair as well.
    QPalette pal = m_pText->palette();
    const QColor text(GetRValue(crText), GetGValue(crText), GetBValue(crText));
    const QColor back(GetRValue(crBack), GetGValue(crBack), GetBValue(crBack));
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::WindowText, text);
    m_pText->setPalette(pal);
    // The dialog gets the background colour too. Auto-fill makes it paint that colour behind the
    // editor and the OK button.
    QPalette own = palette();
    own.setColor(QPalette::Window, back);
    setPalette(own);
    setAutoFillBackground(true);
}

void CZaiProbe::SetPosition(int x, int y)
{
    m_x = x;
    m_y = y;
}

void CZaiProbe::GetPosition(int& x, int& y) const
{
    x = m_x;
    y = m_y;
}

QString CZaiProbe::GetPlainText() const
{
    return m_pText->toPlainText();
}

int CZaiProbe::FitLinePoints(int nStart, int nBoxHeight, const std::function<int(int)>& lineHeightAt)
{
    // The search steps down one point at a time and stops above kMinPoints. Example: start 12 in a
    // 180-pixel box. If the line is 21 pixels high at 12 points, 189 > 180, so 11 is tried. At 19
    // pixels, 171 <= 180, so 11 is returned. A start below kMinPoints is raised to it and returns
    // kMinPoints.
    for (int n = std::max(nStart, kMinPoints); n > kMinPoints; --n) {
        if (lineHeightAt(n) * 9 <= nBoxHeight)
            return n;
    }
    return kMinPoints;
}

int CZaiProbe::FitFontToBox(const QFont& font, int nBoxHeight)
{
    // pointSize() is not positive for a font sized in pixels, so the search then starts at 12
    // points.
    const int nStart = font.pointSize() > 0 ? font.pointSize() : 12;
    return FitLinePoints(nStart, nBoxHeight, [&font](int nPoints) {
        QFont f = font;
        f.setPointSize(nPoints);
        return QFontMetrics(f).boundingRect(QStringLiteral("My Notes")).height();
    });
}

void CZaiProbe::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The fit runs after the base show, so it measures the viewport at its shown height.
    m_nFitted = FitFontToBox(m_font, m_pText->viewport()->height());
    QFont f = m_font;
    f.setPointSize(m_nFitted);
    m_pText->document()->setDefaultFont(f);
    // The -1 defaults leave the dialog where Qt places it.
    if (m_x >= 0 && m_y >= 0)
        move(m_x, m_y);
}

void CZaiProbe::accept()
{
    // Only OK records the position, before the base accept, so GetPosition after the dialog closes
    // gives where it was left. Closing by other means keeps the old values.
    m_x = pos().x();
    m_y = pos().y();
    QDialog::accept();
}
