// Conversions between Windows ANSI code pages and UTF-16, and the GDI character-set table.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QString>

namespace platform::codepage {

// Code pages known by number. 0 (CP_ACP, "the system's ANSI code page") is
// taken as 1252: Linux has no system ANSI code page and the files this system
// reads were written on Western systems unless they say otherwise.
constexpr int kAcp = 0;
constexpr int kUtf8 = 65001;

// True for 874, 932, 936, 949, 950, 1250-1258, 1361, 65001 and 0.
bool IsSupported(int codePage);

// Bytes in `codePage` to UTF-16. Never fails, and takes each byte once:
// - 1252's five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1
//   controls of the same value, as Windows converts them, so every byte value
//   survives a round trip. Undefined bytes 0x80-0x9F of the other single-byte
//   pages do the same; undefined bytes above 0x9F (a few in 874, 1253, 1255,
//   1257) become U+FFFD.
// - The single-byte pages convert one byte to one character; a letter and a
//   following combining mark (1255, 1258) stay two characters.
// - In a double-byte page a byte that starts no character becomes U+FFFD and
//   the next byte starts afresh, so a bad or cut-off lead byte never swallows
//   the ASCII character after it; a lead byte with a non-ASCII second byte
//   that make no character are two U+FFFD (except in 932, where the second
//   byte is read again on its own). 932's lone bytes 0x80, 0xA0 and 0xFD-0xFF
//   are U+0080 and U+F8F0-U+F8F3, as in Windows.
// - An unsupported code page converts as 1252.
QString ToUnicode(const QByteArray& bytes, int codePage);

// UTF-16 to bytes in `codePage`. A character the code page cannot hold becomes
// '?' and clears *lossless (set to true otherwise); there is no "best fit"
// (U+0100 is not written as 'A'). An unpaired surrogate is such a character.
// A character a single-byte page holds only as a letter and combining marks
// (precomposed Vietnamese in 1258, pointed Hebrew in 1255) is written as
// those. An unsupported code page converts as 1252.
QByteArray FromUnicode(const QString& text, int codePage, bool* lossless = nullptr);

// The code page of a GDI character set (TranslateCharsetInfo); 1252 when unknown.
int CodePageOfCharSet(int charSet);
// The GDI character set of an ANSI code page; -1 when the code page has none.
int CharSetOfCodePage(int codePage);

// The most bytes one character takes in the code page (CPINFO.MaxCharSize).
int MaxCharSize(int codePage);

} // namespace platform::codepage
