// Variable names from variable-name forms.
#include "designer/build/VNForm.h"

QString CVNForm::GetName(
    const QString& strForm, const QString& strPrefix, UINT nInteger, const QString& strSuffix)
{
    const QString strInteger = QString::number(nInteger);
    QString strName;
    for (qsizetype i = 0; i < strForm.size(); ++i) {
        const QChar c = strForm[i];
        // A '&' that is the last character has no token letter, so it is copied as it stands.
        if (c != QLatin1Char('&') || i + 1 >= strForm.size()) {
            strName += c;
            continue;
        }
        // Token letters match in either case. For example, form "V&q" with prefix "A", integer 3
        // and suffix "b" gives "VA3b"; an unknown pair such as "&x" adds nothing.
        const QChar token = strForm[++i].toUpper();
        if (token == QLatin1Char('Q'))
            strName += strPrefix + strInteger + strSuffix;
        else if (token == QLatin1Char('P'))
            strName += strPrefix;
        else if (token == QLatin1Char('N'))
            strName += strInteger;
        else if (token == QLatin1Char('S'))
            strName += strSuffix;
        else if (token == QLatin1Char('C'))
            strName += QLatin1Char('&') + strForm[i];
    }
    return strName;
}
