/*
 * Turns expression text into tokens one at a time, each a type and an index plus the characters it
 * covered. ScanNext skips spaces, then dispatches on the first character. Operators and
 * punctuation are set directly; quoted text goes through GetQString, numbers through ScanNumber,
 * names become variables or the logical keywords, and dot-words become special constants. The
 * caller keeps one position and calls ScanNext repeatedly until the token reports IsEnd or a
 * nonzero error comes back. Each call resets the text, type and index first.
 */
#include "common/Token.h"

#include <array>

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsNameChar(QChar c)
{
    // Because '&' continues a name, "a&b" is one variable, while '&' at the start of a token is
    // the logical AND.
    return c.isLetter() || IsAsciiDigit(c) || c == u'_' || c == u'&';
}

QChar At(QStringView text, qsizetype nPos)
{
    // Past the end this returns a null QChar, so one-character lookahead never reads outside the
    // text.
    return nPos < text.size() ? text[nPos] : QChar();
}

// Most digits a number may have in all, and after its point.
constexpr int kMaxDigits = 9;
constexpr int kMaxDecimals = 7;
// A whole number with fewer digits than this travels in the token itself.
constexpr int kSmallDigits = 5;

} // namespace

void CToken::SkipWS(QStringView text, qsizetype& nPos)
{
    // Only U+0020 is skipped.
    while (nPos < text.size() && text[nPos] == u' ')
        ++nPos;
}

bool CToken::GetQString(QStringView text, qsizetype& nPos)
{
    // The caller must place nPos on the quote; the character is read without a bounds check.
    const QChar quote = text[nPos];
    // Example: 'ab' at position 0 gives the text ab and leaves nPos at 4. With no escape, 'it's'
    // ends at the apostrophe.
    const qsizetype nEnd = text.indexOf(quote, nPos + 1);
    if (nEnd < 0) {
        // The text keeps the opening quote and everything after it, and the position moves to the
        // end so scanning stops.
        m_strText = text.mid(nPos).toString();
        nPos = text.size();
        return false;
    }
    m_strText = text.mid(nPos + 1, nEnd - nPos - 1).toString();
    nPos = nEnd + 1;
    return true;
}

int CToken::ScanNext(QStringView text, qsizetype& nPos)
{
    SkipWS(text, nPos);
    m_strText.clear();
    // Type 0 is what IsEnd tests, so running off the text leaves an end token.
    Set(0, 0);
    if (nPos >= text.size())
        return 0;

    const QChar c = text[nPos];
    const QChar next = At(text, nPos + 1);
    // take copies nLen characters, advances past them and sets the token. It returns 0 so each
    // case can return it directly.
    auto take = [&](qsizetype nLen, WORD wType, WORD wIndex) {
        m_strText = text.mid(nPos, nLen).toString();
        nPos += nLen;
        Set(wType, wIndex);
        return 0;
    };

    switch (c.unicode()) {
    case u'"':
    case u'\'':
        if (!GetQString(text, nPos))
            return TOKERR_UNTERMINATED;
        Set(TT_STRING, 0);
        return 0;
    case u'(':
    case u')':
    case u',':
    case u'{':
    case u'}':
        // The index is the character code itself, which IsPunc(char) compares against.
        return take(1, TT_PUNC, c.unicode());
    case u'*':
        return take(1, TT_NUMOP, NOP_MUL);
    case u'/':
        return take(1, TT_NUMOP, NOP_DIV);
    case u'+':
        return take(1, TT_NUMOP, NOP_ADD);
    case u'-':
        return take(1, TT_NUMOP, NOP_SUB);
    case u'~':
        return take(1, TT_NUMOP, NOP_TOLERANCE);
    case u'=':
        return take(1, TT_RELOP, REL_EQ);
    case u'<':
        return next == u'=' ? take(2, TT_RELOP, REL_LE) : take(1, TT_RELOP, REL_LT);
    case u'>':
        return next == u'=' ? take(2, TT_RELOP, REL_GE) : take(1, TT_RELOP, REL_GT);
    case u'^':
        // After '^', "^=" is not-equal, "^<" (not less) is REL_GE and "^>" (not greater) is
        // REL_LE. A lone '^' is NOT.
        if (next == u'=')
            return take(2, TT_RELOP, REL_NE);
        if (next == u'<')
            return take(2, TT_RELOP, REL_GE);
        if (next == u'>')
            return take(2, TT_RELOP, REL_LE);
        return take(1, TT_LOGOP, LOP_NOT);
    case u'&':
        return take(1, TT_LOGOP, LOP_AND);
    case u'|':
        return take(1, TT_LOGOP, LOP_OR);
    default:
        break;
    }

    // A dot not followed by a digit is either a lone dot or a dot-word; a dot followed by a digit
    // starts a number.
    if (c == u'.' && !IsAsciiDigit(next)) {
        if (!next.isLetter())
            return take(1, TT_DOT, 0);
        qsizetype nEnd = nPos + 1;
        while (nEnd < text.size() && (text[nEnd].isLetter() || IsAsciiDigit(text[nEnd])))
            ++nEnd;
        m_strText = text.mid(nPos, nEnd - nPos).toString();
        nPos = nEnd;
        // Each special's index is its position plus 1, so .DK is 1 and .MSG is 7. The match
        // ignores case, so ".sk1" gives 5.
        static const std::array<const char16_t*, 7> kSpecials
            = { u".DK", u".REF", u".NA", u".SK", u".SK1", u".SK2", u".MSG" };
        for (std::size_t i = 0; i < kSpecials.size(); ++i) {
            if (m_strText.compare(QStringView(kSpecials[i]), Qt::CaseInsensitive) == 0) {
                Set(TT_SPECIAL, static_cast<WORD>(i + 1));
                return 0;
            }
        }
        // Any other dot-word fails, with the whole word kept as the token text.
        return TOKERR_BAD_CONSTANT;
    }
    if (c == u'.' || IsAsciiDigit(c))
        return ScanNumber(text, nPos);

    if (c.isLetter()) {
        qsizetype nEnd = nPos + 1;
        while (nEnd < text.size() && IsNameChar(text[nEnd]))
            ++nEnd;
        m_strText = text.mid(nPos, nEnd - nPos).toString();
        nPos = nEnd;
        // The keywords ignore case, so "AND" and "Or" are logical operators, not variables.
        if (m_strText.compare(u"and", Qt::CaseInsensitive) == 0)
            Set(TT_LOGOP, LOP_AND);
        else if (m_strText.compare(u"or", Qt::CaseInsensitive) == 0)
            Set(TT_LOGOP, LOP_OR);
        else if (m_strText.compare(u"not", Qt::CaseInsensitive) == 0)
            Set(TT_LOGOP, LOP_NOT);
        else
            Set(TT_VAR, 0);
        return 0;
    }

    m_strText = QString(c);
    // A surrogate pair is taken whole, so the position never stops between its halves and the
    // message shows the full character.
    if (c.isHighSurrogate() && next.isLowSurrogate())
        m_strText += next;
    nPos += m_strText.size();
    return TOKERR_INVALID_CHAR;
}

int CToken::ScanNumber(QStringView text, qsizetype& nPos)
{
    const qsizetype nStart = nPos;
    qsizetype nEnd = nPos;
    while (nEnd < text.size() && IsAsciiDigit(text[nEnd]))
        ++nEnd;
    const qsizetype nWhole = nEnd - nStart;
    qsizetype nDecimals = 0;
    bool bPoint = false;
    // At most one point is taken. In "1.2.3" the second point follows, so it becomes the malformed
    // word below.
    if (At(text, nEnd) == u'.') {
        bPoint = true;
        ++nEnd;
        const qsizetype nFracStart = nEnd;
        while (nEnd < text.size() && IsAsciiDigit(text[nEnd]))
            ++nEnd;
        nDecimals = nEnd - nFracStart;
    }
    m_strText = text.mid(nStart, nEnd - nStart).toString();
    nPos = nEnd;
    const QChar after = At(text, nEnd);
    // Example: "12abc" yields TOKERR_BAD_CONSTANT with the text "12abc".
    if (after.isLetter() || after == u'.' || after == u'_') {
        // Take the rest of the malformed word so the message shows all of it.
        while (nPos < text.size() && (IsNameChar(text[nPos]) || text[nPos] == u'.'))
            ++nPos;
        m_strText = text.mid(nStart, nPos - nStart).toString();
        return TOKERR_BAD_CONSTANT;
    }
    // Decimals are checked before the total. Example: "1.12345678" has 8 decimals and fails as too
    // many decimals, although its 9 digits are within the total.
    if (nDecimals > kMaxDecimals)
        return TOKERR_TOO_MANY_DECIMALS;
    if (nWhole + nDecimals > kMaxDigits)
        return TOKERR_TOO_MANY_DIGITS;
    // A whole number loses a trailing point: "123." becomes "123". Fewer than 5 whole digits (at
    // most 9999) fit in the WORD index. Longer numbers such as "12345" are flagged for the table
    // with index 0, and the caller keeps their text.
    if (!bPoint || nDecimals == 0) {
        if (bPoint)
            m_strText.chop(1);
        if (nWhole < kSmallDigits) {
            Set(TT_CONST, static_cast<WORD>(m_strText.toUInt()));
            return 0;
        }
        Set(TT_CONST | TF_CONST_TABLE, 0);
        return 0;
    }
    // The count of decimals is ORed into the type. Example: "3.14" gives TT_CONST | TF_CONST_TABLE
    // | 2, and ".5" gives 0 whole digits and 1 decimal.
    Set(static_cast<WORD>(TT_CONST | TF_CONST_TABLE | nDecimals), 0);
    return 0;
}
