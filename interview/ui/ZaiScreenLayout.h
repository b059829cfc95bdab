// CZaiScreenLayout: the question screen's rectangles (text, response area, fixed-button column) and font
// scaling.
#pragma once

#include "platform/Types.h"

#include <QRect>

#include <vector>

// What the layout is computed from: the window's client size and the control
// file's counts and percentages, as stored (0 allowed: clamped on the way in).
struct ZaiLayoutInput
{
    int nWidth = 0; // W
    int nHeight = 0; // H
    UINT nButtonRows = 1; // N, the number of fixed-button rows
    UINT nButtonWidth = 100; // fixed-button width, percent of the button height
    UINT nQuestionArea = 100; // a, question-area percentage (width * 100 / a is its height)
};

// The computed screen. All values in pixels of the screen's client area.
struct ZaiScreenRects
{
    int nPitch = 0; // d, one fixed-button row
    int nButtonHeight = 0; // 0.9 d
    int nButtonWidth = 0;
    int nMargin = 0; // m
    int nTextWidth = 0; // e
    QRect question; // (m, m, m + e, m + e * 100 / a)
    QRect response; // below the question area down to H - m
    std::vector<QRect> fixedButtons; // N rows at the right edge, d apart, from the top margin
};

class CZaiScreenLayout
{
public:
    // A count or percentage read from a control file; 0 would divide by zero.
    static UINT ClampAtLeastOne(UINT n) { return n == 0 ? 1 : n; }

    // The screen's rectangles. N and a are clamped to at least 1, sizes below 0
    // count as 0.
    static ZaiScreenRects Compute(const ZaiLayoutInput& in);

    // The progress bar: centred under the question area, half the text width
    // wide, nHeight high, its top at the question area's bottom.
    static QRect ProgressBar(const ZaiScreenRects& rects, int nHeight);

    // A question with a picture: the picture takes the left half of the question
    // area and the text the right half.
    static QRect PictureHalf(const QRect& question);
    static QRect TextHalf(const QRect& question);

    // A stored font size (points doubled) scaled to the screen: inches =
    // screen height / pixels per inch; size = inches * (p / 2) / 6, at most 24.
    // A pixel density of 0 gives the stored size halved (capped the same way).
    static double ScaleFontPoints(UINT nStoredDoubled, int nScreenHeight, int nLogPixelsY);

    static constexpr double kMaxFontPoints = 24.0;
};
