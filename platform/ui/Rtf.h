// The RTF reader and writer that stand in for the rich edit control's RTF streaming, to and from
// QTextDocument.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QTextFormat>

class QTextCursor;
class QTextDocument;

namespace platform::rtf {

// Character-format properties the reader sets and the writer reads besides
// Qt's own (bold, italic, underline, point size, colours, font families,
// anchor href). A run's font in RTF is more than its face: the character set
// decides the code page of its \'hh bytes, and the family keyword and pitch
// travel with the font-table entry.
enum Property : int {
    kCharSetProperty = QTextFormat::UserProperty + 0x5254, // int, GDI character set (\fcharsetN)
    kFontFamilyKeywordProperty, // QString: "froman", "fswiss", "fmodern", "fscript", "fdecor", "fnil"
    kFontPitchProperty, // int: 0 default, 1 fixed, 2 variable (\fprqN)
};

// One font-table entry.
struct Font
{
    QString face;
    int charSet = 0; // 0 ANSI, 1 default, 2 symbol, 128 Shift-JIS, 177 Hebrew, ...
    QString familyKeyword = QStringLiteral("fnil");
    int pitch = 0;
};

// How reading ended.
struct ReadResult
{
    // The text began with "{\rtf". When it did not, nothing was read.
    bool isRtf = false;
    // The outermost group closed. A text cut short still gives everything
    // read up to the cut, with this false.
    bool complete = false;
};

// Reads an RTF text into `doc`, replacing its content (as one undo step).
//
// Understood: groups; \fonttbl (\fN, \fcharsetN, \fprqN, family keywords,
// face names) and \colortbl; \ansi \ansicpgN \deffN; \'hh bytes decoded in the
// current font's code page (a double-byte code page takes a lead and a trail
// byte in a row; raw bytes 0x80-0xFF of `rtf` decode the same way); \uN with
// the group's \ucN fallback count (negative N is N + 65536); \b \i \ul
// \ulnone (and their 0 forms) \plain \pard \par \line \tab \fsN \fN \cfN
// \highlightN \cbN; \lquote \rquote \ldblquote \rdblquote \bullet \endash
// \emdash; \~ (U+00A0) \- (U+00AD) \_ (U+2011) \{ \} \\; HYPERLINK fields,
// whose result text becomes an anchor with the link as its href. Ignorable
// destinations {\* ...} and the known non-text destinations (style sheet,
// document information, pictures, headers and footers, ...) are skipped;
// other control words are ignored.
//
// A paragraph ends at \par; the last \par before the end is the document's
// final paragraph mark and adds no empty paragraph ("a\par}" is one
// paragraph, "a\par\par}" two). \line is U+2028 inside the paragraph.
//
// A run carries only what the RTF says: bold, italic and underline are set
// only when on; the point size only after \fsN; the font (families and the
// properties above) when the font number in force (\fN, else \deffN) is in the
// font table; colours when the index names a colour-table entry other than
// "auto". Malformed input never fails: groups nested deeper than a fixed cap
// are skipped whole, a truncated text gives what was read.
ReadResult Read(const QByteArray& rtf, QTextDocument* doc);
// The same for RTF held as UTF-16: characters up to 0x7F are the RTF's bytes;
// a character above 0x7F is taken as that character (the text was already
// converted from its code page).
ReadResult Read(QStringView rtf, QTextDocument* doc);

// Inserts RTF at the cursor (pasting): the same reading, placed at the
// cursor's position, replacing its selection.
ReadResult Insert(const QByteArray& rtf, QTextCursor& cursor);
ReadResult Insert(QStringView rtf, QTextCursor& cursor);

struct WriteOptions
{
    // Font 0 (\deff0): runs without a face, or with this face and no other
    // character set, use it.
    Font defaultFont;
    // \fsN written after each \plain, in half points; 0 writes none. A run
    // whose size differs gets its own \fsN.
    int defaultSizeHalfPoints = 0;
    // \deflangN; 0 writes none.
    unsigned int lcid = 0;
};

// Writes `doc` as RTF: "{\rtf1\ansi\ansicpg1252\deff0\uc1", the font table,
// the colour table (when a run has a colour), then each paragraph as
// "\pard\plain\f0[\fsN] " + its runs + "\par" and CR LF, and "}".
//
// The output is 7-bit: printable ASCII stays as it is; "\", "{" and "}" get a
// backslash; a tab is \tab, U+2028 \line, U+00A0 \~, U+00AD \-, U+2011 \_;
// other control characters are \'hh; every UTF-16 unit above 0x7F is "\uN?"
// (N signed 16-bit, "?" the one fallback byte of \uc1). Text is never written
// as \'hh in a font's code page, so it reads back the same whatever character
// set the reader gives the font, and the stored bodies need no conversion
// (\'hh remains only for face names in the font table, in the font's code page).
// U+FFFC (an embedded object) is not written.
//
// Runs write only what differs from the run before: \b \b0, \i \i0, \ul
// \ulnone, \fN, \fsN, \cfN (\cf0 for automatic), \highlightN (\highlight0 for
// none). A run whose anchor has an href is written inside
// {\field{\*\fldinst{HYPERLINK "href"}}{\fldrslt{...}}}, consecutive runs of
// one href in one field; a '"' in the href is written as %22.
QByteArray Write(const QTextDocument& doc, const WriteOptions& options = {});

} // namespace platform::rtf
