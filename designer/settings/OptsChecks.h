// The field checks of the option sheets. The element pages' validators live in a library above this
// one, so the program installs them here at start-up (SetOptsChecks); until then the sheets use the
// plain checks below, which tests of this library rely on.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <array>
#include <functional>

// A refused value: the message to show and which of several controls takes the
// focus (-1: the one being checked). No text: the value passes.
struct COptsRefusal
{
    QString strText;
    int iFocus = -1;
    bool Failed() const { return !strText.isEmpty(); }
};

struct COptsChecks
{
    // Texts are trimmed or normalised in place, as they are to be stored.
    std::function<COptsRefusal(QString&)> prefix;
    std::function<COptsRefusal(QString&)> varForm;
    std::function<COptsRefusal(QString&)> codeForm;
    std::function<COptsRefusal(LONG, LONG)> exclusive;
    // An empty text is no limit; iYearForm and nFixedYear as the date record keeps them.
    std::function<COptsRefusal(QString&, LONG&, int iYearForm, int nFixedYear)> date;
    std::function<COptsRefusal(LONG, LONG)> dateRange;
    std::function<COptsRefusal(QString&, LONG&)> time;
    std::function<COptsRefusal(LONG, LONG)> timeRange;
    // Years, months, weeks, days, hours, minutes, seconds; the focus is the box refused.
    std::function<COptsRefusal(const std::array<bool, 7>&)> spanComponents;
    // The focus: 0 the unit, 1 the minimum, 2 the maximum.
    std::function<COptsRefusal(int iUnit, LONG lMin, LONG lMax, int iShortest, int iLongest)> spanUnits;
    std::function<COptsRefusal(QString&, LONG& lMax, LONG lMin)> calcMax;
    // How a stored date or time limit is shown (and typed back).
    std::function<QString(LONG, bool bDate)> limitText;
};

// The checks in use: the installed ones, or the plain ones.
const COptsChecks& OptsChecks();
void SetOptsChecks(const COptsChecks& checks);
// The plain checks, for putting them back.
COptsChecks PlainOptsChecks();
