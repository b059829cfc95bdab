// CVNForm: variable names built from a variable-name form and a question number.
#pragma once

#include "platform/Types.h"

#include <QString>

class CVNForm
{
public:
    // "&Q" becomes prefix + integer + suffix, "&P" the prefix, "&N" the integer,
    // "&S" the suffix; "&C" (the table category) stays for the table's rows to
    // replace; any other "&x" pair is dropped.
    static QString GetName(
        const QString& strForm, const QString& strPrefix, UINT nInteger, const QString& strSuffix);
};
