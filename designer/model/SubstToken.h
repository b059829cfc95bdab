// The substitution-token scanner: what follows an "&" in a plain or rich question text.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <vector>

// One token after an "&". In rich text the control words inside it are skipped;
// the positions of its characters in the text are kept so it can be rewritten
// in place.
struct CSubstToken
{
    int nAmp = 0; // position of the "&"
    int nEnd = 0; // position just past the token in the text
    QString strText; // the token as plain text, without the "&"
    std::vector<int> arrPos; // the text position of each character of strText
    bool bFormatted = false; // a bold, italic or underline switch lies inside it
    bool bLiteral = false; // "&&": a literal ampersand, no token
};

// Scans the token whose "&" is at nAmp. A token ends at white space, at a
// paragraph, tab or page break in rich text, or at punctuation, except that
// "*", "?" and "[" may open it, "{" may stand in its first two places, "_"
// belongs to it and "]" and "}" close it (kept when not first). A rich text's
// "\'hh" escapes are characters of the character set's code page.
CSubstToken ScanSubstToken(const QString& strText, int nAmp, bool bRich, UINT nCharSet = 0);
// The position of the next "&" at or after nFrom that is not inside a rich-text
// control word; -1 when none is left.
int NextAmpersand(const QString& strText, int nFrom, bool bRich);
