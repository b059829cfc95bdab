// CZaiNumEdit: the number entry; its rules are CZaiNumLogic's, this class forwards keys and messages to them.
#include "interview/ui/ZaiNumEdit.h"

#include "interview/ui/ZaiTextButton.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPalette>

namespace {

// Builds an opaque colour from the red, green and blue bytes of the COLORREF.
QColor ToQColor(COLORREF cr)
{
    return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

} // namespace

void ZaiColorEntry(QLineEdit* pEdit, const std::vector<CColorRefItem>& colors)
{
    // Item 4 of the table is the entry's; with a null edit or four or fewer items the palette is
    // left as it is.
    constexpr std::size_t kEntryColors = 4;
    if (!pEdit || colors.size() <= kEntryColors)
        return;
    const CColorRefItem& item = colors[kEntryColors];
    QPalette palette = pEdit->palette();
    palette.setColor(QPalette::Text, ToQColor(item.m_crForeground));
    palette.setColor(QPalette::Base, ToQColor(item.m_crBackground));
    pEdit->setPalette(palette);
}

CZaiNumEdit::CZaiNumEdit(QWidget* pParent)
    : QLineEdit(pParent)
{
    // Text arrives only through the character rules: no pasting or dropping past them.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
}

void CZaiNumEdit::SetUp(const ZaiNumSetup& setup, QObject* pScreen, const std::vector<CColorRefItem>& colors)
{
    // The logic is replaced before setMaxLength because TextLimit is computed from the new setup;
    // QLineEdit then refuses anything longer on its own.
    m_logic = CZaiNumLogic(setup);
    m_pScreen = pScreen;
    setMaxLength(m_logic.TextLimit());
    ZaiColorEntry(this, colors);
}

void CZaiNumEdit::TypeChar(QChar ch)
{
    // With no selection both ends sit at the caret, so the logic treats the character as an
    // insertion there.
    ZaiNumState state;
    state.strText = text();
    if (hasSelectedText()) {
        state.nSelStart = selectionStart();
        state.nSelEnd = selectionEnd();
    } else {
        state.nSelStart = state.nSelEnd = cursorPosition();
    }
    const ZaiNumTyped typed = m_logic.TypeChar(state, ch);
    // '<', '>' and stepping '+' or '-' leave the text to StepBy, which sends its own 0x7C22;
    // returning here keeps the screen from getting a second one.
    if (typed.nStep != 0) {
        StepBy(typed.nStep, false);
        return;
    }
    // A refused character changes nothing but the screen is still told, through Notify below,
    // whether the text holds a digit.
    if (typed.bBeep) {
        ZaiNumBeep();
    } else {
        // setText puts the caret at the end, so the logic's selection or caret is applied
        // afterwards.
        setText(typed.state.strText);
        if (typed.state.nSelStart != typed.state.nSelEnd)
            setSelection(typed.state.nSelStart, typed.state.nSelEnd - typed.state.nSelStart);
        else
            setCursorPosition(typed.state.nSelEnd);
    }
    Notify();
}

void CZaiNumEdit::StepBy(int nDirection, bool bBig)
{
    // At a limit the step gives an empty text with bBeep, so the entry is emptied and the screen
    // hears 0 unless empty answers are allowed.
    const ZaiNumStep step = m_logic.Step(text(), nDirection, bBig);
    if (step.bBeep)
        ZaiNumBeep();
    setText(step.strText);
    setCursorPosition(static_cast<int>(step.strText.size()));
    CZaiParamMessage::Send(m_pScreen.data(), ZAI_MSG_RESPONSE_CHANGED, NextOffered(step.bHasValue), 0, this);
}

void CZaiNumEdit::ClearEntry()
{
    // Deleting the selection empties the field; the focus is taken back because Clear is a button.
    selectAll();
    del();
    setFocus();
    CZaiParamMessage::Send(m_pScreen.data(), ZAI_MSG_RESPONSE_CHANGED, NextOffered(false), 0, this);
}

int CZaiNumEdit::NextOffered(bool bHasValue) const
{
    // An entry that may be left empty offers Next before anything is keyed, and
    // so after its answer is cleared too: else a respondent who typed and thought
    // better of it would have to give an answer after all.
    return bHasValue || (m_logic.Setup().dwFlags & ZAI_NUM_EMPTY_ALLOWED) != 0 ? 1 : 0;
}

// Sets the text without telling the screen; only typing, stepping and Clear send 0x7C22.
void CZaiNumEdit::ShowValue(std::int64_t llValue)
{
    setText(m_logic.DisplayText(llValue));
    setCursorPosition(static_cast<int>(text().size()));
}

// Any digit counts, so "-" alone or a bare designator reports no value.
void CZaiNumEdit::Notify()
{
    CZaiParamMessage::Send(
        m_pScreen.data(), ZAI_MSG_RESPONSE_CHANGED, NextOffered(CZaiNumLogic::HasDigit(text())), 0, this);
}

bool CZaiNumEdit::event(QEvent* pEvent)
{
    const int nType = static_cast<int>(pEvent->type());
    // The custom messages carry their wParam in CZaiParamMessage; other events give null here.
    const auto* pMsg = dynamic_cast<const CZaiParamMessage*>(pEvent);
    switch (nType) {
    case ZAI_MSG_KEYPAD_CHAR:
        // Only a character code from 1 to 0xFFFF is typed; any other wParam is dropped, but the
        // message is still consumed.
        if (pMsg && pMsg->IntWParam() > 0 && pMsg->IntWParam() <= 0xFFFF)
            TypeChar(QChar(static_cast<char16_t>(pMsg->IntWParam())));
        return true;
    case ZAI_MSG_KEYPAD_CLEAR:
        ClearEntry();
        return true;
    case ZAI_MSG_STEP_UP:
    case ZAI_MSG_STEP_DOWN:
    case ZAI_MSG_BIG_STEP_UP:
    case ZAI_MSG_BIG_STEP_DOWN:
        // Up messages give +1, down ones -1; the two BIG messages ask for a big step.
        StepBy(nType == ZAI_MSG_STEP_UP || nType == ZAI_MSG_BIG_STEP_UP ? 1 : -1,
            nType == ZAI_MSG_BIG_STEP_UP || nType == ZAI_MSG_BIG_STEP_DOWN);
        return true;
    default:
        break;
    }
    if (pEvent->type() == QEvent::InputMethod) {
        // A composed text counts as typed, character by character.
        auto* pIme = static_cast<QInputMethodEvent*>(pEvent);
        // Only the committed string is used; each character goes through TypeChar and its own
        // Notify.
        for (QChar ch : pIme->commitString())
            TypeChar(ch);
        pEvent->accept();
        return true;
    }
    return QLineEdit::event(pEvent);
}

void CZaiNumEdit::keyPressEvent(QKeyEvent* pEvent)
{
    switch (pEvent->key()) {
    // Backspace goes through the logic as character 8 so it follows the same selection and caret
    // rules as typing.
    case Qt::Key_Backspace:
        TypeChar(QChar(8));
        return;
    case Qt::Key_Delete:
        // Delete is left to QLineEdit and does not pass the character rules; the screen is told
        // afterwards.
        QLineEdit::keyPressEvent(pEvent);
        Notify();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Caret movement changes no text, so nothing is sent.
        QLineEdit::keyPressEvent(pEvent);
        return;
    default:
        break;
    }
    // Only Copy and Select All are handled; paste, cut and other shortcuts are ignored and travel
    // on to the parent.
    if (pEvent->modifiers() & Qt::ControlModifier) {
        if (pEvent->matches(QKeySequence::Copy) || pEvent->matches(QKeySequence::SelectAll))
            QLineEdit::keyPressEvent(pEvent);
        else
            pEvent->ignore();
        return;
    }
    const QString strText = pEvent->text();
    if (strText.isEmpty() || !strText.at(0).isPrint()) {
        // Enter, Escape, function keys: the screen's.
        pEvent->ignore();
        return;
    }
    // Each character of a multi-character key text is typed separately.
    for (QChar ch : strText)
        TypeChar(ch);
}

void CZaiNumEdit::focusInEvent(QFocusEvent* pEvent)
{
    // QLineEdit may select all of the text when the focus arrives by keyboard; that selection is
    // removed and the caret put at the end.
    QLineEdit::focusInEvent(pEvent);
    // The text is not selected when the focus arrives (no DLGC_HASSETSEL).
    if (hasSelectedText()) {
        deselect();
        setCursorPosition(static_cast<int>(text().size()));
    }
}
