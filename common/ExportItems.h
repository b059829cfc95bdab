// CExportItems, the settings of an export of interview values to text (with CExclusionList, ExclusionList.h).
#pragma once

#include "common/BlockItems.h"
#include "common/ExclusionList.h"
#include "platform/Types.h"

#include <QChar>
#include <QString>

#include <array>
#include <vector>

class CBlock;
class CVekVersDict;

// The data-set name the warehouse's SAS XML export starts with.
inline constexpr char TEXT_EXPORT_DATASET[] = "Interview";

// How a numeric value that is not a plain number is written.
enum ExportSpecialMode : int {
    EXPORT_SPECIAL_INTEGER = 0, // the stored integer data
    EXPORT_SPECIAL_NOTHING = 1, // an empty field
    EXPORT_SPECIAL_BOTTOM = 2, // the lower bound
    EXPORT_SPECIAL_TOP = 3, // the upper bound
    EXPORT_SPECIAL_MIDDLE = 4, // the midpoint of the bounds
    EXPORT_SPECIAL_CODES = 5 // the numeric and text codes of the value's kind
};

// The five kinds of special value, the index into each code row.
enum ExportSpecialKind : int {
    EXPORT_DK = 0,
    EXPORT_REF = 1,
    EXPORT_NA = 2,
    EXPORT_SKIP = 3,
    EXPORT_MISSING = 4,
    EXPORT_KINDS = 5
};

// The row of a special value's kind in the export codes. A value of none of the
// special kinds (a range) counts as missing, as the numeric codes need.
int ExportKindOf(WORD wFlags);

// Export settings. Stored form (MoveData), record version 1:
//   1 int special-value mode (ExportSpecialMode)
//   2 5 x LONG numeric codes: don't know, refused, not applicable, skipped, missing
//   3 5 x CString text codes, same order
//   4 5 x WORD one-letter codes (a UTF-16 unit each), same order
//   5 5 x int option switches (optional, all five or none)
//   6 int a further switch (optional)
//   7 WORD separator character (optional)
// Rows 1-4 are required; rows 5-7 were added later and read as their defaults
// when absent. A record stored as version 0 holds no fields and reads as the
// defaults. The warehouse keeps the letter case, the five Stata codes and the
// data-set name in fields of its own; they are set here only by InitData.
class CExportItems : public CBlockItems
{
public:
    static constexpr WORD VERSION = 1;

    CExportItems();

    // The defaults of every field, the warehouse's fields included.
    void InitData();
    void Initialize() override { InitData(); }
    bool MoveData(CBlock* pBlock) override;

    int m_iSpecialMode = EXPORT_SPECIAL_INTEGER;
    std::array<LONG, EXPORT_KINDS> m_lCodes {};
    std::array<QString, EXPORT_KINDS> m_strCodes;
    std::array<QChar, EXPORT_KINDS> m_chLetters {};
    // 1: question number with the variable label; 2-5: relational database
    // switches (empty value rows, Values, Interviewer Comments, Hits tables).
    std::array<int, 5> m_iOptions {};
    // Flat database: text fields for all variables.
    int m_iOption6 = 0;
    QChar m_chSeparator;

    // Warehouse-only: Stata letter case, Stata missing codes, SAS XML data set.
    int m_iLetterCase = 0;
    std::array<QString, EXPORT_KINDS> m_strStataCodes;
    QString m_strDataSetName;

private:
    bool MoveFields(CBlock* pBlock);
};
