// Text tools of the designer: substitutions, variable-name forms, code helpers and rich-text edits.
#include "designer/model/TextTools.h"

#include "common/TextPrep.h"
#include "designer/model/OptsItems.h"
#include "designer/model/VarDict.h"
#include "platform/Codepage.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

namespace {

bool IsNameChar(QChar c)
{
    // Letters and digits of any script, or an underscore.
    return c.isLetterOrNumber() || c == u'_';
}

bool IsAsciiLetter(QChar c)
{
    // Only the ASCII letters, unlike QChar::isLetter.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The dictionary entry of a name as a substitution writes it (trimmed, upper case).
const CVarItems* FindVar(const CVarDict* pDict, const QString& strName)
{
    // A null dictionary finds nothing, so every name is left unsubstituted.
    if (!pDict)
        return nullptr;
    return (*pDict)[strName.trimmed().toUpper()];
}

UINT VarNumber(const CVarItems* pVar, bool bOneBased)
{
    // For example, m_nIndex 4 gives 5 when numbers are one-based.
    return pVar->m_nIndex + (bOneBased ? 1u : 0u);
}

} // namespace

QString VarFormMessage(UINT nId)
{
    // An unknown id, including 0 (a valid form), gives an empty message.
    switch (nId) {
    case MSG_VAR_BLANK:
        return QString::fromUtf8(VEK_MSG_VAR_BLANK);
    case MSG_VAR_TOKEN:
        return QString::fromUtf8(VEK_MSG_VAR_TOKEN);
    case MSG_VAR_CHARS:
        return QString::fromUtf8(VEK_MSG_VAR_CHARS);
    case MSG_VAR_LETTER:
        return QString::fromUtf8(VEK_MSG_VAR_LETTER);
    case MSG_VAR_NO_TOKENS:
        return QString::fromUtf8(VEK_MSG_VAR_NO_TOKENS);
    case MSG_VAR_LENGTH:
        return QString::fromUtf8(VEK_MSG_VAR_LENGTH);
    default:
        return QString();
    }
}

QString TextSubs(const QString& strText, const CVarDict* pDict, const QString& strLabel,
    const QString& strTextSub, const QString& strAltSub, const QString& strResponse, bool bTranslate,
    bool bOneBased)
{
    QString out;
    out.reserve(strText.size());
    const qsizetype len = strText.size();
    qsizetype i = 0;
    while (i < len) {
        const QChar c = strText[i];
        // A lone "&" at the end of the text is copied as it stands.
        if (c != u'&' || i + 1 >= len) {
            out += c;
            ++i;
            continue;
        }
        const QStringView rest = QStringView(strText).mid(i + 1);
        // "&&" is copied whole and both characters are skipped, so the second "&" never opens a
        // token.
        if (rest.front() == u'&') {
            out += QStringLiteral("&&");
            i += 2;
            continue;
        }
        // The three names are matched case-sensitively and always take four characters, "&"
        // included.
        if (rest.startsWith(u"LBL") || rest.startsWith(u"TXT") || rest.startsWith(u"ALT")) {
            out += rest.startsWith(u"LBL") ? strLabel : rest.startsWith(u"TXT") ? strTextSub : strAltSub;
            i += 4;
            continue;
        }
        // A "&[" with no later "]" leaves the "&" as it stands, and the scan goes on from the "[".
        if (rest.front() == u'[') {
            const qsizetype close = strText.indexOf(u']', i + 2);
            if (close < 0) {
                out += c;
                ++i;
                continue;
            }
            const QString strName = strText.mid(i + 2, close - i - 2);
            const qsizetype next = close + 1;
            // Without a dictionary, the name is shown as a placeholder "&[name value]".
            if (!pDict) {
                out += QStringLiteral("&[") + strName + QStringLiteral(" value]");
            } else if (const CVarItems* pVar = FindVar(pDict, strName)) {
                if (!strResponse.isEmpty()) {
                    // With a response text, a variable whose type has bit 0x1000 set shows as
                    // "[name]". Any other shows as "[response qnum]", using the translated
                    // question number when bTranslate is set and one exists.
                    if (pVar->m_iType & 0x1000)
                        out += u'[' + pVar->m_strName + u']';
                    else
                        out += u'[' + strResponse + u' '
                            + (bTranslate && !pVar->m_strQNumTrans.isEmpty() ? pVar->m_strQNumTrans
                                                                             : pVar->m_strQNum)
                            + u']';
                } else {
                    // Without a response text, the name becomes the variable's number, e.g.
                    // "&[AGE]" becomes "&[5]" for one-based index 4.
                    out += QStringLiteral("&[%1]").arg(VarNumber(pVar, bOneBased));
                }
            } else {
                // An unknown name is copied with its brackets, unchanged.
                out += strText.mid(i, next - i);
            }
            i = next;
            continue;
        }
        // The name runs over letters, digits and underscores. "&*" or "&?" with no name, or with
        // an unknown one, is copied as it stands.
        if (rest.front() == u'*' || rest.front() == u'?') {
            qsizetype end = i + 2;
            while (end < len && IsNameChar(strText[end]))
                ++end;
            const QString strName = strText.mid(i + 2, end - i - 2);
            const CVarItems* pVar = strName.isEmpty() ? nullptr : FindVar(pDict, strName);
            if (pVar)
                out += u'&' + QString(rest.front()) + QString::number(VarNumber(pVar, bOneBased));
            else
                out += strText.mid(i, end - i);
            i = end;
            continue;
        }
        // The form "&\{name\}" holds escaped braces. An unclosed one falls through and only its
        // "&" is copied.
        if (rest.startsWith(u"\\{")) {
            const qsizetype close = strText.indexOf(QStringLiteral("\\}"), i + 3);
            if (close >= 0) {
                const QString strName = strText.mid(i + 3, close - i - 3);
                const qsizetype next = close + 2;
                if (const CVarItems* pVar = FindVar(pDict, strName))
                    out += QStringLiteral("&\\{%1\\}").arg(VarNumber(pVar, bOneBased));
                else
                    out += strText.mid(i, next - i);
                i = next;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

UINT VarForm(QString& strForm, bool bAllowTokens)
{
    // The form is trimmed in place, and on success its token letters are upper-cased in place,
    // even when a later test fails.
    strForm = strForm.trimmed();
    if (strForm.isEmpty())
        return MSG_VAR_BLANK;
    // The first character must be a letter of any script, so a form cannot open with "&" or a
    // digit.
    if (!IsAsciiLetter(strForm.front()) && !strForm.front().isLetter())
        return MSG_VAR_LETTER;
    for (const QChar c : strForm) {
        // Only name characters and "&" may appear.
        if (!IsNameChar(c) && c != u'&')
            return MSG_VAR_CHARS;
    }
    static const QString tokens = QStringLiteral("QPNSC");
    std::array<int, 5> seen {};
    int nTokens = 0;
    // Each "&" needs one of Q, P, N, S or C after it, in either case, and each token may appear
    // only once. For example, "q1&p&c" becomes "q1&P&C" and passes, while "a&p&p" and "a&x" fail.
    // The letter is skipped after it is checked.
    for (qsizetype i = 0; i < strForm.size(); ++i) {
        if (strForm[i] != u'&')
            continue;
        if (!bAllowTokens)
            return MSG_VAR_NO_TOKENS;
        if (i + 1 >= strForm.size())
            return MSG_VAR_TOKEN;
        const QChar letter = strForm[i + 1].toUpper();
        const qsizetype k = tokens.indexOf(letter);
        if (k < 0 || seen[static_cast<size_t>(k)]++ > 0)
            return MSG_VAR_TOKEN;
        strForm[i + 1] = letter;
        ++nTokens;
        ++i;
    }
    // A &Q token must stand alone: "a&Q&P" fails.
    if (seen[0] > 0 && nTokens > 1)
        return MSG_VAR_TOKEN;
    if (strForm.startsWith(QStringLiteral("&N")))
        return MSG_VAR_LETTER;
    // The 32-character limit counts the tokens' characters too.
    if (strForm.size() > 32)
        return MSG_VAR_LENGTH;
    return 0;
}

namespace {

std::int64_t FormValue(const QString& strForm, int nDigits)
{
    // A form with a decimal point or a leading zero asks NumericCode for nDigits digits, any other
    // for one more. A result that does not parse as an integer gives -1.
    const bool bShort = strForm.contains(u'.') || strForm.startsWith(u'0');
    const QString code = NumericCode(strForm, bShort ? nDigits : nDigits + 1);
    bool bOk = false;
    const qlonglong n = code.toLongLong(&bOk);
    return bOk ? n : -1;
}

} // namespace

std::int64_t FormSkipValue(const QString& strForm, std::int64_t nMax, int nDigits)
{
    const std::int64_t n = FormValue(strForm, nDigits);
    // A skip code must lie in 0..nMax.
    return n >= 0 && n <= nMax ? n : -1;
}

std::int64_t FormSpecialValue(const QString& strForm, std::int64_t nMin, std::int64_t nMax, int nDigits)
{
    const std::int64_t n = FormValue(strForm, nDigits);
    // A special code must lie outside the answers' range.
    return n >= 0 && (n < nMin || n > nMax) ? n : -1;
}

int GetDigits(std::int64_t nMin, std::int64_t nMax)
{
    // An empty range needs no digits. A range of only 0 also gives 0.
    if (nMax < nMin)
        return 0;
    // A negative minimum needs one more place for its sign. For nMin -5 and nMax 30, nTop is 50: p
    // runs 1, 10, 100, so k ends at 2.
    const std::int64_t nTop = std::max(nMax, -10 * nMin);
    int k = 0;
    std::int64_t p = 1;
    // The count stops at 19 digits, and p stops growing there, so it never passes the 64-bit
    // range.
    while (p <= nTop && k < 19) {
        ++k;
        if (k < 19)
            p *= 10;
    }
    return k;
}

int GetSpecialDigits(std::int64_t nDK, std::int64_t nRef, std::int64_t nNA)
{
    // Each code counts by its absolute value, without a place for a sign. For example, -9, 98 and
    // 997 need 1, 2 and 3 digits, so the result is 3.
    const auto digits = [](std::int64_t n) { return GetDigits(0, n < 0 ? -n : n); };
    return std::max({ digits(nDK), digits(nRef), digits(nNA) });
}

std::int64_t MaxValue(int nDigits)
{
    std::int64_t n = 0;
    // For example, 3 digits give 999. More than 18 digits still give 18 nines.
    for (int i = 0; i < nDigits && i < 18; ++i)
        n = n * 10 + 9;
    return n;
}

QString CodeString(std::int64_t nCode, int nDigits)
{
    const bool bNegative = nCode < 0;
    QString digits = QString::number(bNegative ? -nCode : nCode);
    // As printf's "%0nd": the sign counts in the width.
    const int nWidth = nDigits - (bNegative ? 1 : 0);
    // For example, -5 with 3 digits keeps 2 digit places and gives "-05"; 42 with 5 gives "00042".
    // A wider number is never cut.
    if (digits.size() < nWidth)
        digits.prepend(QString(nWidth - digits.size(), u'0'));
    return bNegative ? u'-' + digits : digits;
}

QString BoxString(DWORD dwStyle, int nBoxes)
{
    const bool bBlanks = (dwStyle & BOX_STYLE_BLANKS) != 0;
    const QString sep = bBlanks ? QStringLiteral(" ") : QStringLiteral("|");
    QString out;
    for (int i = 0; i < nBoxes; ++i) {
        // With bars, 2 boxes give "|__|__|". With blanks there is no leading separator, and 2
        // boxes give "__ __ ".
        if (!(bBlanks && i == 0))
            out += sep;
        out += QStringLiteral("__");
    }
    out += sep;
    return out;
}

std::int64_t SpanUnits(int iUnitIn, std::int64_t nValue, int iUnitOut, bool bLimit)
{
    // Each factor takes a unit to the next finer one and is indexed by the unit value itself. A
    // conversion multiplies the factors between the two units.
    static constexpr std::array<double, 6> factors = { 12, 4.3482, 7, 24, 60, 60 };
    const auto product = [](int from, int to) {
        double p = 1;
        for (int u = from; u < to; ++u)
            p *= factors[static_cast<size_t>(u)];
        return p;
    };
    // An out-of-range unit returns the value unconverted.
    if (iUnitIn < SPAN_YEARS || iUnitIn > SPAN_SECONDS || iUnitOut < SPAN_YEARS || iUnitOut > SPAN_SECONDS)
        return nValue;
    if (bLimit)
        return iUnitOut > iUnitIn ? static_cast<std::int64_t>(product(iUnitIn, iUnitOut)) - 1 : 0;
    // A finer or equal unit multiplies, and a coarser one divides. For example, 3 across a factor
    // of 60 gives 180, and 180 back gives 3. The results are truncated toward zero.
    if (iUnitOut >= iUnitIn)
        return static_cast<std::int64_t>(static_cast<double>(nValue) * product(iUnitIn, iUnitOut));
    return static_cast<std::int64_t>(static_cast<double>(nValue) / product(iUnitOut, iUnitIn));
}

QString DeQuote(const QString& s)
{
    // Only matching quotes at both ends are removed: "'x'" gives x, while "'x\"" is kept. A lone
    // quote is kept too.
    if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'') && s.back() == s.front())
        return s.mid(1, s.size() - 2);
    return s;
}

namespace {

// One stretch of a rich text: a character it shows (with its source span) or
// markup that shows nothing.
struct RichToken
{
    qsizetype start = 0;
    qsizetype end = 0;
    int nShown = 0; // characters of plain text this stretch gives
};

qsizetype ControlWordEnd(const QString& s, qsizetype i, QString* pName, int* pValue, bool* pHasValue)
{
    // The name is the ASCII letters after the backslash. An optional "-" and ASCII digits give the
    // value; a "-" without digits is not consumed. One space after the word is its delimiter and
    // is consumed. For "\fs24 x" at 0, the name is fs, the value 24 and the result 5.
    qsizetype j = i + 1;
    while (j < s.size() && IsAsciiLetter(s[j]))
        ++j;
    if (pName)
        *pName = s.mid(i + 1, j - i - 1);
    qsizetype k = j;
    if (k < s.size() && s[k] == u'-')
        ++k;
    qsizetype d = k;
    while (d < s.size() && s[d].isDigit() && s[d].unicode() < 128)
        ++d;
    if (pHasValue)
        *pHasValue = d > k;
    if (pValue)
        *pValue = d > k ? s.mid(j, d - j).toInt() : 0;
    j = d > k ? d : j;
    if (j < s.size() && s[j] == u' ')
        ++j;
    return j;
}

// The stretches of a rich text, counting shown characters as PlainText does.
std::vector<RichToken> Tokenize(const QString& s, UINT nCharSet)
{
    const int codePage = platform::codepage::CodePageOfCharSet(static_cast<int>(nCharSet));
    std::vector<RichToken> out;
    std::vector<int> outer;
    int nFallback = 1;
    const qsizetype len = s.size();
    qsizetype i = 0;
    const auto isHexAt = [&](qsizetype p) {
        return p + 3 < len && s[p] == u'\\' && s[p + 1] == u'\'' && IsHex(s[p + 2]) && IsHex(s[p + 3]);
    };
    while (i < len) {
        const QChar c = s[i];
        if (c == u'{' || c == u'}') {
            if (c == u'{') {
                outer.push_back(nFallback);
            } else if (!outer.empty()) {
                nFallback = outer.back();
                outer.pop_back();
            }
            // Braces show nothing.
            out.push_back({ i, i + 1, 0 });
            ++i;
            continue;
        }
        if (c != u'\\') {
            out.push_back({ i, i + 1, 1 });
            ++i;
            continue;
        }
        // A run of consecutive \'hh escapes is decoded together in the character set's code page.
        // If each byte gives one character, each escape is its own one-character stretch. If bytes
        // combine (two bytes to one character, say), the whole run is one stretch showing the
        // decoded count.
        if (isHexAt(i)) {
            QByteArray bytes;
            const qsizetype start = i;
            while (isHexAt(i)) {
                bytes.append(static_cast<char>(s.mid(i + 2, 2).toInt(nullptr, 16)));
                i += 4;
            }
            const qsizetype nChars = platform::codepage::ToUnicode(bytes, codePage).size();
            if (nChars == bytes.size()) {
                for (qsizetype k = 0; k < nChars; ++k)
                    out.push_back({ start + 4 * k, start + 4 * k + 4, 1 });
            } else {
                out.push_back({ start, i, static_cast<int>(nChars) });
            }
            continue;
        }
        // A backslash at the very end shows nothing.
        if (i + 1 >= len) {
            out.push_back({ i, len, 0 });
            break;
        }
        const QChar next = s[i + 1];
        // An escaped backslash or brace shows one character.
        if (next == u'\\' || next == u'{' || next == u'}') {
            out.push_back({ i, i + 2, 1 });
            i += 2;
            continue;
        }
        // Any other control symbol, a backslash before a non-letter, counts as zero shown
        // characters here.
        if (!IsAsciiLetter(next)) {
            out.push_back({ i, i + 2, 0 });
            i += 2;
            continue;
        }
        QString name;
        int value = 0;
        bool hasValue = false;
        qsizetype end = ControlWordEnd(s, i, &name, &value, &hasValue);
        // \page and \tab each count as one shown character; every other control word not handled
        // below counts as zero.
        if (name == u"page" || name == u"tab") {
            out.push_back({ i, end, 1 });
        } else if (name == u"uc" && hasValue && value >= 0) {
            nFallback = value;
            out.push_back({ i, end, 0 });
        } else if (name == u"u" && hasValue) {
            // The fallback characters that follow belong to the escape.
            for (int n = 0; n < nFallback && end < len; ++n) {
                if (s[end] == u'{' || s[end] == u'}')
                    break;
                if (isHexAt(end))
                    end += 4;
                else if (s[end] == u'\\' && end + 1 < len && IsAsciiLetter(s[end + 1]))
                    end = ControlWordEnd(s, end, nullptr, nullptr, nullptr);
                else if (s[end] == u'\\' && end + 1 < len)
                    end += 2;
                else
                    ++end;
            }
            out.push_back({ i, end, 1 });
        } else {
            out.push_back({ i, end, 0 });
        }
        i = end;
    }
    return out;
}

QString NewRich(const QString& strNew)
{
    // The replacement enters as rich text, passed through PlainToRich and then PlainToRTFUKeyWord.
    return PlainToRTFUKeyWord(PlainToRich(strNew));
}

} // namespace

QString ConvertHardToSoft(const QString& strRtf)
{
    QString out;
    const qsizetype len = strRtf.size();
    qsizetype i = 0;
    while (i < len) {
        // A "\\" pair is copied whole, so a literal backslash followed by "par" is not taken for a
        // control word.
        if (strRtf[i] == u'\\' && i + 1 < len && strRtf[i + 1] == u'\\') {
            out += strRtf.mid(i, 2);
            i += 2;
            continue;
        }
        // Only the exact word \par is matched; \pard and longer words stay, since a letter may not
        // follow. Its delimiter space is copied as an ordinary character: "a\par b" gives "a\line
        // b".
        if (strRtf[i] == u'\\' && QStringView(strRtf).mid(i + 1).startsWith(u"par")
            && (i + 4 >= len || !IsAsciiLetter(strRtf[i + 4]))) {
            out += QStringLiteral("\\line");
            i += 4;
            continue;
        }
        out += strRtf[i];
        ++i;
    }
    return out;
}

QString ConvertSpecialRTF(const QString& strRtf, UINT nCharSet)
{
    QString out;
    for (const RichToken& t : Tokenize(strRtf, nCharSet)) {
        const QString part = strRtf.mid(t.start, t.end - t.start);
        const bool bEscape = part.startsWith(QStringLiteral("\\'")) || part.startsWith(QStringLiteral("\\u"));
        const bool bUc = part.startsWith(QStringLiteral("\\uc"));
        out += (t.nShown > 0 && bEscape && !bUc) ? PlainText(part, nCharSet) : part;
    }
    return out;
}

QString ReFont(const QString& strRich, int nFont, int nHalfPoints)
{
    QString out;
    const qsizetype len = strRich.size();
    qsizetype i = 0;
    while (i < len) {
        if (strRich[i] == u'\\' && i + 1 < len && strRich[i + 1] == u'\\') {
            out += strRich.mid(i, 2);
            i += 2;
            continue;
        }
        // Every \f and \fs that carries a number is rewritten with a space delimiter. A "\\" pair
        // is copied whole, and words without a number are kept as they stand. For example,
        // "\f2\fs20 x" with font 0 and 24 half-points gives "\f0 \fs24 x".
        if (strRich[i] == u'\\' && i + 1 < len && IsAsciiLetter(strRich[i + 1])) {
            QString name;
            bool hasValue = false;
            const qsizetype end = ControlWordEnd(strRich, i, &name, nullptr, &hasValue);
            if (hasValue && name == u"f")
                out += QStringLiteral("\\f%1 ").arg(nFont);
            else if (hasValue && name == u"fs")
                out += QStringLiteral("\\fs%1 ").arg(nHalfPoints);
            else
                out += strRich.mid(i, end - i);
            i = end;
            continue;
        }
        out += strRich[i];
        ++i;
    }
    return out;
}

QString SetTtsLanguage(const QString& strSelection)
{
    // The first two characters after trimming, in lower case: " EN-us" gives "en".
    return strSelection.trimmed().left(2).toLower();
}

QString ReplaceSelection(int nStart, int nEnd, const QString& strOld, const QString& strNew)
{
    // Positions are clamped: the start to 0..length and the end to start..length, so a reversed
    // range inserts without deleting. "hello" with 1, 3 and "XY" gives "hXYlo".
    const qsizetype start = std::clamp<qsizetype>(nStart, 0, strOld.size());
    const qsizetype end = std::clamp<qsizetype>(nEnd, start, strOld.size());
    return strOld.left(start) + strNew + strOld.mid(end);
}

QString ReplaceSelectionInRTF(
    int nStart, int nEnd, const QString& strOld, const QString& strNew, UINT nCharSet)
{
    const std::vector<RichToken> tokens = Tokenize(strOld, nCharSet);
    // The source position where shown character n begins, and where the
    // stretch of shown characters before n ends.
    int nShown = 0;
    qsizetype srcStart = -1;
    qsizetype srcEnd = -1;
    size_t firstToken = tokens.size();
    size_t lastToken = tokens.size();
    for (size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].nShown == 0)
            continue;
        // A stretch starts the range only when the shown count before it has reached nStart. Its
        // end is taken while the count after it stays within nEnd. An edge inside a
        // multi-character stretch therefore moves outward to the next whole stretch for the start
        // and the previous one for the end.
        if (srcStart < 0 && nShown >= nStart) {
            srcStart = tokens[t].start;
            firstToken = t;
        }
        nShown += tokens[t].nShown;
        if (nShown <= nEnd) {
            srcEnd = tokens[t].end;
            lastToken = t;
        }
    }
    // With nothing to remove, the text is inserted where shown character nStart begins. Past the
    // end it goes after the last shown stretch; with no shown stretch at all, at position 0.
    if (srcStart < 0 || nEnd <= nStart || srcEnd <= srcStart) {
        // Nothing shown is replaced: the new text goes in after the last shown character.
        qsizetype at = 0;
        int n = 0;
        for (const RichToken& t : tokens) {
            if (t.nShown == 0)
                continue;
            if (n >= nStart) {
                at = t.start;
                break;
            }
            n += t.nShown;
            at = t.end;
        }
        return strOld.left(at) + NewRich(strNew) + strOld.mid(at);
    }
    // Markup inside the stretch (format switches, braces) stays, so groups stay balanced.
    QString kept;
    // In "ab{\b cd}e", replacing shown characters 1 to 3 ("bc") gives "a", then the new text, then
    // "{\b ", then "d}e". The brace and \b from inside the range follow the new text.
    for (size_t t = firstToken; t <= lastToken && t < tokens.size(); ++t) {
        if (tokens[t].nShown == 0)
            kept += strOld.mid(tokens[t].start, tokens[t].end - tokens[t].start);
    }
    return strOld.left(srcStart) + NewRich(strNew) + kept + strOld.mid(srcEnd);
}
