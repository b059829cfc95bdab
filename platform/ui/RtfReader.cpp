// The RTF reader: RTF text into a QTextDocument.
#include "platform/ui/Rtf.h"

#include "platform/Codepage.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <map>
#include <vector>

namespace platform::rtf {

namespace {

// Deeper groups are skipped whole by counting braces, so the group stack (and
// the work per brace) stays bounded whatever the input nests.
constexpr int kMaxDepth = 200;
// Letters kept of a control word; the RTF limit is 32, longer words are unknown anyway.
constexpr int kMaxWordLength = 32;
// CodePageOfFont maps this character set to m_ansiCodePage, and FlushBytes uses it to decode font
// names whose entry has no \fcharset.
constexpr int kDefaultCharSet = 1; // DEFAULT_CHARSET: the document's code page

// Where the text of the current group goes. Text is inserted into the document. Skip drops
// everything, including control words. FontTable and ColorTable feed the table entry being read,
// and FieldInstruction collects into m_fieldInstructions.
enum class Dest {
    Text,
    Skip,
    FontTable,
    ColorTable,
    FieldInstruction,
};

// Character properties as the RTF states them; 0 / -1 mean "not said".
// A colour index names a table entry; an entry without components (the usual
// first ";") is "automatic" as well.
struct CharState
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int font = -1; // -1: the default font (\deffN)
    // Half points, as in \fsN: FormatOf halves it, so \fs24 gives 12 pt.
    int sizeHalfPoints = 0;
    int foreground = -1; // colour-table index, -1 automatic
    int background = -1;

    // AppendText compares whole states to decide whether the text being collected must be inserted
    // before new text can join it.
    bool operator==(const CharState&) const = default;
};

// One entry per open brace. OpenGroup copies the enclosing group, so every property is inherited
// and is restored when the group closes.
struct Group
{
    Dest dest = Dest::Text;
    CharState chars;
    int uc = 1; // fallback units after \uN
    // Copied into nested groups, so the \fldinst and \fldrslt subgroups of one \field share the
    // index.
    int field = -1; // index of the field whose instruction this group's text belongs to
    QString href; // the link of text in a field result
    // Not copied into a new group, and cleared by the next control word or literal.
    bool ignorable = false; // "\*" seen: an unknown destination word that follows is skipped
};

// Non-text destinations a reader must skip even without "\*".
bool IsSkippedDestination(QStringView word)
{
    // A match makes ControlWord set the group to Dest::Skip, so the group's text and control words
    // are dropped until it closes.
    static const char* const kWords[] = {
        "stylesheet",
        "info",
        "pict",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "annotation",
        "object",
        "listtable",
        "listoverridetable",
        "revtbl",
        "rsidtbl",
        "filetbl",
        "themedata",
        "colorschememapping",
        "datastore",
        "latentstyles",
        "xmlnstbl",
        "generator",
        "nonshppict",
        "private",
        "pn",
        "bkmkstart",
        "bkmkend",
        "atnid",
        "atnauthor",
        "comment",
        "author",
        "title",
        "subject",
        "operator",
        "keywords",
        "doccomm",
        "company",
        "creatim",
        "revtim",
        "printim",
        "buptim",
        "userprops",
        "template",
        "xe",
        "tc",
        "txe",
    };
    for (const char* w : kWords)
        if (word == QLatin1StringView(w))
            return true;
    return false;
}

bool IsLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Returns -1 for anything but a hex digit, so Run inserts no byte for a malformed \'hh.
int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The link of a field instruction: HYPERLINK "url" [\l "location"] [switches].
QString HrefOfInstruction(const QString& instruction)
{
    // Arguments split on white space, with double-quoted arguments kept whole and their quotes
    // removed.
    std::vector<QString> args;
    qsizetype i = 0;
    const qsizetype n = instruction.size();
    while (i < n) {
        while (i < n && instruction.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        QString arg;
        // An unterminated quote takes the rest of the instruction, and the step past the missing
        // quote ends the loop.
        if (instruction.at(i) == u'"') {
            ++i;
            while (i < n && instruction.at(i) != u'"')
                arg.append(instruction.at(i++));
            ++i;
        } else {
            while (i < n && !instruction.at(i).isSpace())
                arg.append(instruction.at(i++));
        }
        args.push_back(arg);
    }
    // A field that is not HYPERLINK yields no link, so its result text is inserted unlinked.
    if (args.empty() || args[0].compare(QLatin1StringView("HYPERLINK"), Qt::CaseInsensitive) != 0)
        return {};
    QString url;
    QString location;
    // Example: HYPERLINK "page.htm" \l "top" splits into HYPERLINK, page.htm, \l and top, and
    // gives "page.htm#top".
    for (size_t k = 1; k < args.size(); ++k) {
        const QString& a = args[k];
        if (a.compare(QLatin1StringView("\\l"), Qt::CaseInsensitive) == 0) {
            if (k + 1 < args.size())
                location = args[++k];
        } else if (a.compare(QLatin1StringView("\\o"), Qt::CaseInsensitive) == 0
            || a.compare(QLatin1StringView("\\t"), Qt::CaseInsensitive) == 0) {
            // Skips the switch's argument as well, so it is not taken for the URL.
            ++k; // the tooltip or target frame
        } else if (a.startsWith(u'\\')) {
            // a switch without an argument (\m, \n, \h)
        } else if (url.isEmpty()) {
            url = a;
        }
    }
    // A location without a URL gives just "#top".
    if (!location.isEmpty())
        url += u'#' + location;
    return url;
}

// Reads RTF from m_in in one pass, keeping a stack of groups, and inserts the text through
// m_cursor. Bytes are held in m_bytes until they can be decoded in one code page. Text is held in
// m_run until its format changes, and paragraph marks are held in m_pendingParagraphs.
class Parser
{
public:
    // `highBytes`: units 0x80-0xFF of the input are bytes in the current
    // font's code page (byte input), not characters (text input).
    Parser(QStringView input, bool highBytes, QTextCursor& cursor)
        : m_in(input)
        , m_highBytes(highBytes)
        , m_cursor(cursor)
    {
    }

    ReadResult Run();

private:
    // The font-table entry being read. nameBytes holds raw name bytes until FlushBytes decodes
    // them with the entry's character set; name holds the text decoded so far.
    struct PendingFont
    {
        int number = -1;
        Font font;
        bool hasCharSet = false;
        QString name;
        QByteArray nameBytes;
    };

    // Run guarantees a group is open whenever a handler runs: the input starts with "{", and the
    // loop stops as soon as the outermost group closes.
    Group& Top() { return m_groups.back(); }
    const Group& Top() const { return m_groups.back(); }

    void OpenGroup();
    void CloseGroup();
    void SkipDeepGroup();
    void ControlWord(QStringView word, bool hasParam, int param);
    void ControlSymbol(char16_t c);
    void HexByte(int value);
    void Literal(char16_t c);
    void Unicode(int value);

    // Text of the current destination.
    void AppendByte(char b);
    void AppendText(QStringView text);
    void FlushBytes();
    void FlushRun();
    void ParagraphBreak();
    void FlushParagraphs();

    int DocumentCodePage() const { return m_ansiCodePage; }
    int CodePageOfFont(int charSet) const;
    int CurrentCodePage() const;
    QTextCharFormat FormatOf(const CharState& chars, const QString& href) const;

    void CommitFont();
    void CommitColor();

    QStringView m_in;
    qsizetype m_pos = 0;
    const bool m_highBytes;
    QTextCursor& m_cursor;

    std::vector<Group> m_groups;
    bool m_done = false;
    int m_skip = 0; // fallback units still to skip after \uN

    // Stays 1252 until \ansicpg names a supported code page.
    int m_ansiCodePage = 1252;
    int m_defaultFont = -1;
    // Keyed by the \fN number of each entry, not by table order.
    std::map<int, Font> m_fonts;
    PendingFont m_pendingFont;
    // Indexed in table order, as \cfN and \cbN name them.
    std::vector<QColor> m_colors; // an invalid colour is "automatic"
    int m_red = 0, m_green = 0, m_blue = 0;
    // Tells "\red0\green0\blue0;" (black) from a bare ";" (automatic).
    bool m_colorSet = false;
    // Indexed by Group::field; each \field appends one entry.
    std::vector<QString> m_fieldInstructions;

    // Bytes waiting for conversion, all in m_bytesCodePage.
    QByteArray m_bytes;
    // Code page of all bytes in m_bytes; AppendByte flushes before bytes of another code page join
    // them.
    int m_bytesCodePage = 1252;
    // Text waiting for insertion, all in one format.
    QString m_run;
    // Format of m_run, captured when its first text arrived.
    CharState m_runChars;
    QString m_runHref;
    // Paragraph marks not yet inserted. Holding them lets Run drop the final one and lets each new
    // block take the format in force at the next text.
    int m_pendingParagraphs = 0;
};

// Dispatches each character to a handler. A handler may be swallowed by m_skip, except that
// braces, line ends and \bin are never counted as fallback units.
ReadResult Parser::Run()
{
    ReadResult result;
    // Input not starting with "{\rtf" inserts nothing and keeps isRtf false.
    if (!m_in.startsWith(QLatin1StringView("{\\rtf")))
        return result;
    result.isRtf = true;

    const qsizetype n = m_in.size();
    while (m_pos < n && !m_done) {
        const char16_t c = m_in[m_pos].unicode();
        if (c == u'{') {
            ++m_pos;
            // Fallback units never run past a brace.
            m_skip = 0;
            if (static_cast<int>(m_groups.size()) >= kMaxDepth)
                SkipDeepGroup();
            else
                OpenGroup();
            continue;
        }
        if (c == u'}') {
            ++m_pos;
            m_skip = 0;
            CloseGroup();
            continue;
        }
        // Raw line ends and NUL are not text in RTF.
        if (c == u'\r' || c == u'\n' || c == 0) {
            ++m_pos;
            continue;
        }
        if (c != u'\\') {
            ++m_pos;
            if (m_skip > 0) {
                --m_skip;
                continue;
            }
            Literal(c);
            continue;
        }
        // A control word or symbol.
        ++m_pos;
        if (m_pos >= n)
            break;
        const char16_t s = m_in[m_pos].unicode();
        if (IsLetter(s)) {
            const qsizetype start = m_pos;
            while (m_pos < n && IsLetter(m_in[m_pos].unicode()))
                ++m_pos;
            // A word longer than 32 letters is read whole, but only its first 32 are compared.
            // Every known word is shorter than that, so it matches none.
            const QStringView word = m_in.mid(start, qMin<qsizetype>(m_pos - start, kMaxWordLength));
            bool hasParam = false;
            bool negative = false;
            qint64 value = 0;
            // A minus sign counts only when a digit follows, so "\f-" reads as \f with no
            // parameter.
            if (m_pos + 1 < n && m_in[m_pos] == u'-' && IsDigit(m_in[m_pos + 1].unicode())) {
                negative = true;
                ++m_pos;
            }
            while (m_pos < n && IsDigit(m_in[m_pos].unicode())) {
                hasParam = true;
                // Digits stop adding once the value reaches the 32-bit maximum, and qint64 holds
                // the last step. Example: \fs99999999999 clamps to 2147483647, and ControlWord's
                // bound then makes it 32767.
                if (value < 0x7FFFFFFF)
                    value = value * 10 + (m_in[m_pos].unicode() - u'0');
                ++m_pos;
            }
            value = qMin<qint64>(value, 0x7FFFFFFF);
            const int param = static_cast<int>(negative ? -value : value);
            // One space ends a control word and is part of it, not text.
            if (m_pos < n && m_in[m_pos] == u' ')
                ++m_pos;
            // The count is clamped to what is left, and a negative count skips nothing.
            if (word == QLatin1StringView("bin")) {
                // Binary data: never text, and may hold any byte, braces included.
                m_pos += qMin<qsizetype>(qMax(param, 0), n - m_pos);
                continue;
            }
            if (m_skip > 0) {
                --m_skip;
                continue;
            }
            ControlWord(word, hasParam, param);
            continue;
        }
        // \'hh with bad digits still uses up a fallback unit. The characters after it are then
        // read as ordinary literals.
        if (s == u'\'') {
            ++m_pos;
            int value = -1;
            if (m_pos + 1 < n) {
                const int hi = HexValue(m_in[m_pos].unicode());
                const int lo = HexValue(m_in[m_pos + 1].unicode());
                if (hi >= 0 && lo >= 0) {
                    value = hi * 16 + lo;
                    m_pos += 2;
                }
            }
            if (m_skip > 0) {
                --m_skip;
                continue;
            }
            if (value >= 0)
                HexByte(value);
            continue;
        }
        ++m_pos;
        if (m_skip > 0) {
            --m_skip;
            continue;
        }
        ControlSymbol(s);
    }

    // Bytes and text still held are written out even when the input ends without closing its
    // groups.
    FlushBytes();
    // Example: "a\par b\par}" gives the blocks "a" and "b", with no empty block after them.
    if (m_pendingParagraphs > 0)
        --m_pendingParagraphs; // the final paragraph mark
    FlushParagraphs();
    FlushRun();
    // True only when the outermost group was closed.
    result.complete = m_done;
    return result;
}

// Bytes read so far are decoded before the new group can change the font or destination.
void Parser::OpenGroup()
{
    FlushBytes();
    if (m_groups.empty()) {
        m_groups.emplace_back();
        return;
    }
    Group g = Top();
    // "\*" marks only the word right after it, never a nested group.
    g.ignorable = false;
    m_groups.push_back(std::move(g));
}

void Parser::CloseGroup()
{
    FlushBytes();
    if (m_groups.empty()) {
        m_done = true;
        return;
    }
    const Dest dest = Top().dest;
    // A named entry that ends without ";" is still stored when its group closes.
    if (dest == Dest::FontTable && m_pendingFont.number >= 0
        && (!m_pendingFont.name.isEmpty() || !m_pendingFont.nameBytes.isEmpty()))
        CommitFont();
    m_groups.pop_back();
    if (m_groups.empty())
        m_done = true;
}

// Called after the opening brace has been read, hence depth 1. Escaped characters are passed over
// so that \{ and \} do not count.
void Parser::SkipDeepGroup()
{
    FlushBytes();
    int depth = 1;
    const qsizetype n = m_in.size();
    while (m_pos < n && depth > 0) {
        const char16_t c = m_in[m_pos++].unicode();
        if (c == u'{')
            ++depth;
        else if (c == u'}')
            --depth;
        else if (c == u'\\' && m_pos < n)
            ++m_pos; // \{ \} and \\ are no braces
    }
}

int Parser::CodePageOfFont(int charSet) const
{
    if (charSet == kDefaultCharSet)
        return DocumentCodePage();
    return codepage::CodePageOfCharSet(charSet);
}

// Uses the group's \fN, else \deffN. An unknown font number falls back to the document's code
// page.
int Parser::CurrentCodePage() const
{
    if (m_groups.empty())
        return DocumentCodePage();
    const int number = Top().chars.font >= 0 ? Top().chars.font : m_defaultFont;
    const auto it = m_fonts.find(number);
    if (it == m_fonts.end())
        return DocumentCodePage();
    return CodePageOfFont(it->second.charSet);
}

void Parser::ControlWord(QStringView word, bool hasParam, int param)
{
    Group& g = Top();
    // Read before clearing, since any control word ends the effect of "\*".
    const bool ignorable = g.ignorable;
    g.ignorable = false;
    const auto is = [&word](const char* w) { return word == QLatin1StringView(w); };

    if (g.dest == Dest::Skip)
        return;

    // Words that begin a destination.
    if (is("fldinst")) {
        // \fldinst outside a \field has no entry to collect into, so it is skipped.
        g.dest = g.field >= 0 ? Dest::FieldInstruction : Dest::Skip;
        return;
    }
    // The instruction group has already closed, so the link is computed from the complete
    // instruction text.
    if (is("fldrslt")) {
        FlushBytes();
        g.dest = Dest::Text;
        if (g.field >= 0 && g.field < static_cast<int>(m_fieldInstructions.size()))
            g.href = HrefOfInstruction(m_fieldInstructions[static_cast<size_t>(g.field)]);
        return;
    }
    if (is("fonttbl")) {
        g.dest = Dest::FontTable;
        m_pendingFont = {};
        return;
    }
    if (is("colortbl")) {
        g.dest = Dest::ColorTable;
        m_red = m_green = m_blue = 0;
        m_colorSet = false;
        return;
    }
    // After "\*", any word not handled above, formatting words included, makes the whole group
    // skipped.
    if (ignorable || IsSkippedDestination(word)) {
        FlushBytes();
        g.dest = Dest::Skip;
        return;
    }

    if (g.dest == Dest::FontTable) {
        // A new \fN stores the previous entry only if it has a name; an unnamed one is discarded.
        if (is("f")) {
            if (m_pendingFont.number >= 0
                && (!m_pendingFont.name.isEmpty() || !m_pendingFont.nameBytes.isEmpty()))
                CommitFont();
            m_pendingFont = {};
            m_pendingFont.number = param;
        } else if (is("fcharset")) {
            m_pendingFont.font.charSet = param;
            m_pendingFont.hasCharSet = true;
        } else if (is("fprq")) {
            m_pendingFont.font.pitch = param;
        } else if (is("fnil") || is("froman") || is("fswiss") || is("fmodern") || is("fscript")
            || is("fdecor") || is("ftech") || is("fbidi")) {
            m_pendingFont.font.familyKeyword = word.toString();
        } else if (is("u")) {
            Unicode(param);
        }
        return;
    }
    if (g.dest == Dest::ColorTable) {
        // Components are clamped to 0-255, so \red300 gives 255.
        const int v = qBound(0, param, 255);
        if (is("red")) {
            m_red = v;
            m_colorSet = true;
        } else if (is("green")) {
            m_green = v;
            m_colorSet = true;
        } else if (is("blue")) {
            m_blue = v;
            m_colorSet = true;
        }
        return;
    }

    // Document settings, allowed anywhere before the text.
    if (is("ansicpg")) {
        FlushBytes();
        m_ansiCodePage = codepage::IsSupported(param) ? param : 1252;
        return;
    }
    if (is("deff")) {
        m_defaultFont = param;
        return;
    }
    if (is("uc")) {
        g.uc = qMax(param, 0);
        return;
    }
    if (is("u")) {
        Unicode(param);
        return;
    }
    // The href is cleared here and set by \fldrslt from this field's own instruction.
    if (is("field")) {
        m_fieldInstructions.emplace_back();
        g.field = static_cast<int>(m_fieldInstructions.size()) - 1;
        g.href.clear();
        return;
    }

    // Text and character formatting. FlushBytes first: bytes already read
    // belong to the font in force when they were read.
    FlushBytes();
    CharState& ch = g.chars;
    // "\b" and "\b1" switch on and "\b0" switches off; any non-zero parameter counts as on.
    const bool on = !hasParam || param != 0;
    // Page, section and row ends each become one paragraph break.
    if (is("par") || is("page") || is("sect") || is("row")) {
        ParagraphBreak();
    } else if (is("line")) {
        // U+2028, which the writer turns back into \line.
        AppendText(u"\u2028");
    } else if (is("tab") || is("cell")) {
        AppendText(u"\t");
    } else if (is("lquote")) {
        AppendText(u"\u2018");
    } else if (is("rquote")) {
        AppendText(u"\u2019");
    } else if (is("ldblquote")) {
        AppendText(u"\u201C");
    } else if (is("rdblquote")) {
        AppendText(u"\u201D");
    } else if (is("bullet")) {
        AppendText(u"\u2022");
    } else if (is("endash")) {
        AppendText(u"\u2013");
    } else if (is("emdash")) {
        AppendText(u"\u2014");
    } else if (is("b")) {
        ch.bold = on;
    } else if (is("i")) {
        ch.italic = on;
    } else if (is("ul") || is("uld") || is("uldb") || is("ulw") || is("ulth") || is("uldash") || is("ulwave")
        || is("uldashd") || is("uldashdd")) {
        ch.underline = on;
    } else if (is("ulnone")) {
        ch.underline = false;
    } else if (is("plain")) {
        // Resets every character property, including the font, to "not said".
        ch = CharState();
    } else if (is("f")) {
        ch.font = param;
    } else if (is("fs")) {
        ch.sizeHalfPoints = qBound(0, param, 32767); // RTF's parameters are 16-bit
    } else if (is("cf")) {
        // Negative indexes become -1. An index past the colour table yields no colour in FormatOf.
        ch.foreground = qMax(param, -1);
    } else if (is("highlight") || is("cb")) {
        ch.background = qMax(param, -1);
    }
    // \pard resets paragraph properties, of which none are kept; every other
    // word is ignored.
}

void Parser::ControlSymbol(char16_t c)
{
    switch (c) {
    case u'*':
        // Applies to the next control word of this group only.
        Top().ignorable = true;
        return;
    case u'\\':
    case u'{':
    case u'}':
        // Escaped characters go through Literal, so an escaped brace is text in Text groups and
        // ignored in tables.
        Literal(c);
        return;
    case u'~':
        FlushBytes();
        AppendText(u"\u00A0");
        return;
    case u'-':
        FlushBytes();
        AppendText(u"\u00AD");
        return;
    case u'_':
        FlushBytes();
        AppendText(u"\u2011");
        return;
    case u'\r':
    case u'\n':
        // A backslash before a line end is \par.
        if (Top().dest == Dest::Text) {
            FlushBytes();
            ParagraphBreak();
        }
        return;
    case u'\t':
        FlushBytes();
        AppendText(u"\t");
        return;
    default:
        return; // \| \: and others: no text
    }
}

void Parser::HexByte(int value)
{
    // Treated like a literal byte 0x80-0xFF of byte input, so both are decoded with the same code
    // page.
    AppendByte(static_cast<char>(value));
}

void Parser::Literal(char16_t c)
{
    // "\*" marks only the control word right after it.
    Top().ignorable = false;
    const Dest dest = Top().dest;
    if (dest == Dest::Skip)
        return;
    // In the colour table only ";" matters; it closes the entry.
    if (dest == Dest::ColorTable) {
        if (c == u';')
            CommitColor();
        return;
    }
    if (dest == Dest::FontTable && c == u';') {
        CommitFont();
        return;
    }
    // ASCII is always a byte. In byte input, Insert widened each byte to one unit, so units up to
    // 0xFF are undecoded bytes. In text input they are already Unicode.
    if (c < 0x80 || (m_highBytes && c <= 0xFF)) {
        AppendByte(static_cast<char>(c));
        return;
    }
    FlushBytes();
    const QChar ch(c);
    AppendText(QStringView(&ch, 1));
}

void Parser::Unicode(int value)
{
    FlushBytes();
    char16_t unit = u'\uFFFD';
    if (value >= -32768 && value < 0)
        unit = static_cast<char16_t>(value + 65536);
    else if (value >= 0 && value <= 0xFFFF)
        unit = static_cast<char16_t>(value);
    const QChar ch(unit);
    AppendText(QStringView(&ch, 1));
    m_skip = Top().uc;
}

void Parser::AppendByte(char b)
{
    const Dest dest = Top().dest;
    // Colour tables and skipped groups take no bytes.
    if (dest == Dest::Skip || dest == Dest::ColorTable)
        return;
    if (dest == Dest::FontTable) {
        m_pendingFont.nameBytes.append(b);
        return;
    }
    const int cp = CurrentCodePage();
    // Each batch in m_bytes is decoded with one code page; a change decodes the earlier bytes
    // first.
    if (!m_bytes.isEmpty() && cp != m_bytesCodePage)
        FlushBytes();
    m_bytesCodePage = cp;
    m_bytes.append(b);
}

void Parser::FlushBytes()
{
    // Font-name bytes use the pending entry's \fcharset, or the document's code page when it has
    // none.
    if (!m_groups.empty() && Top().dest == Dest::FontTable && !m_pendingFont.nameBytes.isEmpty()) {
        const int cs = m_pendingFont.hasCharSet ? m_pendingFont.font.charSet : kDefaultCharSet;
        m_pendingFont.name += codepage::ToUnicode(m_pendingFont.nameBytes, CodePageOfFont(cs));
        m_pendingFont.nameBytes.clear();
    }
    if (m_bytes.isEmpty())
        return;
    const QString text = codepage::ToUnicode(m_bytes, m_bytesCodePage);
    m_bytes.clear();
    AppendText(text);
}

// Routes text by destination: font names, field instructions, or runs of the document. Skipped and
// colour-table text is dropped.
void Parser::AppendText(QStringView text)
{
    if (text.isEmpty() || m_groups.empty())
        return;
    Group& g = Top();
    if (g.dest == Dest::FontTable) {
        m_pendingFont.name += text;
        return;
    }
    if (g.dest == Dest::FieldInstruction) {
        if (g.field >= 0 && g.field < static_cast<int>(m_fieldInstructions.size()))
            m_fieldInstructions[static_cast<size_t>(g.field)] += text;
        return;
    }
    if (g.dest != Dest::Text)
        return;
    // Held paragraph marks come before the new text.
    FlushParagraphs();
    // A change of format or link ends the current run, so each inserted run has a single format.
    if (!m_run.isEmpty() && (m_runChars != g.chars || m_runHref != g.href))
        FlushRun();
    if (m_run.isEmpty()) {
        m_runChars = g.chars;
        m_runHref = g.href;
    }
    m_run += text;
}

void Parser::FlushRun()
{
    if (m_run.isEmpty())
        return;
    m_cursor.insertText(m_run, FormatOf(m_runChars, m_runHref));
    m_run.clear();
}

// Only marks in text groups count, so a \par in a table or skipped group adds nothing.
void Parser::ParagraphBreak()
{
    if (Top().dest == Dest::Text)
        ++m_pendingParagraphs;
}

void Parser::FlushParagraphs()
{
    if (m_pendingParagraphs == 0)
        return;
    FlushRun();
    // The new blocks take the current group's character format without a link, and a default block
    // format.
    const QTextCharFormat format = m_groups.empty() ? QTextCharFormat() : FormatOf(Top().chars, QString());
    for (; m_pendingParagraphs > 0; --m_pendingParagraphs)
        m_cursor.insertBlock(QTextBlockFormat(), format);
}

QTextCharFormat Parser::FormatOf(const CharState& chars, const QString& href) const
{
    QTextCharFormat f;
    if (chars.bold)
        f.setFontWeight(QFont::Bold);
    if (chars.italic)
        f.setFontItalic(true);
    if (chars.underline)
        f.setFontUnderline(true);
    if (chars.sizeHalfPoints > 0)
        f.setFontPointSize(chars.sizeHalfPoints / 2.0);
    // The font number falls back to \deffN just as in CurrentCodePage.
    const int number = chars.font >= 0 ? chars.font : m_defaultFont;
    const auto font = m_fonts.find(number);
    if (font != m_fonts.end()) {
        if (!font->second.face.isEmpty())
            f.setFontFamilies(QStringList { font->second.face });
        // Character set, keyword and pitch are stored as properties so that the writer's FontIndex
        // can write them back.
        f.setProperty(kCharSetProperty, font->second.charSet);
        f.setProperty(kFontFamilyKeywordProperty, font->second.familyKeyword);
        f.setProperty(kFontPitchProperty, font->second.pitch);
    }
    // An index outside the table, or an entry read from a bare ";", gives an invalid colour, which
    // sets nothing.
    const auto colour = [this](int index) {
        return index >= 0 && index < static_cast<int>(m_colors.size()) ? m_colors[static_cast<size_t>(index)]
                                                                       : QColor();
    };
    const QColor fg = colour(chars.foreground);
    if (fg.isValid())
        f.setForeground(QBrush(fg));
    const QColor bg = colour(chars.background);
    if (bg.isValid())
        f.setBackground(QBrush(bg));
    if (!href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(href);
    }
    return f;
}

void Parser::CommitFont()
{
    // Decodes any name bytes still held before the name is trimmed.
    FlushBytes();
    if (m_pendingFont.number >= 0) {
        Font font = m_pendingFont.font;
        font.face = m_pendingFont.name.trimmed();
        // Without \fcharset, the character set comes from the document's code page, or
        // DEFAULT_CHARSET when none matches.
        if (!m_pendingFont.hasCharSet) {
            const int cs = codepage::CharSetOfCodePage(DocumentCodePage());
            font.charSet = cs >= 0 ? cs : kDefaultCharSet;
        }
        // A later entry with the same number replaces the earlier one.
        m_fonts[m_pendingFont.number] = font;
    }
    // A following name without its own \fN belongs to no entry.
    m_pendingFont = {};
}

void Parser::CommitColor()
{
    // "\red255\green0\blue0;" gives QColor(255, 0, 0), and a bare ";" gives an invalid colour.
    m_colors.push_back(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
    m_red = m_green = m_blue = 0;
    m_colorSet = false;
}

ReadResult InsertText(QStringView rtf, bool highBytes, QTextCursor& cursor)
{
    // The edit block makes the whole insertion, including removing the selection it replaces, one
    // undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    Parser parser(rtf, highBytes, cursor);
    const ReadResult result = parser.Run();
    cursor.endEditBlock();
    return result;
}

} // namespace

ReadResult Insert(const QByteArray& rtf, QTextCursor& cursor)
{
    // Latin-1 maps each byte to one unit of the same value, so high bytes reach Literal unchanged
    // for code-page decoding.
    const QString text = QString::fromLatin1(rtf);
    return InsertText(text, true, cursor);
}

ReadResult Insert(QStringView rtf, QTextCursor& cursor)
{
    return InsertText(rtf, false, cursor);
}

ReadResult Read(const QByteArray& rtf, QTextDocument* doc)
{
    // A null document gives a default ReadResult and reads nothing.
    if (doc == nullptr)
        return {};
    doc->clear();
    QTextCursor cursor(doc);
    return Insert(rtf, cursor);
}

ReadResult Read(QStringView rtf, QTextDocument* doc)
{
    if (doc == nullptr)
        return {};
    doc->clear();
    QTextCursor cursor(doc);
    return Insert(rtf, cursor);
}

} // namespace platform::rtf
