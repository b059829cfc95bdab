// Text preparation: item texts from RTF to plain text and back, and the removal of speech markup.
#pragma once

#include "platform/Types.h"

#include <QString>

// Item texts are stored as RTF fragments and may carry speech commands for the
// self-interview's voice. These free functions turn them into what a screen
// shows, a log prints, a report embeds or a voice speaks. None keeps state, and
// none fails: malformed markup gives the best text it holds.

// RTF to plain text. Hex escapes ("\'hh") convert through the code page of the
// GDI character set `nCharSet` (1252 when unknown); "\\", "\{" and "\}" give
// the character; "\page" and "\tab" give a blank; "\uN" gives UTF-16 unit N and
// skips the fallback characters that the group's "\ucN" count (initially 1)
// says follow it; every other control word and every brace is dropped.
QString PlainText(const QString& strRich, UINT nCharSet);

// Plain text to RTF text: "\", "{" and "}" each get a backslash before them.
QString PlainToRich(const QString& strPlain);

// A response's display text to RTF for a report: as PlainToRich, except that a
// backslash that already starts an RTF escape is kept as it is. The escapes
// are "\u" and "\uc" followed by a digit, "\u" followed by a minus and a digit
// (a character above U+7FFF), and the control words "\b", "\i" and
// "\ul" where no further letter follows (so "\b0" counts, "\bullet" does not).
QString ResponseToRich(const QString& strResponse);

// Every UTF-16 unit above 255 becomes "\uN?" with N its code as a signed 16-bit
// decimal number (U+D83D is "\u-10179?"), as RTF reads it; the rest stays.
QString PlainToRTFUKeyWord(const QString& strInput);

// Every run of hex escapes ("\'hh") that forms one character of the code page
// of `nCharSet` becomes "\uN?"; escapes that form no character, and all other
// text, stay. An escaped backslash ("\\") is text, never the start of an escape.
QString ConvertHHtoU(const QString& strInput, UINT nCharSet);

// The text with trailing white space removed and, when it then ends with a
// letter or ")", ". " appended, so that the next sentence starts cleanly.
QString EndSent(const QString& strPlain);

// Removes every "<...>" tag. A "<" among the last two characters starts no
// tag; a "<" with no later ">" is kept together with the rest of the text.
QString StripSAPIXml(const QString& strText);

// Removes every speech command from "[:" to the next "]"; a "[:" with no later
// "]" ends the removal and is kept with the rest of the text.
QString StripDECTalk(const QString& strText);

// The text as the screen shows it: StripDECTalk, then StripSAPIXml.
QString StripSpeechMarkup(const QString& strText);
