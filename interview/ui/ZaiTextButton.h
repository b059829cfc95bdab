// CZaiTextButton, the owner-drawn text button of the question screen (answers, fixed buttons, keypads), its
// base CZaiButtonBase, and CZaiParamMessage, the private message with integer parameters the answer controls
// send.
#pragma once

#include "common/ColorRefItem.h"
#include "common/RichFontInfo.h"
#include "interview/ui/WindowMessage.h"
#include "platform/Types.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>

#include <vector>

// Messages of the question screen and its answer controls.
inline constexpr int ZAI_MSG_CHOICE = 0x7C01; // an answer was chosen; lParam = answer index
inline constexpr int ZAI_MSG_SPECIAL = 0x7C0C; // special answer wParam 1-3
inline constexpr int ZAI_MSG_BACK = 0x7C0D;
inline constexpr int ZAI_MSG_NEXT = 0x7C0E;
inline constexpr int ZAI_MSG_REPLAY = 0x7C0F;
inline constexpr int ZAI_MSG_TOGGLE = 0x7C11; // a check-style button to itself
inline constexpr int ZAI_MSG_ELEMENT_FOCUS = 0x7C21;
// wParam: enable Next; lParam: focus Next.
inline constexpr int ZAI_MSG_RESPONSE_CHANGED = 0x7C22;
// The drop-down answer list's own messages (to the CZaiDropList).
inline constexpr int ZAI_MSG_DROP_CHOSEN = 0x4C8; // a line was chosen
inline constexpr int ZAI_MSG_DROP_CLOSE = 0x4C9;
inline constexpr int ZAI_MSG_DROP_OPEN = 0x4CA;

// A private message with the framework's two integer parameters. WParam()
// (the base's object) is the control that sent it.
class CZaiParamMessage : public CWindowMessage
{
public:
    CZaiParamMessage(int nMessage, qintptr wParam, qintptr lParam, QObject* pFrom = nullptr)
        : CWindowMessage(nMessage, pFrom)
        , m_wParam(wParam)
        , m_lParam(lParam)
    {
    }
    qintptr IntWParam() const { return m_wParam; }
    qintptr IntLParam() const { return m_lParam; }

    // Delivers the message at once (SendMessage); false when there is no target.
    static bool Send(
        QObject* pTarget, int nMessage, qintptr wParam, qintptr lParam, QObject* pFrom = nullptr);
    // Queues it (PostMessage).
    static void Post(
        QObject* pTarget, int nMessage, qintptr wParam, qintptr lParam, QObject* pFrom = nullptr);

private:
    qintptr m_wParam;
    qintptr m_lParam;
};

// What the owner-drawn buttons share: the message a click sends, and the key
// letter of the label. A letter typed while any of the window's buttons has
// the focus presses the button whose label marks that letter, as a dialog does.
class CZaiButtonBase : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CZaiButtonBase(QWidget* pParent = nullptr);

    // What a click sends: nMessage (0: nothing) with its parameters to pTarget.
    void SetMessage(QObject* pTarget, int nMessage, qintptr wParam = 0, qintptr lParam = 0);
    QObject* MessageTarget() const { return m_pTarget.data(); }
    int Message() const { return m_nMessage; }
    qintptr MessageWParam() const { return m_wParam; }
    qintptr MessageLParam() const { return m_lParam; }
    // Sends the stored message now (as a click does).
    void SendStoredMessage();

    // The letter after the label's single "&" (upper case); null without one.
    QChar GetHotKey() const { return m_chHotKey; }

    // Presses the first enabled, visible button of pWindow after the focused one
    // (wrapping round) whose hot key is ch; false when none has it.
    static bool ActivateHotKey(QWidget* pWindow, QChar ch);

protected:
    void SetHotKey(QChar ch) { m_chHotKey = ch.toUpper(); }
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    QPointer<QObject> m_pTarget;
    int m_nMessage = 0;
    qintptr m_wParam = 0;
    qintptr m_lParam = 0;
    QChar m_chHotKey;
};

// The text button. Its own font copy is shrunk until the label fits. A
// check-style button draws a check box at its left and keeps its answer's bit
// in a 32-bit mask owned by the screen (bit i = answer i checked).
class CZaiTextButton : public CZaiButtonBase
{
    Q_OBJECT
public:
    static constexpr int kDefaultFontHeight = 18;
    static constexpr const char* kDefaultFace = "Tahoma";
    static constexpr int kInnerInset = 2;
    static constexpr int kTextInset = 4;
    static constexpr int kShrinkStep = 2;

    enum Align { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };

    explicit CZaiTextButton(QWidget* pParent = nullptr);

    // pFont null: "Tahoma", 18 units. pdwMask non-null makes a check-style
    // button over that mask. Colours from items 8 (answer), 9 (selected) and 10
    // (disabled) when the table has them, else the system colours.
    void SetUp(const CRichFontInfo* pFont, DWORD* pdwMask, const std::vector<CColorRefItem>& colors);
    void SetUp(const QFont& font, DWORD* pdwMask, const std::vector<CColorRefItem>& colors);
    // A check-style button's answer: bit nIndex (0-31) of the mask. bEmptyAllowed:
    // the list accepts an answer with nothing checked. 0x7C22 goes to pScreen.
    void SetCheckAnswer(int nIndex, QObject* pScreen, bool bEmptyAllowed);

    // Stores the label (a single "&" removed, "&&" kept as one, unless
    // bKeepMarker), then shrinks the font 2 units at a time (not below 1)
    // while the label does not fit the text rectangle (less the check box room
    // of 3 font heights, at most half the width, for check-style buttons). A
    // left-aligned one-line label narrower than half the button is centred.
    // Returns the final font height.
    int FitText(const QString& strText, int nAlign = ALIGN_CENTER, bool bKeepMarker = false);
    // Gives the button a font height (a group of buttons takes its smallest) and re-centres the text.
    void SetFontHeight(int nHeight);
    int GetFontHeight() const { return m_nFontHeight; }
    QFont GetButtonFont() const { return m_font; }

    // The label as shown.
    QString GetLabel() const { return m_strLabel; }
    // Where the label is drawn, as measured.
    QRect GetTextRect() const { return m_rcText; }

    bool IsCheckStyle() const { return m_pdwMask != nullptr; }
    bool IsChecked() const { return m_bChecked; }
    // Sets the checked flag and the mask bit without telling the screen.
    void SetChecked(bool bChecked);
    // Flips the checked flag and the mask bit, then sends 0x7C22 to the screen
    // with wParam 1 when any bit is set or the list allows an empty answer, else 0.
    void Toggle();

    QColor FaceColor() const { return m_crFace; }
    QColor TextColor() const { return m_crText; }
    QColor SelectedFaceColor() const { return m_crSelFace; }
    QColor SelectedTextColor() const { return m_crSelText; }
    QColor DisabledColor() const { return m_crDisabled; }

protected:
    bool event(QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    QRect TextArea() const;
    QSize Measure(const QFont& font, const QRect& area) const;
    int DrawFlags() const;
    void PlaceText();

    QString m_strLabel;
    int m_nAlign = ALIGN_CENTER;
    QFont m_font;
    int m_nFontHeight = kDefaultFontHeight;
    DWORD* m_pdwMask = nullptr;
    int m_nIndex = -1;
    QPointer<QObject> m_pScreen;
    bool m_bEmptyAllowed = false;
    bool m_bChecked = false;
    QColor m_crFace, m_crText, m_crSelFace, m_crSelText, m_crDisabled, m_crDisabledFace, m_crShadow;
    bool m_bKeepMarker = false;
    bool m_bCentred = true; // the alignment the label is drawn with, after PlaceText
    QRect m_rcText;
};

// An on-screen key that types into pField: a click on it leaves the keyboard
// focus in the field (the key hands it on as the field's proxy), so typed keys
// and Enter keep going there. Tab never stops on the key.
inline void KeepFocusIn(QWidget* pKey, QWidget* pField)
{
    pKey->setFocusPolicy(Qt::ClickFocus);
    pKey->setFocusProxy(pField);
}
