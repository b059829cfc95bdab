// Tests of text preparation: RTF to plain text and back, Unicode keywords and speech-markup removal.
#include "common/TextPrep.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Picks which text function a table row runs; Apply maps each value to one call.
enum class Fn {
    Plain,
    ToRich,
    Response,
    UKeyWord,
    HHtoU,
    End,
    Xml,
    DecTalk,
    Speech,
};

struct TextCase
{
    const char* name;
    Fn fn;
    QString input;
    // An RTF character-set number that decides how hex escapes decode. Only PlainText and
    // ConvertHHtoU use it; the other functions ignore it.
    UINT charSet;
    QString expected;
};

// Google Test calls this to name a failing row by its name and input, instead of dumping the
// struct's bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name << ": \"" << c.input.toStdString() << "\"";
}

// Runs the one function the row names on its input; the last return is reached only for a value
// outside the enum.
QString Apply(const TextCase& c)
{
    switch (c.fn) {
    case Fn::Plain:
        return PlainText(c.input, c.charSet);
    case Fn::ToRich:
        return PlainToRich(c.input);
    case Fn::Response:
        return ResponseToRich(c.input);
    case Fn::UKeyWord:
        // The keyword value is the UTF-16 unit taken as signed. U+8000 gives 32768 − 65536 =
        // −32768, and U+1F600 becomes the pair D83D DE00, that is −10179 and −8704. Characters up
        // to U+00FF stay as they are.
        return PlainToRTFUKeyWord(c.input);
    case Fn::HHtoU:
        return ConvertHHtoU(c.input, c.charSet);
    case Fn::End:
        // A text ending in a letter or ")" gets ". " added. Trailing blanks and tabs are dropped
        // first, a closing ".", "?" or ":" only loses the blanks, a final digit leaves the text
        // unchanged, and blanks alone give an empty string.
        return EndSent(c.input);
    case Fn::Xml:
        // Removes each <...> tag, including an empty "<>" early in the text. From a "<" with no
        // ">" after it, the rest stays as text, and a final "<>" is left alone.
        return StripSAPIXml(c.input);
    case Fn::DecTalk:
        // Removes commands from "[:" to the next "]", including an empty "[:]". Plain brackets and
        // a command left unclosed at the end stay as they are.
        return StripDECTalk(c.input);
    case Fn::Speech:
        // Removes both kinds of markup. In "a[:x <b>]b<c>" the tag inside the command goes with
        // it, leaving "ab".
        return StripSpeechMarkup(c.input);
    }
    return QString();
}

// Builds the text from UTF-16, so non-ASCII characters and the backslashes of raw literals arrive
// unchanged.
QString S(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// RTF character-set numbers: 0 is decoded as ANSI, 128 as Shift-JIS and 204 as Cyrillic.
// "HexEscapeUnknownCharSetIs1252" shows that an unlisted number such as 77 falls back to 1252.
constexpr UINT kAnsi = 0;
constexpr UINT kShiftJis = 128;
constexpr UINT kRussian = 204;

std::vector<TextCase> Cases()
{
    // A 10000-letter control word must be skipped as one word, leaving only "x".
    const QString longWord = QString(u'\\') + QString(10000, u'a') + QStringLiteral(" x");
    // 5000 leading zeros must still read as 1055, which is U+041F.
    const QString longZeros = QStringLiteral("\\u") + QString(5000, u'0') + QStringLiteral("1055?x");
    const QString hugeUc = QStringLiteral("\\uc") + QString(40, u'9') + QStringLiteral(" \\u1055 abc");
    // 20000 opening and 30000 closing braces test depth tracking: only "x" survives, and the extra
    // closes are ignored.
    const QString deepGroups = QString(20000, u'{') + QStringLiteral("x") + QString(30000, u'}');
    return {
        // ---- PlainText ----
        { "TabInGroup", Fn::Plain, S(uR"({A\tab B})"), kAnsi, S(u"A B") },
        { "UnicodeWord", Fn::Plain, S(uR"(\u1055?)"), kAnsi, S(u"\u041F") },
        { "UnicodeWordUc2", Fn::Plain, S(uR"({\uc2\u1055??}x)"), kAnsi, S(u"\u041Fx") },
        { "UcEndsWithGroup", Fn::Plain, S(uR"({\uc2\u1055??}\u1055?x)"), kAnsi, S(u"\u041F\u041Fx") },
        { "UcZeroRestoredAfterInnerGroup", Fn::Plain, S(uR"({\uc0{\uc2 x}\u1055 ?})"), kAnsi,
            S(u"x\u041F?") },
        { "UnicodeNegative", Fn::Plain, S(uR"(\u-28647?)"), kAnsi, S(u"\u9019") },
        { "FallbackIsHexEscape", Fn::Plain, S(uR"(\u233\'e9x)"), kAnsi, S(u"\u00E9x") },
        { "FallbackIsDoubleBytePair", Fn::Plain, S(uR"({\uc2\u12354\'82\'a0}x)"), kShiftJis, S(u"\u3042x") },
        { "FallbackStopsAtBrace", Fn::Plain, S(uR"({\uc3\u1055?}x)"), kAnsi, S(u"\u041Fx") },
        { "HexEscapeAnsi", Fn::Plain, S(uR"(caf\'e9)"), kAnsi, S(u"caf\u00E9") },
        { "HexEscapeUpperCaseDigits", Fn::Plain, S(uR"(\'C9)"), kAnsi, S(u"\u00C9") },
        { "HexEscapeUnknownCharSetIs1252", Fn::Plain, S(uR"(\'e9\'80)"), 77, S(u"\u00E9\u20AC") },
        { "HexEscapeCyrillic", Fn::Plain, S(uR"(\'cf\'f0\'e8)"), kRussian, S(u"\u041F\u0440\u0438") },
        { "HexEscapeShiftJisPairs", Fn::Plain, S(uR"(\'82\'a0\'82\'a2)"), kShiftJis, S(u"\u3042\u3044") },
        { "HexEscapeShiftJisSingleThenPair", Fn::Plain, S(uR"(\'b1\'82\'a0)"), kShiftJis,
            S(u"\uFF71\u3042") },
        { "HexEscapeShiftJisCutLead", Fn::Plain, S(uR"(\'82x)"), kShiftJis, S(u"\uFFFDx") },
        { "EscapedBackslash", Fn::Plain, S(uR"(\\)"), kAnsi, S(uR"(\)") },
        { "EscapedBraces", Fn::Plain, S(uR"(\{x\})"), kAnsi, S(u"{x}") },
        { "PageIsBlank", Fn::Plain, S(uR"(\page)"), kAnsi, S(u" ") },
        { "PageBetweenWords", Fn::Plain, S(uR"(a\page b)"), kAnsi, S(u"a b") },
        { "ControlWordsBackToBack", Fn::Plain, S(uR"(\b\i x)"), kAnsi, S(u"x") },
        { "DelimiterOtherThanBlankStays", Fn::Plain, S(uR"(\b0,x)"), kAnsi, S(u",x") },
        { "NegativeParameter", Fn::Plain, S(uR"(\fi-360 Text)"), kAnsi, S(u"Text") },
        { "DashWithoutDigitIsText", Fn::Plain, S(uR"(\b-x)"), kAnsi, S(u"-x") },
        { "ControlWordBeforeBrace", Fn::Plain, S(uR"({\b}x)"), kAnsi, S(u"x") },
        { "UnicodeControlWordsAreNotUnicode", Fn::Plain, S(uR"(\ul x \ulnone y \up3 z)"), kAnsi,
            S(u"x y z") },
        { "ControlSymbolDropped", Fn::Plain, S(uR"(a\~b)"), kAnsi, S(u"ab") },
        { "LoneBackslashAtEnd", Fn::Plain, S(uR"(abc\)"), kAnsi, S(u"abc") },
        { "HexEscapeNoDigits", Fn::Plain, S(uR"(a\')"), kAnsi, S(u"a") },
        { "HexEscapeOneDigit", Fn::Plain, S(uR"(\'4)"), kAnsi, S(u"4") },
        { "HexEscapeBadDigits", Fn::Plain, S(uR"(\'zz)"), kAnsi, S(u"zz") },
        { "UnbalancedBraces", Fn::Plain, S(uR"(}}a{{b)"), kAnsi, S(u"ab") },
        { "UnmatchedCloseKeepsUc", Fn::Plain, S(uR"(\uc2}\u1055??x)"), kAnsi, S(u"\u041Fx") },
        { "UnicodeAtEndWithoutFallback", Fn::Plain, S(uR"(\u1055)"), kAnsi, S(u"\u041F") },
        { "VeryLongControlWord", Fn::Plain, longWord, kAnsi, S(u"x") },
        { "VeryLongUnicodeParameter", Fn::Plain, longZeros, kAnsi, S(u"\u041Fx") },
        { "HugeUcCount", Fn::Plain, hugeUc, kAnsi, S(u"\u041F") },
        { "DeepAndUnbalancedGroups", Fn::Plain, deepGroups, kAnsi, S(u"x") },

        // ---- PlainToRich ----
        { "RichEscapesMarkup", Fn::ToRich, S(uR"(a\b{c})"), kAnsi, S(uR"(a\\b\{c\})") },
        { "RichLeavesOtherText", Fn::ToRich, S(u"\u03A9 \u00E9'x"), kAnsi, S(u"\u03A9 \u00E9'x") },

        // ---- ResponseToRich ----
        { "ResponseKeepsUnicode", Fn::Response, S(uR"(\u937?)"), kAnsi, S(uR"(\u937?)") },
        { "ResponseKeepsUc", Fn::Response, S(uR"(\uc1\u937?)"), kAnsi, S(uR"(\uc1\u937?)") },
        { "ResponseKeepsSwitches", Fn::Response, S(uR"({\b Yes\b0 \i x\i0 \ul y\ul0})"), kAnsi,
            S(uR"(\{\b Yes\b0 \i x\i0 \ul y\ul0\})") },
        { "ResponseBraceAfterEscape", Fn::Response, S(uR"(\u937?})"), kAnsi, S(uR"(\u937?\})") },
        { "ResponseEscapesOtherWords", Fn::Response, S(uR"(\bullet \ulnone \item)"), kAnsi,
            S(uR"(\\bullet \\ulnone \\item)") },
        { "ResponseEscapesPath", Fn::Response, S(uR"(C:\temp\new)"), kAnsi, S(uR"(C:\\temp\\new)") },
        // A character above U+7FFF, as the suite's own escapes write it.
        { "ResponseKeepsNegativeUnicode", Fn::Response, S(uR"(\u-10916?)"), kAnsi, S(uR"(\u-10916?)") },
        { "ResponseMinusWithoutDigitIsText", Fn::Response, S(uR"(\u-x)"), kAnsi, S(uR"(\\u-x)") },
        { "ResponseSwitchAtEnd", Fn::Response, S(uR"(x\b)"), kAnsi, S(uR"(x\b)") },
        { "ResponseLoneBackslash", Fn::Response, S(uR"(x\)"), kAnsi, S(uR"(x\\)") },

        // ---- PlainToRTFUKeyWord ----
        { "KeyWordOmega", Fn::UKeyWord, S(u"\u03A9"), kAnsi, S(uR"(\u937?)") },
        { "KeyWordLatin1Stays", Fn::UKeyWord, S(u"a\u00E9\u00FFb"), kAnsi, S(u"a\u00E9\u00FFb") },
        { "KeyWordAbove255", Fn::UKeyWord, S(u"\u00FF\u0100"), kAnsi, S(uR"(ÿ\u256?)") },
        { "KeyWordSurrogatePair", Fn::UKeyWord, S(u"x\U0001F600"), kAnsi, S(uR"(x\u-10179?\u-8704?)") },
        { "KeyWordLargestPositive", Fn::UKeyWord, S(u"\u7FFF\u8000"), kAnsi, S(uR"(\u32767?\u-32768?)") },

        // ---- ConvertHHtoU ----
        { "HHAnsi", Fn::HHtoU, S(uR"(a\'e9\'E8b)"), kAnsi, S(uR"(a\u233?\u232?b)") },
        { "HHCyrillic", Fn::HHtoU, S(uR"(\'cf)"), kRussian, S(uR"(\u1055?)") },
        { "HHShiftJisPair", Fn::HHtoU, S(uR"(\'82\'a0)"), kShiftJis, S(uR"(\u12354?)") },
        { "HHShiftJisSingleThenPair", Fn::HHtoU, S(uR"(\'b1\'82\'a0)"), kShiftJis,
            S(uR"(\u-143?\u12354?)") }, // U+FF71, halfwidth katakana
        { "HHShiftJisLoneLeadStays", Fn::HHtoU, S(uR"(\'82x)"), kShiftJis, S(uR"(\'82x)") },
        { "HHShiftJisBadTrail", Fn::HHtoU, S(uR"(\'82\'20)"), kShiftJis, S(uR"(\'82\u32?)") },
        { "HHEscapedBackslashIsText", Fn::HHtoU, S(uR"(\\'e9)"), kAnsi, S(uR"(\\'e9)") },
        { "HHBadDigitsStay", Fn::HHtoU, S(uR"(\'e \'zz \')"), kAnsi, S(uR"(\'e \'zz \')") },
        { "HHOtherEscapesStay", Fn::HHtoU, S(uR"({\b x\u937?})"), kAnsi, S(uR"({\b x\u937?})") },

        // ---- EndSent ----
        { "EndLetter", Fn::End, S(u"How old are you"), kAnsi, S(u"How old are you. ") },
        { "EndPeriod", Fn::End, S(u"Done."), kAnsi, S(u"Done.") },
        { "EndQuestion", Fn::End, S(u"Really?  "), kAnsi, S(u"Really?") },
        { "EndColonLosesBlanks", Fn::End, S(u"Why:  "), kAnsi, S(u"Why:") },
        { "EndParenthesis", Fn::End, S(u"Your age (years)"), kAnsi, S(u"Your age (years). ") },
        { "EndDigit", Fn::End, S(u"Age 42"), kAnsi, S(u"Age 42") },
        { "EndNonLatinLetter", Fn::End, S(u"\u0412\u043E\u0437\u0440\u0430\u0441\u0442 \t"), kAnsi,
            S(u"\u0412\u043E\u0437\u0440\u0430\u0441\u0442. ") },
        { "EndBlanksOnly", Fn::End, S(u"   "), kAnsi, S(u"") },

        // ---- StripSAPIXml ----
        { "XmlTags", Fn::Xml, S(u"Say <emph>this</emph> now"), kAnsi, S(u"Say this now") },
        { "XmlLastTwoStartNoTag", Fn::Xml, S(u"ab<>"), kAnsi, S(u"ab<>") },
        { "XmlEmptyTagEarly", Fn::Xml, S(u"<>ab"), kAnsi, S(u"ab") },
        { "XmlUnclosedKeepsRest", Fn::Xml, S(u"<a>x 1 < 2 <b"), kAnsi, S(u"x 1 < 2 <b") },

        // ---- StripDECTalk ----
        { "DecTalkCommand", Fn::DecTalk, S(u"Hello [:rate 200]there"), kAnsi, S(u"Hello there") },
        { "DecTalkTwoCommands", Fn::DecTalk, S(u"[:np]x [:rate 300 more] "), kAnsi, S(u"x  ") },
        { "DecTalkUnclosedAtEnd", Fn::DecTalk, S(u"x [:rate 300 more"), kAnsi, S(u"x [:rate 300 more") },
        { "DecTalkPlainBracketsStay", Fn::DecTalk, S(u"[x] [:]y"), kAnsi, S(u"[x] y") },
        { "DecTalkLeavesXml", Fn::DecTalk, S(u"<emph>a</emph>"), kAnsi, S(u"<emph>a</emph>") },

        // ---- StripSpeechMarkup ----
        { "SpeechOnlyWords", Fn::Speech, S(u"[:rate 200]Please <emph>answer</emph> now."), kAnsi,
            S(u"Please answer now.") },
        { "SpeechXmlInsideCommand", Fn::Speech, S(u"a[:x <b>]b<c>"), kAnsi, S(u"ab") },
    };
}

class TextPrepTable : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(TextPrepTable, GivesExpectedText)
{
    const TextCase& c = GetParam();
    const QString got = Apply(c);
    EXPECT_EQ(got.toStdString(), c.expected.toStdString());
    EXPECT_EQ(got.size(), c.expected.size()); // a stray U+0000 would hide in the narrow form
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextPrepTable, ::testing::ValuesIn(Cases()), [](const auto& info) { return info.param.name; });

// ---- properties over generated text ---------------------------------------

// Text built from the pieces RTF and speech markup are made of, so that every
// malformed combination (cut escapes, stray braces, lone backslashes) turns up.
QString RandomMarkup(std::mt19937& rng, int pieces)
{
    // Whole escapes such as \'82 and \'a0 sit beside single characters, so Shift-JIS lead and
    // trail bytes and cut-off escapes both appear.
    static const char16_t* const kPieces[] = { u"\\", u"'", u"{", u"}", u"u", u"uc", u"b", u"i", u"ul", u"-",
        u"9", u"0", u"e", u"8", u"2", u"a", u" ", u"?", u"<", u">", u"[", u":", u"]", u"\u03A9", u"\u00E9",
        u"\\'82", u"\\'a0", u"\\u", u"\\uc", u"\\tab", u"\\page", u"x" };
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kPieces)) - 1);
    QString out;
    for (int i = 0; i < pieces; ++i)
        out += QString::fromUtf16(kPieces[pick(rng)]);
    return out;
}

// Nothing in the text can make any function crash or run on, and no function
// makes text longer than it must: plain text and stripped text never outgrow
// their input.
TEST(TextPrepGenerated, MalformedMarkupNeverCrashesOrGrowsPlainText)
{
    // A fixed seed makes every run see the same 3000 texts; the length cycles from 1 to 40 pieces.
    std::mt19937 rng(20261213);
    for (int round = 0; round < 3000; ++round) {
        const QString text = RandomMarkup(rng, 1 + round % 40);
        // Besides the three named sets, 134, 136 and 129 are the character sets that the
        // round-trip test below also decodes.
        for (const UINT charSet : { kAnsi, kShiftJis, kRussian, 134u, 136u, 129u }) {
            EXPECT_LE(PlainText(text, charSet).size(), text.size()) << text.toStdString();
            // Each escape rewritten as a keyword may grow, so this allows double the length plus 8
            // rather than no growth.
            EXPECT_LE(ConvertHHtoU(text, charSet).size(), 2 * text.size() + 8) << text.toStdString();
        }
        EXPECT_LE(StripSpeechMarkup(text).size(), text.size()) << text.toStdString();
        // Escaping adds at most one backslash for each input character, so the output can at most
        // double.
        EXPECT_LE(ResponseToRich(text).size(), 2 * text.size()) << text.toStdString();
        // EndSent adds at most the two characters ". ".
        EXPECT_LE(EndSent(text).size(), text.size() + 2) << text.toStdString();
    }
}

// Whatever plain text goes into RTF comes back out unchanged, including text
// that looks like markup itself.
TEST(TextPrepGenerated, PlainTextUndoesPlainToRich)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        const QString text = RandomMarkup(rng, 1 + round % 30);
        // ASSERT stops at the first text that fails, instead of repeating a message for every
        // remaining round.
        ASSERT_EQ(PlainText(PlainToRich(text), kAnsi).toStdString(), text.toStdString());
    }
}

// The Unicode keyword's "?" is the fallback that a reader skips, never text.
TEST(TextPrepGenerated, PlainTextUndoesUnicodeKeyWords)
{
    const QString text
        = QStringLiteral("\u03A9mega? \u041F\u0440\u0438 caf\u00E9 \u65E5\u672C \U0001F600 ok?");
    EXPECT_EQ(PlainText(PlainToRTFUKeyWord(PlainToRich(text)), kAnsi).toStdString(), text.toStdString());
}

// A hex escape and the keyword ConvertHHtoU makes of it read as the same text.
TEST(TextPrepGenerated, ConvertedEscapesReadAsTheOriginal)
{
    // Each row is one string of hex escapes, written in the character set it should be decoded
    // with.
    const struct
    {
        UINT charSet;
        const char16_t* rich;
    } cases[] = {
        { kAnsi, uR"(caf\'e9 \'80 \'81 na\'efve)" },
        { kRussian, uR"(\'cf\'f0\'e8\'e2\'e5\'f2)" },
        { kShiftJis, uR"(\'93\'fa\'96\'7b \'b1\'82\'a0)" },
        { 134, uR"(\'d6\'d0\'ce\'c4)" },
        { 136, uR"(\'a4\'a4\'a4\'e5)" },
        { 129, uR"(\'c7\'d1\'b1\'b9)" },
    };
    for (const auto& c : cases) {
        const QString rich = QString::fromUtf16(c.rich);
        // Reading the converted keywords as ANSI must give the same text as reading the escapes in
        // their own set, so the conversion keeps the set's meaning.
        EXPECT_EQ(PlainText(ConvertHHtoU(rich, c.charSet), kAnsi).toStdString(),
            PlainText(rich, c.charSet).toStdString())
            << c.charSet;
    }
}

// ---- an outside reader ------------------------------------------------------

// Runs `program` with `args`, feeding `input`; the standard output, or a failure.
::testing::AssertionResult RunTool(
    const QString& program, const QStringList& args, const QByteArray& input, QByteArray* output)
{
    // The process is started and waited on here, and any failure returns with the tool's name.
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted())
        return ::testing::AssertionFailure() << program.toStdString() << " did not start";
    // Closing the write channel gives the tool end of input, without which it might wait on stdin
    // until the 60-second limit.
    process.write(input);
    process.closeWriteChannel();
    // A timeout, a crash or a nonzero exit code counts as failure, and the tool's standard error
    // goes into the message.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return ::testing::AssertionFailure()
            << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    *output = process.readAllStandardOutput();
    return ::testing::AssertionSuccess();
}

// The text of unrtf's HTML (its plain-text mode shows "?" for every non-ASCII
// character): tags dropped, entities decoded.
const char kHtmlToText[] = R"(import html, re, sys
page = sys.stdin.buffer.read().decode('utf-8')
body = re.search(r'<body>(.*)</body>', page, re.S).group(1)
body = re.sub(r'<[^>]*>', '', body)
sys.stdout.buffer.write(html.unescape(body).encode('utf-8'))
)";

// What a report embeds reads back as the response text in an RTF reader that
// is not ours, bold switch included.
TEST(TextPrepReader, UnrtfReadsResponseText)
{
    // The test is skipped rather than failed when unrtf is not on the PATH.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed (packages.txt lists it)";

    // Braces in both orders, a backslash, a literal "\par" and Ω make both escaping and keyword
    // conversion matter.
    const QString response = QStringLiteral("Braces {open} }close{ and back\\slash \\par \u03A9 end");
    const QString rich
        = ResponseToRich(QStringLiteral("\\b ") + PlainToRTFUKeyWord(response) + QStringLiteral("\\b0"));
    // The fragment holds only ASCII here, so it is the file's bytes as it stands.
    ASSERT_TRUE(std::all_of(rich.begin(), rich.end(), [](QChar c) { return c.unicode() < 0x80; }));
    // The fragment is wrapped in a minimal ANSI document with one font. toLatin1 changes no byte,
    // because the check above allows only ASCII.
    const QByteArray file
        = "{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0 Arial;}}\\f0 " + rich.toLatin1() + "\\par\n}\n";

    QByteArray page;
    ASSERT_TRUE(RunTool(unrtf, { QStringLiteral("--html") }, file, &page));
    // The bold switch must reach unrtf as formatting, so the HTML has to contain a <b> tag.
    EXPECT_TRUE(page.contains("<b>")) << page.toStdString();
    QByteArray text;
    // The Python script keeps the body, drops tags and decodes entities, turning unrtf's HTML back
    // into UTF-8 text.
    ASSERT_TRUE(RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(kHtmlToText) }, page, &text));
    // trimmed drops the whitespace that the HTML layout adds around the body.
    EXPECT_EQ(QString::fromUtf8(text).trimmed().toStdString(), response.toStdString());
}

} // namespace
