// The RTF writer: a QTextDocument as RTF text.
#include "platform/ui/Rtf.h"

#include "platform/Codepage.h"

#include <QBrush>
#include <QColor>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <vector>

namespace platform::rtf {

namespace {

// DEFAULT_CHARSET, which AppendFaceName encodes with code page 1252 to match the \ansicpg1252 of
// the header.
constexpr int kDefaultCharSet = 1;

// What a run asks for, as indexes into the tables being written.
struct RunState
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int font = 0;
    // Also set to m_options.defaultSizeHalfPoints by StateOf when the format names no size.
    int sizeHalfPoints = 0; // 0: unset, what \plain leaves
    int foreground = 0; // 0 automatic
    int background = 0; // 0 none

    // Lets WriteChanges write nothing between runs of the same state.
    bool operator==(const RunState&) const = default;
};

// The keyword is written after a backslash in the font table, so only these eight words are let
// through.
bool IsFamilyKeyword(const QString& word)
{
    static const char* const kWords[]
        = { "fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech", "fbidi" };
    for (const char* w : kWords)
        if (word == QLatin1StringView(w))
            return true;
    return false;
}

// Example: 0xE9 becomes \'e9.
void AppendHex(QByteArray& out, int byte)
{
    static const char kHex[] = "0123456789abcdef";
    out += "\\'";
    out += kHex[(byte >> 4) & 0xF];
    out += kHex[byte & 0xF];
}

void AppendUnicode(QByteArray& out, char16_t unit)
{
    // Signed 16-bit as RTF defines it; "?" is the one fallback byte of \uc1.
    const int n = unit > 0x7FFF ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit);
    out += "\\u";
    out += QByteArray::number(n);
    out += '?';
}

// Text of a run or of a field instruction.
void AppendText(QByteArray& out, QStringView text)
{
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        // Braces and backslashes are escaped so they cannot open or close groups.
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c == 0x2028) {
            out += "\\line ";
        } else if (c == 0x00A0) {
            out += "\\~";
        } else if (c == 0x00AD) {
            out += "\\-";
        } else if (c == 0x2011) {
            out += "\\_";
        } else if (c == 0xFFFC) {
            // An embedded object: nothing of it can be written.
        } else if (c < 0x80) {
            AppendHex(out, c);
        } else {
            AppendUnicode(out, c);
        }
    }
}

// A face name in the font table: in the font's code page where it holds the
// name, since older readers take no \uN there.
void AppendFaceName(QByteArray& out, const QString& face, int charSet)
{
    // Default-charset names use 1252, the code page the header declares.
    const int cp = charSet == kDefaultCharSet ? 1252 : codepage::CodePageOfCharSet(charSet);
    bool lossless = true;
    const QByteArray bytes = codepage::FromUnicode(face, cp, &lossless);
    if (!lossless) {
        AppendText(out, face);
        return;
    }
    // A trail byte of a double-byte character is escaped with its lead byte:
    // as a literal it may look like markup or an ASCII character.
    const bool doubleByte = codepage::MaxCharSize(cp) > 1;
    bool trail = false;
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        // Every byte that could be read as markup, the entry's ";" end, or a byte outside
        // printable ASCII is written as \'hh.
        if (trail || u == '\\' || u == '{' || u == '}' || u == ';' || u < 0x20 || u >= 0x7F)
            AppendHex(out, u);
        else
            out += b;
        // A byte of 0x80 or more starts a pair only when the previous byte was not a lead byte
        // itself. Example: 0x82 0x41 gives \'82\'41 rather than \'82A.
        trail = !trail && doubleByte && u >= 0x80;
    }
}

// Writes the document as RTF in two passes over its runs. CollectTables fills the font and colour
// tables that precede the text, and the paragraph pass writes each run as the control words that
// change m_current into its state.
class Writer
{
public:
    Writer(const QTextDocument& doc, const WriteOptions& options)
        : m_doc(doc)
        , m_options(options)
    {
        // Entry 0 is the default font (\deff0), so an unknown keyword becomes fnil.
        Font font0 = options.defaultFont;
        if (!IsFamilyKeyword(font0.familyKeyword))
            font0.familyKeyword = QStringLiteral("fnil");
        m_fonts.push_back(font0);
        // Colour 0 is written as the empty first entry of the colour table.
        m_colors.push_back(QColor()); // index 0: automatic
    }

    QByteArray Run()
    {
        // Must run before the tables are written, since StateOf adds fonts and colours as it meets
        // them.
        CollectTables();
        WriteHeader();
        WriteFontTable();
        WriteColorTable();
        for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next())
            WriteParagraph(block);
        // Closes the group opened by the header.
        m_out += '}';
        return m_out;
    }

private:
    void CollectTables();
    void WriteHeader();
    void WriteFontTable();
    void WriteColorTable();
    void WriteParagraph(const QTextBlock& block);
    void WritePlain();
    void WriteChanges(const RunState& target);

    RunState StateOf(const QTextCharFormat& format);
    int FontIndex(const QTextCharFormat& format);
    int ColorIndex(const QColor& color);

    // Both are held by reference; Write keeps them alive only for the call.
    const QTextDocument& m_doc;
    const WriteOptions& m_options;
    std::vector<Font> m_fonts;
    std::vector<QColor> m_colors;
    QByteArray m_out;
    // The formatting in force at the current point of the output.
    RunState m_current;
};

int Writer::FontIndex(const QTextCharFormat& format)
{
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    const QString face = families.isEmpty() ? QString() : families.first();
    // A format without a family uses the default font.
    if (face.isEmpty())
        return 0;
    // Properties the format lacks come from the default font when it is that
    // face, else from the defaults of an unknown font.
    Font font;
    font.face = face;
    // The same face as the default font takes its character set, keyword and pitch. Any other face
    // starts from the default's character set.
    if (face == m_fonts[0].face) {
        font = m_fonts[0];
    } else {
        font.charSet = m_fonts[0].charSet;
    }
    // Properties set by the reader's FormatOf override these, clamped to RTF's ranges.
    if (format.hasProperty(kCharSetProperty))
        font.charSet = qBound(0, format.intProperty(kCharSetProperty), 255);
    if (format.hasProperty(kFontFamilyKeywordProperty)) {
        const QString keyword = format.stringProperty(kFontFamilyKeywordProperty);
        if (IsFamilyKeyword(keyword))
            font.familyKeyword = keyword;
    }
    if (format.hasProperty(kFontPitchProperty))
        font.pitch = qBound(0, format.intProperty(kFontPitchProperty), 2);
    // Entries are reused only when all four properties match.
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        const Font& f = m_fonts[i];
        if (f.face == font.face && f.charSet == font.charSet && f.familyKeyword == font.familyKeyword
            && f.pitch == font.pitch)
            return static_cast<int>(i);
    }
    m_fonts.push_back(font);
    return static_cast<int>(m_fonts.size()) - 1;
}

int Writer::ColorIndex(const QColor& color)
{
    if (!color.isValid())
        return 0;
    // Alpha is dropped, and colours are compared by RGB only, from index 1 on.
    const QRgb rgb = color.rgb() & 0xFFFFFF;
    for (size_t i = 1; i < m_colors.size(); ++i)
        if ((m_colors[i].rgb() & 0xFFFFFF) == rgb)
            return static_cast<int>(i);
    m_colors.push_back(QColor(qRed(rgb), qGreen(rgb), qBlue(rgb)));
    return static_cast<int>(m_colors.size()) - 1;
}

RunState Writer::StateOf(const QTextCharFormat& format)
{
    RunState s;
    // Weights above Bold count as bold too.
    s.bold = format.fontWeight() >= QFont::Bold;
    s.italic = format.fontItalic();
    s.underline = format.fontUnderline();
    s.font = FontIndex(format);
    const double points = format.fontPointSize();
    // Example: 10.5 pt gives 21 half points. Without a size, the default from the options is used,
    // which may be 0.
    s.sizeHalfPoints = points > 0 ? qBound(1, qRound(points * 2), 32767) : m_options.defaultSizeHalfPoints;
    const auto colorOf = [&format](int property) {
        if (!format.hasProperty(property))
            return QColor();
        const QBrush brush = format.brushProperty(property);
        // A brush without a style means no colour, which maps to index 0.
        return brush.style() == Qt::NoBrush ? QColor() : brush.color();
    };
    s.foreground = ColorIndex(colorOf(QTextFormat::ForegroundBrush));
    s.background = ColorIndex(colorOf(QTextFormat::BackgroundBrush));
    return s;
}

void Writer::CollectTables()
{
    // Tables come before the text, so every run is looked at once first.
    for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            StateOf(it.fragment().charFormat());
}

void Writer::WriteHeader()
{
    m_out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1";
    if (m_options.lcid != 0)
        m_out += "\\deflang" + QByteArray::number(m_options.lcid);
    m_out += "\r\n";
}

void Writer::WriteFontTable()
{
    m_out += "{\\fonttbl";
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        const Font& f = m_fonts[i];
        // Example of an entry: {\f1\fswiss\fprq2\fcharset0 Face;}.
        m_out += "{\\f" + QByteArray::number(static_cast<int>(i)) + '\\' + f.familyKeyword.toLatin1()
            + "\\fprq" + QByteArray::number(f.pitch) + "\\fcharset" + QByteArray::number(f.charSet) + ' ';
        AppendFaceName(m_out, f.face, f.charSet);
        m_out += ";}";
    }
    m_out += "}\r\n";
}

void Writer::WriteColorTable()
{
    // Without colours beyond the automatic one, no table is written.
    if (m_colors.size() < 2)
        return;
    // The leading ";" is the empty automatic entry 0.
    m_out += "{\\colortbl ;";
    for (size_t i = 1; i < m_colors.size(); ++i) {
        const QColor& c = m_colors[i];
        m_out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
            + QByteArray::number(c.blue()) + ';';
    }
    m_out += "}\r\n";
}

void Writer::WritePlain()
{
    // Resets m_current to match what \plain does in a reader, then adds the default size.
    m_out += "\\plain\\f0";
    m_current = RunState();
    if (m_options.defaultSizeHalfPoints > 0) {
        m_out += "\\fs" + QByteArray::number(m_options.defaultSizeHalfPoints);
        m_current.sizeHalfPoints = m_options.defaultSizeHalfPoints;
    }
}

void Writer::WriteChanges(const RunState& target)
{
    if (target == m_current)
        return;
    // A size can only be unset again by \plain.
    if (target.sizeHalfPoints == 0 && m_current.sizeHalfPoints != 0)
        WritePlain();
    const auto flag = [this](bool want, bool have, const char* on, const char* off) {
        if (want != have)
            m_out += want ? on : off;
    };
    flag(target.bold, m_current.bold, "\\b", "\\b0");
    flag(target.italic, m_current.italic, "\\i", "\\i0");
    flag(target.underline, m_current.underline, "\\ul", "\\ulnone");
    const auto number = [this](int want, int have, const char* word) {
        if (want != have)
            m_out += word + QByteArray::number(want);
    };
    number(target.font, m_current.font, "\\f");
    number(target.sizeHalfPoints, m_current.sizeHalfPoints, "\\fs");
    number(target.foreground, m_current.foreground, "\\cf");
    // \highlight carries the colour-table index; the reader treats it like \cb.
    number(target.background, m_current.background, "\\highlight");
    // The space ends the last control word so the text that follows is not read as part of it.
    m_out += ' ';
    m_current = target;
}

void Writer::WriteParagraph(const QTextBlock& block)
{
    // Each block starts from \pard\plain, so no formatting carries over between paragraphs.
    m_out += "\\pard";
    WritePlain();
    m_out += ' ';
    QString href;
    RunState beforeLink;
    // The three braces close the result's inner group, \fldrslt and \field. The formatting written
    // inside ends with those groups, hence the restore.
    const auto closeLink = [&]() {
        if (href.isEmpty())
            return;
        m_out += "}}}";
        m_current = beforeLink;
        href.clear();
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        const QString runHref = format.isAnchor() ? format.anchorHref() : QString();
        if (runHref != href) {
            closeLink();
            if (!runHref.isEmpty()) {
                QString target = runHref;
                // Quotes become %22 so the URL cannot end the instruction's quoted argument early.
                target.replace(u'"', QLatin1StringView("%22"));
                m_out += "{\\field{\\*\\fldinst{HYPERLINK \"";
                AppendText(m_out, target);
                m_out += "\"}}{\\fldrslt{";
                // Recorded before the link's runs change m_current.
                beforeLink = m_current;
                href = runHref;
            }
        }
        WriteChanges(StateOf(format));
        AppendText(m_out, fragment.text());
    }
    closeLink();
    // Every block ends with \par, the last one too; the reader drops the final mark.
    m_out += "\\par\r\n";
}

} // namespace

QByteArray Write(const QTextDocument& doc, const WriteOptions& options)
{
    Writer writer(doc, options);
    return writer.Run();
}

} // namespace platform::rtf
