// CFontResizer, which shrinks a font until a text fits its box.
#pragma once

#include "platform/Types.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QPaintDevice;

// Screens, buttons and dialogs shrink their fonts with this before they draw
// a label, so the arithmetic is kept apart from any device: FitHeight takes
// the measuring as a function.
class CFontResizer
{
public:
    // Mode bits.
    static constexpr UINT MODE_WORDBREAK = 0x1; // measured word-wrapped in the box's width
    static constexpr UINT MODE_CENTER = 0x2;
    static constexpr UINT MODE_RIGHT = 0x4;

    // The size a text takes when drawn with a font of the given height
    // (device pixels; negative for character heights).
    using Measure = std::function<QSize(int nHeight)>;

    virtual ~CFontResizer() = default;

    // Shrinks `font` one pixel at a time while the text measured with it is
    // not smaller than `rect` both ways, stopping at a tenth of an inch of the
    // device. Returns the final height, negative as a character height.
    virtual int MakeItFit(
        const QPaintDevice* pDC, QFont& font, const char* pszText, const QRect& rect, UINT nMode);
    virtual int MakeItFit(
        const QPaintDevice* pDC, QFont& font, const QString& strText, const QRect& rect, UINT nMode);

    // The fitting itself: from `nHeight` (its sign is kept) down to
    // nLogPixelsY / 10, the first height whose measured size is smaller than
    // `box` both ways, or the last height tried.
    static int FitHeight(int nHeight, const QSize& box, int nLogPixelsY, const Measure& measure);

    // The text-drawing flags (Qt::TextFlag | Qt::AlignmentFlag) of a mode.
    static int DrawFlags(UINT nMode);
};
