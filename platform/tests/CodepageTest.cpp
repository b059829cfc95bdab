// Tests of the code-page conversions and the GDI character-set table.
#include "platform/Codepage.h"

#include "testsupport/TestSupport.h"


#include <gtest/gtest.h>

namespace cp = platform::codepage;

namespace {

std::string Units(const QString& s)
{
    std::string out;
    for (QChar c : s)
        out += QString::asprintf("U+%04X ", c.unicode()).toStdString();
    return out;
}

// ---------------------------------------------------------------------------
// One known text per code page, each with at least one character beyond ASCII.

struct Sample
{
    const char* name;
    int codePage;
    const char* hex;
    const char16_t* text;
};

void PrintTo(const Sample& s, std::ostream* os)
{
    *os << s.name;
}

class CodepageSample : public ::testing::TestWithParam<Sample>
{
};

TEST_P(CodepageSample, DecodesAndEncodesBack)
{
    const Sample& s = GetParam();
    const QByteArray bytes = vektest::Hex(s.hex);
    const QString text = QString::fromUtf16(s.text);
    EXPECT_EQ(Units(cp::ToUnicode(bytes, s.codePage)), Units(text));
    bool lossless = false;
    EXPECT_EQ(vektest::Dump(cp::FromUnicode(text, s.codePage, &lossless)), vektest::Dump(bytes));
    EXPECT_TRUE(lossless);
}

INSTANTIATE_TEST_SUITE_P(Pages, CodepageSample,
    ::testing::Values(Sample { "cp1252_euro_and_e_acute", 1252, "80 E9 41", u"\u20AC\u00E9A" },
        Sample { "cp1252_quotes_and_dagger", 1252, "93 94 86 9F", u"\u201C\u201D\u2020\u0178" },
        Sample { "cp1250_czech", 1250, "8A F8 ED", u"\u0160\u0159\u00ED" },
        Sample { "cp1251_russian", 1251, "CF F0 E8 A8", u"\u041F\u0440\u0438\u0401" },
        Sample { "cp1253_greek", 1253, "C1 E2 A2", u"\u0391\u03B2\u0386" },
        Sample { "cp1254_turkish", 1254, "D0 FD DE", u"\u011E\u0131\u015E" },
        Sample { "cp1255_hebrew", 1255, "F9 EC E5 ED", u"\u05E9\u05DC\u05D5\u05DD" },
        Sample { "cp1256_arabic", 1256, "C7 E1 BF", u"\u0627\u0644\u061F" },
        Sample { "cp1257_baltic", 1257, "D0 E8 FE", u"\u0160\u010D\u017E" },
        // Windows converts 1258 byte by byte: a letter and its tone mark stay two characters.
        Sample { "cp1258_vietnamese", 1258, "D0 F0 61 EC", u"\u0110\u0111a\u0301" },
        Sample { "cp874_thai", 874, "A1 80", u"\u0E01\u20AC" },
        Sample { "cp932_kana_halfwidth_yen_sign", 932, "82 A0 83 41 B1 5C", u"\u3042\u30A2\uFF71\\" },
        Sample { "cp932_kanji", 932, "93 FA 96 7B", u"\u65E5\u672C" },
        Sample { "cp936_chinese_and_euro", 936, "C4 E3 BA C3 80", u"\u4F60\u597D\u20AC" },
        Sample { "cp949_hangul_and_uhc", 949, "C7 D1 B1 DB 81 41", u"\uD55C\uAE00\uAC02" },
        Sample { "cp950_big5", 950, "A4 A4 A4 E5", u"\u4E2D\u6587" },
        Sample { "cp1361_johab", 1361, "D0 65 8B 69", u"\uD55C\uAE00" }),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// 1252's five undefined bytes.

TEST(Codepage, Cp1252UndefinedBytesAreTheC1ControlsBothWays)
{
    for (int b : { 0x81, 0x8D, 0x8F, 0x90, 0x9D }) {
        SCOPED_TRACE(b);
        const QByteArray byte(1, static_cast<char>(b));
        const QString text = cp::ToUnicode(byte, 1252);
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text.at(0).unicode(), b);
        bool lossless = false;
        EXPECT_EQ(cp::FromUnicode(text, 1252, &lossless), byte);
        EXPECT_TRUE(lossless);
    }
}

TEST(Codepage, EverySingleBytePageRoundTripsEveryDefinedByte)
{
    for (int page : { 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258 }) {
        SCOPED_TRACE(page);
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        const QString text = cp::ToUnicode(all, page);
        ASSERT_EQ(text.size(), 256);
        // Only bytes above 0x9F that the page leaves undefined come back as '?'.
        const QByteArray back = cp::FromUnicode(text, page);
        ASSERT_EQ(back.size(), 256);
        for (int b = 0; b < 256; ++b) {
            if (text.at(b).unicode() == 0xFFFD) {
                EXPECT_GE(b, 0xA0);
                EXPECT_EQ(back.at(b), '?');
            } else {
                EXPECT_EQ(static_cast<unsigned char>(back.at(b)), b) << "byte " << b;
            }
        }
    }
    // 1252 has no such byte at all.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    bool lossless = false;
    EXPECT_EQ(cp::FromUnicode(cp::ToUnicode(all, 1252), 1252, &lossless), all);
    EXPECT_TRUE(lossless);
}

// ---------------------------------------------------------------------------
// Characters a page cannot hold.

struct Unmappable
{
    const char* name;
    int codePage;
    const char16_t* text;
    const char* hex;
};

void PrintTo(const Unmappable& s, std::ostream* os)
{
    *os << s.name;
}

class CodepageUnmappable : public ::testing::TestWithParam<Unmappable>
{
};

TEST_P(CodepageUnmappable, BecomesQuestionMark)
{
    const Unmappable& s = GetParam();
    bool lossless = true;
    EXPECT_EQ(vektest::Dump(cp::FromUnicode(QString::fromUtf16(s.text), s.codePage, &lossless)),
        vektest::Dump(vektest::Hex(s.hex)));
    EXPECT_FALSE(lossless);
}

INSTANTIATE_TEST_SUITE_P(Pages, CodepageUnmappable,
    ::testing::Values(Unmappable { "cp1252_cyrillic", 1252, u"a\u0416b", "61 3F 62" },
        Unmappable { "cp1252_no_best_fit", 1252, u"\u0100", "3F" },
        Unmappable { "cp1252_surrogate_pair_is_one_mark", 1252, u"x\U0001F600y", "78 3F 79" },
        Unmappable { "cp1252_lone_high_surrogate", 1252, u"x\xD800", "78 3F" },
        Unmappable { "cp1252_lone_low_surrogate", 1252, u"\xDC00y", "3F 79" },
        Unmappable { "cp1251_latin_accent", 1251, u"\u00E9\u0416", "3F C6" },
        Unmappable { "cp932_hangul", 932, u"\u3042\uD55C\u3042", "82 A0 3F 82 A0" },
        Unmappable { "cp932_surrogate_pair", 932, u"\U0001F600A", "3F 41" },
        Unmappable { "cp932_lone_high_surrogate_at_end", 932, u"A\xD800", "41 3F" },
        Unmappable { "cp936_lone_low_surrogate", 936,
            u"\xDC00"
            u"A",
            "3F 41" },
        Unmappable { "cp949_thai", 949, u"\u0E01", "3F" }, Unmappable { "cp950_thai", 950, u"\u0E01", "3F" },
        Unmappable { "cp1361_thai", 1361, u"\u0E01", "3F" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Codepage, PrecomposedVietnameseIsWrittenAsLetterAndToneMark)
{
    // U+1EA5 (a with circumflex and acute) is not in 1258; a-circumflex (0xE2)
    // and the combining acute (0xEC) are.
    bool lossless = false;
    EXPECT_EQ(vektest::Dump(cp::FromUnicode(QStringLiteral(u"\u1EA5"), 1258, &lossless)), "e2 ec");
    EXPECT_TRUE(lossless);
}

// ---------------------------------------------------------------------------
// Invalid multi-byte input.

struct BadBytes
{
    const char* name;
    int codePage;
    const char* hex;
    const char16_t* text;
};

void PrintTo(const BadBytes& s, std::ostream* os)
{
    *os << s.name;
}

class CodepageBadBytes : public ::testing::TestWithParam<BadBytes>
{
};

TEST_P(CodepageBadBytes, ReplacesTheByteAndGoesOn)
{
    const BadBytes& s = GetParam();
    EXPECT_EQ(Units(cp::ToUnicode(vektest::Hex(s.hex), s.codePage)), Units(QString::fromUtf16(s.text)));
}

INSTANTIATE_TEST_SUITE_P(Pages, CodepageBadBytes,
    ::testing::Values(BadBytes { "cp932_lead_byte_at_end", 932, "41 82", u"A\uFFFD" },
        BadBytes { "cp932_lead_then_ascii_keeps_the_ascii", 932, "82 20 41", u"\uFFFD A" },
        BadBytes { "cp932_lead_then_control", 932, "81 7F 82 A0", u"\uFFFD\x7F\u3042" },
        // Windows maps these single bytes; glibc does not.
        BadBytes { "cp932_windows_single_bytes", 932, "80 A0 FD FE FF", u"\x80\uF8F0\uF8F1\uF8F2\uF8F3" },
        BadBytes { "cp936_lead_at_end", 936, "C4 E3 BA", u"\u4F60\uFFFD" },
        BadBytes { "cp936_ff_is_no_character", 936, "FF 41",
            u"\uFFFD"
            u"A" },
        BadBytes { "cp949_lead_then_ascii", 949, "C7 41 C7 D1",
            u"\uFFFD"
            u"A\uD55C" },
        BadBytes { "cp950_bad_trail", 950, "A4 20 A4 A4", u"\uFFFD \u4E2D" },
        BadBytes { "cp1361_lead_at_end", 1361, "D0", u"\uFFFD" },
        BadBytes { "lead_bytes_pair_up", 932, "81 81 81", u"\uFF1D\uFFFD" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Codepage, Cp932WindowsSingleBytesRoundTrip)
{
    bool lossless = false;
    EXPECT_EQ(
        vektest::Dump(cp::FromUnicode(QStringLiteral(u"\x80\uF8F0\uF8F3"), 932, &lossless)), "80 a0 ff");
    EXPECT_TRUE(lossless);
}

TEST(Codepage, RandomBytesNeverStallOrOverrun)
{
    // Every byte of input yields at most one unit, whatever the page.
    std::uint32_t seed = 12345;
    for (int page : { 932, 936, 949, 950, 1361 }) {
        for (int round = 0; round < 200; ++round) {
            QByteArray bytes;
            const int n = round % 37;
            for (int i = 0; i < n; ++i) {
                seed = seed * 1103515245u + 12345u;
                bytes.append(static_cast<char>(seed >> 16));
            }
            const QString text = cp::ToUnicode(bytes, page);
            ASSERT_LE(text.size(), bytes.size()) << page << " " << vektest::Dump(bytes);
            ASSERT_GE(text.size() * 2, bytes.size()) << page << " " << vektest::Dump(bytes);
        }
    }
}

// ---------------------------------------------------------------------------
// Code page numbers and character sets.

TEST(Codepage, UnsupportedPageAndAcpConvertAs1252)
{
    EXPECT_EQ(Units(cp::ToUnicode(vektest::Hex("80 81"), 0)), Units(QStringLiteral(u"\u20AC\x81")));
    EXPECT_EQ(Units(cp::ToUnicode(vektest::Hex("80"), 437)), Units(QStringLiteral(u"\u20AC")));
    EXPECT_EQ(vektest::Dump(cp::FromUnicode(QStringLiteral(u"\u20AC"), 437)), "80");
    EXPECT_TRUE(cp::IsSupported(0));
    EXPECT_TRUE(cp::IsSupported(1361));
    EXPECT_FALSE(cp::IsSupported(437));
    EXPECT_FALSE(cp::IsSupported(1249));
}

TEST(Codepage, Utf8)
{
    bool lossless = false;
    EXPECT_EQ(vektest::Dump(cp::FromUnicode(QStringLiteral(u"\u00E9"), cp::kUtf8, &lossless)), "c3 a9");
    EXPECT_TRUE(lossless);
    cp::FromUnicode(QStringLiteral(u"\xD800"), cp::kUtf8, &lossless);
    EXPECT_FALSE(lossless);
    EXPECT_EQ(
        Units(cp::ToUnicode(vektest::Hex("C3 A9 FF"), cp::kUtf8)), Units(QStringLiteral(u"\u00E9\uFFFD")));
}

TEST(Codepage, EmptyInput)
{
    bool lossless = false;
    EXPECT_TRUE(cp::ToUnicode(QByteArray(), 932).isEmpty());
    EXPECT_TRUE(cp::FromUnicode(QString(), 932, &lossless).isEmpty());
    EXPECT_TRUE(lossless);
}

struct CharSetCase
{
    int charSet;
    int codePage;
};

class CodepageCharSet : public ::testing::TestWithParam<CharSetCase>
{
};

TEST_P(CodepageCharSet, MapsToCodePage)
{
    EXPECT_EQ(cp::CodePageOfCharSet(GetParam().charSet), GetParam().codePage);
}

INSTANTIATE_TEST_SUITE_P(Gdi, CodepageCharSet,
    ::testing::Values(CharSetCase { 0, 1252 }, CharSetCase { 128, 932 }, CharSetCase { 129, 949 },
        CharSetCase { 130, 1361 }, CharSetCase { 134, 936 }, CharSetCase { 136, 950 },
        CharSetCase { 161, 1253 }, CharSetCase { 162, 1254 }, CharSetCase { 163, 1258 },
        CharSetCase { 177, 1255 }, CharSetCase { 178, 1256 }, CharSetCase { 186, 1257 },
        CharSetCase { 204, 1251 }, CharSetCase { 222, 874 }, CharSetCase { 238, 1250 },
        // DEFAULT_CHARSET, SYMBOL_CHARSET, OEM_CHARSET, nonsense
        CharSetCase { 1, 1252 }, CharSetCase { 2, 1252 }, CharSetCase { 255, 1252 },
        CharSetCase { -7, 1252 }));

TEST(Codepage, CharSetOfCodePageAndMaxCharSize)
{
    EXPECT_EQ(cp::CharSetOfCodePage(932), 128);
    EXPECT_EQ(cp::CharSetOfCodePage(1250), 238);
    EXPECT_EQ(cp::CharSetOfCodePage(437), -1);
    EXPECT_EQ(cp::MaxCharSize(1252), 1);
    EXPECT_EQ(cp::MaxCharSize(874), 1);
    EXPECT_EQ(cp::MaxCharSize(936), 2);
    EXPECT_EQ(cp::MaxCharSize(1361), 2);
}

// ---------------------------------------------------------------------------
// Python's codecs, an independent implementation of the same tables.

// Runs Debian's Python with a script and returns what it printed.
QByteArray RunPython(const QString& script)
{
    return vektest::RunTool(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script });
}

// Python's name of each page. Python's cp936 is GBK, which lacks Windows'
// single-byte euro sign (0x80).
const char* PythonName(int page)
{
    switch (page) {
    case 932:
        return "cp932";
    case 936:
        return "gbk";
    case 949:
        return "cp949";
    case 950:
        return "cp950";
    case 1361:
        return "johab";
    case 874:
        return "cp874";
    default:
        return nullptr;
    }
}

std::vector<int> ComparedPages()
{
    return { 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 932, 936, 949, 950, 1361 };
}

// Every single byte as Python decodes it (U+FFFD where Python rejects it),
// 256 hex numbers a line, one line a page.
QList<QByteArray> PythonSingleBytes()
{
    QString script = QStringLiteral("for name in [");
    for (int page : ComparedPages()) {
        const char* n = PythonName(page);
        script += QStringLiteral("'%1',").arg(n ? QString::fromLatin1(n) : QStringLiteral("cp%1").arg(page));
    }
    script += QStringLiteral(
        "]:\n"
        "    print(' '.join('%04x' % ord(bytes([b]).decode(name, errors='replace')) for b in range(256)))\n");
    return RunPython(script).trimmed().split('\n');
}

TEST(CodepagePython, EverySingleByteAgrees)
{
    const QList<QByteArray> lines = PythonSingleBytes();
    const std::vector<int> pages = ComparedPages();
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(pages.size()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const int page = pages[i];
        const QList<QByteArray> expected = lines[static_cast<qsizetype>(i)].split(' ');
        ASSERT_EQ(expected.size(), 256);
        for (int b = 0; b < 256; ++b) {
            const QString ours = cp::ToUnicode(QByteArray(1, static_cast<char>(b)), page);
            ASSERT_EQ(ours.size(), 1) << page << " byte " << b;
            char16_t want = static_cast<char16_t>(expected[b].toUInt(nullptr, 16));
            // Where the two differ, we follow Windows:
            // - Python rejects the bytes 0x80-0x9F a single-byte page leaves
            //   undefined; Windows (and we) give the C1 control of that value.
            if (want == 0xFFFD && b >= 0x80 && b < 0xA0 && cp::MaxCharSize(page) == 1)
                want = static_cast<char16_t>(b);
            // - Windows' 936 has the euro sign at 0x80; GBK does not.
            if (page == 936 && b == 0x80)
                want = 0x20AC;
            // - Windows' 950 maps 0x80 to U+0080 alone, as glibc does.
            if (page == 950 && b == 0x80)
                want = 0x0080;
            EXPECT_EQ(ours.at(0).unicode(), want) << "code page " << page << " byte " << b;
        }
    }
}

// Every BMP character written in each single-byte page, against Python.
TEST(CodepagePython, EveryCharacterWrittenInSingleBytePagesAgrees)
{
    const QString script
        = QStringLiteral("for page in [874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]:\n"
                         "    enc = []\n"
                         "    for u in range(0x80, 0x10000):\n"
                         "        if 0xD800 <= u < 0xE000: enc.append(''); continue\n"
                         "        try: enc.append(chr(u).encode('cp%d' % page).hex())\n"
                         "        except UnicodeEncodeError: enc.append('')\n"
                         "    print('|'.join(enc))\n");
    const QList<QByteArray> lines = RunPython(script).trimmed().split('\n');
    const int pages[] = { 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258 };
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(pages)));
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        const int page = pages[i];
        SCOPED_TRACE(page);
        const QList<QByteArray> encoded = lines[static_cast<qsizetype>(i)].split('|');
        ASSERT_EQ(encoded.size(), 0x10000 - 0x80);
        int diffs = 0;
        for (int u = 0x80; u < 0x10000; ++u) {
            if (u >= 0xD800 && u < 0xE000)
                continue;
            const QString ch(QChar(static_cast<char16_t>(u)));
            bool lossless = false;
            const QByteArray ours = cp::FromUnicode(ch, page, &lossless);
            const QByteArray want = QByteArray::fromHex(encoded[u - 0x80]);
            if (lossless ? ours == want : want.isEmpty() && ours == "?")
                continue;
            // Where we differ, we follow Windows:
            // - the C1 controls stand for the bytes the page leaves undefined;
            if (lossless && want.isEmpty() && u < 0xA0 && ours.size() == 1
                && static_cast<unsigned char>(ours.at(0)) == u)
                continue;
            // - a character the page holds only as letter and marks is written
            //   so (Vietnamese in 1258, pointed Hebrew in 1255); Python writes
            //   '?' for it.
            if (lossless && want.isEmpty() && ours.size() > 1
                && cp::ToUnicode(ours, page).normalized(QString::NormalizationForm_D)
                    == ch.normalized(QString::NormalizationForm_D))
                continue;
            if (diffs++ < 20)
                ADD_FAILURE() << QString::asprintf("U+%04X", u).toStdString() << ": ours "
                              << vektest::Dump(ours) << " python " << vektest::Dump(want);
        }
        EXPECT_EQ(diffs, 0);
    }
}

// Why ours may differ from Python's reading of two bytes.
bool AcceptedDecodeDifference(int page, int lead, const QString& ours, const QString& python)
{
    // Windows' 950 reads the ETEN extension rows 0xC6A1-0xC8FE as private-use
    // characters (glibc too); Python reads them as kana and Cyrillic.
    if (page == 950 && lead >= 0xC6 && lead <= 0xC8 && ours.size() == 1 && ours.at(0).unicode() >= 0xE000
        && ours.at(0).unicode() <= 0xF8FF)
        return true;
    // Johab's row 0x84 with both initial and vowel as fillers: Python reads
    // the lone final consonants as compatibility jamo (the same characters
    // the initial-consonant rows give) and all fillers as U+3000; glibc's
    // Johab table, after KS C 5601, leaves them out.
    if (page == 1361 && lead == 0x84 && ours.size() == 2 && ours.at(0).unicode() == 0xFFFD)
        return true;
    // 0xFF is no lead byte in Windows' 936, 949 and 950, so the byte after it
    // is read on its own; Python takes the two as one bad character.
    if (lead == 0xFF && ours.size() == 2 && python.size() == 2 && ours.at(0) == python.at(0))
        return true;
    return false;
}

// Every two-byte sequence of the double-byte pages, decoded, and every BMP
// character encoded, both checked against Python.
TEST(CodepagePython, EveryDoubleByteSequenceAndCharacterAgrees)
{
    for (int page : { 932, 936, 949, 950, 1361 }) {
        SCOPED_TRACE(page);
        const QString script
            = QStringLiteral("name = '%1'\n"
                             "out = []\n"
                             "for lead in range(0x81, 0x100):\n"
                             "    for trail in range(0x100):\n"
                             "        s = bytes([lead, trail]).decode(name, errors='replace')\n"
                             "        out.append(' '.join('%04x' % ord(c) for c in s))\n"
                             "print('|'.join(out))\n"
                             "enc = []\n"
                             "for u in range(0x80, 0x10000):\n"
                             "    if 0xD800 <= u < 0xE000: enc.append(''); continue\n"
                             "    try: enc.append(chr(u).encode(name).hex())\n"
                             "    except UnicodeEncodeError: enc.append('')\n"
                             "print('|'.join(enc))\n")
                  .arg(QString::fromLatin1(PythonName(page)));
        const QList<QByteArray> lines = RunPython(script).trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2);
        const QList<QByteArray> decoded = lines[0].split('|');
        ASSERT_EQ(decoded.size(), (0x100 - 0x81) * 0x100);
        int decodeDiffs = 0;
        int index = 0;
        for (int lead = 0x81; lead < 0x100; ++lead) {
            for (int trail = 0; trail < 0x100; ++trail, ++index) {
                const QString ours = cp::ToUnicode(vektest::Bytes({ lead, trail }), page);
                QString want;
                for (const QByteArray& u : decoded[index].split(' '))
                    want.append(QChar(static_cast<char16_t>(u.toUInt(nullptr, 16))));
                if (ours == want || AcceptedDecodeDifference(page, lead, ours, want))
                    continue;
                if (decodeDiffs++ < 20)
                    ADD_FAILURE() << "bytes " << lead << " " << trail << ": ours " << Units(ours)
                                  << " python " << Units(want);
            }
        }
        EXPECT_EQ(decodeDiffs, 0);

        const QList<QByteArray> encoded = lines[1].split('|');
        ASSERT_EQ(encoded.size(), 0x10000 - 0x80);
        int encodeDiffs = 0;
        for (int u = 0x80; u < 0x10000; ++u) {
            if (u >= 0xD800 && u < 0xE000)
                continue;
            const QString ch(QChar(static_cast<char16_t>(u)));
            bool lossless = false;
            const QByteArray ours = cp::FromUnicode(ch, page, &lossless);
            const QByteArray want = QByteArray::fromHex(encoded[u - 0x80]);
            // Whatever we write must read back as the character.
            if (lossless && cp::ToUnicode(ours, page) != ch) {
                ADD_FAILURE() << QString::asprintf("U+%04X", u).toStdString() << " does not read back";
                continue;
            }
            if (lossless ? ours == want : want.isEmpty() && ours == "?")
                continue;
            // Where we differ, we follow Windows without best fit:
            // - Python writes some characters the page only resembles (U+00A2
            //   as the full-width cent sign in 932); those bytes read back as
            //   another character, and we write '?'.
            if (!lossless && ours == "?" && !want.isEmpty() && cp::ToUnicode(want, page) != ch)
                continue;
            // - Where the page has the character twice (932's NEC and IBM
            //   rows), Python and Windows pick different rows; both read back.
            if (lossless && !want.isEmpty() && cp::ToUnicode(want, page) == ch)
                continue;
            // - Windows' 950 reads its user-defined rows (0xC6A1-0xC8FE) as
            //   private-use characters, and writes them back; Python lacks them.
            if (lossless && want.isEmpty() && page == 950 && u >= 0xE000 && u <= 0xF8FF)
                continue;
            // - Windows' 936 has the euro sign at 0x80 and 950 has U+0080 there;
            //   Python's GBK and cp950 lack them.
            if (lossless && want.isEmpty() && ((page == 936 && u == 0x20AC) || (page == 950 && u == 0x80)))
                continue;
            if (encodeDiffs++ < 20)
                ADD_FAILURE() << QString::asprintf("U+%04X", u).toStdString() << ": ours "
                              << vektest::Dump(ours) << " python " << vektest::Dump(want);
        }
        EXPECT_EQ(encodeDiffs, 0);
    }
}

} // namespace
