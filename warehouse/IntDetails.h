// CIntDetails, what the interview details sheet and the interview report show: the interview's properties
// and one row per variable that has values.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <vector>

class CVekVar;
class CWhDoc;

class CIntDetails
{
public:
    // One row of the values page.
    struct Value
    {
        UINT nIndex = 0;
        QString strName;
        QString strQuestion;
        QString strLabel;
        QString strType;
        QString strDisplay;
        QString strNotes;
    };

    // The properties of entry nEntry; every field empty when it does not read.
    static CIntDetails Of(CWhDoc* pDoc, UINT nEntry);
    // The variables of entry nEntry that have values, in dictionary order.
    static std::vector<Value> Values(CWhDoc* pDoc, UINT nEntry);
    // The row of one variable bound to its interview's values.
    static Value ValueOf(CVekVar* pVar, int nCharSet);
    // "Automatic " for automatic variables, then the kind of value.
    static QString ValueType(const CVekVar& var);
    // The status as the details page names it.
    static QString StatusText(UINT nStatus);
    // A stored time as the details show it (the user's short date and time); empty for 0.
    static QString TimeText(DWORD dwTime);

    QString strOriginalVersion;
    QString strCurrentVersion;
    QString strStarted;
    QString strEnded;
    QString strSite;
    QString strSubject;
    QString strOtherIds;
    QString strInterviewer;
    QString strStatus;
    QString strAdded;
    QString strChanged;
    QString strShipped;
    QString strDeleted;
};
