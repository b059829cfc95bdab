// Row view arithmetic.
#include "designer/model/BlockRowMetrics.h"

#include <algorithm>
#include <cstdint>

UINT CBlockRowMetrics::LastViewableRow(int nRowHeight)
{
    if (nRowHeight <= 0)
        return 0;
    // Row n's top is n * nRowHeight and must fit in an int; the extra minus one keeps that row's
    // bottom in range too. For a height of 40: 2147483647 / 40 = 53687091, less one is 53687090,
    // whose bottom 53687091 * 40 = 2147483640 still fits.
    return static_cast<UINT>(2147483647 / nRowHeight - 1);
}

UINT CBlockRowMetrics::RowsPerPage(int nHeight, int nRowHeight)
{
    if (nRowHeight <= 0 || nHeight < nRowHeight)
        return 1;
    return static_cast<UINT>(nHeight / nRowHeight);
}

UINT CBlockRowMetrics::PageCount(UINT nRows, UINT nRowsPerPage)
{
    if (nRowsPerPage == 0)
        nRowsPerPage = 1;
    // Rounds up in 64 bits, so nRows near the UINT limit cannot overflow the sum. 25 rows at 10 a
    // page give 3 pages, and 0 rows still give one.
    return std::max<UINT>(1, static_cast<UINT>((std::uint64_t { nRows } + nRowsPerPage - 1) / nRowsPerPage));
}

UINT CBlockRowMetrics::TargetRow(Key key, UINT nActive, UINT nCount, UINT nRowsPerPage)
{
    if (nCount == 0)
        return 0;
    const UINT nLast = nCount - 1;
    nActive = std::min(nActive, nLast);
    const UINT nPage = std::max<UINT>(1, nRowsPerPage);
    switch (key) {
    case Key::Home:
        return 0;
    case Key::End:
        return nLast;
    case Key::Up:
        return nActive == 0 ? 0 : nActive - 1;
    case Key::Down:
        return std::min(nActive + 1, nLast);
    case Key::PageUp:
        return nActive > nPage ? nActive - nPage : 0;
    case Key::PageDown:
        return static_cast<UINT>(std::min<std::uint64_t>(std::uint64_t { nActive } + nPage, nLast));
    default:
        return nActive;
    }
}
