// The interview languages of a specification: the default translation font of a new language, which languages
// may still be added, adding and deleting one with its font and audio script version, and storing the
// questionnaire properties.
#pragma once

#include "common/RichFontInfo.h"
#include "platform/Types.h"

#include <QString>

#include <vector>

class CPropItems;
class CVekDoc;

// The face a new language's translation font gets, from the locale table's
// character set (never from the fonts this machine has installed).
QString DefaultFaceForLanguage(DWORD dwLCID);
// A new language's translation font: its character set, Swiss family, size 18
// and the face above.
CRichFontInfo NewLanguageFont(DWORD dwLCID);

class CVekLanguages
{
public:
    // The languages of pAll not in pUsed, sorted by their names.
    static std::vector<DWORD> Offered(const std::vector<DWORD>& all, const std::vector<DWORD>& used);
    static bool CanAdd(const std::vector<DWORD>& all, const std::vector<DWORD>& used)
    {
        return !Offered(all, used).empty();
    }
    static bool CanDelete(const CVekDoc& doc);
    // Appends the language with its new font and audio script version 0 and
    // marks the document modified.
    static void Add(CVekDoc& doc, DWORD dwLCID);
    // Deletes the language with its font and audio script version; false when
    // the document does not have it or it is the last one.
    static bool Delete(CVekDoc& doc, DWORD dwLCID);

    // The properties record of auxiliary entry 0: empty when none is stored;
    // false when the stored one does not read.
    static bool ReadProperties(CVekDoc& doc, CPropItems& props);
    // Stores the record when it differs from the stored one; an unchanged
    // record writes nothing. pbWritten says whether it was written.
    static bool WriteProperties(CVekDoc& doc, CPropItems& props, bool* pbWritten = nullptr);
};
