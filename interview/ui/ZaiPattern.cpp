// CZaiPatternLogic, CZaiPatternEdit and CZaiPatternGroup: pattern entry, its field and its keys.
#include "interview/ui/ZaiPattern.h"

#include "interview/ui/ZaiNumEdit.h"
#include "interview/ui/ZaiNumLogic.h"
#include "interview/ui/ZaiTextButton.h"

#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

// Display pads an empty letter slot with this after the underscore, so every empty slot shows as
// two characters.
constexpr char16_t kNoBreakSpace = 0x00A0;

// The Shift key's message to its own group.
constexpr int kMsgShift = 0x7C06;

} // namespace

// ---- CZaiPatternLogic ----

CZaiPatternLogic::CZaiPatternLogic(const QString& strPattern)
    : m_strPattern(strPattern)
    , m_Entered(static_cast<std::size_t>(strPattern.size()))
{
    // m_Entered holds one entry per pattern character, literal or not, with a null QChar for an
    // unfilled slot; m_nSlots counts only the digit and letter positions.
    for (QChar ch : m_strPattern)
        m_nSlots += KindOf(ch) != Literal ? 1 : 0;
}

// Any character other than the two slot markers is a literal, shown and returned unchanged and
// never typed into.
CZaiPatternLogic::SlotKind CZaiPatternLogic::KindOf(QChar ch)
{
    if (ch.unicode() == ZAI_PATTERN_DIGIT)
        return Digit;
    if (ch.unicode() == ZAI_PATTERN_LETTER)
        return Letter;
    return Literal;
}

bool CZaiPatternLogic::HasLetterSlot() const
{
    return m_strPattern.contains(QChar(ZAI_PATTERN_LETTER));
}

// Counts the digit and letter positions that are still null; literals never count.
int CZaiPatternLogic::Remaining() const
{
    int n = 0;
    for (qsizetype i = 0; i < m_strPattern.size(); ++i)
        n += KindOf(m_strPattern.at(i)) != Literal && m_Entered[static_cast<std::size_t>(i)].isNull() ? 1 : 0;
    return n;
}

int CZaiPatternLogic::CurrentPosition() const
{
    // Slots fill in order, so the current one is the first still empty.
    for (qsizetype i = 0; i < m_strPattern.size(); ++i) {
        if (KindOf(m_strPattern.at(i)) != Literal && m_Entered[static_cast<std::size_t>(i)].isNull())
            return static_cast<int>(i);
    }
    // -1 means every slot is filled, which includes a pattern with no slots at all.
    return -1;
}

CZaiPatternLogic::SlotKind CZaiPatternLogic::CurrentKind() const
{
    const int n = CurrentPosition();
    return n < 0 ? Literal : KindOf(m_strPattern.at(n));
}

// Example: a digit slot, a literal '-', then a digit slot, with only the first filled by 5, gives
// "5-_ ". An empty digit slot shows "_ ", an empty letter slot "_" and a no-break space, while
// literals and filled slots take one character each.
QString CZaiPatternLogic::Display() const
{
    QString out;
    for (qsizetype i = 0; i < m_strPattern.size(); ++i) {
        const QChar ch = m_strPattern.at(i);
        const QChar entered = m_Entered[static_cast<std::size_t>(i)];
        switch (KindOf(ch)) {
        case Literal:
            out += ch;
            break;
        case Digit:
            out += entered.isNull() ? QStringLiteral("_ ") : QString(entered);
            break;
        case Letter:
            out += entered.isNull() ? QString(QLatin1Char('_')) + QChar(kNoBreakSpace) : QString(entered);
            break;
        }
    }
    return out;
}

// Slots fill in order, so every position before the current slot is a literal or a filled slot
// worth one display character; for "5-_ " the caret is 2, on the underscore, and with all slots
// filled it moves to the end.
int CZaiPatternLogic::DisplayCaret() const
{
    const int nCurrent = CurrentPosition();
    int nDisplay = 0;
    for (qsizetype i = 0; i < m_strPattern.size(); ++i) {
        if (static_cast<int>(i) == nCurrent)
            return nDisplay;
        const bool bSlotEmpty
            = KindOf(m_strPattern.at(i)) != Literal && m_Entered[static_cast<std::size_t>(i)].isNull();
        nDisplay += bSlotEmpty ? 2 : 1;
    }
    return nDisplay;
}

// Only the current slot can be filled: a digit slot takes only ASCII '0' to '9', a letter slot any
// character QChar::isLetter accepts. A rejected character or an already complete pattern returns
// false and changes nothing.
bool CZaiPatternLogic::TypeChar(QChar ch)
{
    const int n = CurrentPosition();
    if (n < 0)
        return false;
    const bool bDigit = ch.unicode() >= u'0' && ch.unicode() <= u'9';
    const SlotKind kind = KindOf(m_strPattern.at(n));
    if ((kind == Digit && !bDigit) || (kind == Letter && !ch.isLetter()))
        return false;
    m_Entered[static_cast<std::size_t>(n)] = ch;
    return true;
}

// Searches backwards from just before the current slot, or from the last position when all are
// filled, and empties the nearest filled entry; literals are never filled, so they are skipped.
// Returns false when nothing was filled.
bool CZaiPatternLogic::Backspace()
{
    const int nCurrent = CurrentPosition();
    const int nFrom = nCurrent < 0 ? static_cast<int>(m_strPattern.size()) - 1 : nCurrent - 1;
    for (int i = nFrom; i >= 0; --i) {
        if (!m_Entered[static_cast<std::size_t>(i)].isNull()) {
            m_Entered[static_cast<std::size_t>(i)] = QChar();
            return true;
        }
    }
    return false;
}

void CZaiPatternLogic::Clear()
{
    std::fill(m_Entered.begin(), m_Entered.end(), QChar());
}

// Literals stay as in the pattern and filled slots take the typed character; an unfilled slot
// keeps its marker, so the text matches a real answer only once every slot is filled.
QString CZaiPatternLogic::Text() const
{
    QString out = m_strPattern;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar entered = m_Entered[static_cast<std::size_t>(i)];
        if (!entered.isNull())
            out[i] = entered;
    }
    return out;
}

// All or nothing: the text needs the pattern's length, each literal repeated exactly and a valid
// character at every slot. The slots are built in a fresh vector that replaces m_Entered only
// after every position passes, so a rejected text leaves the old entry untouched.
bool CZaiPatternLogic::SetText(const QString& strText)
{
    if (strText.size() != m_strPattern.size())
        return false;
    std::vector<QChar> entered(m_Entered.size());
    for (qsizetype i = 0; i < strText.size(); ++i) {
        const QChar ch = strText.at(i);
        const QChar p = m_strPattern.at(i);
        switch (KindOf(p)) {
        case Literal:
            if (ch != p)
                return false;
            break;
        case Digit:
            if (ch.unicode() < u'0' || ch.unicode() > u'9')
                return false;
            entered[static_cast<std::size_t>(i)] = ch;
            break;
        case Letter:
            if (!ch.isLetter())
                return false;
            entered[static_cast<std::size_t>(i)] = ch;
            break;
        }
    }
    m_Entered = std::move(entered);
    return true;
}

// ---- CZaiPatternEdit ----

CZaiPatternEdit::CZaiPatternEdit(QWidget* pParent)
    : QLineEdit(pParent)
{
    // Only typed characters change the slots: no pasting or dropping past them.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
}

// A new logic object replaces the old one, dropping any earlier entry, and the field shows the
// empty pattern.
void CZaiPatternEdit::SetUp(
    const QString& strPattern, QObject* pScreen, const std::vector<CColorRefItem>& colors)
{
    m_logic = CZaiPatternLogic(strPattern);
    m_pScreen = pScreen;
    ZaiColorEntry(this, colors);
    Refresh();
}

// The whole display is rebuilt from the logic after every change, and the caret is put back on the
// current slot.
void CZaiPatternEdit::Refresh()
{
    setText(m_logic.Display());
    setCursorPosition(m_logic.DisplayCaret());
}

// A rejected character beeps. The screen is told only when this character completes the answer, by
// a posted message with 1 that is handled later.
void CZaiPatternEdit::TypeChar(QChar ch)
{
    if (!m_logic.TypeChar(ch)) {
        ZaiNumBeep();
        return;
    }
    Refresh();
    if (m_logic.IsComplete())
        CZaiParamMessage::Post(m_pScreen.data(), ZAI_MSG_RESPONSE_CHANGED, 1, 0, this);
}

// Completeness is read before Backspace, because afterwards the answer is always incomplete and
// the screen would never learn that Next must go off.
void CZaiPatternEdit::EraseLast()
{
    const bool bWasComplete = m_logic.IsComplete();
    if (!m_logic.Backspace()) {
        ZaiNumBeep();
        return;
    }
    Refresh();
    // Next was enabled by the last slot; an answer missing a slot is no answer.
    if (bWasComplete)
        CZaiParamMessage::Send(m_pScreen.data(), ZAI_MSG_RESPONSE_CHANGED, 0, 0, this);
}

// Unlike EraseLast, this always sends the completion state, so the screen is told even when
// nothing had been entered.
void CZaiPatternEdit::ClearPattern()
{
    m_logic.Clear();
    Refresh();
    setFocus();
    CZaiParamMessage::Send(m_pScreen.data(), ZAI_MSG_RESPONSE_CHANGED, m_logic.IsComplete() ? 1 : 0, 0, this);
}

// A recorded value that does not fit the pattern is ignored and the field keeps its current
// display.
void CZaiPatternEdit::ShowText(const QString& strText)
{
    if (m_logic.SetText(strText))
        Refresh();
}

// All three keypad messages are consumed here even when the cast fails. A character above 0xFFFF
// cannot fit in one QChar, so it beeps instead. Input-method commits go through TypeChar one
// character at a time, so composed input obeys the slot rules too.
bool CZaiPatternEdit::event(QEvent* pEvent)
{
    const int nType = static_cast<int>(pEvent->type());
    if (nType == ZAI_MSG_KEYPAD_CHAR || nType == ZAI_MSG_KEYPAD_CLEAR || nType == ZAI_MSG_KEYPAD_BACK) {
        const auto* pMsg = dynamic_cast<const CZaiParamMessage*>(pEvent);
        if (nType == ZAI_MSG_KEYPAD_CHAR && pMsg) {
            const auto ch = static_cast<char32_t>(pMsg->IntWParam());
            if (ch <= 0xFFFF)
                TypeChar(QChar(static_cast<char16_t>(ch)));
            else
                ZaiNumBeep();
        } else if (nType == ZAI_MSG_KEYPAD_CLEAR) {
            ClearPattern();
        } else if (nType == ZAI_MSG_KEYPAD_BACK) {
            EraseLast();
        }
        return true;
    }
    if (pEvent->type() == QEvent::InputMethod) {
        auto* pIme = static_cast<QInputMethodEvent*>(pEvent);
        for (QChar ch : pIme->commitString())
            TypeChar(ch);
        pEvent->accept();
        return true;
    }
    return QLineEdit::event(pEvent);
}

// Backspace erases the last filled slot, and the editing and caret keys are swallowed. Text with
// Ctrl or a non-printable first character is ignored so shortcuts reach the parent; anything else
// is typed character by character and never inserted by QLineEdit itself.
void CZaiPatternEdit::keyPressEvent(QKeyEvent* pEvent)
{
    switch (pEvent->key()) {
    case Qt::Key_Backspace:
        EraseLast();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        // The caret stays on the current slot.
        return;
    default:
        break;
    }
    const QString strText = pEvent->text();
    if (strText.isEmpty() || (pEvent->modifiers() & Qt::ControlModifier) || !strText.at(0).isPrint()) {
        pEvent->ignore();
        return;
    }
    for (QChar ch : strText)
        TypeChar(ch);
}

// The base class still focuses the field and places the caret at the click, but the selection is
// dropped and the caret snaps back to the current slot.
void CZaiPatternEdit::mousePressEvent(QMouseEvent* pEvent)
{
    QLineEdit::mousePressEvent(pEvent);
    deselect();
    setCursorPosition(m_logic.DisplayCaret());
}

// ---- CZaiPatternGroup ----

CZaiPatternGroup::CZaiPatternGroup(QWidget* pParent)
    : QWidget(pParent)
{
}

// Example with a 260 by 120 area and W 10 wide: the field is 20 high and as wide as one W per
// pattern character plus one per three slots, capped at 260. Keys start at 30, 15 high and 22
// apart. With a letter slot the keys are 20 wide and 30 apart, with Clear, Back and Shift at x
// 210. Otherwise nine keys 28 wide sit at x 0, 56 and 112, the tenth at x 56 on the fourth row,
// and Clear and Back at x 168.
ZaiPatternLayout CZaiPatternGroup::Layout(const QString& strPattern, const QSize& area, int nWidthOfW)
{
    ZaiPatternLayout out;
    const CZaiPatternLogic logic(strPattern);
    const int w = std::max(area.width(), 1);
    const int h = std::max(area.height(), 1);
    const int nFieldHeight = std::max(h / 6, 1);
    // One W width per pattern character plus one per three slots, never wider than the area.
    const int nFieldWidth
        = std::min(w, (static_cast<int>(strPattern.size()) + logic.SlotCount() / 3) * std::max(nWidthOfW, 1));
    out.field = QRect(0, 0, nFieldWidth, nFieldHeight);
    const int nTop = nFieldHeight + nFieldHeight / 2;
    const int nRest = std::max(h - nTop, 1);
    // Four rows 1.5 key heights apart fill 5.5 key heights; the rest is a margin.
    const int kh = std::max(nRest / 6, 1);
    const int ph = kh * 3 / 2;
    if (logic.HasLetterSlot()) {
        // Seven columns 1.5 key widths apart take 10 widths; the side keys 2 more.
        const int kw = std::max(w / 13, 1);
        const int pw = kw * 3 / 2;
        for (int i = 0; i < kLetterKeys; ++i)
            out.keys.emplace_back((i % 7) * pw, nTop + (i / 7) * ph, kw, kh);
        const int x = 7 * pw;
        out.clear = QRect(x, nTop, 2 * kw, kh);
        out.back = QRect(x, nTop + ph, 2 * kw, kh);
        out.shift = QRect(x, nTop + 3 * ph, 2 * kw, kh);
    } else {
        // Three columns two key widths apart take 5 widths; the side keys 3 more.
        const int kw = std::max(w / 9, 1);
        for (int i = 0; i < 9; ++i)
            out.keys.emplace_back((i % 3) * 2 * kw, nTop + (i / 3) * ph, kw, kh);
        out.keys.emplace_back(2 * kw, nTop + 3 * ph, kw, kh);
        out.clear = QRect(6 * kw, nTop, 2 * kw, kh);
        out.back = QRect(6 * kw, nTop + ph, 2 * kw, kh);
    }
    return out;
}

// The layout comes from the group's current size, so the group must be sized before SetUp. Each
// label is fitted on its own, then every key gets the smallest of those font heights so all labels
// match.
void CZaiPatternGroup::SetUp(const QString& strPattern, const QFont& font, const QString& strLetters,
    const std::vector<QString>& labels, QObject* pScreen, const std::vector<CColorRefItem>& colors)
{
    const ZaiPatternLayout layout
        = Layout(strPattern, size(), QFontMetrics(font).horizontalAdvance(QLatin1Char('W')));
    m_strLetters = strLetters;

    m_pField = new CZaiPatternEdit(this);
    m_pField->setFont(font);
    m_pField->setGeometry(layout.field);
    m_pField->SetUp(strPattern, pScreen, colors);

    std::vector<CZaiTextButton*> all;
    auto make
        = [&](const QRect& rc, const QString& strLabel, QObject* pTarget, int nMessage, qintptr wParam) {
              auto* pKey = new CZaiTextButton(this);
              pKey->setGeometry(rc);
              pKey->SetUp(font, nullptr, colors);
              pKey->SetMessage(pTarget, nMessage, wParam);
              pKey->FitText(strLabel);
              // Keys type into the field; the focus stays there.
              KeepFocusIn(pKey, m_pField);
              all.push_back(pKey);
              return pKey;
          };
    const bool bLetters = CZaiPatternLogic(strPattern).HasLetterSlot();
    for (std::size_t i = 0; i < layout.keys.size(); ++i) {
        // A letter key past the end of strLetters, or whose letter is a space, is created but
        // hidden, so the letter table can leave gaps.
        const QChar ch = bLetters
            ? (static_cast<qsizetype>(i) < strLetters.size() ? strLetters.at(i) : QChar(u' '))
            : QChar(QLatin1Char(kDigits[i]));
        CZaiTextButton* pKey = make(layout.keys[i], QString(ch), m_pField, ZAI_MSG_KEYPAD_CHAR, ch.unicode());
        pKey->setVisible(!ch.isSpace());
        m_Keys.push_back(pKey);
    }
    // Labels are taken by index: 0 for Clear, 1 for Back and 2 for Shift; a missing entry gives an
    // empty label.
    auto label = [&labels](std::size_t n) { return n < labels.size() ? labels[n] : QString(); };
    m_pClear = make(layout.clear, label(0), m_pField, ZAI_MSG_KEYPAD_CLEAR, 0);
    m_pBack = make(layout.back, label(1), m_pField, ZAI_MSG_KEYPAD_BACK, 0);
    // Shift exists only with a letter slot, and it messages the group rather than the field, since
    // it changes the keys and not the entry.
    if (bLetters)
        m_pShift = make(layout.shift, label(2), this, kMsgShift, 0);
    int nSmallest = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
        nSmallest = i == 0 ? all[i]->GetFontHeight() : std::min(nSmallest, all[i]->GetFontHeight());
    for (CZaiTextButton* pKey : all)
        pKey->SetFontHeight(nSmallest);
}

void CZaiPatternGroup::ToggleShift()
{
    m_bShifted = !m_bShifted;
    LabelLetterKeys();
}

// Each letter key's label and the character it sends both flip case while shifted. The font height
// is saved and restored around FitText, so the shared height set in SetUp survives relabelling.
void CZaiPatternGroup::LabelLetterKeys()
{
    for (std::size_t i = 0; i < m_Keys.size() && static_cast<qsizetype>(i) < m_strLetters.size(); ++i) {
        QChar ch = m_strLetters.at(static_cast<qsizetype>(i));
        if (m_bShifted)
            ch = ch.isUpper() ? ch.toLower() : ch.toUpper();
        const int nHeight = m_Keys[i]->GetFontHeight();
        m_Keys[i]->FitText(QString(ch));
        m_Keys[i]->SetFontHeight(nHeight);
        m_Keys[i]->SetMessage(m_pField, ZAI_MSG_KEYPAD_CHAR, ch.unicode());
    }
}

// Only the Shift key's message is handled here; every other event goes to QWidget.
bool CZaiPatternGroup::event(QEvent* pEvent)
{
    if (static_cast<int>(pEvent->type()) == kMsgShift) {
        ToggleShift();
        return true;
    }
    return QWidget::event(pEvent);
}
