// Reducing report texts to the rich text they are stored in, and wrapping them again for the editor.
#include "designer/pages/RichReduce.h"

#include <QRegularExpression>
#include <QSet>

#include <cstdint>
#include <vector>

namespace {

// Holds the character formatting in force for one open group. m_stack holds one of these per
// nesting level.
struct Format
{
    bool bBold = false;
    bool bItalic = false;
    bool bUnderline = false;
};

// Group names whose whole contents are dropped from the output.
bool IsDestination(const QString& strWord)
{
    static const QSet<QString> kDest = { QStringLiteral("fonttbl"), QStringLiteral("colortbl"),
        QStringLiteral("stylesheet"), QStringLiteral("info"), QStringLiteral("pict"),
        QStringLiteral("object"), QStringLiteral("header"), QStringLiteral("footer"), QStringLiteral("field"),
        QStringLiteral("fldinst"), QStringLiteral("listtable"), QStringLiteral("listoverridetable"),
        QStringLiteral("rsidtbl"), QStringLiteral("generator"), QStringLiteral("xmlnstbl"),
        QStringLiteral("themedata") };
    return kDest.contains(strWord);
}

// Scans the input once from left to right. An opening brace pushes a copy of the parent's Format,
// and a closing brace pops it and writes switches back to the parent's state. Backslash sequences
// go through Control and plain characters through Text. Output collects in m_out and m_bNeedSpace,
// which are shared by Word and Text.
class Reducer
{
public:
    explicit Reducer(const QString& s)
        : m_s(s)
    {
    }

    QString Run()
    {
        // This base entry covers text outside any group. It keeps back() valid at depth 0, and the
        // size check at the closing brace means a stray '}' never pops it.
        m_stack.push_back({});
        const int n = static_cast<int>(m_s.size());
        int i = 0;
        while (i < n) {
            const QChar c = m_s[i];
            if (c == QLatin1Char('{')) {
                // A destination group goes whole.
                int j = i + 1;
                // A group is only checked as a destination when a backslash follows its brace at
                // once. Every starred "{\*" group is skipped whole, whatever its word.
                if (j < n && m_s[j] == QLatin1Char('\\')) {
                    int k = j + 1;
                    QString strWord;
                    if (k < n && m_s[k] == QLatin1Char('*')) {
                        i = SkipGroup(i);
                        continue;
                    }
                    while (k < n && m_s[k].isLetter())
                        strWord += m_s[k++];
                    if (IsDestination(strWord)) {
                        i = SkipGroup(i);
                        continue;
                    }
                }
                // Braces themselves are never written out. An ordinary group only inherits its
                // parent's state, which is why Restore must emit closing switches explicitly.
                m_stack.push_back(m_stack.back());
                ++i;
                continue;
            }
            if (c == QLatin1Char('}')) {
                if (m_stack.size() > 1) {
                    const Format inner = m_stack.back();
                    m_stack.pop_back();
                    Restore(inner, m_stack.back());
                }
                ++i;
                continue;
            }
            // Raw line breaks in the source are ignored; paragraph and line breaks survive only as
            // \par or \line words.
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                ++i;
                continue;
            }
            if (c == QLatin1Char('\\')) {
                i = Control(i);
                continue;
            }
            if (c.unicode() == PAGE_BREAK_CHAR) {
                Word(QStringLiteral("page"));
                ++i;
                continue;
            }
            if (c == QChar(0x2018) || c == QChar(0x2019) || c == QChar(0x201C) || c == QChar(0x201D)) {
                Word(QStringLiteral("u%1?").arg(c.unicode()), true);
                ++i;
                continue;
            }
            // Any other character is copied as is, after a space when the last control word needs
            // a delimiter.
            Text(QString(c));
            ++i;
        }
        // Trailing paragraph or line marks go.
        static const QRegularExpression trailing(QStringLiteral("\\\\(par|line)\\s*$"));
        QString out = m_out.trimmed();
        out.remove(trailing);
        out = out.trimmed();
        if (out == QLatin1String("\\uc1"))
            out.clear();
        return out;
    }

private:
    // Returns the index just past the '}' that matches the '{' at i. A backslash skips the next
    // character, so "\{" and "\}" leave the depth alone. An unbalanced group returns n, which
    // drops the rest of the input.
    int SkipGroup(int i)
    {
        int depth = 0;
        const int n = static_cast<int>(m_s.size());
        for (; i < n; ++i) {
            if (m_s[i] == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (m_s[i] == QLatin1Char('{'))
                ++depth;
            else if (m_s[i] == QLatin1Char('}') && --depth == 0)
                return i + 1;
        }
        return n;
    }

    // The switches that bring the state of a closing group back to its parent's.
    void Restore(const Format& inner, const Format& outer)
    {
        // Each flag that differs is switched back to the parent's value; an inner bold group
        // inside plain text emits "\b0".
        if (inner.bBold != outer.bBold)
            Word(outer.bBold ? QStringLiteral("b") : QStringLiteral("b0"));
        if (inner.bItalic != outer.bItalic)
            Word(outer.bItalic ? QStringLiteral("i") : QStringLiteral("i0"));
        if (inner.bUnderline != outer.bUnderline)
            Word(outer.bUnderline ? QStringLiteral("ul") : QStringLiteral("ulnone"));
    }

    void Word(const QString& strWord, bool bSelfDelimited = false)
    {
        m_out += QLatin1Char('\\') + strWord;
        m_bNeedSpace = !bSelfDelimited;
    }

    // The space goes in only before text, so consecutive words such as "\b\i" stay joined.
    void Text(const QString& strText)
    {
        if (m_bNeedSpace)
            m_out += QLatin1Char(' ');
        m_out += strText;
        m_bNeedSpace = false;
    }

    // Reads the control sequence whose backslash is at i and returns the index after it, including
    // one delimiting space.
    int Control(int i)
    {
        const int n = static_cast<int>(m_s.size());
        int j = i + 1;
        // A lone backslash at the end of the input is dropped.
        if (j >= n)
            return n;
        const QChar c = m_s[j];
        if (!c.isLetter()) {
            if (c == QLatin1Char('\'')) {
                // A \'hh escape whose hex is 91 to 94 becomes a quote by its index q: q 0 and 1
                // give 8216 and 8217, and q 2 and 3 give 8220 and 8221. Any other hex escape is
                // copied whole, as four characters.
                const QString strHex = m_s.mid(j + 1, 2).toLower();
                static const QStringList kQuotes = { QStringLiteral("91"), QStringLiteral("92"),
                    QStringLiteral("93"), QStringLiteral("94") };
                const int q = static_cast<int>(kQuotes.indexOf(strHex));
                if (q >= 0)
                    Word(QStringLiteral("u%1?").arg(q < 2 ? 8216 + q : 8220 + q - 2), true);
                else
                    Text(m_s.mid(i, 4));
                // Moves past the backslash, the apostrophe and the two hex digits, without running
                // beyond the end.
                return std::min(n, j + 3);
            }
            // Escaped backslashes and braces and the ~, - and _ symbols are kept; any other
            // non-letter control symbol is dropped.
            if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')
                || c == QLatin1Char('~') || c == QLatin1Char('-') || c == QLatin1Char('_'))
                Text(m_s.mid(i, 2));
            return j + 1;
        }
        QString strWord;
        while (j < n && m_s[j].isLetter())
            strWord += m_s[j++];
        QString strNum;
        if (j < n && m_s[j] == QLatin1Char('-'))
            strNum += m_s[j++];
        while (j < n && m_s[j].isDigit())
            strNum += m_s[j++];
        // The single space after a control word is its delimiter; it is consumed and not copied.
        if (j < n && m_s[j] == QLatin1Char(' '))
            ++j;
        // Only an explicit 0 turns a switch off, so "\b" and "\b1" both turn bold on.
        const bool bOff = strNum == QLatin1String("0");
        Format& f = m_stack.back();
        if (strWord == QLatin1String("lquote") || strWord == QLatin1String("rquote")) {
            Word(QStringLiteral("u%1?").arg(strWord == QLatin1String("lquote") ? 8216 : 8217), true);
        } else if (strWord == QLatin1String("ldblquote") || strWord == QLatin1String("rdblquote")) {
            Word(QStringLiteral("u%1?").arg(strWord == QLatin1String("ldblquote") ? 8220 : 8221), true);
        } else if (strWord == QLatin1String("u") && !strNum.isEmpty()) {
            int v = strNum.toInt();
            if (v < 0)
                v += 65536;
            // The fallback character goes with the escape.
            if (j < n && m_s[j] != QLatin1Char('\\') && m_s[j] != QLatin1Char('{')
                && m_s[j] != QLatin1Char('}'))
                ++j;
            if (v == PAGE_BREAK_CHAR)
                Word(QStringLiteral("page"));
            else
                Word(QStringLiteral("u%1?").arg(static_cast<std::int16_t>(v)), true);
        } else if (strWord == QLatin1String("b") || strWord == QLatin1String("i")) {
            const bool bOn = !bOff;
            bool& bState = strWord == QLatin1String("b") ? f.bBold : f.bItalic;
            // A switch is written only when the state changes, so a repeated "\b\b" comes out as
            // one "\b".
            if (bState != bOn)
                Word(strWord + (bOn ? QString() : QStringLiteral("0")));
            bState = bOn;
        } else if (strWord == QLatin1String("ul") || strWord == QLatin1String("ulnone")) {
            const bool bOn = strWord == QLatin1String("ul") && !bOff;
            if (f.bUnderline != bOn)
                Word(bOn ? QStringLiteral("ul") : QStringLiteral("ulnone"));
            f.bUnderline = bOn;
        } else if (strWord == QLatin1String("plain")) {
            // "\plain" is written only when some flag is on; the state is reset either way.
            if (f.bBold || f.bItalic || f.bUnderline)
                Word(QStringLiteral("plain"));
            f = Format();
        } else if (strWord == QLatin1String("par") || strWord == QLatin1String("line")
            || strWord == QLatin1String("page") || strWord == QLatin1String("tab")
            || strWord == QLatin1String("ql") || strWord == QLatin1String("qc")
            || strWord == QLatin1String("qr") || strWord == QLatin1String("qj")
            || strWord == QLatin1String("uc")) {
            Word(strWord + strNum);
        }
        return j;
    }

    // This is a reference to the caller's string, so a Reducer must not outlive it; ReduceRtf uses
    // the Reducer only within one expression.
    const QString& m_s;
    QString m_out;
    std::vector<Format> m_stack;
    bool m_bNeedSpace = false;
};

} // namespace

QString ReduceRtf(const QString& strRtf)
{
    return Reducer(strRtf).Run();
}

QString WrapRtf(
    const QString& strStored, const QString& strFace, UINT nCharSet, UINT nHalfPoints, UINT nLangId)
{
    QString strBody = strStored;
    // Matches \page only when no letter or digit follows, so longer words starting with "page" are
    // left alone; one following space goes with it.
    static const QRegularExpression page(QStringLiteral("\\\\page(?![a-zA-Z0-9]) ?"));
    strBody.replace(page, QStringLiteral("&BRK "));
    // The arguments fill %1 with the charset, %2 with the face, %3 with the language id and %4
    // with the size in half points.
    return QStringLiteral(
               "{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0\\fnil\\fcharset%1 %2;}}\\deflang%3\\pard\\plain\\fs%4 ")
               .arg(nCharSet)
               .arg(strFace)
               .arg(nLangId)
               .arg(nHalfPoints)
        + strBody + QStringLiteral("}");
}
