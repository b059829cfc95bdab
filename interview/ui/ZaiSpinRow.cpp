// The spin field and the row of step buttons around it.
#include "interview/ui/ZaiSpinRow.h"

#include "interview/ui/ZaiStatic.h"
#include "interview/ui/ZaiTextButton.h"
#include "interview/ui/ZaiTextEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>

#include <utility>

namespace {

QColor ToColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

// The screen has one beep (ZaiBeep); the spin rows go through it.
void ZaiSpinBeep()
{
    ZaiBeep();
}

std::function<void()> ZaiSetSpinBeep(std::function<void()> beep)
{
    return ZaiSetBeepHandler(std::move(beep));
}

CZaiSpinField::CZaiSpinField(QWidget* pParent)
    : QLineEdit(pParent)
{
}

void CZaiSpinField::SetUp(
    const ZaiSpinFormat& fmt, QObject* pScreen, const std::vector<CColorRefItem>& colors)
{
    // The format and screen set here are read by every later step, key and ShowValue, so SetUp has
    // to come first. After the screen object is destroyed, Notify and StepBy send nothing, because
    // m_pScreen.data() is then null.
    m_fmt = fmt;
    m_pScreen = pScreen;
    // A longer text would show only in part while the check reads all of it.
    setMaxLength(CZaiSpinLogic::TextLimit(fmt));
    // Colour item 4 is used when the table has at least five entries; otherwise a default
    // CColorRefItem(4) is used. Its foreground colours the text and its background fills the
    // field.
    const CColorRefItem item = colors.size() > 4 ? colors[4] : CColorRefItem(4);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, ToColor(item.m_crForeground));
    pal.setColor(QPalette::Base, ToColor(item.m_crBackground));
    setPalette(pal);
}

void CZaiSpinField::StepBy(int nDirection, bool bBig)
{
    // The text Step returns is set even when it asks for a beep. A step that hits a limit still
    // shows whatever Step produced.
    const ZaiSpinStep step = CZaiSpinLogic::Step(text(), nDirection, bBig, m_fmt);
    if (step.bBeep)
        ZaiSpinBeep();
    setText(step.strText);
    // A step is the user's answer as much as a typed one.
    setModified(true);
    // wParam is 1 when the stepped text holds a value and 0 when it does not. The event is sent
    // synchronously, so the screen has updated before StepBy returns.
    if (m_pScreen)
        CZaiParamMessage::Send(m_pScreen.data(), ZAI_MSG_RESPONSE_CHANGED, step.bHasValue ? 1 : 0, 0, this);
}

void CZaiSpinField::ShowValue(LONG lValue)
{
    // QLineEdit::setText clears the modified flag. A value shown here therefore counts as the
    // screen's own, and the first 12-hour key typed afterwards replaces it rather than editing it.
    setText(CZaiSpinLogic::Show(lValue, m_fmt));
}

void CZaiSpinField::Notify()
{
    if (m_pScreen)
        CZaiParamMessage::Send(m_pScreen.data(), ZAI_MSG_RESPONSE_CHANGED,
            CZaiSpinLogic::HasValue(text(), m_fmt) ? 1 : 0, 0, this);
}

// The row's buttons deliver their step messages here. A message event with one of the four step
// codes is consumed as a step. Any other event, including other message codes, goes on to
// QLineEdit.
bool CZaiSpinField::event(QEvent* pEvent)
{
    if (auto* pMessage = dynamic_cast<CWindowMessage*>(pEvent)) {
        switch (pMessage->Message()) {
        case ZAI_MSG_SPIN_UP:
            StepBy(1, false);
            return true;
        case ZAI_MSG_SPIN_DOWN:
            StepBy(-1, false);
            return true;
        case ZAI_MSG_SPIN_BIG_UP:
            StepBy(1, true);
            return true;
        case ZAI_MSG_SPIN_BIG_DOWN:
            StepBy(-1, true);
            return true;
        default:
            break;
        }
    }
    return QLineEdit::event(pEvent);
}

void CZaiSpinField::keyPressEvent(QKeyEvent* pEvent)
{
    const QString strKey = pEvent->text();
    // Backspace and Delete take an hour's last digit, and with it the designator.
    if (m_fmt.Is12Hour() && (pEvent->key() == Qt::Key_Backspace || pEvent->key() == Qt::Key_Delete)) {
        // The text counts as fresh when all of it is selected or the user has not changed it since
        // the screen set it. QChar(8) stands for both Backspace and Delete, and any beep
        // Type12Hour asks for is ignored on this path.
        const bool bReplace = (hasSelectedText() && selectedText() == text()) || !isModified();
        setText(CZaiSpinLogic::Type12Hour(text(), bReplace, QChar(8), m_fmt).strText);
        setModified(true);
        Notify();
        return;
    }
    // Keys without a character (arrows, Home, Delete, Tab) edit and move as usual.
    if (strKey.isEmpty() || pEvent->key() == Qt::Key_Backspace || pEvent->key() == Qt::Key_Delete
        || pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter || pEvent->key() == Qt::Key_Tab
        || pEvent->key() == Qt::Key_Backtab || pEvent->key() == Qt::Key_Escape) {
        // The text is compared before and after, so only a real edit notifies the screen. Cursor
        // moves, Tab and Escape do not.
        const QString strBefore = text();
        QLineEdit::keyPressEvent(pEvent);
        if (text() != strBefore)
            Notify();
        return;
    }
    // Only the first character of the key's text is used.
    const QChar ch = strKey.front();
    if (ch == QLatin1Char('>') || ch == QLatin1Char('<')) {
        StepBy(ch == QLatin1Char('>') ? 1 : -1, false);
        return;
    }
    // This test comes before the sign test. A format with both flags therefore steps on '+' and
    // '-' and never changes its sign.
    if ((ch == QLatin1Char('+') || ch == QLatin1Char('-')) && (m_fmt.dwFlags & ZAI_SPIN_PLUS_STEPS)) {
        StepBy(ch == QLatin1Char('+') ? 1 : -1, false);
        return;
    }
    if ((ch == QLatin1Char('+') || ch == QLatin1Char('-')) && (m_fmt.dwFlags & ZAI_SPIN_SIGN)) {
        QString str = text();
        // With "12", '-' gives "-12" and the caret goes to 1. With "-12", either '+' or '-' gives
        // "12" and the caret goes to 0. '+' on an unsigned number beeps.
        const bool bNegative = str.startsWith(QLatin1Char('-'));
        if (ch == QLatin1Char('+') && !bNegative) {
            ZaiSpinBeep();
            return;
        }
        str = bNegative ? str.mid(1) : QLatin1Char('-') + str;
        // Adding the sign must not pass the width. With a limit of 3, "123" becomes "-123" at
        // length 4, so the key beeps and the text stays "123".
        if (str.size() > maxLength()) {
            ZaiSpinBeep();
            return;
        }
        setText(str);
        setModified(true);
        setCursorPosition(bNegative ? 0 : 1);
        Notify();
        return;
    }
    // An hour on a 12-hour clock is typed as its digits; the field shows its
    // designator beside them, which a letter changes.
    if (m_fmt.Is12Hour()) {
        // What the screen put there (a default, the recorded hour) gives way to the first key.
        const bool bReplace = (hasSelectedText() && selectedText() == text()) || !isModified();
        // Type12Hour returns the new text and caret position. When it asks for a beep, the field
        // is left exactly as it was.
        const ZaiSpinTyped typed = CZaiSpinLogic::Type12Hour(text(), bReplace, ch, m_fmt);
        if (typed.bBeep) {
            ZaiSpinBeep();
            return;
        }
        setText(typed.strText);
        setCursorPosition(typed.nCaret);
        setModified(true);
        Notify();
        return;
    }
    // A character past the part's width beeps, as one the field does not take.
    if (!CZaiSpinLogic::AcceptsChar(ch, m_fmt) || (!hasSelectedText() && text().size() >= maxLength())) {
        ZaiSpinBeep();
        return;
    }
    // Notify runs after every accepted key, even if QLineEdit left the text unchanged.
    QLineEdit::keyPressEvent(pEvent);
    Notify();
}

CZaiSpinRow CZaiSpinRow::Create(QWidget* pParent, const ZaiSpinRowRects& rects, const QString& strLabel,
    const ZaiSpinFormat& fmt, QObject* pScreen, const std::vector<CColorRefItem>& colors,
    const QFont& fieldFont, const QFont& labelFont, bool bTextured)
{
    CZaiSpinRow row;
    // A label is made only when there is both label text and a rectangle for it; otherwise pLabel
    // stays null. It uses colour item 0, or a default item 0 when the table is empty.
    if (!strLabel.isEmpty() && !rects.label.isEmpty()) {
        row.pLabel = new CZaiStatic(pParent);
        row.pLabel->SetColorItem(colors.empty() ? CColorRefItem(0) : colors[0]);
        row.pLabel->SetTextured(bTextured);
        row.pLabel->SetTextFont(labelFont);
        row.pLabel->SetText(strLabel + QLatin1Char(':'));
        row.pLabel->setGeometry(rects.label);
    }
    row.pField = new CZaiSpinField(pParent);
    row.pField->SetUp(fmt, pScreen, colors);
    row.pField->setFont(fieldFont);
    row.pField->setGeometry(rects.field);

    // The lambda captures row by reference and targets row.pField. The field must therefore exist
    // before any button is made. No mask is passed, and the table's items 8 to 10 colour the
    // buttons.
    auto button = [&](const QRect& rc, const char* pszLabel, int nMessage) {
        auto* pButton = new CZaiTextButton(pParent);
        pButton->SetUp(labelFont, nullptr, colors);
        pButton->setGeometry(rc);
        // The arrow labels are kept as they stand. The font may shrink until each arrow fits its
        // button.
        pButton->FitText(QString::fromLatin1(pszLabel), CZaiTextButton::ALIGN_CENTER, true);
        pButton->SetMessage(row.pField, nMessage);
        return pButton;
    };
    row.pBigDown = button(rects.bigDown, "<<", ZAI_MSG_SPIN_BIG_DOWN);
    row.pDown = button(rects.down, "<", ZAI_MSG_SPIN_DOWN);
    row.pUp = button(rects.up, ">", ZAI_MSG_SPIN_UP);
    row.pBigUp = button(rects.bigUp, ">>", ZAI_MSG_SPIN_BIG_UP);
    return row;
}

std::vector<QWidget*> CZaiSpinRow::Pieces() const
{
    std::vector<QWidget*> pieces;
    if (pLabel)
        pieces.push_back(pLabel);
    // The label comes first, then "<<", "<", ">" and ">>". The field is left out.
    for (QWidget* p : { static_cast<QWidget*>(pBigDown), static_cast<QWidget*>(pDown),
             static_cast<QWidget*>(pUp), static_cast<QWidget*>(pBigUp) })
        pieces.push_back(p);
    return pieces;
}
