// The on-screen keyboard of a text answer.
#include "interview/ui/ZaiKeyboard.h"

#include "interview/ui/ZaiTextButton.h"
#include "interview/ui/ZaiTextEdit.h"

#include <QWidget>

#include <algorithm>
#include <climits>

CZaiKeyboard::CZaiKeyboard(QObject* pParent)
    : QObject(pParent)
{
}

void CZaiKeyboard::Build(QWidget* pParentWidget, const CZaiKeyboardLayout& layout,
    const ZaiSideLabels& labels, QObject* pField, QObject* pScreen, const QFont& font,
    const std::vector<CColorRefItem>& colors)
{
    // Held as a QPointer, so if the field is destroyed, later relabelling passes null instead of a
    // dangling pointer.
    m_pField = pField;
    // Both label sets are computed once here; ShiftKeys only switches between them. The layout
    // gives the same rectangles for both, so the buttons are made from the plain set.
    m_Cells[0] = layout.Keys(false);
    m_Cells[1] = layout.Keys(true);
    m_SideCells = layout.SideKeys();
    for (const ZaiKeyCell& cell : m_Cells[0]) {
        auto* pKey = new CZaiTextButton(pParentWidget);
        pKey->SetUp(font, nullptr, colors);
        pKey->setGeometry(cell.rect);
        pKey->hide();
        m_Keys.push_back(pKey);
    }
    // Side keys get their fixed messages here. Character keys get theirs in LabelKeys, because
    // their character changes with Shift.
    for (const ZaiSideCell& cell : m_SideCells) {
        auto* pKey = new CZaiTextButton(pParentWidget);
        pKey->SetUp(font, nullptr, colors);
        pKey->setGeometry(cell.rect);
        pKey->hide();
        QString strLabel;
        switch (cell.key) {
        case ZaiSideKey::Clear:
            strLabel = labels.strClear;
            pKey->SetMessage(pField, ZAI_MSG_CLEAR);
            break;
        case ZaiSideKey::Backspace:
            strLabel = labels.strBackspace;
            pKey->SetMessage(pField, ZAI_MSG_BACKSPACE);
            break;
        case ZaiSideKey::OpenKeyboard:
            strLabel = labels.strOpenKeyboard;
            pKey->SetMessage(pScreen, ZAI_MSG_OPEN_KEYBOARD);
            break;
        case ZaiSideKey::Shift:
            strLabel = labels.strShift;
            pKey->SetMessage(pScreen, ZAI_MSG_SHIFT_KEYS);
            break;
        case ZaiSideKey::Space:
            strLabel = QStringLiteral(" ");
            pKey->SetMessage(pField, ZAI_MSG_TYPE_BLANK);
            break;
        }
        // The fitted height is not used here; LabelKeys reads it back with GetFontHeight.
        pKey->FitText(strLabel);
        m_Side.push_back(pKey);
    }
    // Called last, so the side keys already exist when the smallest font is chosen.
    LabelKeys();
}

void CZaiKeyboard::LabelKeys()
{
    const std::vector<ZaiKeyCell>& cells = m_Cells[m_bShifted ? 1 : 0];
    int nSmallest = INT_MAX;
    for (std::size_t i = 0; i < m_Keys.size() && i < cells.size(); ++i) {
        CZaiTextButton* pKey = m_Keys[i];
        const QChar ch = cells[i].ch;
        // The message is set again on every relabel because the character it carries changes with
        // Shift.
        pKey->SetMessage(m_pField.data(), ZAI_MSG_TYPE_CHAR, static_cast<qintptr>(ch.unicode()));
        // A key's "&" is a character to type, not a key-letter marker.
        const int n = pKey->FitText(QString(ch), CZaiTextButton::ALIGN_CENTER, true);
        // Hidden keys (blank labels) do not count toward the smallest height.
        if (cells[i].bVisible)
            nSmallest = std::min(nSmallest, n);
    }
    for (CZaiTextButton* pKey : m_Side)
        nSmallest = std::min(nSmallest, pKey->GetFontHeight());
    // INT_MAX remains only when there is no visible character key and no side key; then the
    // current font height is kept.
    if (nSmallest == INT_MAX)
        return;
    m_nFontHeight = nSmallest;
    // Every button gets the same height, character and side keys alike.
    for (CZaiTextButton* pKey : AllButtons())
        pKey->SetFontHeight(nSmallest);
}

void CZaiKeyboard::ShowKeys()
{
    const std::vector<ZaiKeyCell>& cells = m_Cells[m_bShifted ? 1 : 0];
    for (std::size_t i = 0; i < m_Keys.size() && i < cells.size(); ++i)
        m_Keys[i]->setVisible(cells[i].bVisible);
    for (std::size_t i = 0; i < m_Side.size() && i < m_SideCells.size(); ++i)
        m_Side[i]->setVisible(m_SideCells[i].bVisible);
}

void CZaiKeyboard::ShiftKeys()
{
    // Toggles, relabels, then re-shows, so a key whose label in the new set is blank is hidden.
    m_bShifted = !m_bShifted;
    LabelKeys();
    ShowKeys();
    for (CZaiTextButton* pKey : m_Keys)
        pKey->update();
}

CZaiTextButton* CZaiKeyboard::Side(ZaiSideKey key) const
{
    // Returns the first button whose cell has that key; null when the layout did not include it.
    for (std::size_t i = 0; i < m_Side.size() && i < m_SideCells.size(); ++i) {
        if (m_SideCells[i].key == key)
            return m_Side[i];
    }
    return nullptr;
}

std::vector<CZaiTextButton*> CZaiKeyboard::AllButtons() const
{
    // Character keys first, then side keys, in layout order.
    std::vector<CZaiTextButton*> all = m_Keys;
    all.insert(all.end(), m_Side.begin(), m_Side.end());
    return all;
}
