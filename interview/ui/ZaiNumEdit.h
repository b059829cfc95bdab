// CZaiNumEdit, the number entry of keypad questions (sign, decimals, month names, 12-hour times, stepping),
// and the messages its keypad and step buttons send it.
#pragma once

#include "common/ColorRefItem.h"
#include "interview/ui/ZaiNumLogic.h"

#include <QLineEdit>
#include <QPointer>

#include <vector>

// Messages to an entry field (keypad keys, Clear, Back and the step buttons).
inline constexpr int ZAI_MSG_KEYPAD_CHAR = 0x7C03; // wParam: the character
inline constexpr int ZAI_MSG_KEYPAD_CLEAR = 0x7C04;
inline constexpr int ZAI_MSG_KEYPAD_BACK = 0x7C05; // pattern fields: erase the last character
inline constexpr int ZAI_MSG_STEP_UP = 0x7C08;
inline constexpr int ZAI_MSG_STEP_DOWN = 0x7C09;
inline constexpr int ZAI_MSG_BIG_STEP_UP = 0x7C0A;
inline constexpr int ZAI_MSG_BIG_STEP_DOWN = 0x7C0B;

// Colours an entry with colour item 4 (text, background) when the table has it.
void ZaiColorEntry(QLineEdit* pEdit, const std::vector<CColorRefItem>& colors);

// The entry. Every typed character goes through CZaiNumLogic; after each one
// (and after a step or Clear) the screen gets 0x7C22 with wParam 1 when the
// text holds a digit, else 0.
class CZaiNumEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CZaiNumEdit(QWidget* pParent = nullptr);

    // pScreen receives 0x7C22.
    void SetUp(const ZaiNumSetup& setup, QObject* pScreen, const std::vector<CColorRefItem>& colors);
    const CZaiNumLogic& Logic() const { return m_logic; }

    // OnChar: a typed or keypad character.
    void TypeChar(QChar ch);
    // A step: direction +1 or -1, small or big.
    void StepBy(int nDirection, bool bBig);
    // 0x7C04: empties the entry, takes the focus, tells the screen 0 (1 when it
    // may be left empty).
    void ClearEntry();
    // Shows a value in the field's form (ShowCurrentValue).
    void ShowValue(std::int64_t llValue);
    // The text the check reads (CZaiNumLogic::ValueText).
    QString ValueText() const { return m_logic.ValueText(text()); }

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;

private:
    void Notify();
    // What 0x7C22 tells the screen: 1 when Next is offered.
    int NextOffered(bool bHasValue) const;

    CZaiNumLogic m_logic;
    QPointer<QObject> m_pScreen;
};
