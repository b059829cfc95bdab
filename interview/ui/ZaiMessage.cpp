// CZaiMessage: rich text fitted to the box, placement, labels, colours and the Enter rule.
#include "interview/ui/ZaiMessage.h"

#include "common/ColorRefItem.h"
#include "interview/ui/RichTextBody.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Builds an opaque QColor from the red, green and blue bytes of a COLORREF.
QColor ToColor(COLORREF cr)
{
    return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

} // namespace

// Lays out the box that nTemplate chooses. Every template gets the text pane and OK, and any
// template other than IDD_TEXT also gets the warning icon. Only IDD_TRY_AGAIN gets the second
// button, so m_pCancel stays null for the others.
CZaiMessage::CZaiMessage(UINT nTemplate, QWidget* pParent)
    : QDialog(pParent)
    , m_nTemplate(nTemplate)
    , m_font(QStringLiteral("MS Sans Serif"), kDefaultPoints)
{
    setObjectName(QStringLiteral("ZaiMessage"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pBody = new QHBoxLayout;
    if (m_nTemplate != IDD_TEXT) {
        m_pPicture = new QLabel(this);
        m_pPicture->setObjectName(QStringLiteral("23060"));
        const int nSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        m_pPicture->setPixmap(
            style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(nSize));
        m_pPicture->setAlignment(Qt::AlignTop);
        pBody->addWidget(m_pPicture);
    }
    m_pText = new QTextEdit(this);
    m_pText->setObjectName(QStringLiteral("23059"));
    m_pText->setReadOnly(true);
    // The buttons keep the focus, so Enter reaches the box's own rule.
    m_pText->setFocusPolicy(Qt::NoFocus);
    m_pText->setFrameShape(QFrame::NoFrame);
    m_pText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both scroll bars are off, so text taller than the viewport would be clipped, not scrolled;
    // FitFont shrinks the font to the viewport's height to avoid that.
    m_pText->setMinimumSize(420, 160);
    pBody->addWidget(m_pText, 1);
    pLayout->addLayout(pBody, 1);

    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    m_pOk = new QPushButton(m_nTemplate == IDD_TRY_AGAIN ? tr("Use Anyway") : tr("OK"), this);
    m_pOk->setObjectName(QStringLiteral("IDOK"));
    // With autoDefault off, a focused button ignores Enter, so the key reaches keyPressEvent,
    // where EnterMeansOk decides.
    m_pOk->setAutoDefault(false);
    pButtons->addWidget(m_pOk);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    if (m_nTemplate == IDD_TRY_AGAIN) {
        m_pCancel = new QPushButton(tr("Try Again"), this);
        m_pCancel->setObjectName(QStringLiteral("IDCANCEL"));
        m_pCancel->setAutoDefault(false);
        pButtons->addWidget(m_pCancel);
        connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    pButtons->addStretch(1);
    pLayout->addLayout(pButtons);
}

void CZaiMessage::SetMessage(const QString& strText)
{
    m_strText = strText;
    CRichTextBody::Load(strText, m_pText->document());
}

void CZaiMessage::SetMessageFont(const QFont& font)
{
    m_font = font;
    // A font sized in pixels reports a point size of -1, and the fallback to kDefaultPoints gives
    // FitFont a real size to start from.
    if (m_font.pointSize() <= 0)
        m_font.setPointSize(kDefaultPoints);
}

// The back colour goes on the window, base and button roles and the text colour on their text
// roles, so the buttons and text pane match the box; autoFillBackground makes the dialog paint the
// Window colour.
void CZaiMessage::SetColors(COLORREF crText, COLORREF crBack)
{
    QPalette pal = palette();
    const QColor text = ToColor(crText);
    const QColor back = ToColor(crBack);
    for (QPalette::ColorRole role : { QPalette::Window, QPalette::Base, QPalette::Button })
        pal.setColor(role, back);
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        pal.setColor(role, text);
    setPalette(pal);
    setAutoFillBackground(true);
}

void CZaiMessage::SetLabels(const QString& strOk, const QString& strCancel)
{
    if (!strOk.isEmpty())
        m_pOk->setText(strOk);
    if (m_pCancel && !strCancel.isEmpty())
        m_pCancel->setText(strCancel);
}

QString CZaiMessage::GetPlainText() const
{
    return m_pText->toPlainText();
}

// Sizes are tried downward and kMinPoints itself is never measured. With nStart 18 and heights
// 200, 170 and 150 at 18, 17 and 16 against a 160 box, the result is 16; a start below kMinPoints
// returns kMinPoints at once.
int CZaiMessage::FitPoints(int nStart, int nBoxHeight, const std::function<int(int)>& heightAt)
{
    for (int n = std::max(nStart, kMinPoints); n > kMinPoints; --n) {
        if (heightAt(n) <= nBoxHeight)
            return n;
    }
    return kMinPoints;
}

QPoint CZaiMessage::Placement(const QRect& screen, const QSize& size)
{
    // A 1920-wide screen at x 0 and a 600-wide box give x 660; a box wider than the screen gets an
    // x left of the screen's edge.
    return QPoint(screen.x() + (screen.width() - size.width()) / 2, screen.y() + kTopY);
}

void CZaiMessage::FitFont()
{
    // A resize request taller than the box lowers the font a point at a time;
    // measuring a copy of the document at the box's width does the same at once.
    const int nWidth = std::max(1, m_pText->viewport()->width());
    const int nBox = m_pText->viewport()->height();
    QTextDocument* pDoc = m_pText->document();
    // Each trial lays out a clone, so the shown document keeps its font until a size is chosen;
    // the height is rounded to the nearest pixel.
    auto heightAt = [&](int nPoints) {
        std::unique_ptr<QTextDocument> copy(pDoc->clone());
        QFont f = m_font;
        f.setPointSize(nPoints);
        copy->setDefaultFont(f);
        copy->setTextWidth(nWidth);
        return static_cast<int>(copy->size().height() + 0.5);
    };
    // Fitting starts from m_font's size, not the last fitted one, so a later show can grow the
    // text again.
    m_nFitted = FitPoints(m_font.pointSize(), nBox, heightAt);
    QFont f = m_font;
    f.setPointSize(m_nFitted);
    pDoc->setDefaultFont(f);
}

void CZaiMessage::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The font is fitted before the box is placed from its frame size, and OK takes the focus so
    // that a first Enter means OK.
    FitFont();
    const QScreen* pScreen = screen() ? screen() : QApplication::primaryScreen();
    if (pScreen)
        move(Placement(pScreen->availableGeometry(), frameGeometry().size()));
    m_pOk->setFocus();
}

void CZaiMessage::keyPressEvent(QKeyEvent* e)
{
    // Return and Enter both end the box: accepted when OK has the focus, rejected otherwise. Other
    // keys, Escape among them, get QDialog's handling.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (EnterMeansOk(focusWidget() == m_pOk))
            accept();
        else
            reject();
        return;
    }
    QDialog::keyPressEvent(e);
}
