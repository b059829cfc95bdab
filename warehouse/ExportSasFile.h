// CSasFile: the fixed records of a SAS transport (XPORT version 5) file and its IBM hexadecimal doubles.
#pragma once

#include "common/ExportFile.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtEndian>

#include <array>
#include <cstdint>
#include <cstring>

// A transport file is a run of 80-byte records:
//
//   record                       contents
//   library header               "HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!" + 30 zeros + 2 blanks
//   first real header            "SAS     " "SAS     " "SASLIB  " "8.1     " os(8) 24 blanks created(16)
//   second real header           modified(16) 64 blanks
//   member header                "...MEMBER  HEADER RECORD!!!!!!!000000000000000001600000000140  "
//   descriptor header            "...DSCRPTR HEADER RECORD!!!!!!!" + 30 zeros + 2 blanks
//   member record                "SAS     " data set(8) "SASDATA " "8.1     " os(8) 24 blanks created(16)
//   second member record         modified(16) 64 blanks
//   NAMESTR header               "...NAMESTR HEADER RECORD!!!!!!!000000" count(4) 20 zeros 2 blanks
//   NAMESTRs                     140 bytes each, blanks to the next multiple of 80
//   observation header           "...OBS     HEADER RECORD!!!!!!!" + 30 zeros + 2 blanks
//   observations                 the variables' fields back to back, blanks to the next multiple of 80
//
// NAMESTR, 140 bytes; shorts and the long are big-endian:
//   offset size field
//     0    2   type: 1 numeric, 2 character
//     2    2   hash (0)
//     4    2   length in the observation
//     6    2   variable number, from 1
//     8    8   name, blank-padded
//    16   40   label, blank-padded
//    56    8   format name, blank-padded
//    64    2   format length
//    66    2   format decimals
//    68    2   justification (0)
//    70    2   fill (0)
//    72    8   input format name (blanks)
//    80    2   input format length (0)
//    82    2   input format decimals (0)
//    84    4   position in the observation
//    88   52   blanks
namespace sasxport {

inline constexpr int kRecord = 80;
inline constexpr int kNameStr = 140;
inline constexpr int kOffType = 0;
inline constexpr int kOffHash = 2;
inline constexpr int kOffLength = 4;
inline constexpr int kOffNumber = 6;
inline constexpr int kOffName = 8;
inline constexpr int kOffLabel = 16;
inline constexpr int kOffFormat = 56;
inline constexpr int kOffFormatLength = 64;
inline constexpr int kOffFormatDecimals = 66;
inline constexpr int kOffJustify = 68;
inline constexpr int kOffFill = 70;
inline constexpr int kOffInFormat = 72;
inline constexpr int kOffInFormatLength = 80;
inline constexpr int kOffInFormatDecimals = 82;
inline constexpr int kOffPosition = 84;
inline constexpr int kOffRest = 88;
static_assert(kOffRest + 52 == kNameStr);

inline constexpr int kNameBytes = 8;
inline constexpr int kLabelBytes = 40;
inline constexpr int kTextMin = 8;
inline constexpr int kTextMax = 200;
// The NAMESTR header holds the variable count in four digits.
inline constexpr int kMaxVariables = 9999;

} // namespace sasxport

// One NAMESTR's fields; the texts already in the export's code page.
struct SasNameStr
{
    short nType = 1; // 1 numeric, 2 character
    short nLength = 8;
    short nNumber = 1;
    QByteArray name;
    QByteArray label;
    QByteArray format;
    short nFormatLength = 0;
    short nFormatDecimals = 0;
    std::int32_t lPosition = 0;
};

class CSasFile : public CExportFile
{
public:
    using IbmDouble = std::array<std::uint8_t, 8>;

    // The operating system named in the headers.
    static constexpr char kOsName[] = "LINUX   ";

    // Writes the header records up to the NAMESTR header for a member of
    // nVariables variables and gives the data-set name (DataSetName of the
    // title). The time stamp is the local time unless SetTime fixed it.
    bool WriteHeaders(const QString& strTitle, UINT nVariables, QString* pDataSet = nullptr);
    bool WriteNameStr(const SasNameStr& ns);
    // Blanks up to the next multiple of 80 bytes.
    bool PadRecord();
    // The observation header.
    bool WriteObs();

    // The value as an IBM System/370 hexadecimal double, big-endian. Values
    // beyond its range are the largest magnitude; those too small for it 0.
    static IbmDouble NumValue(double d);
    // The same written to the 8 bytes at out.
    static void PutNumValue(std::uint8_t* out, double d);
    // A SAS missing value: the byte (".", "_" or a letter) and seven zero bytes.
    static IbmDouble MissingValue(char chLetter);

    // The member's name from an export title: from the first letter or
    // underscore, the letters, digits and underscores, at most 8, upper-cased and
    // blank-padded; "DEFAULT" when the title has none.
    static QString DataSetName(const QString& strTitle);
    // "%d%b%y:%H:%M:%S" upper-cased with English month names: 05MAR24:14:03:59.
    static QByteArray DateTimeText(const QDateTime& dt);

    void SetTime(const QDateTime& dt) { m_time = dt; }
    bool Put(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }

private:
    QDateTime m_time;
};

// Inline: the SAS transport writer calls it for nearly every field.
inline void CSasFile::PutNumValue(std::uint8_t* out, double d)
{
    // Taken from the IEEE bits, without frexp and ldexp: every number of an export
    // comes this way. d = 1.m * 2^(e - 1023) = 0.1m * 2^e2 with e2 = e - 1022; the
    // IBM form is f * 16^e16 with 1/16 <= f < 1, so e16 = ceil(e2 / 4) and the 53
    // bits of 1.m, placed at the top of the 56-bit fraction, shift right by
    // 4 * e16 - e2 (0 to 3) bits: they always fit.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    const auto nExp = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t fraction = 0;
    int e16 = 0;
    if (nExp == 0x7FF && (bits & 0x000FFFFFFFFFFFFFull) != 0) {
        std::memset(out, 0, 8); // not a number
        return;
    }
    if (nExp == 0x7FF) {
        e16 = 63; // infinite: the largest magnitude
        fraction = 0x00FFFFFFFFFFFFFFull;
    } else {
        // Zero and the subnormal numbers are far below the smallest IBM double.
        const int e2 = nExp - 1022;
        e16 = e2 >= 0 ? (e2 + 3) / 4 : -((-e2) / 4);
        if (nExp == 0 || e16 + 64 < 0) {
            std::memset(out, 0, 8);
            return;
        }
        if (e16 + 64 > 127) {
            e16 = 63;
            fraction = 0x00FFFFFFFFFFFFFFull;
        } else {
            const int nShift = 4 * e16 - e2;
            fraction = ((bits & 0x000FFFFFFFFFFFFFull) | (std::uint64_t { 1 } << 52)) << (3 - nShift);
        }
    }
    const std::uint64_t top = ((bits >> 63) != 0 ? 0x80 : 0) | static_cast<std::uint64_t>(e16 + 64);
    qToBigEndian<quint64>(top << 56 | fraction, out);
}
