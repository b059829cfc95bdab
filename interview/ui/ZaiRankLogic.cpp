// The ranking answer's state and the placement of its topic grid.
#include "interview/ui/ZaiRankLogic.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

// A negative topic count gives no topics.
CZaiRankLogic::CZaiRankLogic(int nTopics, UINT nMin, UINT nMax, bool bMinRequired)
    : m_Ranks(static_cast<std::size_t>(std::max(nTopics, 0)), 0)
    , m_bMinRequired(bMinRequired)
{
    const UINT n = static_cast<UINT>(m_Ranks.size());
    // Example with 5 topics: a maximum of 0 or 9 becomes 5, 3 stays 3. The minimum is likewise
    // capped at 5.
    m_nMax = static_cast<int>(nMax == 0 || nMax > n ? n : nMax);
    m_nMin = static_cast<int>(std::min(nMin, n));
}

int CZaiRankLogic::Rank(int nTopic) const
{
    if (nTopic < 0 || nTopic >= Topics())
        return 0;
    return m_Ranks[static_cast<std::size_t>(nTopic)];
}

bool CZaiRankLogic::IsEnough() const
{
    // Without a required minimum, or with a minimum of 0, the first rank is enough.
    if (m_bMinRequired && m_nMin > 0)
        return Count() >= m_nMin;
    return Count() > 0;
}

ZaiRankChange CZaiRankLogic::Press(int nTopic)
{
    ZaiRankChange change;
    if (nTopic < 0 || nTopic >= Topics())
        return change;
    // Enough is compared before and after, so the screen hears only when it flips.
    const bool bWasEnough = IsEnough();
    int& nRank = m_Ranks[static_cast<std::size_t>(nTopic)];
    if (nRank == 0) {
        if (Count() >= m_nMax)
            return change;
        m_Stack.push_back(nTopic);
        // After the push, the count is the new rank: the first topic pressed gets 1.
        nRank = Count();
    } else if (!m_Stack.empty() && m_Stack.back() == nTopic) {
        m_Stack.pop_back();
        nRank = 0;
    } else {
        return change;
    }
    change.bChanged = true;
    if (IsEnough() != bWasEnough)
        change.nNotify = IsEnough() ? 1 : 0;
    return change;
}

ZaiRankChange CZaiRankLogic::Clear()
{
    ZaiRankChange change;
    // bChanged is false when nothing was ranked, yet nNotify is still 0.
    change.bChanged = !m_Stack.empty();
    std::fill(m_Ranks.begin(), m_Ranks.end(), 0);
    m_Stack.clear();
    change.nNotify = 0;
    return change;
}

bool CZaiRankLogic::IsEnabled(int nTopic) const
{
    if (nTopic < 0 || nTopic >= Topics())
        return false;
    if (Rank(nTopic) == 0)
        return Count() < m_nMax;
    // A ranked topic implies a non-empty stack, so back() is valid here.
    return m_Stack.back() == nTopic;
}

QString CZaiRankLogic::ValueText() const
{
    QStringList parts;
    for (int nRank : m_Ranks)
        parts.append(QString::number(nRank));
    return parts.join(QLatin1Char(','));
}

bool CZaiRankLogic::SetValueText(const QString& strText)
{
    // Clearing first means every false return leaves the ranking empty.
    Clear();
    const QStringList parts = strText.split(QLatin1Char(','));
    // With no topics, every text is refused.
    if (parts.size() != Topics() || Topics() == 0)
        return false;
    std::vector<int> ranks(m_Ranks.size(), 0);
    std::vector<int> byRank(m_Ranks.size(), -1);
    int nCount = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const int nRank = parts.at(i).trimmed().toInt(&ok);
        if (!ok || nRank < 0 || nRank > Topics())
            return false;
        if (nRank == 0)
            continue;
        // A rank given twice is refused.
        if (byRank[static_cast<std::size_t>(nRank - 1)] >= 0)
            return false;
        byRank[static_cast<std::size_t>(nRank - 1)] = static_cast<int>(i);
        ranks[static_cast<std::size_t>(i)] = nRank;
        ++nCount;
    }
    if (nCount > m_nMax)
        return false;
    // The ranks given must be 1..count without a gap.
    for (int k = 0; k < nCount; ++k) {
        // Example: "0,2,0" counts one rank but rank 1 is missing, so it is refused.
        if (byRank[static_cast<std::size_t>(k)] < 0)
            return false;
    }
    m_Ranks = ranks;
    // The stack is rebuilt in rank order, so Press can take back the highest rank next.
    for (int k = 0; k < nCount; ++k)
        m_Stack.push_back(byRank[static_cast<std::size_t>(k)]);
    return true;
}

int CZaiRankLayout::Columns(int n)
{
    // Examples: 5 topics give 1 column, 8 give 2, 9 to 15 give 3, and 16 give 4.
    if (n < 6)
        return 1;
    if (n < 9)
        return 2;
    return static_cast<int>(std::sqrt(static_cast<double>(n)));
}

ZaiRankRects CZaiRankLayout::Place(int n, const QRect& area, int nBoxWidth)
{
    ZaiRankRects out;
    if (n < 1)
        return out;
    const int nCols = Columns(n);
    // This is a rounded-up division: 10 topics in 3 columns take 4 rows.
    const int nRows = (n - 1) / nCols + 1;
    out.nColumns = nCols;
    out.nRows = nRows;
    const int w = area.width();
    const int h = area.height();
    const int nGrid = w - w / 7;
    // A row is two thirds of its pitch and centred in it by the (pitch - height) / 2 offset.
    const int nRowHeight = 2 * h / (3 * nRows);
    const int nPitchY = h / nRows;
    const int nPitchX = nGrid / nCols;
    const int nButton = std::max(4 * nGrid / (5 * nCols) - nBoxWidth - 10, 1);
    for (int i = 0; i < n; ++i) {
        // Example: 7 topics in 2 columns take 4 rows, so topic 5 sits in column 1, row 1.
        const int col = i / nRows; // topics run down each column, then on to the next
        const int row = i % nRows;
        const int x = area.left() + col * nPitchX;
        const int y = area.top() + row * nPitchY + (nPitchY - nRowHeight) / 2;
        out.buttons.emplace_back(x, y, nButton, nRowHeight);
        out.boxes.emplace_back(x + nButton + 5, y, nBoxWidth, nRowHeight);
    }
    // Clear is one row high, at least 1 pixel and at most the area, and centred vertically beside
    // the grid.
    const int nClearHeight = std::min(h, std::max(nRowHeight, 1));
    out.clear = QRect(
        area.left() + nGrid + 4, area.top() + (h - nClearHeight) / 2, std::max(w / 7 - 8, 1), nClearHeight);
    return out;
}
