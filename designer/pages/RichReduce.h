// The reduced rich text that report texts are stored in: what saving keeps of the editor's RTF, and the
// header loading wraps around it.
#pragma once

#include "platform/Types.h"

#include <QString>

// The character that stands for a page break in the editor's text.
inline constexpr char16_t PAGE_BREAK_CHAR = 0xE000;

// Keeps only b, i, ul, ulnone, par, plain, line, page, tab, ql, qc, qr, qj, uc
// and u and the typographic quotes (written "\u8216?" ... "\u8221?"); the font,
// colour and style tables and other destinations go. A group's switches are
// closed where the group closed. A page-break character becomes "\page". A
// trailing "\par" or "\line" is dropped; what is then only "\uc1" is empty.
QString ReduceRtf(const QString& strRtf);

// The stored text wrapped for the editor: "{\rtf1\ansi\deff0 ", the font table
// with the document's font, "\deflang" with the keyboard's language, "\pard\plain",
// "\fs" with the size, the text with every "\page" made the token "&BRK ", "}".
QString WrapRtf(
    const QString& strStored, const QString& strFace, UINT nCharSet, UINT nHalfPoints, UINT nLangId);
