// Text preparation: RTF to plain text and back, Unicode keywords, and speech-markup removal.
#include "common/TextPrep.h"

#include "platform/Codepage.h"

#include <QByteArray>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Stands in for the value of a numeric parameter too large to matter: a "\ucN"
// count never skips more characters than the text holds anyway.
constexpr int kParamCap = 1000000;

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// RTF control words are made of ASCII letters only; a letter from another
// script after a backslash is text.
bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool IsAsciiDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9';
}

// True when a complete "\'hh" starts at `i`.
bool IsHexEscapeAt(const QString& s, qsizetype i)
{
    return i >= 0 && i + 3 < s.size() && s[i] == u'\\' && s[i + 1] == u'\'' && HexValue(s[i + 2]) >= 0
        && HexValue(s[i + 3]) >= 0;
}

char HexEscapeByte(const QString& s, qsizetype i)
{
    return static_cast<char>(HexValue(s[i + 2]) * 16 + HexValue(s[i + 3]));
}

// A control word: backslash, ASCII letters, an optional numeric parameter
// (a "-" counts only when a digit follows it), and a blank delimiter, which
// belongs to the word. Any other character after it is text or markup of its own.
struct ControlWord
{
    QStringView name;
    bool hasParam = false;
    bool negative = false;
    int value = 0; // the parameter's magnitude, held at kParamCap
    char16_t unit = 0; // the parameter as a UTF-16 unit (its value modulo 65536)
    qsizetype end = 0; // index after the word and its delimiter
};

// `i` is at a backslash followed by an ASCII letter.
ControlWord ParseControlWord(const QString& s, qsizetype i)
{
    ControlWord word;
    const qsizetype len = s.size();
    qsizetype p = i + 1;
    while (p < len && IsAsciiLetter(s[p]))
        ++p;
    word.name = QStringView(s).mid(i + 1, p - (i + 1));
    if (p + 1 < len && s[p] == u'-' && IsAsciiDigit(s[p + 1])) {
        word.negative = true;
        ++p;
    }
    if (p < len && IsAsciiDigit(s[p])) {
        word.hasParam = true;
        // The unit is kept modulo 65536 so that no length of digits can overflow.
        std::uint32_t unit = 0;
        while (p < len && IsAsciiDigit(s[p])) {
            const int digit = s[p].unicode() - u'0';
            unit = (unit * 10 + static_cast<std::uint32_t>(digit)) & 0xFFFFu;
            if (word.value < kParamCap)
                word.value = std::min(kParamCap, word.value * 10 + digit);
            ++p;
        }
        if (word.negative)
            unit = (0x10000u - unit) & 0xFFFFu;
        word.unit = static_cast<char16_t>(unit);
    }
    if (p < len && s[p] == u' ')
        ++p;
    word.end = p;
    return word;
}

// Skips the fallback that follows a "\uN": `count` characters, where a hex
// escape, an escaped character or a control word counts as one. A brace ends
// the fallback early, since it belongs to the group structure, not the text.
qsizetype SkipFallback(const QString& s, qsizetype i, int count)
{
    const qsizetype len = s.size();
    while (count > 0 && i < len) {
        const QChar c = s[i];
        if (c == u'{' || c == u'}')
            break;
        if (c != u'\\')
            ++i;
        else if (IsHexEscapeAt(s, i))
            i += 4;
        else if (i + 1 < len && IsAsciiLetter(s[i + 1]))
            i = ParseControlWord(s, i).end;
        else
            i = std::min(i + 2, len);
        --count;
    }
    return i;
}

} // namespace

QString PlainText(const QString& strRich, UINT nCharSet)
{
    // Without a brace or a backslash there is no markup: the text is its own plain
    // text, and an export of many answers does not copy each one.
    const auto isMarkup = [](QChar c) { return c == u'{' || c == u'}' || c == u'\\'; };
    if (std::none_of(strRich.begin(), strRich.end(), isMarkup))
        return strRich;
    const int codePage = platform::codepage::CodePageOfCharSet(static_cast<int>(nCharSet));
    const qsizetype len = strRich.size();

    QString out;
    out.reserve(len);
    int fallbackCount = 1;
    std::vector<int> outerCounts; // the "\uc" counts of the enclosing groups

    qsizetype i = 0;
    while (i < len) {
        const QChar c = strRich[i];
        if (c == u'{') {
            outerCounts.push_back(fallbackCount);
            ++i;
            continue;
        }
        if (c == u'}') {
            // An unmatched "}" closes nothing; the count stays as it is.
            if (!outerCounts.empty()) {
                fallbackCount = outerCounts.back();
                outerCounts.pop_back();
            }
            ++i;
            continue;
        }
        if (c != u'\\') {
            out += c;
            ++i;
            continue;
        }

        if (IsHexEscapeAt(strRich, i)) {
            // The whole run converts at once: in a double-byte code page a
            // lead byte pairs with whatever escape follows it, and a character
            // may start at any escape of the run, not only at every second one.
            QByteArray bytes;
            while (IsHexEscapeAt(strRich, i)) {
                bytes.append(HexEscapeByte(strRich, i));
                i += 4;
            }
            out += platform::codepage::ToUnicode(bytes, codePage);
            continue;
        }
        if (i + 1 >= len) // a backslash that ends the text escapes nothing
            break;

        const QChar next = strRich[i + 1];
        if (next == u'\\' || next == u'{' || next == u'}') {
            out += next;
            i += 2;
            continue;
        }
        if (!IsAsciiLetter(next)) {
            // A control symbol ("\~", "\-", a "\'" without two hex digits, ...)
            // has no text here.
            i += 2;
            continue;
        }

        const ControlWord word = ParseControlWord(strRich, i);
        i = word.end;
        if (word.name == u"page" || word.name == u"tab") {
            out += u' ';
        } else if (word.name == u"uc" && word.hasParam && !word.negative) {
            fallbackCount = word.value;
        } else if (word.name == u"u" && word.hasParam) {
            out += QChar(word.unit);
            i = SkipFallback(strRich, i, fallbackCount);
        }
    }
    return out;
}

QString PlainToRich(const QString& strPlain)
{
    QString out;
    out.reserve(strPlain.size() + strPlain.size() / 8);
    for (const QChar c : strPlain) {
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\';
        out += c;
    }
    return out;
}

namespace {

// True when the backslash at `i` starts one of the RTF escapes a response's
// display text may already carry: "\u" or "\uc" with a number, or the bold,
// italic and underline switches ("\b", "\b0", "\i", "\ul0", ...).
bool StartsResponseEscape(const QString& s, qsizetype i)
{
    const QStringView rest = QStringView(s).mid(i + 1);
    auto wordEndsAt = [&rest](qsizetype n) { return rest.size() == n || !IsAsciiLetter(rest[n]); };
    if (rest.startsWith(u"uc") && rest.size() > 2 && IsAsciiDigit(rest[2]))
        return true;
    if (rest.startsWith(u"u") && rest.size() > 1 && IsAsciiDigit(rest[1]))
        return true;
    // A character above U+7FFF: RTF's number is signed.
    if (rest.startsWith(u"u-") && rest.size() > 2 && IsAsciiDigit(rest[2]))
        return true;
    if (rest.startsWith(u"ul") && wordEndsAt(2))
        return true;
    return (rest.startsWith(u"b") || rest.startsWith(u"i")) && wordEndsAt(1);
}

} // namespace

QString ResponseToRich(const QString& strResponse)
{
    QString out;
    out.reserve(strResponse.size() + strResponse.size() / 8);
    for (qsizetype i = 0; i < strResponse.size(); ++i) {
        const QChar c = strResponse[i];
        // An escape consists of the backslash, letters and digits, so no brace
        // ever lies inside one: every brace is text here and is escaped.
        if (c == u'{' || c == u'}' || (c == u'\\' && !StartsResponseEscape(strResponse, i)))
            out += u'\\';
        out += c;
    }
    return out;
}

namespace {

// "\\uN?" for one UTF-16 unit, N signed 16-bit as RTF defines it: a unit above
// U+7FFF (a surrogate half among them) is written below zero.
void AppendUnicodeWord(QString& out, QChar c)
{
    out += u"\\u";
    out += QString::number(static_cast<std::int16_t>(c.unicode()));
    out += u'?';
}

} // namespace

QString PlainToRTFUKeyWord(const QString& strInput)
{
    const bool any = std::any_of(strInput.begin(), strInput.end(), [](QChar c) { return c.unicode() > 255; });
    if (!any)
        return strInput;
    QString out;
    out.reserve(strInput.size() + strInput.size() / 2);
    for (const QChar c : strInput) {
        if (c.unicode() > 255) {
            AppendUnicodeWord(out, c);
        } else {
            out += c;
        }
    }
    return out;
}

QString ConvertHHtoU(const QString& strInput, UINT nCharSet)
{
    const int codePage = platform::codepage::CodePageOfCharSet(static_cast<int>(nCharSet));
    const int maxCharSize = std::max(1, platform::codepage::MaxCharSize(codePage));
    const qsizetype len = strInput.size();

    QString out;
    out.reserve(len);
    qsizetype i = 0;
    while (i < len) {
        if (strInput[i] == u'\\' && i + 1 < len && strInput[i + 1] == u'\\') {
            out += QStringView(strInput).mid(i, 2);
            i += 2;
            continue;
        }
        if (!IsHexEscapeAt(strInput, i)) {
            out += strInput[i];
            ++i;
            continue;
        }
        // The shortest run of escapes that makes exactly one character wins; a
        // lead byte alone converts to U+FFFD and so takes its trail byte along.
        QByteArray bytes;
        qsizetype used = 0;
        QChar converted;
        for (int k = 0; k < maxCharSize && IsHexEscapeAt(strInput, i + 4 * k); ++k) {
            bytes.append(HexEscapeByte(strInput, i + 4 * k));
            const QString unicode = platform::codepage::ToUnicode(bytes, codePage);
            if (unicode.size() == 1 && unicode[0] != QChar::ReplacementCharacter) {
                used = 4 * (k + 1);
                converted = unicode[0];
                break;
            }
        }
        if (used == 0) {
            out += QStringView(strInput).mid(i, 4);
            i += 4;
            continue;
        }
        AppendUnicodeWord(out, converted);
        i += used;
    }
    return out;
}

QString EndSent(const QString& strPlain)
{
    qsizetype n = strPlain.size();
    while (n > 0 && strPlain[n - 1].isSpace())
        --n;
    QString out = strPlain.left(n);
    if (n > 0 && (out[n - 1].isLetter() || out[n - 1] == u')'))
        out += u". ";
    return out;
}

QString StripSAPIXml(const QString& strText)
{
    const qsizetype len = strText.size();
    QString out;
    out.reserve(len);
    qsizetype i = 0;
    while (i < len) {
        if (strText[i] == u'<' && i < len - 2) {
            const qsizetype close = strText.indexOf(u'>', i + 1);
            if (close < 0) {
                out += QStringView(strText).mid(i);
                break;
            }
            i = close + 1;
            continue;
        }
        out += strText[i];
        ++i;
    }
    return out;
}

QString StripDECTalk(const QString& strText)
{
    const qsizetype len = strText.size();
    QString out;
    out.reserve(len);
    qsizetype i = 0;
    while (i < len) {
        if (strText[i] == u'[' && i + 1 < len && strText[i + 1] == u':') {
            const qsizetype close = strText.indexOf(u']', i + 2);
            if (close < 0) {
                out += QStringView(strText).mid(i);
                break;
            }
            i = close + 1;
            continue;
        }
        out += strText[i];
        ++i;
    }
    return out;
}

QString StripSpeechMarkup(const QString& strText)
{
    return StripSAPIXml(StripDECTalk(strText));
}
