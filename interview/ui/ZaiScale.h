// CZaiScaleGroup, the rating-scale answer of the question screen, and CZaiScaleChannel, its track of cells.
#pragma once

#include "common/ColorRefItem.h"
#include "interview/ui/ZaiScaleLogic.h"
#include "platform/Types.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class CZaiScaleGroup;

// The track: equal cells along its length (from the left, or from the bottom
// when vertical), the numbers the flags ask for, and the marker with its
// cell's value. A press or a drag with the left button selects the cell under
// the pointer; the track never keeps the focus (its group takes it).
class CZaiScaleChannel : public QWidget
{
    Q_OBJECT
public:
    explicit CZaiScaleChannel(CZaiScaleGroup* pGroup);

    // The cell under a point of the track; -1 outside every cell.
    int CellAtPoint(const QPoint& pt) const;
    // The rectangle of cell nCell within the track.
    QRect CellRect(int nCell) const;
    // What the marker shows: the value it holds, or nothing where the scale
    // shows no numbers (or has no marker).
    QString MarkerText() const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;

private:
    CZaiScaleGroup* m_pGroup;
};

// The scale group: the track and its point labels; the typed entry, when the
// scale has one, is a sibling the group fills and reads.
//
// Invariant: Position() is -1 or a cell of the scale; the typed entry (when
// set) shows Value() after every selection.
class CZaiScaleGroup : public QWidget
{
    Q_OBJECT
public:
    explicit CZaiScaleGroup(QWidget* pParent = nullptr);

    // The scale, the receiver of its 0x7C0E / 0x7C21 / 0x7C22 messages (the
    // screen), the colour items (0 is the group's background, 8 and 9 the
    // cells and the marker) and the font of the labels.
    void SetUp(const CZaiScaleLogic& scale, QObject* pTarget, const std::vector<CColorRefItem>& colors,
        const QFont& font);
    void SetEntry(QLineEdit* pEntry);
    QLineEdit* Entry() const { return m_pEntry.data(); }
    CZaiScaleChannel* Channel() const { return m_pChannel; }
    const CZaiScaleLogic& Scale() const { return m_Scale; }

    int Position() const { return m_nPos; }
    // The scale's value (the minimum without a position): the value last shown
    // through SetValue until a cell is selected, else the selected cell's.
    LONG Value() const { return m_lShown ? *m_lShown : m_Scale.ValueAt(m_nPos); }
    // Shows a value: the marker moves to its cell and carries the value, and
    // the typed entry shows it. Nothing is sent to the screen.
    void SetValue(LONG lValue);

    // Selects cell nCell (-1 clears): the marker moves, the typed entry shows
    // the value and the screen gets 0x7C22 (wParam 1). bClick: a press on the
    // track, which moves on (0x7C0E) unless the scale's flag 0x4000 is set.
    void Select(int nCell, bool bClick);

    // Where the label of point i (the two ends first) is drawn in the group;
    // a null rectangle for a point without a label.
    QRect PointLabelRect(std::size_t i) const;

    // The beep of a key the scale refuses (MessageBeep(MB_ICONHAND) on
    // Windows). Tests replace it to count; returns the one it replaces.
    static std::function<void()> SetBeep(std::function<void()> beep);
    static void Beep();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    friend class CZaiScaleChannel;
    void PlaceChannel();
    // How a label is wrapped in a room nWidth wide: at word breaks, or
    // anywhere when a word alone is wider.
    int LabelFlags(const QString& strLabel, int nWidth) const;
    void ShowInEntry();
    QColor ColorOf(std::size_t nItem, bool bBackground) const;

    CZaiScaleLogic m_Scale;
    CZaiScaleChannel* m_pChannel = nullptr;
    QPointer<QLineEdit> m_pEntry;
    QPointer<QObject> m_pTarget;
    std::vector<CColorRefItem> m_Colors;
    QFont m_font;
    int m_nPos = -1;
    // A typed or recorded value need not be its cell's own value; the marker
    // shows what is stored.
    std::optional<LONG> m_lShown;
    bool m_bFocus = false;
};
