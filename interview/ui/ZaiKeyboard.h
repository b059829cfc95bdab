// CZaiKeyboard, the on-screen keyboard of a text answer: 28 character keys and the side keys, made of
// CZaiTextButtons on the question screen.
#pragma once

#include "common/ColorRefItem.h"
#include "interview/ui/ZaiKeyboardLayout.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class CZaiTextButton;
class QWidget;

// The labels of the side keys (the control file's texts).
struct ZaiSideLabels
{
    QString strClear; // "Clear"
    QString strBackspace; // "Back"
    QString strShift; // "Alt"
    QString strOpenKeyboard; // "Open Keyboard"
};

class CZaiKeyboard : public QObject
{
    Q_OBJECT
public:
    explicit CZaiKeyboard(QObject* pParent = nullptr);

    // Makes the keys on pParentWidget: character keys send 0x7C03 with their
    // character to pField, Clear 0x7C04, Backspace 0x7C05 and Space 0x7C07 to
    // pField; Shift 0x7C06 and the open-keyboard key 0x7C12 to pScreen. All
    // keys take the smallest fitted font. The buttons are created hidden.
    void Build(QWidget* pParentWidget, const CZaiKeyboardLayout& layout, const ZaiSideLabels& labels,
        QObject* pField, QObject* pScreen, const QFont& font, const std::vector<CColorRefItem>& colors);

    // Every character key takes its character from the other key-label text;
    // a blank hides the key (OnShiftKeys of the screen).
    void ShiftKeys();
    bool IsShifted() const { return m_bShifted; }
    // Shows the keys that are not hidden.
    void ShowKeys();

    const std::vector<CZaiTextButton*>& Keys() const { return m_Keys; }
    // Side keys in layout order; Side(key) finds one (null when not made).
    const std::vector<CZaiTextButton*>& SideButtons() const { return m_Side; }
    CZaiTextButton* Side(ZaiSideKey key) const;
    // Every button, character keys first: for the screen's element table.
    std::vector<CZaiTextButton*> AllButtons() const;
    int FontHeight() const { return m_nFontHeight; }

private:
    void LabelKeys();

    std::vector<ZaiKeyCell> m_Cells[2]; // plain and shifted
    std::vector<CZaiTextButton*> m_Keys;
    std::vector<CZaiTextButton*> m_Side;
    std::vector<ZaiSideCell> m_SideCells;
    QPointer<QObject> m_pField;
    bool m_bShifted = false;
    int m_nFontHeight = 0;
};
