// CZaiPatternLogic, the window-free rules of pattern entry ("#" digit slots, "?" letter slots, literals), and
// the pattern answer's widgets: the field CZaiPatternEdit and the group CZaiPatternGroup with its keys.
#pragma once

#include "common/ColorRefItem.h"
#include "platform/Types.h"

#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class CZaiTextButton;

// The placeholder of a digit slot ("_ ") and of a letter slot ("_" U+00A0).
inline constexpr char16_t ZAI_PATTERN_DIGIT = u'#';
inline constexpr char16_t ZAI_PATTERN_LETTER = u'?';

class CZaiPatternLogic
{
public:
    enum SlotKind { Literal, Digit, Letter };

    explicit CZaiPatternLogic(const QString& strPattern = QString());

    const QString& Pattern() const { return m_strPattern; }
    int SlotCount() const { return m_nSlots; }
    bool HasLetterSlot() const;
    // The number of slots still empty.
    int Remaining() const;
    bool IsComplete() const { return Remaining() == 0; }

    // The pattern position of the current slot; -1 when every slot is filled.
    int CurrentPosition() const;
    SlotKind CurrentKind() const;

    // The field's text: literals as they stand, empty slots as their two
    // placeholder characters, filled slots as the character entered.
    QString Display() const;
    // Where the caret stands in Display(): on the current slot, or at the end.
    int DisplayCaret() const;

    // A digit on a digit slot or a letter on a letter slot fills it and moves
    // on past literals; anything else is refused (false: beep).
    bool TypeChar(QChar ch);
    // Erases the last entered character before the current slot; false (beep)
    // when there is none.
    bool Backspace();
    // Every slot empty again.
    void Clear();

    // The answer: the literals with the entered characters in their slots (an
    // empty slot keeps its pattern character).
    QString Text() const;
    // Fills the slots from a stored answer of the pattern's length whose
    // literals match; false (nothing changed) otherwise.
    bool SetText(const QString& strText);

    static SlotKind KindOf(QChar ch);

private:
    QString m_strPattern;
    std::vector<QChar> m_Entered; // per pattern position; null: empty slot or literal
    int m_nSlots = 0;
};

// The pattern field. It takes characters from the keyboard and from the
// group's keys (0x7C03), Clear (0x7C04) and Back (0x7C05), and tells the
// screen (0x7C22) when the last slot is filled (1) or a slot empties (0).
class CZaiPatternEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CZaiPatternEdit(QWidget* pParent = nullptr);

    void SetUp(const QString& strPattern, QObject* pScreen, const std::vector<CColorRefItem>& colors);
    const CZaiPatternLogic& Logic() const { return m_logic; }

    void TypeChar(QChar ch);
    void EraseLast();
    void ClearPattern();
    // Shows a recorded answer.
    void ShowText(const QString& strText);
    // The answer (literals kept).
    QString PatternText() const { return m_logic.Text(); }

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;

private:
    void Refresh();

    CZaiPatternLogic m_logic;
    QPointer<QObject> m_pScreen;
};

// Where the pieces of a pattern group go.
struct ZaiPatternLayout
{
    QRect field;
    std::vector<QRect> keys; // letter keys (28) or digit keys (10, "1234567890")
    QRect clear;
    QRect back;
    QRect shift; // letter patterns only
};

class CZaiPatternGroup : public QWidget
{
    Q_OBJECT
public:
    // Digit keys of a pattern without letter slots, in key order.
    static constexpr const char* kDigits = "1234567890";
    static constexpr int kLetterKeys = 28;

    explicit CZaiPatternGroup(QWidget* pParent = nullptr);

    // The layout in a group of the area's size: the field (pattern length +
    // slots / 3) widths of "W" wide, limited to the width; 28 letter keys in 4
    // rows of 7, 1.5 key sizes apart, and Shift, for a pattern with a letter
    // slot; else the digits in three rows of three with "0" alone in the
    // middle of a fourth, two key widths apart; Clear and Back follow.
    static ZaiPatternLayout Layout(const QString& strPattern, const QSize& area, int nWidthOfW);

    // Builds the field and keys. labels: Clear, Back, Shift; strLetters: the
    // letter keys' characters (a blank hides the key).
    void SetUp(const QString& strPattern, const QFont& font, const QString& strLetters,
        const std::vector<QString>& labels, QObject* pScreen, const std::vector<CColorRefItem>& colors);

    CZaiPatternEdit* Field() const { return m_pField; }
    const std::vector<CZaiTextButton*>& Keys() const { return m_Keys; }
    CZaiTextButton* ClearKey() const { return m_pClear; }
    CZaiTextButton* BackKey() const { return m_pBack; }
    CZaiTextButton* ShiftKey() const { return m_pShift; }
    bool IsShifted() const { return m_bShifted; }

    // Shift: the letter keys between their upper- and lower-case forms.
    void ToggleShift();

protected:
    bool event(QEvent* pEvent) override;

private:
    void LabelLetterKeys();

    CZaiPatternEdit* m_pField = nullptr;
    std::vector<CZaiTextButton*> m_Keys;
    CZaiTextButton* m_pClear = nullptr;
    CZaiTextButton* m_pBack = nullptr;
    CZaiTextButton* m_pShift = nullptr;
    QString m_strLetters;
    bool m_bShifted = false;
};
