// The field validators of the designer's pages: plain functions that return the message a refused
// value gives (none when it passes) and, for texts, store the value in the form it is kept in.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <array>

class CExpr;

// What a refused value shows: the message id and text, the help id, and which
// of several controls takes the focus (-1: the control being checked).
struct CDdvError
{
    UINT nId = 0;
    QString strText;
    UINT nHelp = 0;
    int iFocus = -1;

    bool Failed() const { return nId != 0; }
    explicit operator bool() const { return Failed(); }
};

// A refusal with the table text of nId (help id nHelp; by default nId itself).
CDdvError DdvFail(UINT nId, UINT nHelp);
inline CDdvError DdvFail(UINT nId)
{
    return DdvFail(nId, nId);
}

// Special limits of date and time fields.
inline constexpr LONG DDV_NO_LIMIT = 2147483646;
inline constexpr LONG DDV_NOW = 2147483645;
inline constexpr LONG DDV_TODAY = 2147483644;
inline constexpr LONG DDV_TO_TOP = 2147483640;

// Year forms of a date field.
enum DdvYearForm : int {
    YEAR_FOUR_DIGITS = 0,
    YEAR_19XX = 1,
    YEAR_20XX = 2,
    YEAR_CURRENT = 3,
    YEAR_FIXED = 4,
};

// Flags of DDV_TextSubs.
inline constexpr DWORD TS_OPTIONAL = 0x01;
inline constexpr DWORD TS_RICH = 0x02;
inline constexpr DWORD TS_NO_VARIABLES = 0x04;
inline constexpr DWORD TS_REPORT_BODY = 0x08;
inline constexpr DWORD TS_REPORT_PAGE = 0x10;

CDdvError DDV_Prefix(QString& strText, bool bRequired);
CDdvError DDV_Suffix(QString& strText, bool bRequired);
CDdvError DDV_CatAppl(QString& strText, bool bRequired);
CDdvError DDV_Marker(QString& strText, bool bRequired, bool bDef);
CDdvError DDV_CodeForm(QString& strText);
CDdvError DDV_VNForm(QString& strText, bool bAllowTokens);
CDdvError DDV_CatSuffix(QString& strText);
CDdvError DDV_FileName(QString& strText, bool bRequired);
CDdvError DDV_CardName(QString& strText);
CDdvError DDV_Exclusive(LONG lCode1, LONG lCode2);
// nToday: the day number of today (tests fix it; -1 takes the clock's).
CDdvError DDV_Date(
    QString& strText, LONG& lDate, int iYearForm, int nFixedYear, bool bRequired, LONG nToday = -1);
CDdvError DDV_Time(QString& strText, LONG& lTime, bool bRequired);
CDdvError DDV_DateRange(LONG lEarliest, LONG lLatest, LONG nToday = -1);
CDdvError DDV_TimeRange(LONG lEarliest, LONG lLatest);
// Years ... Seconds; the error's focus is the index of the box refused.
CDdvError DDV_SpanComponents(const std::array<bool, 7>& checked, UINT& nCount);
// iFocus 0 the unit, 1 the minimum, 2 the maximum.
CDdvError DDV_SpanUnits(int iUnit, LONG lMin, LONG lMax, int iShortest, int iLongest);
CDdvError DDV_MExpr(QString& strText, CExpr* pExpr, bool bRequired);
CDdvError DDV_SExpr(QString& strText, CExpr* pExpr, bool bRequired);
CDdvError DDV_LExpr(QString& strText, CExpr* pExpr, bool bRequired);
CDdvError DDV_TextSubs(QString& strText, DWORD dwFlags, UINT nCharSet);
CDdvError DDV_CalcMax(QString& strText, LONG& lMax, LONG lMin);
CDdvError DDV_ItemName(QString& strText, bool bAllowCatToken);
// A whole-number field within [lMin, lMax] (the framework's range check).
CDdvError DDV_MinMaxLong(const QString& strText, LONG& lValue, LONG lMin, LONG lMax);
