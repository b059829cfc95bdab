// CZaiRankLogic, the state of a ranking answer (ranks, the order they were given in, which topics can be
// pressed, the value text), and CZaiRankLayout, the placement of its topic grid.
#pragma once

#include "platform/Types.h"

#include <QRect>
#include <QString>

#include <vector>

// What a press changed, for the screen: nNotify -1 nothing to tell, else the
// wParam of 0x7C22 (1: enough is ranked for Next, 0: no longer).
struct ZaiRankChange
{
    bool bChanged = false;
    int nNotify = -1;
};

// Invariants: the stack holds each ranked topic once, in the order ranked;
// topic Stack()[k] has rank k + 1; every other topic has rank 0; the count
// never exceeds the maximum to rank.
class CZaiRankLogic
{
public:
    // nMin / nMax: the record's minimum and maximum to rank. A maximum of 0 or
    // above the topic count lets every topic be ranked. bMinRequired: Next
    // waits for the minimum (else for the first rank).
    CZaiRankLogic(int nTopics, UINT nMin, UINT nMax, bool bMinRequired);

    int Topics() const { return static_cast<int>(m_Ranks.size()); }
    int Count() const { return static_cast<int>(m_Stack.size()); }
    int MaxRank() const { return m_nMax; }
    int MinRank() const { return m_nMin; }
    int Rank(int nTopic) const;
    const std::vector<int>& Stack() const { return m_Stack; }

    // A press on topic nTopic: an unranked topic gets the next rank (while the
    // maximum is not reached); the last ranked topic gives its rank back; any
    // other press changes nothing.
    ZaiRankChange Press(int nTopic);
    // Empties every rank (0x7C22 with wParam 0 always).
    ZaiRankChange Clear();

    // Whether topic nTopic's button can be pressed: the last ranked topic, and
    // the unranked topics while fewer than the maximum are ranked.
    bool IsEnabled(int nTopic) const;
    // Whether Next has what it waits for.
    bool IsEnough() const;

    // One rank per topic in topic order ("0" unranked), joined by ",".
    QString ValueText() const;
    // Shows a recorded value: the same text, one number per topic, whose
    // non-zero ranks are 1..k once each (k at most the maximum). Anything else
    // leaves the ranking empty and returns false.
    bool SetValueText(const QString& strText);

private:
    std::vector<int> m_Ranks;
    std::vector<int> m_Stack;
    int m_nMin = 0;
    int m_nMax = 0;
    bool m_bMinRequired = false;
};

struct ZaiRankRects
{
    std::vector<QRect> buttons; // one per topic, row by row
    std::vector<QRect> boxes; // the rank box beside each button
    QRect clear;
    int nColumns = 0;
    int nRows = 0;
};

class CZaiRankLayout
{
public:
    // Columns: 1 for n < 6, 2 for n < 9, else the integer square root of n;
    // rows = (n - 1) / columns + 1. The Clear button takes the last seventh of
    // the width; row height 2 x height / (3 x rows); button width
    // 4 x (width - width / 7) / (5 x columns) - box width - 10; the box
    // follows its button 5 pixels on. nBoxWidth: the width of "99" in the
    // group's font. Empty for n < 1.
    static ZaiRankRects Place(int n, const QRect& area, int nBoxWidth);
    static int Columns(int n);
};
