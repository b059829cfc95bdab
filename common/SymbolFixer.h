// CSymbolFixer: the text changes every data export makes to labels and values before writing them.
#pragma once

#include <QString>

class CSymbolFixer
{
public:
    // Each less-than-or-equal sign becomes "<=" and each greater-than-or-equal
    // sign ">="; statistics packages read their labels in one-byte code pages
    // that lack both.
    static QString PrepareForAscii(const QString& strText)
    {
        if (!strText.contains(QChar(0x2264)) && !strText.contains(QChar(0x2265)))
            return strText;
        QString str;
        str.reserve(strText.size() + 4);
        for (const QChar ch : strText) {
            if (ch == QChar(0x2264))
                str += QStringLiteral("<=");
            else if (ch == QChar(0x2265))
                str += QStringLiteral(">=");
            else
                str += ch;
        }
        return str;
    }
};
