// CSpanItem, a time-span response combined from up to three parts in different units.
#pragma once

#include "common/VekNumValue.h"

#include <QString>

#include <array>

// Parts such as "2 years 3 months" are converted to one result unit and added.
// Ranges stay ranges (bounds add pairwise); the whole count is what the variable
// stores and what the text shows.
class CSpanItem
{
public:
    enum Unit : int {
        kYears = 0,
        kMonths = 1,
        kWeeks = 2,
        kDays = 3,
        kHours = 4,
        kMinutes = 5,
        kSeconds = 6,
        kUnitCount = 7,
        kNoUnit = 99
    };
    static constexpr int kMaxParts = 3;

    CSpanItem();
    virtual ~CSpanItem();

    virtual bool IsValid() const { return true; }

    void SetUnitNames(const QString& strYears, const QString& strMonths, const QString& strWeeks,
        const QString& strDays, const QString& strHours, const QString& strMinutes,
        const QString& strSeconds);
    // The unit is bits 20 to 23 of the flags. False when three parts are already
    // stored or the unit is not one of the seven.
    bool SetPart(DWORD dwPartFlags, const CVekNumValue& vPart);
    // The unit the parts are combined into; without one, the smallest unit seen.
    void SetResultUnit(int nUnit) { m_nResultUnit = nUnit; }
    // False when there is no part or the result leaves the 32-bit range.
    bool CombineParts(bool bRound);
    // "count unit name"; empty when no unit is set.
    QString GetString() const;

    int GetPartCount() const { return m_nParts; }
    int GetSmallestUnit() const { return m_nSmallestUnit; }
    int GetResultUnit() const { return m_nResultUnit; }
    const tagRANGE& GetRange() const { return m_range; }
    LONG GetCount() const { return m_lCount; }

    static int UnitOfFlags(DWORD dwPartFlags) { return static_cast<int>((dwPartFlags >> 20) & 0xF); }

protected:
    struct Part
    {
        tagRANGE value;
        int unit;
    };

    std::array<Part, kMaxParts> m_parts {};
    int m_nParts = 0;
    int m_nSmallestUnit = kNoUnit;
    int m_nResultUnit = kNoUnit;
    tagRANGE m_range { 0, 0, 1 };
    LONG m_lCount = 0;
    std::array<QString, kUnitCount> m_unitNames;
};
