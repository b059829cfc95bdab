// CTagRemover: strips the markup a web data service leaves in automatic text values.
#pragma once

#include <QString>

class CTagRemover
{
public:
    // Drops each occurrence of the few tags the web service writes (compared
    // case-sensitively); every other character, another "<" included, is kept.
    static QString HTMLToPlain(const QString& strText);
};
