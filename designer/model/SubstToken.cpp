// The substitution-token scanner shared by the text checks.
#include "designer/model/SubstToken.h"

#include "designer/model/TextTools.h"

namespace {

bool IsTokenChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A rich-text control word at i (i on the backslash): its name, the position
// past it (a blank ending it is absorbed) and, for escapes, the character it stands for.
struct Control
{
    QString strWord;
    int nNext = 0;
    QChar chLiteral;
    bool bLiteral = false;
};

// nNext is the position just past the control. A zero nCharSet leaves \'hh escapes as their raw
// byte value, without code-page conversion.
Control ReadControl(const QString& s, int i, UINT nCharSet = 0)
{
    Control ctl;
    const int n = static_cast<int>(s.size());
    int j = i + 1;
    // A backslash at the end of the string ends the scan. It has no word and is not a literal.
    if (j >= n) {
        ctl.nNext = n;
        return ctl;
    }
    const QChar c = s[j];
    if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
        ctl.bLiteral = true;
        ctl.chLiteral = c;
        ctl.nNext = j + 1;
        return ctl;
    }
    if (c == QLatin1Char('\'')) {
        // \'hh: a character of the code page; only whether it is a letter matters here.
        bool ok = false;
        // The two characters after the quote are read as hex. For example, \'e9 gives v = 0xE9.
        const uint v = s.mid(j + 1, 2).toUInt(&ok, 16);
        ctl.bLiteral = true;
        ctl.chLiteral = ok ? QChar(static_cast<char16_t>(v)) : QChar(u'?');
        if (ok && nCharSet != 0) {
            const QString strChar = ConvertSpecialRTF(s.mid(i, 4), nCharSet);
            if (strChar.size() == 1)
                ctl.chLiteral = strChar[0];
        }
        // The clamp keeps a truncated escape such as \'e at the end from pointing past the string.
        ctl.nNext = std::min(n, j + 3);
        return ctl;
    }
    // A control symbol such as \~ or \& has no name and is skipped as one character. This is why
    // NextAmpersand never finds an escaped ampersand.
    if (!c.isLetter()) {
        ctl.nNext = j + 1;
        return ctl;
    }
    // Only ASCII letters form the control word, so an accented letter after the backslash ends it.
    while (j < n && s[j].isLetter() && s[j].unicode() < 128)
        ctl.strWord += s[j++];
    QString strNum;
    if (j < n && s[j] == QLatin1Char('-'))
        strNum += s[j++];
    while (j < n && s[j].isDigit())
        strNum += s[j++];
    if (ctl.strWord == QLatin1String("u") && !strNum.isEmpty()) {
        int v = strNum.toInt();
        if (v < 0)
            v += 65536;
        ctl.bLiteral = true;
        ctl.chLiteral = QChar(static_cast<char16_t>(v));
        if (j < n && s[j] == QLatin1Char(' '))
            ++j;
        // The fallback character of a \u escape shows nothing.
        if (j < n && s[j] != QLatin1Char('\\') && s[j] != QLatin1Char('{') && s[j] != QLatin1Char('}'))
            ++j;
        ctl.nNext = j;
        return ctl;
    }
    if (j < n && s[j] == QLatin1Char(' '))
        ++j;
    ctl.nNext = j;
    return ctl;
}

bool IsBreak(const QString& strWord)
{
    return strWord.startsWith(QLatin1String("par")) || strWord == QLatin1String("tab")
        || strWord.startsWith(QLatin1String("pag")) || strWord == QLatin1String("line");
}

bool IsSwitch(const QString& strWord)
{
    return strWord == QLatin1String("b") || strWord == QLatin1String("i") || strWord == QLatin1String("ul")
        || strWord == QLatin1String("ulnone") || strWord == QLatin1String("u")
        || strWord == QLatin1String("plain");
}

} // namespace

// Scanning starts just after the ampersand at nAmp. The characters of the token go into strText,
// and arrPos records the position in s of each one.
CSubstToken ScanSubstToken(const QString& s, int nAmp, bool bRich, UINT nCharSet)
{
    CSubstToken tok;
    tok.nAmp = nAmp;
    const int n = static_cast<int>(s.size());
    int i = nAmp + 1;
    // A doubled ampersand is a literal ampersand, not a token, and nEnd is set past the second
    // one.
    if (i < n && s[i] == QLatin1Char('&')) {
        tok.bLiteral = true;
        tok.nEnd = i + 1;
        return tok;
    }
    bool bSwitchPending = false;
    // bSwitchPending is never reset. Once any formatting switch appears inside the token, the next
    // character taken marks the whole token as formatted.
    auto take = [&](QChar c, int nPos) {
        if (bSwitchPending)
            tok.bFormatted = true;
        tok.strText += c;
        tok.arrPos.push_back(nPos);
    };
    while (i < n) {
        QChar c = s[i];
        int nNext = i + 1;
        if (bRich && c == QLatin1Char('\\')) {
            const Control ctl = ReadControl(s, i, nCharSet);
            if (!ctl.bLiteral) {
                // A paragraph, tab, page or line break ends the token. Any other non-literal
                // control is skipped without ending it.
                if (IsBreak(ctl.strWord))
                    break;
                if (IsSwitch(ctl.strWord))
                    bSwitchPending = true;
                i = ctl.nNext;
                continue;
            }
            c = ctl.chLiteral;
            nNext = ctl.nNext;
            // An escaped brace is a character of the text; its position is the escape's.
        } else if (bRich && c == QLatin1Char('{') && tok.strText.size() >= 2) {
            break;
        } else if (bRich && c == QLatin1Char('}')) {
            // A group's closing brace ends the token; it belongs to it only when the token opened a brace.
            if (tok.strText.startsWith(QLatin1Char('{')) || tok.strText.mid(1, 1) == QLatin1String("{")) {
                take(c, i);
                i = nNext;
            }
            break;
        }
        const int nLen = static_cast<int>(tok.strText.size());
        if (c.isSpace())
            break;
        if (IsTokenChar(c)) {
            take(c, i);
        } else if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[')) {
            // The characters *, ? and [ are taken only as the first character. In &a*, the token
            // stops before the asterisk.
            if (nLen != 0)
                break;
            take(c, i);
        } else if (c == QLatin1Char('{')) {
            // An opening brace may be the first or second character of the token, but no later.
            if (nLen >= 2)
                break;
            take(c, i);
        } else if (c == QLatin1Char(']') || c == QLatin1Char('}')) {
            // A closing bracket or brace ends the token and is included in it, unless the token is
            // still empty. In that case the scan ends with empty text.
            if (nLen != 0) {
                take(c, i);
                i = nNext;
            }
            break;
        } else {
            break;
        }
        i = nNext;
    }
    // nEnd is the first position in s that does not belong to the token.
    tok.nEnd = i;
    return tok;
}

// The function returns the position of the next ampersand that is not inside a rich-text control,
// or -1 if there is none.
int NextAmpersand(const QString& s, int nFrom, bool bRich)
{
    const int n = static_cast<int>(s.size());
    for (int i = nFrom; i < n; ++i) {
        if (bRich && s[i] == QLatin1Char('\\')) {
            // The minus one makes up for the loop's own increment, so scanning resumes exactly at
            // nNext.
            i = ReadControl(s, i).nNext - 1;
            continue;
        }
        if (s[i] == QLatin1Char('&'))
            return i;
    }
    return -1;
}
