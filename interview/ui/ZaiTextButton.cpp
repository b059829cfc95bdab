// CZaiTextButton: label fitting, the check-style answer mask and painting; CZaiButtonBase and
// CZaiParamMessage.
#include "interview/ui/ZaiTextButton.h"

#include "interview/ui/ZaiAnswerLayout.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cstdlib>

namespace {

QColor ToColor(COLORREF cr)
{
    return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

QColor SysColor(int nIndex)
{
    return ToColor(CColorRefItem::GetSysColor(nIndex));
}

} // namespace

// ---- CZaiParamMessage ----

bool CZaiParamMessage::Send(QObject* pTarget, int nMessage, qintptr wParam, qintptr lParam, QObject* pFrom)
{
    // Send returns false only for a null target; otherwise it returns true whatever the target did
    // with the event. The event lives on the stack and is delivered before Send returns.
    if (!pTarget)
        return false;
    CZaiParamMessage msg(nMessage, wParam, lParam, pFrom);
    QCoreApplication::sendEvent(pTarget, &msg);
    return true;
}

void CZaiParamMessage::Post(QObject* pTarget, int nMessage, qintptr wParam, qintptr lParam, QObject* pFrom)
{
    // The posted event is created on the heap, and Qt's event queue deletes it after delivery. A
    // null target posts nothing.
    if (pTarget)
        QCoreApplication::postEvent(pTarget, new CZaiParamMessage(nMessage, wParam, lParam, pFrom));
}

// ---- CZaiButtonBase ----

CZaiButtonBase::CZaiButtonBase(QWidget* pParent)
    : QAbstractButton(pParent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Every click, including one made by a hot key, sends the stored message.
    connect(this, &QAbstractButton::clicked, this, &CZaiButtonBase::SendStoredMessage);
}

void CZaiButtonBase::SetMessage(QObject* pTarget, int nMessage, qintptr wParam, qintptr lParam)
{
    m_pTarget = pTarget;
    m_nMessage = nMessage;
    m_wParam = wParam;
    m_lParam = lParam;
}

void CZaiButtonBase::SendStoredMessage()
{
    // Message 0 means none, so the button clicks without sending anything.
    if (m_nMessage != 0)
        CZaiParamMessage::Send(m_pTarget.data(), m_nMessage, m_wParam, m_lParam, this);
}

bool CZaiButtonBase::ActivateHotKey(QWidget* pWindow, QChar ch)
{
    if (!pWindow || ch.isNull())
        return false;
    const QChar key = ch.toUpper();
    const QWidget* pFocus = pWindow->focusWidget();
    const QList<CZaiButtonBase*> all = pWindow->findChildren<CZaiButtonBase*>();
    std::vector<CZaiButtonBase*> matching;
    // Where the focused button stands among the matching ones: the search starts after it.
    size_t nStart = 0;
    for (CZaiButtonBase* pButton : all) {
        const bool bMatches = pButton->GetHotKey() == key && pButton->isVisible() && pButton->isEnabled();
        if (bMatches)
            matching.push_back(pButton);
        if (pButton == pFocus)
            nStart = matching.size();
    }
    if (matching.empty())
        return false;
    CZaiButtonBase* pChosen = matching[nStart % matching.size()];
    pChosen->setFocus(Qt::ShortcutFocusReason);
    pChosen->click();
    return true;
}

void CZaiButtonBase::keyPressEvent(QKeyEvent* pEvent)
{
    // Shift and the keypad modifier are ignored, so a capital letter or a keypad digit still
    // counts. A key with Ctrl or Alt goes straight to QAbstractButton.
    const Qt::KeyboardModifiers mods = pEvent->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString strText = pEvent->text();
    if (mods == Qt::NoModifier && strText.size() == 1 && strText.at(0).isLetterOrNumber()) {
        if (ActivateHotKey(window(), strText.at(0))) {
            pEvent->accept();
            return;
        }
    }
    QAbstractButton::keyPressEvent(pEvent);
}

// ---- CZaiTextButton ----

CZaiTextButton::CZaiTextButton(QWidget* pParent)
    : CZaiButtonBase(pParent)
{
    // The default setup has no font information, no mask and no colour table, so it uses the
    // default face and height and the system colours.
    SetUp(nullptr, nullptr, {});
}

void CZaiTextButton::SetUp(
    const CRichFontInfo* pFont, DWORD* pdwMask, const std::vector<CColorRefItem>& colors)
{
    QFont font(QString::fromLatin1(kDefaultFace));
    font.setPixelSize(kDefaultFontHeight);
    if (pFont) {
        VekLogFont lf;
        // A DPI of 96 is used when the widget reports none. Each logical font field overrides the
        // default only when it is set: a non-empty face, a non-zero height (taken as its absolute
        // value, at least 1), or a positive weight, which counts as bold from 600 up.
        pFont->GetLogicalFont(logicalDpiY() > 0 ? logicalDpiY() : 96, &lf);
        if (!lf.faceName.isEmpty())
            font.setFamily(lf.faceName);
        if (lf.height != 0)
            font.setPixelSize(std::max<int>(1, std::abs(static_cast<int>(lf.height))));
        if (lf.weight > 0)
            font.setWeight(lf.weight >= 600 ? QFont::Bold : QFont::Normal);
        font.setItalic(lf.italic);
        font.setUnderline(lf.underline);
    }
    SetUp(font, pdwMask, colors);
}

void CZaiTextButton::SetUp(const QFont& font, DWORD* pdwMask, const std::vector<CColorRefItem>& colors)
{
    m_font = font;
    // Fitting and the check-box room work in pixels. A font sized in points reports a pixel size
    // of -1, so it falls back to kDefaultFontHeight.
    if (m_font.pixelSize() <= 0)
        m_font.setPixelSize(kDefaultFontHeight);
    m_nFontHeight = m_font.pixelSize();
    m_pdwMask = pdwMask;

    // System colours come first. Items 8, 9 and 10 then replace the normal, pressed and disabled
    // colours when the table is long enough.
    m_crFace = SysColor(CColorRefItem::COLOR_BTNFACE);
    m_crText = SysColor(CColorRefItem::COLOR_BTNTEXT);
    m_crSelFace = SysColor(CColorRefItem::COLOR_HIGHLIGHT);
    m_crSelText = SysColor(CColorRefItem::COLOR_SCROLLBAR);
    m_crShadow = SysColor(CColorRefItem::COLOR_BTNSHADOW);
    // Without a disabled colour item, disabled labels are drawn in the shadow
    // colour: the button face colour would make them vanish.
    m_crDisabled = m_crShadow;
    m_crDisabledFace = SysColor(CColorRefItem::COLOR_BTNFACE);
    if (colors.size() > 8) {
        m_crText = ToColor(colors[8].m_crForeground);
        m_crFace = ToColor(colors[8].m_crBackground);
    }
    if (colors.size() > 9) {
        m_crSelText = ToColor(colors[9].m_crForeground);
        m_crSelFace = ToColor(colors[9].m_crBackground);
    }
    if (colors.size() > 10) {
        m_crDisabled = ToColor(colors[10].m_crForeground);
        m_crDisabledFace = ToColor(colors[10].m_crBackground);
    }
    // A button with a mask keeps its normal colours while pressed.
    if (pdwMask) {
        m_crSelFace = m_crFace;
        m_crSelText = m_crText;
    }
    PlaceText();
    update();
}

void CZaiTextButton::SetCheckAnswer(int nIndex, QObject* pScreen, bool bEmptyAllowed)
{
    m_nIndex = nIndex;
    m_pScreen = pScreen;
    m_bEmptyAllowed = bEmptyAllowed;
    // The checked state is read from bit nIndex of the mask. An index outside 0 to 31 leaves
    // m_bChecked as it was.
    if (m_pdwMask && nIndex >= 0 && nIndex < 32)
        m_bChecked = (*m_pdwMask & (DWORD(1) << nIndex)) != 0;
    update();
}

QRect CZaiTextButton::TextArea() const
{
    QRect rc = rect().adjusted(kTextInset, kTextInset, -kTextInset, -kTextInset);
    // Check-style buttons keep room on the left for the box: the smaller of three font heights and
    // half the width. With a font of 20 pixels and a width of 100, that room is 50.
    if (IsCheckStyle())
        rc.setLeft(rc.left() + std::min(3 * m_nFontHeight, width() / 2));
    return rc;
}

int CZaiTextButton::DrawFlags() const
{
    // A label kept with its marker is drawn as it stands: on a keyboard key the
    // "&" is the character the key types, and a lone "&" read as a key-letter
    // marker would leave the key blank.
    int flags = Qt::TextWordWrap;
    // Any alignment other than left or right is centred. The text is always top-aligned here, and
    // PlaceText centres it vertically through its y position.
    switch (m_nAlign) {
    case ALIGN_LEFT:
        flags |= Qt::AlignLeft;
        break;
    case ALIGN_RIGHT:
        flags |= Qt::AlignRight;
        break;
    default:
        flags |= Qt::AlignHCenter;
        break;
    }
    return flags | Qt::AlignTop;
}

QSize CZaiTextButton::Measure(const QFont& font, const QRect& area) const
{
    // QFontMetrics takes a non-const paint device, so this has to be cast.
    const QFontMetrics metrics(font, const_cast<CZaiTextButton*>(this));
    return metrics.boundingRect(QRect(0, 0, area.width(), area.height()), DrawFlags(), m_strLabel).size();
}

int CZaiTextButton::FitText(const QString& strText, int nAlign, bool bKeepMarker)
{
    m_nAlign = nAlign;
    m_bKeepMarker = bKeepMarker;
    // The hot key is taken from the text with its marker either way. Only the drawn label drops
    // the marker.
    m_strLabel = bKeepMarker ? strText : CZaiAnswerLayout::DisplayText(strText);
    SetHotKey(CZaiAnswerLayout::Mnemonic(strText));
    // The label with its marker gives the button its Alt shortcut as well.
    setText(strText);

    // Fitting starts at the font's pixel size and lowers it by kShrinkStep until the label fits
    // its area. It never goes below 1, and 1 is accepted even if the label still does not fit.
    // m_nFontHeight is set on each pass because TextArea reads it for a check-style button.
    int nHeight = std::max(1, m_font.pixelSize());
    for (;;) {
        QFont trial(m_font);
        trial.setPixelSize(nHeight);
        m_nFontHeight = nHeight; // the check-box room follows the font
        const QRect room = TextArea();
        const QSize used = Measure(trial, room);
        if ((used.width() <= room.width() && used.height() <= room.height()) || nHeight <= 1)
            break;
        nHeight = std::max(1, nHeight - kShrinkStep);
    }
    m_font.setPixelSize(nHeight);
    m_nFontHeight = nHeight;
    PlaceText();
    update();
    return nHeight;
}

void CZaiTextButton::SetFontHeight(int nHeight)
{
    m_nFontHeight = std::max(1, nHeight);
    m_font.setPixelSize(m_nFontHeight);
    PlaceText();
    update();
}

void CZaiTextButton::PlaceText()
{
    const QRect area = TextArea();
    // An empty area leaves an empty text rectangle, so nothing is drawn.
    if (area.width() <= 0 || area.height() <= 0) {
        m_rcText = QRect();
        return;
    }
    const QSize used = Measure(m_font, area);
    const QFontMetrics metrics(m_font, this);
    int nAlign = m_nAlign;
    // A short one-line label would sit oddly at the left of a wide button.
    if (nAlign == ALIGN_LEFT && used.height() <= metrics.height() && used.width() < width() / 2)
        nAlign = ALIGN_CENTER;
    int x = area.left();
    if (nAlign == ALIGN_CENTER)
        x = area.left() + (area.width() - used.width()) / 2;
    else if (nAlign == ALIGN_RIGHT)
        x = area.right() + 1 - used.width();
    // A label taller than its area is clamped to the top instead of being shifted upwards. With an
    // area 30 pixels high and a label 50 high, y is the area's top.
    const int y = area.top() + std::max(0, (area.height() - used.height()) / 2);
    m_rcText = QRect(x, y, used.width(), used.height());
    m_bCentred = nAlign == ALIGN_CENTER;
}

void CZaiTextButton::SetChecked(bool bChecked)
{
    m_bChecked = bChecked;
    // The mask bit is written back only for an index from 0 to 31.
    if (m_pdwMask && m_nIndex >= 0 && m_nIndex < 32) {
        const DWORD bit = DWORD(1) << m_nIndex;
        *m_pdwMask = bChecked ? (*m_pdwMask | bit) : (*m_pdwMask & ~bit);
    }
    update();
}

void CZaiTextButton::Toggle()
{
    SetChecked(!m_bChecked);
    // wParam is 1 when any bit of the mask is set, or when an empty answer is allowed. Without a
    // mask, only bEmptyAllowed decides.
    const bool bAny = m_pdwMask && *m_pdwMask != 0;
    CZaiParamMessage::Send(
        m_pScreen.data(), ZAI_MSG_RESPONSE_CHANGED, (bAny || m_bEmptyAllowed) ? 1 : 0, 0, this);
}

bool CZaiTextButton::event(QEvent* pEvent)
{
    if (static_cast<int>(pEvent->type()) == ZAI_MSG_TOGGLE) {
        Toggle();
        return true;
    }
    return CZaiButtonBase::event(pEvent);
}

void CZaiTextButton::resizeEvent(QResizeEvent* pEvent)
{
    CZaiButtonBase::resizeEvent(pEvent);
    // The text rectangle depends on the button's size, so it is placed again after every resize.
    PlaceText();
}

void CZaiTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool bEnabled = isEnabled();
    const bool bPressed = isDown();
    QColor crFace = bPressed ? m_crSelFace : m_crFace;
    // The disabled face wins over the pressed one.
    if (!bEnabled)
        crFace = m_crDisabledFace;
    const QRect rc = rect();
    painter.fillRect(rc, crFace);

    // The push-button frame, sunk while pressed.
    const QColor crLight = crFace.lighter(160);
    // The top and left edges are light and the bottom and right are shadowed; pressing swaps them.
    // A darker second line inside the bottom and right edges adds depth.
    const QColor crTopLeft = bPressed ? m_crShadow : crLight;
    const QColor crBottomRight = bPressed ? crLight : m_crShadow;
    painter.setPen(crTopLeft);
    painter.drawLine(rc.topLeft(), rc.topRight());
    painter.drawLine(rc.topLeft(), rc.bottomLeft());
    painter.setPen(crBottomRight);
    painter.drawLine(rc.bottomLeft(), rc.bottomRight());
    painter.drawLine(rc.topRight(), rc.bottomRight());
    painter.setPen(crBottomRight.darker(150));
    painter.drawLine(rc.bottomLeft() + QPoint(1, -1), rc.bottomRight() + QPoint(-1, -1));
    painter.drawLine(rc.topRight() + QPoint(-1, 1), rc.bottomRight() + QPoint(-1, -1));

    const QColor crText = !bEnabled ? m_crDisabled : (bPressed ? m_crSelText : m_crText);
    if (IsCheckStyle()) {
        const int nRoom = std::min(3 * m_nFontHeight, width() / 2);
        // The box is the font height, capped by the room minus 4 and by the inner height, and at
        // least 6 pixels. With a font of 20 and a width of 100, the room is 50 and the box is at
        // most 20.
        const int nBox = std::max(6, std::min({ m_nFontHeight, nRoom - 4, height() - 2 * kTextInset }));
        const QRect box(kTextInset + (nRoom - nBox) / 2, (height() - nBox) / 2, nBox, nBox);
        painter.fillRect(box, bEnabled ? QColor(Qt::white) : crFace);
        painter.setPen(QPen(crText, 1));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        if (m_bChecked) {
            QPen pen(crText, std::max(2, nBox / 7));
            painter.setPen(pen);
            // The tick is inset by a fifth of the box on each side and drawn as two strokes. The
            // pen is at least 2 pixels wide.
            const QRect in = box.adjusted(nBox / 5, nBox / 5, -nBox / 5, -nBox / 5);
            painter.drawLine(
                QPoint(in.left(), in.center().y()), QPoint(in.left() + in.width() / 3, in.bottom()));
            painter.drawLine(QPoint(in.left() + in.width() / 3, in.bottom()), in.topRight());
        }
    }

    painter.setFont(m_font);
    painter.setPen(crText);
    int flags = DrawFlags() & ~(Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter);
    // Horizontal alignment follows PlaceText's decision, which may have turned a left label into a
    // centred one.
    flags |= m_bCentred ? Qt::AlignHCenter : m_nAlign == ALIGN_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(m_rcText.adjusted(0, 0, 1, 1), flags, m_strLabel);

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // The focus frame is drawn just inside kInnerInset and filled with the current face
        // colour.
        option.rect = rc.adjusted(kInnerInset + 1, kInnerInset + 1, -kInnerInset - 1, -kInnerInset - 1);
        option.backgroundColor = crFace;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
