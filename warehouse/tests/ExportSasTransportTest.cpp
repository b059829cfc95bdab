// Tests of the SAS transport export and the SAS format library: IBM doubles, header records and NAMESTRs
// pinned from the published layout, names, values, and whole exports of a warehouse read back by pandas and
// readstat.
#include "ExportFixtures.h"

#include "common/ExportItems.h"
#include "warehouse/ExportData.h"
#include "warehouse/ExportSasDict.h"
#include "warehouse/ExportSasFile.h"
#include "warehouse/ExportSasFormats.h"
#include "warehouse/ExportSasTransport.h"
#include "warehouse/WhExport.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace exporttest;

// Turns a double into the eight bytes CSasFile::NumValue gives, so they can be compared with hex
// texts.
QByteArray Ibm(double d)
{
    const CSasFile::IbmDouble b = CSasFile::NumValue(d);
    return QByteArray(reinterpret_cast<const char*>(b.data()), 8);
}

// leftJustified pads with spaces up to n but does not cut a longer text, so a field that is too
// long shows up as a size mismatch.
QByteArray Pad(const char* text, int n)
{
    return QByteArray(text).leftJustified(n, ' ');
}

// Unlike the safety tests' listing, only files count here, hidden ones included, sorted by name.
QStringList FolderFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// ---- IBM doubles ----

TEST(SasIbmDouble, PublishedBytes)
{
    // An IBM double is a sign bit, an exponent of 16 biased by 64 in the rest of the first byte,
    // and a 56-bit fraction. 2.5 is 0x0.28 × 16^1, so the first byte is 64 + 1 = 0x41 and the
    // fraction starts with 28; the sign bit turns the first byte into C1 for -2.5. Likewise 100 is
    // 0x0.64 × 16^2, which gives 42 64.
    const struct
    {
        double d;
        const char* hex;
    } cases[] = {
        { 2.5, "41 28 00 00 00 00 00 00" },
        { -2.5, "C1 28 00 00 00 00 00 00" },
        { 1.0, "41 10 00 00 00 00 00 00" },
        { 100.0, "42 64 00 00 00 00 00 00" },
        { 0.1, "40 19 99 99 99 99 99 9A" },
        { 0.5, "40 80 00 00 00 00 00 00" },
        { 1.0 / 16, "40 10 00 00 00 00 00 00" },
        { 0.0, "00 00 00 00 00 00 00 00" },
        { 1e-90, "00 00 00 00 00 00 00 00" }, // below the smallest IBM double
        { 1e90, "7F FF FF FF FF FF FF FF" }, // above the largest
        { 16.0 * 16 * 16 * 16 * 16 * 16 * 16 * 16 + 1, "49 10 00 00 00 10 00 00" },
    };
    // 16^8 + 1 is 0x0.100000001 × 16^9, so the exponent byte is 64 + 9 = 0x49 and the ninth hex
    // digit of the fraction carries the 1, giving 49 10 00 00 00 10 00 00. The entry for 0.1 shows
    // the last digit rounded up to A.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(vektest::Dump(Ibm(c.d)), vektest::Dump(vektest::Hex(c.hex)));
    }
    // A missing value is its character in the first byte followed by zeros, so '.' gives 2E.
    const CSasFile::IbmDouble missing = CSasFile::MissingValue('.');
    EXPECT_EQ(vektest::Dump(QByteArray(reinterpret_cast<const char*>(missing.data()), 8)),
        "2e 00 00 00 00 00 00 00");
}

TEST(SasIbmDouble, EveryWholeMantissaSurvives)
{
    // IEEE's 53 bits fit the 56-bit fraction after a shift of at most 3: decoding
    // the IBM form by its definition gives the same double back.
    for (const double d : { 3.141592653589793, -123456.789, 1e-30, 7.2e75, 4503599627370497.0, 1.0 / 3 }) {
        const QByteArray b = Ibm(d);
        // Decodes by the definition: e16 is the first byte's low seven bits less 64, f is the
        // 56-bit fraction, and the value is f × 2^(4·e16 − 56), signed by the top bit. The
        // comparison is exact, so no bit may be lost; 4503599627370497 is 2^52 + 1 and needs all
        // 53 bits.
        const int e16 = (static_cast<unsigned char>(b[0]) & 0x7F) - 64;
        std::uint64_t f = 0;
        for (int i = 1; i < 8; ++i)
            f = f << 8 | static_cast<unsigned char>(b[i]);
        const double back = std::ldexp(static_cast<double>(f), 4 * e16 - 56) * ((b[0] & 0x80) ? -1 : 1);
        EXPECT_EQ(back, d);
    }
}

TEST(SasIbmDouble, EveryExponentAndShiftDecodesBackNormalized)
{
    // Across the IBM range, each of the four shifts of the 53 bits (the exponent
    // of two modulo 4), both signs: the bytes decode by their definition to the
    // same double, and the fraction's first hexadecimal digit is not zero.
    for (int e2 = -259; e2 <= 252; ++e2) {
        // For m in [0.5, 1) the value lies in [2^(e2−1), 2^e2). So e2 from −259 to 252 runs from
        // 2^−260, the smallest IBM double, up to just below 2^252 = 16^63. The mantissas include
        // both ends of that half-open range and one that needs the last of the 53 bits.
        for (const double m : { 0.5, 0.75, 0.5 + std::ldexp(1.0, -53), 1 - std::ldexp(1.0, -53), 0.8660254037844386 }) {
            for (const double sign : { 1.0, -1.0 }) {
                const double d = sign * std::ldexp(m, e2);
                SCOPED_TRACE(testing::Message() << "e2 " << e2 << " m " << m << " sign " << sign);
                const QByteArray b = Ibm(d);
                EXPECT_EQ((static_cast<unsigned char>(b[0]) & 0x80) != 0, sign < 0);
                // A second byte of at least 0x10 means the fraction's first hex digit is not zero,
                // that is, the fraction is normalised.
                EXPECT_GE(static_cast<unsigned char>(b[1]), 0x10);
                const int e16 = (static_cast<unsigned char>(b[0]) & 0x7F) - 64;
                std::uint64_t f = 0;
                for (int i = 1; i < 8; ++i)
                    f = f << 8 | static_cast<unsigned char>(b[i]);
                // ASSERT stops the loops at the first mismatch instead of reporting thousands of
                // them.
                ASSERT_EQ(std::ldexp(static_cast<double>(f), 4 * e16 - 56) * sign, d);
            }
        }
    }
}

TEST(SasIbmDouble, TheEndsOfTheRangeAndWhatLiesBeyond)
{
    // 2^−260 is 0x0.1 × 16^−64, so its exponent byte is 0 and its fraction starts with 10.
    // Anything smaller becomes zero, and anything from 16^63 up, infinities included, saturates to
    // the largest magnitude with its sign. −0, NaN and the smallest IEEE values all become eight
    // zero bytes.
    const struct
    {
        double d;
        const char* hex;
    } cases[] = {
        { std::ldexp(1.0, -260), "00 10 00 00 00 00 00 00" }, // 16^-65, the smallest
        { std::ldexp(1.0, -261), "00 00 00 00 00 00 00 00" },
        { std::ldexp(1.0 - std::ldexp(1.0, -53), 252), "7F FF FF FF FF FF FF F8" }, // the largest double below 16^63
        { std::ldexp(1.0, 252), "7F FF FF FF FF FF FF FF" }, // 16^63
        { -1e90, "FF FF FF FF FF FF FF FF" },
        { HUGE_VAL, "7F FF FF FF FF FF FF FF" },
        { -HUGE_VAL, "FF FF FF FF FF FF FF FF" },
        { -0.0, "00 00 00 00 00 00 00 00" },
        { std::nan(""), "00 00 00 00 00 00 00 00" },
        { std::numeric_limits<double>::denorm_min(), "00 00 00 00 00 00 00 00" },
        { -std::numeric_limits<double>::min(), "00 00 00 00 00 00 00 00" },
    };
    // The largest double below 16^63 fills all 53 bits, so the 56-bit fraction ends in three zero
    // bits, which makes the last byte F8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(vektest::Dump(Ibm(c.d)), vektest::Dump(vektest::Hex(c.hex)));
    }
}

// ---- header records and NAMESTRs ----

TEST(SasFile, HeaderRecordsAndNameStr)
{
    QTemporaryDir dir;
    CSasFile file;
    ASSERT_TRUE(file.Create(dir.filePath(QStringLiteral("h.xpt"))));
    // A fixed time makes the 16-character stamp, in the form DDMONYY:HH:MM:SS, known in advance.
    file.SetTime(QDateTime(QDate(2024, 3, 5), QTime(14, 3, 59)));
    QString strName;
    // The title yields the member name SURVEY. The 2 becomes the variable count in the NAMESTR
    // header record, as the digits "0002" from offset 54.
    ASSERT_TRUE(file.WriteHeaders(QStringLiteral("2024 survey"), 2, &strName));
    EXPECT_EQ(strName, QStringLiteral("SURVEY"));
    SasNameStr ns;
    ns.nType = 2;
    ns.nLength = 200;
    ns.nNumber = 2;
    ns.name = "REMARK";
    ns.label = "Any remark";
    ns.format = "";
    // A format length of 300 needs more than one byte, so it shows the two-byte big-endian field
    // as 01 2C.
    ns.nFormatLength = 300;
    ns.nFormatDecimals = 0;
    ns.lPosition = 0x01020304;
    ASSERT_TRUE(file.WriteNameStr(ns));
    // PadRecord fills the rest of the last 80-byte record with spaces after the single 140-byte
    // NAMESTR.
    ASSERT_TRUE(file.PadRecord());
    ASSERT_TRUE(file.WriteObs());
    ASSERT_TRUE(file.Commit());
    const QByteArray bytes = vektest::ReadFile(dir.filePath(QStringLiteral("h.xpt")));

    const QByteArray stamp = "05MAR24:14:03:59";
    QByteArray expected;
    expected += "HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!000000000000000000000000000000  ";
    expected += "SAS     SAS     SASLIB  8.1     LINUX   " + QByteArray(24, ' ') + stamp;
    expected += stamp + QByteArray(64, ' ');
    expected += "HEADER RECORD*******MEMBER  HEADER RECORD!!!!!!!000000000000000001600000000140  ";
    expected += "HEADER RECORD*******DSCRPTR HEADER RECORD!!!!!!!000000000000000000000000000000  ";
    expected += "SAS     SURVEY  SASDATA 8.1     LINUX   " + QByteArray(24, ' ') + stamp;
    expected += stamp + QByteArray(64, ' ');
    expected += "HEADER RECORD*******NAMESTR HEADER RECORD!!!!!!!000000000200000000000000000000  ";
    // The NAMESTR as the layout gives it, field by field.
    expected += vektest::Hex("00 02 00 00 00 C8 00 02");
    expected += Pad("REMARK", 8) + Pad("Any remark", 40) + Pad("", 8);
    expected += vektest::Hex("01 2C 00 00 00 00 00 00");
    // After the informat name come two zero 16-bit fields and the 32-bit position 01 02 03 04; the
    // remaining 52 bytes of the 140 are spaces.
    expected += Pad("", 8) + vektest::Hex("00 00 00 00 01 02 03 04") + QByteArray(52, ' ');
    // The NAMESTR starts at byte 640 and ends at 780, so 20 spaces bring the file to 800 bytes, a
    // whole number of 80-byte records.
    expected += QByteArray(160 - 140, ' ');
    expected += "HEADER RECORD*******OBS     HEADER RECORD!!!!!!!000000000000000000000000000000  ";
    EXPECT_EQ(bytes.size() % 80, 0);
    EXPECT_EQ(bytes.toStdString(), expected.toStdString());
    // Eight 80-byte records come before the NAMESTR: three for the library header, the member and
    // descriptor headers, two descriptor records, and the NAMESTR header.
    const int nNameStr = 8 * 80;
    EXPECT_EQ(bytes.mid(nNameStr + 8, 6), QByteArray("REMARK"));
    EXPECT_EQ(bytes.mid(nNameStr + 16, 10), QByteArray("Any remark"));
    // The position sits at offset 84 of the NAMESTR: 8 bytes of short fields, then name 8, label
    // 40, format 8, format sizes 8, informat 8, and two zero shorts.
    EXPECT_EQ(bytes.mid(nNameStr + 84, 4), vektest::Hex("01 02 03 04"));
}

TEST(SasNames, DataSetNameFromTheTitle)
{
    // The cases show the rule. Anything but ASCII letters, digits and underscore is dropped, as
    // are leading digits; the rest is upper-cased and cut to 8, and DEFAULT is used when nothing
    // is left. "été 9" keeps only "t9".
    const struct
    {
        const char* title;
        const char* name;
    } cases[] = {
        { "2024 survey", "SURVEY" }, // no SAS name starts with a digit
        { "wave_1 data", "WAVE_1DA" },
        { "_first", "_FIRST" },
        { "Household Survey", "HOUSEHOL" },
        { "12 34", "DEFAULT" },
        { "", "DEFAULT" },
        { "\xc3\xa9t\xc3\xa9 9", "T9" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(CSasFile::DataSetName(QString::fromUtf8(c.title)), QString::fromLatin1(c.name));
    }
}

TEST(SasNames, DateTimeStampInEnglish)
{
    // Month names are English three-letter abbreviations and the year has two digits, as in
    // 01DEC26.
    EXPECT_EQ(CSasFile::DateTimeText(QDateTime(QDate(2026, 12, 1), QTime(0, 0, 7))), "01DEC26:00:00:07");
    EXPECT_EQ(CSasFile::DateTimeText(QDateTime(QDate(2009, 1, 31), QTime(23, 59, 0))), "31JAN09:23:59:00");
}

// ---- format names ----

std::unique_ptr<CVekVersDict> DictOf(const std::vector<const char*>& names)
{
    // Builds a dictionary holding only variables with the given names, which is all the rename
    // rules look at.
    auto pDict = std::make_unique<CVekVersDict>();
    for (const char* name : names) {
        CVekVar* pVar = pDict->AddVar();
        pVar->m_strName = QString::fromLatin1(name);
    }
    return pDict;
}

TEST(SasNames, ReservedFormatNames)
{
    // The list holds 94 names with no repeats.
    const auto& names = CExportSasFormats::ReservedNames();
    EXPECT_EQ(names.size(), 94u);
    std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), 94u);
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        { "DATE", "XDATE" },
        { "date", "Xdate" }, // SAS reads names in any case
        { "DATETIME", "XDATETIM" },
        { "Z", "XZ" },
        { "ZD", "XZD" },
        { "S370FZDU", "XS370FZD" },
        { "DATES", "DATES" },
        { "Q12", "Q12" },
    };
    // A reserved name, in any case, gets an X in front and is cut back to 8 characters, so
    // DATETIME becomes XDATETIM. Names that are not reserved, such as DATES and Q12, pass
    // unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CExportSasFormats::SasFmtEdit(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
    }
}

TEST(SasNames, RenameRules)
{
    CExportItems items;
    // A final digit d becomes the letter d places after A (Q12 becomes Q1C, Q19 becomes Q1J). A
    // leading "_" or "-" becomes W, and an inner "-" becomes "_". A name taken by a variable or an
    // earlier format falls to X0X, X1X and on, skipping any a variable holds. Text formats get "$"
    // before at most 7 characters, and "$CITY" does not clash with "CITY".
    const struct
    {
        std::vector<const char*> vars;
        std::vector<std::pair<const char*, bool>> names; // in the order they are given, text or not
        std::vector<const char*> expected;
    } cases[] = {
        { { "Q12" }, { { "Q12", false } }, { "Q1C" } },
        { { "Q12", "Q1C" }, { { "Q12", false } }, { "X0X" } },
        { { "A" }, { { "Q12", false }, { "Q10", false }, { "Q19", false } }, { "Q1C", "Q1A", "Q1J" } },
        { { "A" }, { { "my-set", false }, { "_x", false }, { "-y", false } }, { "my_set", "Wx", "Wy" } },
        // A rewritten name that names a variable, and a second format of the same name.
        { { "XDATE" }, { { "DATE", false } }, { "X0X" } },
        { { "A" }, { { "COLORS", false }, { "COLORS", false } }, { "COLORS", "X0X" } },
        // Cut to 8, then checked again: the two become one name otherwise.
        { { "A" }, { { "LONGNAME1", false }, { "LONGNAME2", false } }, { "LONGNAME", "X0X" } },
        // Text formats: "$" and at most 7 characters.
        { { "A" }, { { "REMARKS1", true }, { "CITY", true }, { "CITY", false } },
            { "$REMARKS", "$CITY", "CITY" } },
        { { "A", "X0X" }, { { "B", false }, { "B", false } }, { "B", "X1X" } },
    };
    for (const auto& c : cases) {
        auto pDict = DictOf(c.vars);
        // Each case starts a fresh CExportSasFormats over its own variables, so names taken by
        // earlier formats carry over only within a case.
        CExportSasFormats fmts(items, 1252);
        fmts.BuildFormats(*pDict);
        std::vector<std::string> got;
        for (const auto& [name, bText] : c.names) {
            const QString str = QString::fromLatin1(name);
            // Each name goes through SasFmtEdit first, then through SasFmtRename together with
            // whether it is a text format.
            got.push_back(fmts.SasFmtRename(CExportSasFormats::SasFmtEdit(str), str, bText).toStdString());
        }
        EXPECT_EQ(got, std::vector<std::string>(c.expected.begin(), c.expected.end()));
    }
}

// ---- descriptors and values ----

TEST(SasDict, TextLengthsAndDescriptors)
{
    auto pDict = MakeDict(1);
    CExportItems items;
    items.m_iOptions[0] = 1;
    CSasDict sas(*pDict, items, 1252);
    CVekVar* pRemark = pDict->GetVarInfo(kRemark);
    using Row = std::pair<UINT, int>;
    // TextLength keeps lengths between 8 and 200, so 3 gives 8 and 500 gives 200. At 4 bytes per
    // character, 70 × 4 = 280 is cut to 200.
    for (const auto& [nExport, nLength] : { Row { 3, 8 }, Row { 8, 8 }, Row { 120, 120 }, Row { 500, 200 } })
        EXPECT_EQ(CSasDict::TextLength(nExport, 1), nLength) << nExport;
    EXPECT_EQ(CSasDict::TextLength(70, 4), 200);
    // A text variable's export length is at least 9.
    for (const auto& [nWidth, nLength] : { Row { 3, 9 }, Row { 120, 120 }, Row { 500, 200 } }) {
        // m_nParseSetting serves as the text's width here.
        pRemark->m_nParseSetting = nWidth;
        EXPECT_EQ(sas.TextLength(*pRemark), nLength) << nWidth;
    }
    // A code page of two-byte characters doubles the room.
    CSasDict wide(*pDict, items, 932);
    pRemark->m_nParseSetting = 12;
    // A width of 12 at two bytes per character gives 24.
    EXPECT_EQ(wide.TextLength(*pRemark), 24);

    pDict->GetVarInfo(kQ5)->m_strText11
        = QStringLiteral("Rating \u2264 5, a label well past the forty bytes");
    const SasNameStr q5 = sas.VarSasHeader(*pDict->GetVarInfo(kQ5));
    EXPECT_EQ(q5.nType, 1);
    EXPECT_EQ(q5.nLength, 8);
    // The "≤" is written as "<=", and the label is cut to the 40 bytes of the NAMESTR field.
    EXPECT_EQ(q5.label, QByteArray("8: Rating <= 5, a label well past the fo"));
    EXPECT_EQ(q5.nFormatLength, 12);
    const SasNameStr dob = sas.VarSasHeader(*pDict->GetVarInfo(kDob));
    // DOB and START take the DATE and TIME formats, with widths 9 and 8; INCOME carries its two
    // decimals into the format.
    EXPECT_EQ(dob.format, QByteArray("DATE"));
    EXPECT_EQ(dob.nFormatLength, 9);
    const SasNameStr start = sas.VarSasHeader(*pDict->GetVarInfo(kStart));
    EXPECT_EQ(start.format, QByteArray("TIME"));
    EXPECT_EQ(start.nFormatLength, 8);
    const SasNameStr income = sas.VarSasHeader(*pDict->GetVarInfo(kIncome));
    EXPECT_EQ(income.nFormatDecimals, 2);
}

// Builds a blank interview of MakeDict's dictionary with one value set through Put, then returns
// the bytes VarSasValue writes for that variable under the given options.
QByteArray ValueBytes(const CExportItems& items, UINT nVar, WORD wFlags, LONG lMin, LONG lMax, LONG lDiv,
    LONG lData, const QString& strDisp)
{
    auto pDict = MakeDict(1);
    BlankInterview blank(*pDict);
    CVekIntData& data = blank.data;
    Put(data, nVar, wFlags, lMin, lMax, lDiv, lData, strDisp);
    CSasDict sas(*pDict, items, 1252);
    const QByteArray bytes = sas.VarSasValue(*pDict->GetVarInfo(nVar));
    return bytes;
}

TEST(SasDict, ValueBytes)
{
    // DateOf(1960, 1, 2) is one day after 1 January 1960, the SAS day zero, so it is written as
    // 1.0, which is 41 10.
    const LONG lDate = DateOf(1960, 1, 2);
    const struct
    {
        const char* name;
        int iMode;
        UINT nVar;
        WORD wFlags;
        LONG lMin, lMax, lDiv, lData;
        const char16_t* disp;
        const char* hex;
    } cases[] = {
        { "2.5", EXPORT_SPECIAL_INTEGER, kIncome, VAL_SET, 250, 250, 100, 250, u"",
            "41 28 00 00 00 00 00 00" },
        { "date from 1960", EXPORT_SPECIAL_INTEGER, kDob, VAL_SET, lDate, lDate, 1, lDate, u"",
            "41 10 00 00 00 00 00 00" },
        { "time in seconds", EXPORT_SPECIAL_INTEGER, kStart, VAL_SET, 100, 100, 1, 100, u"",
            "42 64 00 00 00 00 00 00" },
        { "no value", EXPORT_SPECIAL_INTEGER, kAge, 0, 0, 0, 1, 0, u"", "2E 00 00 00 00 00 00 00" },
        { "missing", EXPORT_SPECIAL_BOTTOM, kAge, VAL_SET | VAL_MISSING, 0, 0, 1, 0, u"",
            "2E 00 00 00 00 00 00 00" },
        { "no value, codes", EXPORT_SPECIAL_CODES, kAge, 0, 0, 0, 1, 0, u"", "2E 00 00 00 00 00 00 00" },
        { "special as data", EXPORT_SPECIAL_INTEGER, kQ5, VAL_SET | VAL_REF, 8, 8, 1, 8, u"",
            "41 80 00 00 00 00 00 00" },
        { "special as missing", EXPORT_SPECIAL_NOTHING, kQ5, VAL_SET | VAL_REF, 8, 8, 1, 8, u"",
            "2E 00 00 00 00 00 00 00" },
        { "don't know as .D", EXPORT_SPECIAL_CODES, kQ5, VAL_SET | VAL_DK, 9, 9, 1, 9, u"",
            "44 00 00 00 00 00 00 00" },
        { "refused as .R", EXPORT_SPECIAL_CODES, kQ5, VAL_SET | VAL_REF, 8, 8, 1, 8, u"",
            "52 00 00 00 00 00 00 00" },
        { "not applicable as .O", EXPORT_SPECIAL_CODES, kQ5, VAL_SET | VAL_NA, 7, 7, 1, 7, u"",
            "4F 00 00 00 00 00 00 00" },
        { "skipped as ._", EXPORT_SPECIAL_CODES, kQ5, VAL_SET | VAL_SKIP1, 6, 6, 1, 6, u"",
            "5F 00 00 00 00 00 00 00" },
        { "second skip as ._", EXPORT_SPECIAL_CODES, kQ5, VAL_SET | VAL_SKIP2, 6, 6, 1, 6, u"",
            "5F 00 00 00 00 00 00 00" },
        { "range bottom", EXPORT_SPECIAL_BOTTOM, kAge, VAL_SET, 2, 5, 1, 2, u"", "41 20 00 00 00 00 00 00" },
        { "range top", EXPORT_SPECIAL_TOP, kAge, VAL_SET, 2, 5, 1, 2, u"", "41 50 00 00 00 00 00 00" },
        { "range middle", EXPORT_SPECIAL_MIDDLE, kAge, VAL_SET, 2, 3, 1, 2, u"", "41 28 00 00 00 00 00 00" },
        { "date range bottom", EXPORT_SPECIAL_BOTTOM, kDob, VAL_SET, lDate, lDate + 30, 1, lDate, u"",
            "41 10 00 00 00 00 00 00" },
        { "text padded", EXPORT_SPECIAL_CODES, kRemark, VAL_SET, 0, 0, 1, 0, u"a \u2265 b",
            "61 20 3E 3D 20 62 20 20 20 20 20 20 20 20 20 20 20 20 20 20" },
        { "plain text padded", EXPORT_SPECIAL_INTEGER, kRemark, VAL_SET, 0, 0, 1, 0, u"plain 12",
            "70 6C 61 69 6E 20 31 32 20 20 20 20 20 20 20 20 20 20 20 20" },
        { "text cut to its field", EXPORT_SPECIAL_INTEGER, kRemark, VAL_SET, 0, 0, 1, 0, u"abcdefghijklmnopqrstuvwxyz",
            "61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74" },
        { "markup taken out", EXPORT_SPECIAL_INTEGER, kRemark, VAL_SET, 0, 0, 1, 0, u"{\\b x} y",
            "78 20 79 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20" },
        { "past ASCII in the code page", EXPORT_SPECIAL_INTEGER, kRemark, VAL_SET, 0, 0, 1, 0, u"caf\u00E9",
            "63 61 66 E9 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20" },
        { "every printable sign", EXPORT_SPECIAL_INTEGER, kRemark, VAL_SET, 0, 0, 1, 0, u"~!@#$%^&*()_+`-=[]|",
            "7E 21 40 23 24 25 5E 26 2A 28 29 5F 2B 60 2D 3D 5B 5D 7C 20" },
        { "no text is dots", EXPORT_SPECIAL_CODES, kRemark, 0, 0, 0, 1, 0, u"",
            "2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E" },
        { "missing text is dots", EXPORT_SPECIAL_NOTHING, kRemark, VAL_SET | VAL_MISSING, 0, 0, 1, 0, u"",
            "2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E" },
    };
    // INCOME 250 with divisor 100 is 2.5 (41 28). In INTEGER mode a refused 8 stays data: 8.0 =
    // 0x0.8 × 16, which is 41 80. CODES mode writes letter missing values instead: .D, .R, .O, and
    // ._ for both skips. The range 2 to 5 gives 2 or 5, and the middle of 2 to 3 is 2.5. Texts are
    // padded or cut to 20 bytes: "≥" becomes ">=", markup is removed, é is E9 in code page 1252,
    // and an empty text is 20 dots.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CExportItems items;
        // Each case starts from default options except for the special mode.
        items.m_iSpecialMode = c.iMode;
        EXPECT_EQ(vektest::Dump(ValueBytes(
                      items, c.nVar, c.wFlags, c.lMin, c.lMax, c.lDiv, c.lData, QString::fromUtf16(c.disp))),
            vektest::Dump(vektest::Hex(c.hex)));
    }
    // A kind whose code the options turned into a number carries that number.
    CExportItems items;
    items.m_iSpecialMode = EXPORT_SPECIAL_CODES;
    // Clearing the refused letter and giving it code -2 makes the written value that number,
    // Ibm(-2).
    items.m_chLetters[EXPORT_REF] = QChar();
    items.m_lCodes[EXPORT_REF] = -2;
    EXPECT_EQ(vektest::Dump(ValueBytes(items, kQ5, VAL_SET | VAL_REF, 8, 8, 1, 8, QString())),
        vektest::Dump(Ibm(-2)));
    // The missing letter 'm' is written upper-case, as 4D.
    items.m_chLetters[EXPORT_MISSING] = QChar(u'm');
    EXPECT_EQ(vektest::Dump(ValueBytes(items, kAge, 0, 0, 0, 1, 0, QString())), "4d 00 00 00 00 00 00 00");
}

// ---- whole exports of a warehouse ----

// Variables of the export test version.
enum : UINT {
    // Indices of the variables MakeSasDict adds, in the order kSasVars lists them; sCount is their
    // number, 15.
    sSite,
    sSubj,
    sAge,
    sIncome,
    sDob,
    sStart,
    sRemark,
    sColor,
    sShade,
    sDate,
    sXDate,
    sQ12,
    sSex,
    sCity,
    sSpecial,
    sCount
};

// One variable's settings for MakeSasDict. nWidth goes into m_nParseSetting and nResp into
// m_nAutoKind.
struct SasVarDef
{
    const char* name;
    int iType;
    DWORD dwFlags;
    UINT nDecimals;
    UINT nWidth;
    UINT nResp;
    const char* label;
};

// DATE is a reserved format name and XDATE is a variable, so DATE's format has to be renamed past
// XDATE. Q12's final digit exercises renaming, and INCOME's label holds a non-ASCII sign.
const SasVarDef kSasVars[sCount] = {
    { "SITE", 0, VARFLAG_TEXT, 0, 8, 11, "Site" },
    { "SUBJ", 0, VARFLAG_TEXT, 0, 8, 11, "Subject" },
    { "AGE", VARTYPE_NUMERIC, VARFLAG_NUMERIC, 0, 3, 9, "Age in years" },
    { "INCOME", VARTYPE_NUMERIC, VARFLAG_NUMERIC, 2, 10, 8, "Income \u2264 last year" },
    { "DOB", VARTYPE_DATE, VARFLAG_NUMERIC, 0, 10, 5, "Date of birth" },
    { "START", VARTYPE_TIME, VARFLAG_NUMERIC, 0, 8, 6, "Start time" },
    { "REMARK", 0, VARFLAG_TEXT, 0, 300, 11, "Any remark" },
    { "COLOR", VARTYPE_NUMERIC, VARFLAG_NUMERIC, 0, 1, 3, "Colour liked" },
    { "SHADE", VARTYPE_NUMERIC, VARFLAG_NUMERIC, 0, 1, 3, "Shade liked" },
    { "DATE", VARTYPE_NUMERIC, VARFLAG_NUMERIC, 0, 1, 3, "When" },
    { "XDATE", VARTYPE_NUMERIC, VARFLAG_NUMERIC, 0, 2, 9, "Days since" },
    { "Q12", VARTYPE_NUMERIC, VARFLAG_NUMERIC, 0, 1, 0, "Agreed" },
    { "SEX", VARTYPE_NUMERIC, VARFLAG_NUMERIC, 0, 1, 1, "Gender" },
    { "CITY", 0, VARFLAG_TEXT, 0, 20, 11, "City" },
    { "SPECIAL", VARTYPE_NUMERIC, VARFLAG_NUMERIC, 0, 2, 9, "Every special" },
};

// The two versions differ only in dwModTime; both have the same variables and codes.
std::unique_ptr<CVekVersDict> MakeSasDict(DWORD dwModTime, bool bUnicode)
{
    auto pDict = std::make_unique<CVekVersDict>();
    pDict->m_strTitle = QStringLiteral("Household Survey");
    pDict->m_Version.dwModTime = dwModTime;
    pDict->m_Version.dwSize = 4096;
    pDict->m_Version.dwLCID = 0x0409;
    pDict->m_Version.wMode = QMODE_CAPI;
    // Texts of a Unicode version are written in UTF-8.
    pDict->m_Version.wPlatform = bUnicode ? 0x4000 : 0;
    for (const SasVarDef& def : kSasVars) {
        CVekVar* pVar = pDict->AddVar();
        // If AddVar returns null, no dictionary is returned.
        if (!pVar)
            return nullptr;
        pVar->m_strName = QString::fromLatin1(def.name);
        pVar->m_iType = def.iType;
        pVar->m_dwFlags = def.dwFlags;
        pVar->m_nDecimals = def.nDecimals;
        pVar->m_nParseSetting = def.nWidth;
        pVar->m_nAutoKind = def.nResp;
        // m_strText2 gets the variable's number, from 1 for SITE up to 15.
        pVar->m_strText2 = QString::number(pVar->GetIndex() + 1);
        pVar->m_strText11 = QString::fromUtf8(def.label);
    }
    // Sets codes and labels side by side, one label per code, and returns the variable so it can
    // be given more settings.
    const auto codes = [&](UINT n, std::vector<UINT> values, QStringList labels) {
        CVekVar* pVar = pDict->GetVarInfo(n);
        pVar->m_Codes = std::move(values);
        pVar->m_Labels.assign(labels.begin(), labels.end());
        return pVar;
    };
    // COLOR and SHADE share the pattern COLORS, so the format library writes one COLORS format for
    // both. Their don't-know and refused answers are codes 8 and 9, at positions 3 and 4.
    for (const UINT n : { sColor, sShade }) {
        CVekVar* pVar = codes(n, { 1, 2, 3, 8, 9 },
            { QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"),
                QStringLiteral("Don't know"), QStringLiteral("Refused") });
        pVar->m_strPattern = QStringLiteral("COLORS");
        pVar->m_indexDK = 3;
        pVar->m_indexRef = 4;
    }
    codes(sDate, { 1, 2 }, { QStringLiteral("Today"), QStringLiteral("Yesterday") });
    codes(sQ12, { 1, 2 }, { QStringLiteral("Yes"), QStringLiteral("No") })->m_indexZero = 0;
    codes(sSex, { 1, 2 }, { QStringLiteral("Male"), QStringLiteral("Female") })->m_indexMale = 1;
    // CITY is a text with a code: its don't-know, 99, is labelled "Unknown city".
    codes(sCity, { 99 }, { QStringLiteral("Unknown city") })->m_indexDK = 0;
    // SPECIAL's three codes are its don't-know, refused and not-applicable answers.
    CVekVar* pSpecial = codes(sSpecial, { 97, 98, 99 },
        { QStringLiteral("Don't know"), QStringLiteral("Refused"), QStringLiteral("Not applicable") });
    pSpecial->m_indexDK = 0;
    pSpecial->m_indexRef = 1;
    pSpecial->m_indexNA = 2;
    pDict->m_iSiteID = sSite;
    pDict->m_iSubjectID = sSubj;
    return pDict;
}

// Repeats "word0 word1 ..." until it reaches at least 250 characters, more than REMARK's 200-byte
// field, so every export must cut it.
QString LongRemark()
{
    QString str;
    for (int i = 0; str.size() < 250; ++i)
        str += QStringLiteral("word%1 ").arg(i);
    return str;
}

class SasExportTest : public WarehouseTest
{
protected:
    // Writes four interviews to a fresh warehouse and reopens it into m_doc. A1 has every value;
    // Z9 belongs to the other version and is the one not exported. B2 has a special answer for
    // each variable, and C3 has negatives, the day before 1960, midnight and a SPECIAL of 0.
    void BuildSas(bool bUnicode = false)
    {
        {
            CWhDoc doc;
            doc.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
            doc.SetIdentity(QStringLiteral("Household Survey"));
            ASSERT_TRUE(doc.CreateDocument(m_path));
            auto pStd = MakeSasDict(1111, bUnicode);
            auto pOther = MakeSasDict(2222, bUnicode);
            // DOB, 7 March 2024, is 23442 days after 1 January 1960, and START, 13:05:00, is 47100
            // seconds; these are the numbers the readers return.
            const LONG lDob = DateOf(2024, 3, 7);
            const LONG lStart = TimeOf(13, 5, 0);
            ASSERT_TRUE(WriteInt(doc, *pStd, 1700000000, [&](CVekIntData& data) {
                PutText(data, sSite, QStringLiteral("S1"));
                PutText(data, sSubj, QStringLiteral("A1"));
                PutNumber(data, sAge, 42);
                // 123456 with divisor 100 is 1234.56.
                Put(data, sIncome, VAL_SET, 123456, 123456, 100, 123456, QStringLiteral("1234.56"));
                Put(data, sDob, VAL_SET, lDob, lDob, 1, lDob, QStringLiteral("3/7/2024"));
                Put(data, sStart, VAL_SET, lStart, lStart, 1, lStart, QStringLiteral("1:05:00 PM"));
                PutText(data, sRemark, LongRemark());
                PutNumber(data, sColor, 2);
                PutNumber(data, sShade, 3);
                PutNumber(data, sDate, 1);
                PutNumber(data, sXDate, 7);
                PutNumber(data, sQ12, 1);
                PutNumber(data, sSex, 2);
                PutText(data, sCity, QStringLiteral("Z\u00FCrich \u2265 Bern"));
                PutNumber(data, sSpecial, 5);
            }));
            ASSERT_TRUE(WriteInt(doc, *pOther, 1700000001, [&](CVekIntData& data) {
                PutText(data, sSite, QStringLiteral("S9"));
                PutText(data, sSubj, QStringLiteral("Z9"));
            }));
            ASSERT_TRUE(WriteInt(doc, *pStd, 1700000002, [&](CVekIntData& data) {
                PutText(data, sSite, QStringLiteral("S2"));
                PutText(data, sSubj, QStringLiteral("B2"));
                Put(data, sAge, VAL_SET | VAL_DK, 98, 98, 1, 98, QStringLiteral(".D"));
                Put(data, sIncome, VAL_SET | VAL_REF, 99, 99, 1, 99, QStringLiteral(".R"));
                Put(data, sDob, VAL_SET | VAL_NA, 97, 97, 1, 97, QStringLiteral(".N"));
                Put(data, sStart, VAL_SET | VAL_SKIP1, 96, 96, 1, 96, QString());
                Put(data, sColor, VAL_SET | VAL_DK, 8, 8, 1, 8, QStringLiteral("Don't know"));
                Put(data, sShade, VAL_SET | VAL_SKIP2, 95, 95, 1, 95, QString());
                Put(data, sDate, VAL_SET | VAL_MISSING, 0, 0, 1, 0, QString());
                Put(data, sQ12, VAL_SET | VAL_REF, 9, 9, 1, 9, QString());
                Put(data, sSex, VAL_SET | VAL_NA, 7, 7, 1, 7, QString());
                Put(data, sCity, VAL_SET | VAL_DK, 99, 99, 1, 99, QStringLiteral("Unknown city"));
                // SPECIAL's range 3 to 5 gives 3, 4 or 5, depending on the range mode.
                Put(data, sSpecial, VAL_SET, 3, 5, 1, 3, QStringLiteral("3-5"));
            }));
            ASSERT_TRUE(WriteInt(doc, *pStd, 1700000003, [&](CVekIntData& data) {
                PutText(data, sSite, QStringLiteral("S3"));
                PutText(data, sSubj, QStringLiteral("C3"));
                Put(data, sAge, VAL_SET, -7, -7, 1, -7, QStringLiteral("-7"));
                // -25 with divisor 100 is -0.25, and 31 December 1959 is day -1.
                Put(data, sIncome, VAL_SET, -25, -25, 100, -25, QStringLiteral("-0.25"));
                const LONG lEve = DateOf(1959, 12, 31);
                Put(data, sDob, VAL_SET, lEve, lEve, 1, lEve, QStringLiteral("12/31/1959"));
                Put(data, sStart, VAL_SET, 0, 0, 1, 0, QStringLiteral("12:00:00 AM"));
                PutText(data, sRemark, QStringLiteral("x"));
                PutNumber(data, sSpecial, 0);
            }));
            // The standard version is set to index 0 before saving, and this is checked after
            // reopening.
            doc.SetStandard(0);
            doc.SetModifiedFlag();
            ASSERT_TRUE(doc.OnSaveDocument(m_path));
        }
        // The inner block has ended, so the writing document is gone before m_doc opens the file.
        ASSERT_TRUE(m_doc.OnOpenDocument(m_path)) << m_prompt.Texts().join('|').toStdString();
        ASSERT_EQ(m_doc.GetStandard(), 0);
    }

    // The data set as pandas reads it: {"columns": [...], "rows": [[...], ...]}, NaN as null. pandas
    // reads the IBM zero (eight zero bytes) as 16**-65 (its issue 50670), so that is taken as 0.
    static QString Pandas(const QString& path, const char* encoding)
    {
        // Runs python with the file and the encoding as arguments and returns its printed JSON,
        // trimmed.
        return QString::fromUtf8(
            vektest::RunTool(QStringLiteral("/usr/bin/python3"),
                { QStringLiteral("-c"),
                    QStringLiteral("import json, math, sys\n"
                                   "import pandas as pd\n"
                                   "df = pd.read_sas(sys.argv[1], format='xport', encoding=sys.argv[2])\n"
                                   "def value(v):\n"
                                   "    if isinstance(v, float) and math.isnan(v):\n"
                                   "        return None\n"
                                   "    if isinstance(v, float) and abs(v) < 1e-77:\n"
                                   "        return 0.0\n"
                                   "    return v\n"
                                   "rows = [[value(v) for v in r] for r in df.itertuples(index=False)]\n"
                                   "print(json.dumps({'columns': list(df.columns), 'rows': rows},\n"
                                   "                 ensure_ascii=False))\n"),
                    path, QString::fromLatin1(encoding) }))
            .trimmed();
    }

    // The data set as readstat writes it as CSV, in the same form: the named
    // columns as texts, the others as numbers (an empty field missing).
    static QString Readstat(const QString& path, const QStringList& textColumns)
    {
        // readstat writes CSV to stdout ("-"). The script takes that CSV on stdin, with the text
        // column names as one comma-joined argument.
        const QByteArray csv = vektest::RunTool(QStringLiteral("readstat"), { path, QStringLiteral("-") });
        return QString::fromUtf8(
            vektest::RunTool(QStringLiteral("/usr/bin/python3"),
                { QStringLiteral("-c"),
                    QStringLiteral(
                        "import csv, json, sys\n"
                        "lines = list(csv.reader(sys.stdin))\n"
                        "texts = sys.argv[1].split(',')\n"
                        "cols = lines[0]\n"
                        "def value(c, v):\n"
                        "    return v if c in texts else (float(v) if v else None)\n"
                        "rows = [[value(c, v) for c, v in zip(cols, r)] for r in lines[1:]]\n"
                        "print(json.dumps({'columns': cols, 'rows': rows}, ensure_ascii=False))\n"),
                    textColumns.join(u',') },
                csv))
            .trimmed();
    }
};

// A text without a value is read back as the run of "." that fills its field
// (neither reader turns a text into a missing value): REMARK holds 200 bytes,
// CITY 20 characters of as many bytes as the code page's widest character.
QString ExpectedRows(int nCharSize)
{
    // The remark comes back cut at 200 characters, with its trailing blank dropped.
    const QString remark = LongRemark().left(200).trimmed();
    const QString noRemark(200, QLatin1Char('.'));
    // nCharSize 1 gives 20 dots for code page 1252, and 4 gives 80 for UTF-8.
    const QString noCity(20 * nCharSize, QLatin1Char('.'));
    return QStringLiteral(
        "{\"columns\": [\"SITE\", \"SUBJ\", \"AGE\", \"INCOME\", \"DOB\", \"START\", \"REMARK\", "
        "\"COLOR\", \"SHADE\", \"DATE\", \"XDATE\", \"Q12\", \"SEX\", \"CITY\", \"SPECIAL\"], "
        "\"rows\": ["
        "[\"S1\", \"A1\", 42.0, 1234.56, 23442.0, 47100.0, \"%1\", 2.0, 3.0, 1.0, 7.0, 1.0, "
        "2.0, \"Z\u00FCrich >= Bern\", 5.0], "
        "[\"S2\", \"B2\", null, null, null, null, \"%2\", null, null, null, null, null, null, "
        "\"Unknown city\", null], "
        "[\"S3\", \"C3\", -7.0, -0.25, -1.0, 0.0, \"x\", null, null, null, null, null, null, "
        "\"%3\", 0.0]]}")
        .arg(remark, noRemark, noCity);
}

// The columns the readstat conversion keeps as texts; every other column is turned into a number.
const QStringList kTextColumns
    = { QStringLiteral("SITE"), QStringLiteral("SUBJ"), QStringLiteral("REMARK"), QStringLiteral("CITY") };

TEST_F(SasExportTest, PandasReadsEveryValueInTheVersionsCodePage)
{
    BuildSas();
    // CODES mode writes special answers as letter missing values, which both readers show as null.
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_CODES;
    const QString path = Out("2024 wave.xpt");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SAS_XPORT, path, WH_SUBSET_ALL);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(result.nExported, 3u);
    // The other version's interview is the one counted as not exported.
    EXPECT_EQ(result.nNotExported, 1u);
    EXPECT_TRUE(
        result.strReport.startsWith(QStringLiteral("3 interview(s) have been exported to %1.").arg(path)));
    const QByteArray bytes = vektest::ReadFile(path);
    EXPECT_EQ(bytes.size() % 80, 0);
    // The member name comes from the file name "2024 wave", with its leading digits dropped, not
    // from the title; it sits in record 5 at offset 8. Record 7's digits at offset 54 give the 15
    // variables.
    EXPECT_EQ(bytes.mid(5 * 80 + 8, 8), QByteArray("WAVE    "));
    EXPECT_EQ(bytes.mid(7 * 80 + 54, 4), QByteArray("0015"));
    // CITY holds "Zürich" in 1252, one byte per letter.
    EXPECT_NE(bytes.indexOf(QByteArray("Z\xFCrich >= Bern")), -1);
    EXPECT_EQ(Pandas(path, "cp1252").toStdString(), ExpectedRows(1).toStdString());
}

TEST_F(SasExportTest, PandasAndReadstatReadAUnicodeVersion)
{
    BuildSas(true);
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_CODES;
    const QString path = Out("wave.xpt");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SAS_XPORT, path, WH_SUBSET_ALL);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(vektest::ReadFile(path).size() % 80, 0);
    // In UTF-8 a character takes up to 4 bytes, so CITY's field grows to 80 bytes.
    EXPECT_EQ(Pandas(path, "utf-8").toStdString(), ExpectedRows(4).toStdString());
    EXPECT_EQ(Readstat(path, kTextColumns).toStdString(), ExpectedRows(4).toStdString());
}

// The transport export tells its progress after each run it writes; cancelled part
// way, it puts nothing in place (an earlier export of that name stays whole, no
// temporary is left) and makes no report.
TEST_F(SasExportTest, ProgressIsToldAndACancelLeavesTheEarlierFile)
{
    BuildSas();
    const QString path = Out("wave.xpt");
    std::vector<std::pair<UINT, UINT>> calls;
    CWhExport exporter(m_doc);
    exporter.SetReading(1, 1); // a run for each interview
    // The callback records each (done, total) pair and returns true to go on.
    exporter.SetProgress([&](UINT nDone, UINT nTotal) {
        calls.emplace_back(nDone, nTotal);
        return true;
    });
    const WhExportResult done = exporter.Export(EXPORT_SAS_XPORT, path, WH_SUBSET_ALL);
    ASSERT_TRUE(done.bDone) << done.strReport.toStdString();
    ASSERT_FALSE(calls.empty());
    // Done counts never go down, and they end at 3 of 3, one for each exported interview.
    for (std::size_t i = 1; i < calls.size(); ++i)
        EXPECT_LE(calls[i - 1].first, calls[i].first);
    EXPECT_EQ(calls.back(), std::make_pair(3u, 3u));
    const QByteArray before = vektest::ReadFile(path);

    calls.clear();
    exporter.SetProgress([&](UINT nDone, UINT nTotal) {
        calls.emplace_back(nDone, nTotal);
        // Returning false once two interviews are done cancels the export.
        return nDone < 2;
    });
    const WhExportResult cancelled = exporter.Export(EXPORT_SAS_XPORT, path, WH_SUBSET_ALL);
    EXPECT_FALSE(cancelled.bDone);
    // A cancel comes back as not done, with an empty report.
    EXPECT_TRUE(cancelled.strReport.isEmpty()) << cancelled.strReport.toStdString();
    EXPECT_EQ(calls.back().first, 2u);
    EXPECT_EQ(vektest::ReadFile(path), before);
    // No hidden file named after the target remains in the folder.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath())
                  .entryList({ QStringLiteral(".wave.xpt*") }, QDir::Files | QDir::Hidden),
        QStringList());

    // The other formats do not ask.
    calls.clear();
    // The same exporter, with the recording callback still set, writes a text export without
    // calling it.
    ASSERT_TRUE(exporter.Export(EXPORT_TEXT, Out("wave.txt"), WH_SUBSET_ALL).bDone);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SasExportTest, SpecialValuesByRecodeMode)
{
    BuildSas(true);
    const struct
    {
        int iMode;
        const char* row2; // AGE, INCOME, DOB, START, COLOR, SHADE, DATE, Q12, SEX, SPECIAL of interview 2
    } cases[] = {
        // A special answer to a date or a time is missing in every mode: its code
        // would read as a day (97 as 7 April 1960) or a time.
        { EXPORT_SPECIAL_INTEGER, "98.0 99.0 None None 8.0 95.0 None 9.0 7.0 3.0" },
        { EXPORT_SPECIAL_NOTHING, "None None None None None None None None None None" },
        { EXPORT_SPECIAL_BOTTOM, "98.0 99.0 None None 8.0 95.0 None 9.0 7.0 3.0" },
        { EXPORT_SPECIAL_TOP, "98.0 99.0 None None 8.0 95.0 None 9.0 7.0 5.0" },
        { EXPORT_SPECIAL_MIDDLE, "98.0 99.0 None None 8.0 95.0 None 9.0 7.0 4.0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iMode);
        m_doc.m_ExportItems.m_iSpecialMode = c.iMode;
        // Each mode's export replaces the file the previous mode wrote.
        const QString path = Out("modes.xpt");
        ASSERT_TRUE(CWhExport(m_doc).Export(EXPORT_SAS_XPORT, path, WH_SUBSET_ALL).bDone);
        // The script reads row 1, which is B2, the second exported interview, and prints each
        // listed column as a float or None.
        const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"),
                QStringLiteral(
                    "import math, sys\n"
                    "import pandas as pd\n"
                    "df = pd.read_sas(sys.argv[1], format='xport', encoding='utf-8')\n"
                    "r = df.iloc[1]\n"
                    "cols = ['AGE', 'INCOME', 'DOB', 'START', 'COLOR', 'SHADE', 'DATE', 'Q12', 'SEX',\n"
                    "        'SPECIAL']\n"
                    "print(' '.join('None' if math.isnan(r[c]) else repr(float(r[c])) for c in cols))\n"),
                path });
        EXPECT_EQ(QString::fromUtf8(out).trimmed().toStdString(), std::string(c.row2));
    }
}

TEST_F(SasExportTest, FormatLibraryDataSetAndIndex)
{
    BuildSas();
    const QString path = Out("labels.xpt");
    const QString index = Out("labels.SAS");
    // The 15 records are COLORS 5, SPECIAL 3, X0X, Q1C and SEX 2 each, and $CITY 1. The data set
    // name LABELS comes from the file name.
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SAS_FORMATS, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(result.strReport,
        QStringLiteral(
            "15 record(s) have been exported to format file %1 and the format index has been written "
            "to file %2.  Dataset that can be generated has been named LABELS.")
            .arg(path, index));
    const QByteArray bytes = vektest::ReadFile(path);
    EXPECT_EQ(bytes.size() % 80, 0);
    // LABEL is as long as the longest label, "Not applicable".
    EXPECT_EQ(bytes.mid(8 * 80 + 2 * 140 + 4, 2), vektest::Hex("00 0E"));

    // The index lists each variable with a format, followed by the format's name and a period;
    // COLOR and SHADE share one entry.
    EXPECT_EQ(QString::fromLatin1(vektest::ReadFile(index)).toStdString(),
        std::string("FORMAT\r\n"
                    "COLOR\r\nSHADE\r\nCOLORS.\r\n"
                    "DATE\r\nX0X.\r\n" // DATE is SAS's own; XDATE is a variable
                    "Q12\r\nQ1C.\r\n"
                    "SEX\r\nSEX.\r\n"
                    "CITY\r\n$CITY.\r\n"
                    "SPECIAL\r\nSPECIAL.\r\n"
                    ";\r\n"));

    // START is the code right-aligned in 16 places. (pandas guesses the
    // observation count of rows shorter than a record from blank words of the
    // last record, and so loses the last row here; readstat counts them.)
    QString rows;
    const char* const expected[][3] = { { "Q1C", "1", "Yes" }, { "Q1C", "2", "No" }, { "SEX", "2", "Female" },
        { "SEX", "1", "Male" }, { "SPECIAL", "97", "Don't know" }, { "SPECIAL", "98", "Refused" },
        { "SPECIAL", "99", "Not applicable" }, { "COLORS", "1", "Red" }, { "COLORS", "2", "Green" },
        { "COLORS", "3", "Blue" }, { "COLORS", "8", "Don't know" }, { "COLORS", "9", "Refused" },
        { "X0X", "1", "Today" }, { "X0X", "2", "Yesterday" }, { "$CITY", "99", "Unknown city" } };
    // Builds the expected JSON rows, with START padded on the left to 16 places.
    for (const auto& row : expected)
        rows += QStringLiteral("%1[\"%2\", \"%3\", \"%4\"]")
                    .arg(rows.isEmpty() ? QString() : QStringLiteral(", "), QString::fromLatin1(row[0]),
                        QString::fromLatin1(row[1]).rightJustified(16, u' '), QString::fromLatin1(row[2]));
    EXPECT_EQ(Readstat(path, { QStringLiteral("FMTNAME"), QStringLiteral("START"), QStringLiteral("LABEL") })
                  .toStdString(),
        QStringLiteral("{\"columns\": [\"FMTNAME\", \"START\", \"LABEL\"], \"rows\": [%1]}")
            .arg(rows)
            .toStdString());
}

TEST_F(SasExportTest, RefusedBeforeAnyFileIsMade)
{
    BuildSas();
    const QStringList before = FolderFiles(m_dir.path());
    const struct
    {
        UINT nType;
        const char* name;
    } cases[] = { { EXPORT_SAS_XPORT, "out.xpt" }, { EXPORT_SAS_FORMATS, "fmt.xpt" } };
    // Renaming SPECIAL in the open standard version to a 9-character name is enough for both
    // export types to refuse.
    CVekVar* pVar = m_doc.GetStdVersion()->GetVarInfo(sSpecial);
    pVar->m_strName = QStringLiteral("SPECIALS1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WhExportResult result = CWhExport(m_doc).Export(c.nType, Out(c.name), WH_SUBSET_ALL);
        EXPECT_FALSE(result.bDone);
        EXPECT_EQ(result.strReport,
            QStringLiteral(
                "Cannot create export file:\n\nVariable name SPECIALS1 exceeds 8 character limit in "
                "SAS Transport files."));
        // The folder is unchanged, so the name check runs before any file is created.
        EXPECT_EQ(FolderFiles(m_dir.path()), before);
    }
}

TEST(SasDict, TooManyVariablesAreRefused)
{
    CVekVersDict dict;
    // 10000 numeric variables, one more than the limit.
    for (int i = 0; i < 10000; ++i) {
        CVekVar* pVar = dict.AddVar();
        ASSERT_NE(pVar, nullptr);
        pVar->m_strName = QStringLiteral("V%1").arg(i);
        pVar->m_dwFlags = VARFLAG_NUMERIC;
    }
    CExportItems items;
    CSasDict sas(dict, items, 1252);
    // With a null argument SasVars still counts; -1 marks the refusal, and ErrorText tells why.
    EXPECT_EQ(sas.SasVars(nullptr), -1);
    EXPECT_EQ(sas.ErrorText(),
        QStringLiteral(
            "Cannot create export file:\n\nThe export has 10000 variables; a SAS Transport file holds at "
            "most 9999."));
    // With no flags, the first variable is not counted, which leaves 9999 and passes.
    dict.GetVarInfo(0)->m_dwFlags = 0;
    EXPECT_EQ(sas.SasVars(nullptr), 9999);
}

TEST_F(SasExportTest, AFailedExportKeepsTheEarlierFile)
{
    BuildSas();
    const QString path = Out("kept.xpt");
    ASSERT_TRUE(vektest::WriteFile(path, "earlier export"));
    const QStringList before = FolderFiles(m_dir.path());
    // Drives the writer's steps directly (initialise, check, open, write the dictionary) and never
    // closes the file.
    auto pWriter = std::make_unique<CExportSasTransport>(m_doc.m_ExportItems, 1252);
    CVekVersDict* pDict = m_doc.GetStdVersion();
    ASSERT_TRUE(pWriter->Initialize());
    ASSERT_TRUE(pWriter->CheckDictionary(pDict, nullptr));
    ASSERT_TRUE(pWriter->OpenFile(path));
    ASSERT_TRUE(pWriter->WriteDictionary(pDict, nullptr));
    // Abandoned before CloseFile, as the driver does when an interview cannot be written.
    pWriter.reset();
    // Destroying the writer before CloseFile leaves the earlier file as it was, with nothing new
    // beside it.
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("earlier export"));
    EXPECT_EQ(FolderFiles(m_dir.path()), before);
}

TEST(SasFormatLibrary, CheckAllGroupsCombinedPartsAndLongResponseSetNames)
{
    CVekVersDict dict;
    const auto add
        = [&](const char* name, int iType, UINT nResp, std::vector<UINT> codes, QStringList labels) {
              CVekVar* pVar = dict.AddVar();
              pVar->m_strName = QString::fromLatin1(name);
              pVar->m_iType = iType;
              pVar->m_dwFlags = VARFLAG_NUMERIC;
              pVar->m_nAutoKind = nResp;
              pVar->m_Codes = std::move(codes);
              pVar->m_Labels.assign(labels.begin(), labels.end());
              return pVar;
          };
    const QStringList checks = { QStringLiteral("Checked"), QStringLiteral("Not checked") };
    // CHK is a check-all group whose parts, at indexes 1 and 2, are CHKA and CHKB. Their codes
    // combine into one CHK format, with CHKB's 9 "Unsure" added to the shared pair.
    CVekVar* pGroup = add("CHK", VARTYPE_CHECKALL, 4, {}, {});
    add("CHKA", VARTYPE_NUMERIC, 4, { 1, 0 }, checks)->m_iCombo = 0;
    CVekVar* pPartB
        = add("CHKB", VARTYPE_NUMERIC, 4, { 1, 0, 9 }, checks + QStringList { QStringLiteral("Unsure") });
    pPartB->m_iCombo = 0;
    pPartB->m_indexDK = 2;
    pGroup->m_Parts = { 1, 2 };
    // The patterns of P1 and P2 both cut to LONGNAME. The first keeps it, and the second gets the
    // generated Z0Z.
    add("P1", VARTYPE_NUMERIC, 3, { 1, 2 }, { QStringLiteral("One"), QStringLiteral("Two") })->m_strPattern
        = QStringLiteral("LONGNAME_A");
    add("P2", VARTYPE_NUMERIC, 3, { 1, 2 }, { QStringLiteral("Uno"), QStringLiteral("Dos") })->m_strPattern
        = QStringLiteral("LONGNAME_B");
    // WHEN is a date whose part WHENY has code 7, "Year unknown". No record for it is written, nor
    // for AUTO, an automatic variable.
    CVekVar* pWhen = add("WHEN", VARTYPE_DATE, 5, {}, {});
    pWhen->m_Parts = { 6 };
    CVekVar* pWhenPart = add("WHENY", VARTYPE_NUMERIC, 5, { 7 }, { QStringLiteral("Year unknown") });
    pWhenPart->m_iCombo = 5;
    pWhenPart->m_indexDK = 0;
    add("AUTO", VARTYPE_AUTOMATIC | VARTYPE_NUMERIC, 9, { 1 }, { QStringLiteral("Auto") })->m_indexDK = 0;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fmt.xpt"));
    // DefaultIndexPath swaps the extension for .SAS, beside the data file.
    const QString index = CExportSasFormats::DefaultIndexPath(path);
    EXPECT_EQ(index, dir.filePath(QStringLiteral("fmt.SAS")));
    CExportItems items;
    const WhExportResult result = CExportSasFormats(items, 1252).Export(dict, path, index);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    // Seven records: three for CHK and two each for LONGNAME and Z0Z.
    EXPECT_EQ(result.nExported, 7u);
    EXPECT_EQ(vektest::ReadFile(index).toStdString(),
        std::string("FORMAT\r\nCHKA\r\nCHKB\r\nCHK.\r\nP1\r\nLONGNAME.\r\nP2\r\nZ0Z.\r\n;\r\n"));
    // Observations follow the observation header, 24 + 12 bytes each: LABEL is as
    // long as the longest label of any variable, "Year unknown" of a part left out.
    const QByteArray bytes = vektest::ReadFile(path);
    // 8 header records and 3 NAMESTRs end at byte 1060; 60 spaces pad that to 1120, and the
    // 80-byte observation header follows. Each record has FMTNAME in 8 bytes, START in 16 and
    // LABEL in 12.
    const int nFirst = 8 * 80 + 3 * 140 + 60 + 80;
    QStringList got;
    for (int i = 0; i < 7; ++i) {
        const QByteArray row = bytes.mid(nFirst + i * 36, 36);
        got << QString::fromLatin1(
            row.left(8).trimmed() + '=' + row.mid(8, 16).trimmed() + '=' + row.mid(24).trimmed());
    }
    EXPECT_EQ(got.join(u'|').toStdString(),
        std::string("CHK=9=Unsure|CHK=1=Checked|CHK=0=Not "
                    "checked|LONGNAME=1=One|LONGNAME=2=Two|Z0Z=1=Uno|Z0Z=2=Dos"));
    // Everything after the seventh record is padding spaces.
    EXPECT_EQ(bytes.mid(nFirst + 7 * 36).count(' '), bytes.size() - nFirst - 7 * 36);
}

} // namespace
