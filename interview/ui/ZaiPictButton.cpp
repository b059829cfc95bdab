// CZaiPictButton: choosing and stretching the button's picture, and its focus frames.
#include "interview/ui/ZaiPictButton.h"

#include "interview/ui/Palette.h"
#include "interview/ui/ZaiAnswerLayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOption>

CZaiPictButton::CZaiPictButton(QWidget* pParent)
    : CZaiButtonBase(pParent)
{
}

// Each slot is decoded on its own, and an empty array gives a null image without calling GetDDB.
// With three non-empty arrays of which one fails to decode, the result is 2.
int CZaiPictButton::SetBitmaps(const std::array<QByteArray, 4>& dibs)
{
    int nDecoded = 0;
    for (size_t i = 0; i < dibs.size(); ++i) {
        m_pictures[i] = dibs[i].isEmpty() ? QImage() : GetDDB(dibs[i]);
        if (!m_pictures[i].isNull())
            ++nDecoded;
    }
    update();
    return nDecoded;
}

void CZaiPictButton::SetPictures(const std::array<QImage, 4>& pictures)
{
    m_pictures = pictures;
    update();
}

bool CZaiPictButton::HasPicture(int nPicture) const
{
    // An index outside 0..3 answers false instead of reading past the array.
    return nPicture >= 0 && nPicture < 4 && !m_pictures[static_cast<size_t>(nPicture)].isNull();
}

void CZaiPictButton::SetLabel(const QString& strLabel)
{
    m_strLabel = strLabel;
    // The hot key comes from the label's mnemonic, and the base button's text is set to the same
    // label.
    SetHotKey(CZaiAnswerLayout::Mnemonic(strLabel));
    setText(strLabel);
    update();
}

// Pressed beats focused, and focused beats disabled. A focused button held down shows the pressed
// picture when there is one, else the focused one. The normal picture may itself be null, and then
// paintEvent draws the plain face.
int CZaiPictButton::ChoosePicture(
    bool bPressed, bool bFocused, bool bEnabled, const std::array<bool, 4>& present)
{
    if (bPressed && present[PICT_PRESSED])
        return PICT_PRESSED;
    if (bFocused && present[PICT_FOCUSED])
        return PICT_FOCUSED;
    if (!bEnabled && present[PICT_DISABLED])
        return PICT_DISABLED;
    return PICT_NORMAL;
}

int CZaiPictButton::CurrentPicture() const
{
    std::array<bool, 4> present {};
    for (size_t i = 0; i < present.size(); ++i)
        present[i] = !m_pictures[i].isNull();
    return ChoosePicture(isDown(), hasFocus(), isEnabled(), present);
}

// For a 100 by 80 button with a frame of 3, the first frame is 94 by 74 at (3,3). Both sides are
// above 50, so a second frame of 90 by 70 follows. A rect made invalid by a wide frame is dropped.
std::vector<QRect> CZaiPictButton::FocusFrames(const QRect& rcButton, int nFocusFrame)
{
    std::vector<QRect> frames;
    const QRect first = rcButton.adjusted(nFocusFrame, nFocusFrame, -nFocusFrame, -nFocusFrame);
    if (first.isValid())
        frames.push_back(first);
    if (rcButton.width() > kLargeButton && rcButton.height() > kLargeButton) {
        const QRect second = first.adjusted(2, 2, -2, -2);
        if (second.isValid())
            frames.push_back(second);
    }
    return frames;
}

void CZaiPictButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& picture = m_pictures[static_cast<size_t>(CurrentPicture())];
    if (!picture.isNull()) {
        // The picture is stretched over the whole button, aspect ratio ignored.
        painter.drawImage(rect(), picture);
    } else {
        // No picture: a plain button with the label, so the answer stays usable.
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        const QString strText
            = m_strCaption.isEmpty() ? CZaiAnswerLayout::DisplayText(m_strLabel) : m_strCaption;
        // The label comes down in size until it fits inside the button's frame.
        QFont font = this->font();
        const QRect room = rect().adjusted(kLabelInset, kLabelInset, -kLabelInset, -kLabelInset);
        // A font sized in points reports no pixel size, so it gets one from its metric height
        // before the loop can step it down.
        if (font.pixelSize() <= 0)
            font.setPixelSize(std::max(1, QFontMetrics(font).height()));
        // Shrinks one pixel at a time and stops at kMinLabelPixels even if the text still
        // overflows. The size reached is kept for LabelPixels().
        while (font.pixelSize() > kMinLabelPixels
            && (QFontMetrics(font).horizontalAdvance(strText) > room.width()
                || QFontMetrics(font).height() > room.height()))
            font.setPixelSize(font.pixelSize() - 1);
        m_nLabelPixels = font.pixelSize();
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        painter.setFont(font);
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(room, Qt::AlignCenter, strText);
    }
    // The focus frames are drawn over either face, picture or plain.
    if (hasFocus()) {
        for (const QRect& frame : FocusFrames(rect(), m_nFocusFrame)) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = frame;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }
}

// Repaints because CurrentPicture and the focus frames both depend on hasFocus().
void CZaiPictButton::focusInEvent(QFocusEvent* pEvent)
{
    CZaiButtonBase::focusInEvent(pEvent);
    update();
}

// Repaints so the focused picture and the frames go away.
void CZaiPictButton::focusOutEvent(QFocusEvent* pEvent)
{
    CZaiButtonBase::focusOutEvent(pEvent);
    update();
}
