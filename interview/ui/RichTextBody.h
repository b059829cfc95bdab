// CRichTextBody, the RTF text item records store: the stream a rich-text control loads, and the body cut from
// its RTF.
#pragma once

#include "platform/Types.h"

#include <QString>

class CColorRefItem;
class CRichFontInfo;
class QTextDocument;

// Item records store an RTF body: plain text with only the character effects
// and line structure, never a font or colour table. A control loads it inside
// a header made of its own font, colour and language, and on saving reduces
// its whole RTF back to such a body.
class CRichTextBody
{
public:
    // The RTF a control loads for `body`:
    //   "{\rtf1\ansi\deff0 " "{\fonttbl" <entry of the font as \f0> "}" [colour table]
    //   "\deflang<lcid>" "\pard\plain" "\f0\fs<half points> " ["\cb1\cf2 "] <body> "\par }"
    // The font entry is written as font 0, because the text says \f0 and \deff0.
    static QString BuildLoadStream(const CRichFontInfo* pFont, const CColorRefItem* pColor, DWORD dwLcid,
        UINT nTwips, const QString& body);

    // Reduces a whole RTF text to the words a body keeps: "b", "i", "ul",
    // "ulnone", "par", "plain", "line", "uc", "u", "lquote", "rquote",
    // "ldblquote" and "rdblquote" (with their numbers), the escapes \' \- \\ \_
    // \{ \} \~, text, and the braces of inner groups. The font table, colour
    // table, style sheet and every "\*" destination go with their content; the
    // document's own braces and raw line ends go too.
    static QString StripCommands(const QString& rtf);

    // Writes a stripped text as a body: quote words as "\u8216?", "\u8217?",
    // "\u8220?", "\u8221?", each "\par" as "\par " and CR LF; braces balanced
    // (a stray "}" would end the text early when it is loaded, an open "{" would
    // swallow the closing words); trailing "\par", "\line" and blanks removed.
    static QString Nest(const QString& stripped);

    // Loads a text as the question screen loads an item's: a whole RTF
    // ("{\rtf...") as it is, anything else as a body inside a header without
    // font, colour or size, so that the document's default font still applies.
    static void Load(const QString& text, QTextDocument* pDoc);
};
