// CBlockRowMetrics, the arithmetic of a row view: row sizes, the last row a row height allows, pages, keys.
#pragma once

#include "platform/Types.h"

class CBlockRowMetrics
{
public:
    // Rows are 50 average characters wide and two characters high on screen,
    // one character high on paper.
    static int RowWidth(int nAvgCharWidth) { return 50 * nAvgCharWidth; }
    static int RowHeight(int nCharHeight, bool bPrinting)
    {
        return bPrinting ? nCharHeight : 2 * nCharHeight;
    }
    // Row positions are 32-bit: the last row whose top still fits; rows past it
    // are drawn as the "too many rows" text.
    static UINT LastViewableRow(int nRowHeight);
    static bool IsPastLimit(UINT nRow, int nRowHeight) { return nRow > LastViewableRow(nRowHeight); }
    // Whole rows in a height (at least one), and the pages nRows take.
    static UINT RowsPerPage(int nHeight, int nRowHeight);
    static UINT PageCount(UINT nRows, UINT nRowsPerPage);

    enum class Key { None, Home, End, Up, Down, PageUp, PageDown };
    // The row a navigation key moves the active row to, inside 0..nCount-1.
    static UINT TargetRow(Key key, UINT nActive, UINT nCount, UINT nRowsPerPage);
};
