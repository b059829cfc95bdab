// CZaiScaleLogic, the arithmetic of a rating scale (cells, values, snapping, keys, clicks) and the placement
// of the scale group in the question screen's response area, apart from any window.
#pragma once

#include "platform/Types.h"

#include <QChar>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class CZicSlideItems;

// Slide flags the scale reads.
inline constexpr DWORD ZAI_SCALE_VERTICAL = 0x1;
inline constexpr DWORD ZAI_SCALE_ANCHORS_OUTSIDE = 0x2; // the end labels beyond the track's ends
inline constexpr DWORD ZAI_SCALE_TICKS_NONE = 0x10; // no tick marks
inline constexpr DWORD ZAI_SCALE_TICKS_POINTS = 0x20; // tick marks at the labelled points only
inline constexpr DWORD ZAI_SCALE_TICKS_ALL = 0x40; // a tick mark at every cell
inline constexpr DWORD ZAI_SCALE_NUMBERS_NONE = 0x100; // no numbers beside the cells
inline constexpr DWORD ZAI_SCALE_NUMBERS_POINTS = 0x200; // numbers at the labelled points only
inline constexpr DWORD ZAI_SCALE_NO_SNAP
    = 0x400; // values are not snapped to labelled points (numbers at every cell)
inline constexpr DWORD ZAI_SCALE_TYPED = 0x2000; // a number entry beside the track
inline constexpr DWORD ZAI_SCALE_CLICK_STAYS = 0x4000; // a click does not move on

struct ZaiScalePoint
{
    LONG lValue = 0;
    QString strText;
};

// What a character typed on the scale does.
struct ZaiScaleKey
{
    bool bHandled = false; // false: not the scale's key (passed on)
    bool bBeep = false;
    int nCell = -1; // the cell to select, -1 none
};

// The scale's cells: N cells 0..N-1, each step = (max - min) / (N - 1) wide,
// the two ends being the first two labelled points.
//
// Invariant: a scale that IsValid() has at least 2 cells and a step other than 0,
// and every position it hands out lies in -1..N-1.
class CZaiScaleLogic
{
public:
    CZaiScaleLogic() = default;
    CZaiScaleLogic(UINT nCells, DWORD dwFlags, std::vector<ZaiScalePoint> points);
    static CZaiScaleLogic FromRecord(const CZicSlideItems& items);

    // The cell width of a record: 0 when there are fewer than 2 cells or the
    // ends lie closer together than the cells need (the record reader refuses
    // such a scale).
    static std::int64_t StepOf(UINT nCells, LONG lFirst, LONG lLast);

    bool IsValid() const { return m_nStep != 0; }
    int Cells() const { return m_nCells; }
    LONG Min() const { return m_lMin; }
    LONG Max() const { return m_lMax; }
    std::int64_t Step() const { return m_nStep; }
    DWORD Flags() const { return m_dwFlags; }
    const std::vector<ZaiScalePoint>& Points() const { return m_Points; }

    // The value of position nPos: no position gives the minimum, the last cell
    // the maximum; otherwise v = pos * step + min, then (unless flag 0x400) the
    // first labelled point in [v, v + step), or else v + step / 2.
    LONG ValueAt(int nPos) const;
    // The cell a value stands in, (value - min) / step, kept within 0..N-1.
    int PositionOf(LONG lValue) const;

    // Arrow keys: nDirection -1 (Left, Down) or +1 (Up, Right) from nPos. With
    // no position the first step down goes to N/2 - 1 (0 when N < 2) and the
    // first step up to N/2 + 1, or N/2 when that would be the last cell (cell 1
    // of 3, 2 of 4). At an end the position stays.
    int StepKey(int nPos, int nDirection) const;
    // A character: a digit d not below the minimum selects cell d - min when
    // min + N <= 10 and d - min < N; any other letter or digit beeps.
    ZaiScaleKey Char(QChar ch) const;
    // Whether digits can select cells at all (min + N <= 10).
    bool DigitsSelect() const;

    // The cell under a point nAt along a track nLength long (from its low end):
    // equal parts; -1 outside the track.
    int CellAt(int nAt, int nLength) const;
    // Where cell nCell begins along the track, and its centre.
    int CellStart(int nCell, int nLength) const;
    int CellCentre(int nCell, int nLength) const;

    // The label shown for a labelled point: its text, or its value ("%d")
    // when it has none and the scale shows numbers (no flag 0x100).
    QString PointLabel(const ZaiScalePoint& point) const;
    // The cell's number as drawn by the track: "&%d" when digits select cells
    // (the digit is the cell's key), else "%d".
    QString CellNumber(int nCell) const;
    // Whether the track shows cell nCell's number (flags 0x100 / 0x200 / 0x400).
    bool ShowsNumber(int nCell) const;
    // Whether the track marks cell nCell with a tick (flags 0x10 / 0x20 / 0x40;
    // a scale with none of them ticks every cell).
    bool ShowsTick(int nCell) const;

private:
    // Whether cell nCell holds a labelled point (the two ends always do).
    bool IsPointCell(int nCell) const;

    int m_nCells = 0;
    DWORD m_dwFlags = 0;
    LONG m_lMin = 0;
    LONG m_lMax = 0;
    std::int64_t m_nStep = 0;
    std::vector<ZaiScalePoint> m_Points;
};

// Where the scale's parts go in the response area.
struct ZaiScaleRects
{
    QRect group;
    QRect entry; // empty without typed entry
};

class CZaiScaleLayout
{
public:
    // The response area and the keypad font height h. Horizontal: the area less
    // 4 pixels at each side and 2h at the bottom, at most 5h high and then
    // centred; the entry (3h by h) centred below. Vertical: the whole height;
    // with typed entry the group starts 4h + 4 from the left (9h/4 + 4 when the
    // area is narrow: higher than 8/10 of its width) and the entry (3h, or 1.5h
    // when narrow, by h) stands beside it, centred on the height.
    static ZaiScaleRects Place(const QRect& area, int h, DWORD dwFlags);
};
