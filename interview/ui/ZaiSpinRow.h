// CZaiSpinField, the entry field of one date, time or span part, and CZaiSpinRow, the row it sits in
// (label, "<<", "<", field, ">", ">>"); ZaiSpinBeep, the one place the spin rows beep through.
#pragma once

#include "common/ColorRefItem.h"
#include "interview/ui/ZaiSpinLogic.h"

#include <QFont>
#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <vector>

class CZaiStatic;
class CZaiTextButton;

// Step messages a row's buttons send to its field.
inline constexpr int ZAI_MSG_SPIN_UP = 0x7C08;
inline constexpr int ZAI_MSG_SPIN_DOWN = 0x7C09;
inline constexpr int ZAI_MSG_SPIN_BIG_UP = 0x7C0A;
inline constexpr int ZAI_MSG_SPIN_BIG_DOWN = 0x7C0B;

// The beep of a refused key or a step past a limit (MessageBeep MB_ICONHAND).
void ZaiSpinBeep();
// Replaces the beep (tests count them); an empty function restores the
// system's. Returns the previous one.
std::function<void()> ZaiSetSpinBeep(std::function<void()> beep);

// The field of one part. It reads and shows its text by its format
// (CZaiSpinLogic), steps on 0x7C08-0x7C0B and on '>' '<', and tells the
// screen after every change whether it holds a value (0x7C22).
class CZaiSpinField : public QLineEdit
{
    Q_OBJECT
public:
    explicit CZaiSpinField(QWidget* pParent = nullptr);

    // pScreen receives 0x7C22; colour item 4 colours the field.
    void SetUp(const ZaiSpinFormat& fmt, QObject* pScreen, const std::vector<CColorRefItem>& colors);
    const ZaiSpinFormat& Format() const { return m_fmt; }

    // A step as the buttons send it: direction +1 or -1, big or small.
    void StepBy(int nDirection, bool bBig);
    // Shows a number in the field's form.
    void ShowValue(LONG lValue);

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void Notify();

    ZaiSpinFormat m_fmt;
    QPointer<QObject> m_pScreen;
};

// The controls of one row, children of the screen.
struct CZaiSpinRow
{
    CZaiStatic* pLabel = nullptr; // null when the part has no label
    CZaiTextButton* pBigDown = nullptr;
    CZaiTextButton* pDown = nullptr;
    CZaiSpinField* pField = nullptr;
    CZaiTextButton* pUp = nullptr;
    CZaiTextButton* pBigUp = nullptr;

    // Makes the six pieces in pParent at their places; the step buttons send
    // their messages to the field. bTextured: labels are drawn over the
    // screen's texture.
    static CZaiSpinRow Create(QWidget* pParent, const ZaiSpinRowRects& rects, const QString& strLabel,
        const ZaiSpinFormat& fmt, QObject* pScreen, const std::vector<CColorRefItem>& colors,
        const QFont& fieldFont, const QFont& labelFont, bool bTextured);

    // The step buttons and labels in order of creation (for the screen's
    // element table), without the field.
    std::vector<QWidget*> Pieces() const;
};
