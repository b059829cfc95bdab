// SetKeyedPartRanges and SetCheckPartCodes: what each part of a date, time, span, ranking or check-list answer allows, for
// every program.
#pragma once

#include "platform/Types.h"

#include <functional>

class COptsItems;
class CRespItems;
class CTransItems;
class CVekVar;

// A date or time is answered part by part (year, month, day; hours, minutes,
// seconds), and each part is held against its own variable's range. This
// gives the part variables of var the ranges the response allows: a year
// follows the response's earliest and latest dates, and a date without a
// bound reaches as far as a date can be told, 1899 to 9999; a two-digit year
// 0 to 99; months 1 to 12, days 1 to 31, hours 0 to 23, minutes and seconds
// 0 to 59. A part the response does not key (the year of a fixed or current
// year, the hour of a fixed hour) keeps no range and is left to the whole
// answer. Every part given a range is of the numeric family, in both builds.
// A span's longest unit takes 0 to 999, its three-digit field, and
// each shorter unit the range its missing code may take (months 0 to 12,
// weeks 0 to 4, days 0 to 31, hours 0 to 24, minutes and seconds 0 to 60);
// each part is marked with its unit and the whole with its value unit, which
// is how the parts combine. Each item of a ranking is a number from 0 (not
// ranked) to the most ranks the page allows. Other response types are left alone.
void SetKeyedPartRanges(CVekVar& var, const CRespItems& resp, const std::function<CVekVar*(UINT)>& partVar);

// A check list is answered item by item, each item's part holding the list's
// checked or not-checked code (or a special). Every build gives each part of
// var those codes, their range and the numeric family: the entry program checks
// a keyed part by them, the interview stores each item's code, the exports
// write each part, and the warehouse finds the same parts in the versions of
// every mode. Other response types are left alone.
void SetCheckPartCodes(const CVekVar& var, const CRespItems& resp, const COptsItems& opts,
    const CTransItems* pTrans, UINT nCharSet, const std::function<CVekVar*(UINT)>& partVar);
