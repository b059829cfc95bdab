// The 8-bit RTF text file: control words as they stand, plain text escaped.
#include "common/RichStdioFile.h"

#include "platform/File.h"

#include <cstdint>

namespace {

const char kHex[] = "0123456789abcdef";

void AppendHexEscape(QByteArray& out, char16_t unit)
{
    out += "\\'";
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

} // namespace

QByteArray CRichStdioFile::EncodeControlText(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 256) {
            out += static_cast<char>(unit);
        } else {
            out += "\\u";
            out += QByteArray::number(static_cast<unsigned>(unit));
            out += '?';
        }
    }
    return out;
}

QByteArray CRichStdioFile::EncodePlainText(QStringView text, LineEnd lineEnd)
{
    const char* const breakWord = lineEnd == LineEnd::Par ? "\\par\r\n" : "\\line\r\n";
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        switch (unit) {
        case u'\\':
        case u'{':
        case u'}':
            out += '\\';
            out += static_cast<char>(unit);
            continue;
        case u'\t':
            out += "\\tab ";
            continue;
        case u'\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += breakWord;
            continue;
        case u'\n':
            out += breakWord;
            continue;
        default:
            break;
        }
        if (unit < 0x20 || (unit >= 0x80 && unit <= 0xFF)) {
            AppendHexEscape(out, unit);
        } else if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else {
            // Readers take the \u parameter as a signed 16-bit number. The "?"
            // that a reader without Unicode shows instead is written as \'3f:
            // a plain "?" lets some readers (unrtf) swallow the letters after it
            // as part of the fallback, losing text.
            out += "\\u";
            out += QByteArray::number(static_cast<std::int16_t>(unit));
            out += "\\'3f";
        }
    }
    return out;
}

CRichStdioFile& CRichStdioFile::operator<<(const QString& text)
{
    WriteBytes(EncodeControlText(text));
    return *this;
}

CRichStdioFile& CRichStdioFile::operator<<(const char16_t* text)
{
    if (text == nullptr)
        WriteBytes(QByteArrayLiteral("(NULL)"));
    else
        WriteBytes(EncodeControlText(QStringView(text)));
    return *this;
}

CRichStdioFile& CRichStdioFile::operator<<(const char* text)
{
    if (text == nullptr)
        WriteBytes(QByteArrayLiteral("(NULL)"));
    else
        WriteBytes(EncodeControlText(QString::fromUtf8(text)));
    return *this;
}

CRichStdioFile& CRichStdioFile::WriteText(const QString& text, LineEnd lineEnd)
{
    WriteBytes(EncodePlainText(text, lineEnd));
    return *this;
}

QString CRichStdioFile::ErrorString() const
{
    return m_strError;
}

void CRichStdioFile::WriteBytes(const QByteArray& bytes)
{
    if (!m_bOk || bytes.isEmpty())
        return;
    const std::int64_t at = m_file.Position();
    if (!m_file.Write(bytes.constData(), bytes.size())) {
        m_bOk = false;
        m_strError = QStringLiteral("%1: write failed at byte %2: %3")
                         .arg(m_file.Path())
                         .arg(at)
                         .arg(m_file.ErrorString());
    }
}
