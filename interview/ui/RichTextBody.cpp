// Building the RTF a rich-text control loads, and cutting a stored body out of the RTF it gives back.
#include "interview/ui/RichTextBody.h"

#include "common/ColorRefItem.h"
#include "common/RichFontInfo.h"
#include "platform/ui/Rtf.h"

#include <QStringView>

#include <vector>

namespace {

// One lexical unit of RTF as Join writes it back, so `name` keeps the exact spelling. A Raw token
// is written as it stands, and a word just before it never gets a blank added.
struct Token
{
    enum Kind { Text, Word, Symbol, Open, Close, Raw };
    Kind kind = Text;
    QString name; // Word: the letters; Text, Symbol, Raw: the characters as written
    QString param; // Word: the number, sign included, or empty
};

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(QChar c)
{
    return IsAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool IsKeptEscape(QChar c)
{
    return c == u'\'' || c == u'-' || c == u'\\' || c == u'_' || c == u'{' || c == u'}' || c == u'~';
}

bool IsKeptWord(const QString& word)
{
    static const char* const kKept[] = { "b", "i", "ul", "ulnone", "par", "plain", "line", "uc", "u",
        "lquote", "rquote", "ldblquote", "rdblquote" };
    for (const char* kept : kKept) {
        if (word == QLatin1String(kept))
            return true;
    }
    return false;
}

bool IsDroppedDestination(const QString& word)
{
    return word == u"fonttbl" || word == u"colortbl" || word == u"stylesheet";
}

// Reads RTF into tokens. Control words and symbols are recognised as the RTF
// grammar has them; nothing is dropped here.
class Tokenizer
{
public:
    explicit Tokenizer(const QString& text)
        : m_text(text)
    {
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    qsizetype Position() const { return m_pos; }

    // Call this only while AtEnd is false, because it reads the current character first. Plain
    // text runs up to the next backslash or brace, and line ends stay in it. For "\fs24 x", this
    // returns Word "fs" with param "24" and swallows the one blank, so the next Text is "x". A
    // "\'" escape collects at most two hex digits into one Symbol. A backslash as the last
    // character gives an empty Symbol.
    Token Next()
    {
        const QChar c = m_text.at(m_pos);
        if (c == u'{') {
            ++m_pos;
            return { Token::Open, QStringLiteral("{"), {} };
        }
        if (c == u'}') {
            ++m_pos;
            return { Token::Close, QStringLiteral("}"), {} };
        }
        if (c != u'\\') {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos) != u'\\' && m_text.at(m_pos) != u'{'
                && m_text.at(m_pos) != u'}')
                ++m_pos;
            return { Token::Text, m_text.mid(start, m_pos - start), {} };
        }
        ++m_pos; // the backslash
        if (AtEnd())
            return { Token::Symbol, QString(), {} };
        const QChar d = m_text.at(m_pos);
        if (IsAsciiLetter(d)) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && IsAsciiLetter(m_text.at(m_pos)))
                ++m_pos;
            Token word { Token::Word, m_text.mid(start, m_pos - start), {} };
            const qsizetype numberStart = m_pos;
            if (m_pos < m_text.size() && m_text.at(m_pos) == u'-')
                ++m_pos;
            const qsizetype digitsStart = m_pos;
            while (m_pos < m_text.size() && IsAsciiDigit(m_text.at(m_pos)))
                ++m_pos;
            if (m_pos == digitsStart)
                m_pos = numberStart; // a lone '-' is text, not a number
            word.param = m_text.mid(numberStart, m_pos - numberStart);
            if (m_pos < m_text.size() && m_text.at(m_pos) == u' ')
                ++m_pos; // the delimiter belongs to the word
            return word;
        }
        ++m_pos;
        QString symbol = QStringLiteral("\\") + d;
        if (d == u'\'') {
            for (int i = 0; i < 2 && m_pos < m_text.size() && IsHexDigit(m_text.at(m_pos)); ++i)
                symbol += m_text.at(m_pos++);
        }
        return { Token::Symbol, symbol, {} };
    }

    // Skips to just after the '}' that closes the group whose '{' was read last.
    void SkipGroup()
    {
        // Depth starts at 1 because the opening brace has already been read. In an unbalanced text
        // the loop stops at the end of the text instead.
        int depth = 1;
        while (!AtEnd() && depth > 0) {
            const Token t = Next();
            if (t.kind == Token::Open)
                ++depth;
            else if (t.kind == Token::Close)
                --depth;
        }
    }

    // The first word or symbol of the group just opened, without moving.
    Token PeekGroupStart()
    {
        // Raw line ends are skipped because a writer may break the line right after "{". At the
        // end of the text a default Text token with an empty name comes back, and it matches no
        // destination test.
        const qsizetype save = m_pos;
        while (m_pos < m_text.size() && (m_text.at(m_pos) == u'\r' || m_text.at(m_pos) == u'\n'))
            ++m_pos;
        Token t;
        if (!AtEnd())
            t = Next();
        m_pos = save;
        return t;
    }

private:
    const QString& m_text;
    qsizetype m_pos = 0;
};

std::vector<Token> Tokenize(const QString& text)
{
    std::vector<Token> tokens;
    Tokenizer reader(text);
    while (!reader.AtEnd())
        tokens.push_back(reader.Next());
    return tokens;
}

// A control word needs a blank after it when the text that follows would
// otherwise be read as part of its name or number.
bool NeedsDelimiter(const QString& following)
{
    if (following.isEmpty())
        return false;
    const QChar c = following.front();
    // For example, "\b" followed by "old" would read as "\bold", followed by "1" as "\b1", and
    // followed by " x" its blank would be swallowed as the delimiter. So each of these cases gets
    // a blank.
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u' ' || c == u'-';
}

// A word gets a blank only when the next token is Text that NeedsDelimiter. Before a brace, a
// symbol, a Raw token or the end, nothing is added, since none of these can join the word.
QString Join(const std::vector<Token>& tokens)
{
    QString out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        switch (t.kind) {
        case Token::Word:
            out += u'\\' + t.name + t.param;
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Text
                && NeedsDelimiter(tokens[i + 1].name))
                out += u' ';
            break;
        default:
            out += t.name;
            break;
        }
    }
    return out;
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t';
}

} // namespace

QString CRichTextBody::BuildLoadStream(
    const CRichFontInfo* pFont, const CColorRefItem* pColor, DWORD dwLcid, UINT nTwips, const QString& body)
{
    // The font table is opened here and closed below even without a font, so the header always has
    // a table, possibly empty.
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0 {\\fonttbl");
    if (pFont) {
        CRichFontInfo font0(*pFont);
        font0.m_nFontNumber = 0;
        rtf += font0.GetControlWords();
    }
    rtf += u'}';
    if (pColor)
        rtf += pColor->FormatAsRTF();
    rtf += QStringLiteral("\\deflang%1").arg(dwLcid);
    // \fs takes half points, and one half point is ten twips. So 240 twips (12 points) gives
    // "\fs24", and anything below 10 twips gives "\fs0", which Load uses for no size.
    rtf += QStringLiteral("\\pard\\plain\\f0\\fs%1 ").arg(nTwips / 10);
    if (pColor)
        rtf += QStringLiteral("\\cb1\\cf2 ");
    rtf += body;
    // The closing "\par }" ends the last paragraph and the group opened by "{\rtf1".
    rtf += QStringLiteral("\\par }");
    return rtf;
}

void CRichTextBody::Load(const QString& text, QTextDocument* pDoc)
{
    if (text.startsWith(QLatin1String("{\\rtf"))) {
        platform::rtf::Read(QStringView(text), pDoc);
        return;
    }
    // Size 0 leaves the characters without a size of their own.
    const QString stream = BuildLoadStream(nullptr, nullptr, 0, 0, text);
    platform::rtf::Read(QStringView(stream), pDoc);
}

QString CRichTextBody::StripCommands(const QString& rtf)
{
    // The text is read through the reader rather than Tokenize, because a dropped destination is
    // skipped by the reader itself. `depth` counts open groups. Depth 1 is the document group, and
    // its braces are not kept.
    std::vector<Token> kept;
    Tokenizer reader(rtf);
    int depth = 0;
    while (!reader.AtEnd()) {
        Token t = reader.Next();
        switch (t.kind) {
        case Token::Open: {
            const Token first = reader.PeekGroupStart();
            // The whole group goes, nested groups included, so table entries and optional
            // destinations never reach the body.
            if ((first.kind == Token::Symbol && first.name == u"\\*")
                || (first.kind == Token::Word && IsDroppedDestination(first.name))) {
                reader.SkipGroup();
                break;
            }
            if (++depth > 1)
                kept.push_back(t);
            break;
        }
        case Token::Close:
            // The close is tested before depth drops. A "}" read at depth 2 ends an inner group
            // and is kept; one read at depth 1 ends the document and is dropped. Stray closes
            // never take depth below 0.
            if (depth > 1)
                kept.push_back(t);
            if (depth > 0)
                --depth;
            break;
        case Token::Word:
            if (IsKeptWord(t.name))
                kept.push_back(t);
            break;
        case Token::Symbol:
            // The symbol's name is the backslash plus the escaped character, so index 1 is that
            // character. The empty symbol from a trailing backslash fails the size test.
            if (t.name.size() >= 2 && IsKeptEscape(t.name.at(1)))
                kept.push_back(t);
            break;
        case Token::Text: {
            // Raw line ends carry no meaning in RTF. A text made only of them is dropped entirely.
            t.name.remove(u'\r');
            t.name.remove(u'\n');
            if (t.name.isEmpty())
                break;
            // Adjacent text pieces (split by a dropped word) join, so a blank
            // between them is not taken for a delimiter when written again.
            if (!kept.empty() && kept.back().kind == Token::Text)
                kept.back().name += t.name;
            else
                kept.push_back(t);
            break;
        }
        // The tokenizer never yields Raw, so nothing arrives here.
        case Token::Raw:
            break;
        }
    }
    return Join(kept);
}

QString CRichTextBody::Nest(const QString& stripped)
{
    std::vector<Token> tokens;
    int depth = 0;
    // Braces are balanced first. A "}" with no open group is dropped, and each group still open is
    // closed at the end; for example, "a}{\b b" becomes "a{\b b}".
    for (Token& t : Tokenize(stripped)) {
        if (t.kind == Token::Open) {
            ++depth;
        } else if (t.kind == Token::Close) {
            if (depth == 0)
                continue;
            --depth;
        }
        tokens.push_back(std::move(t));
    }
    for (; depth > 0; --depth)
        tokens.push_back({ Token::Close, QStringLiteral("}"), {} });

    // The loop repeats until something other than a bare \par, a bare \line or a blank-only text
    // ends the list. For "x \par\line " it pops \line, then \par, then cuts "x " to "x". A word
    // with a number, a symbol or a "}" at the end stops it at once.
    while (!tokens.empty()) {
        Token& last = tokens.back();
        if (last.kind == Token::Word && last.param.isEmpty()
            && (last.name == u"par" || last.name == u"line")) {
            tokens.pop_back();
            continue;
        }
        if (last.kind == Token::Text) {
            qsizetype n = last.name.size();
            while (n > 0 && IsBlank(last.name.at(n - 1)))
                --n;
            if (n == 0) {
                tokens.pop_back();
                continue;
            }
            last.name.truncate(n);
        }
        break;
    }

    std::vector<Token> out;
    out.reserve(tokens.size());
    for (Token& t : tokens) {
        if (t.kind == Token::Word && t.param.isEmpty()) {
            const char16_t* unit = nullptr;
            if (t.name == u"lquote")
                unit = u"8216";
            else if (t.name == u"rquote")
                unit = u"8217";
            else if (t.name == u"ldblquote")
                unit = u"8220";
            else if (t.name == u"rdblquote")
                unit = u"8221";
            if (unit) {
                out.push_back({ Token::Word, QStringLiteral("u"), QString::fromUtf16(unit) });
                out.push_back({ Token::Raw, QStringLiteral("?"), {} });
                continue;
            }
            // Each paragraph mark is written as Raw "\par " plus CR LF, so a stored body has one
            // paragraph per line. The raw line end means nothing when the body is loaded again.
            if (t.name == u"par") {
                out.push_back({ Token::Raw, QStringLiteral("\\par \r\n"), {} });
                continue;
            }
        }
        out.push_back(std::move(t));
    }
    return Join(out);
}
