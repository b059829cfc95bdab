// The test answer an element's test page gives, stored in its variable as an interview would hold it:
// shared by the skip report's test interview and the preview's prefilled answers.
#pragma once

#include "platform/Types.h"

#include <QDate>

class CRespItems;
class CVekVar;

// Stores the answer test type resp.m_nTestType stands for in var, its text written for dwLCID: a special
// code as that answer, a text, a date or a time as such (a bound at today is the date today, or today
// when it is not valid), a number at its decimal places, a coded answer by its code. A limit marker
// (no limit, today, now) of a number or a time stores nothing.
void StoreTestValue(const CRespItems& resp, CVekVar& var, DWORD dwLCID, const QDate& today);
