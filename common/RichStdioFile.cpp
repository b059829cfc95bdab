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

void CRichStdioFile::AppendControlText(QByteArray& out, QStringView text)
{
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 256) {
            out += static_cast<char>(unit);
        } else {
            // RTF's \u takes a signed 16-bit number: a unit above U+7FFF (a
            // surrogate half among them) is written below zero, or readers show
            // the fallback instead of the character.
            out += "\\u";
            out += QByteArray::number(static_cast<std::int16_t>(unit));
            out += '?';
        }
    }
}

QByteArray CRichStdioFile::EncodeControlText(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    AppendControlText(out, text);
    return out;
}

void CRichStdioFile::AppendPlainText(QByteArray& out, QStringView text, LineEnd lineEnd)
{
    const char* const breakWord = lineEnd == LineEnd::Par ? "\\par\r\n" : "\\line\r\n";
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
}

QByteArray CRichStdioFile::EncodePlainText(QStringView text, LineEnd lineEnd)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    AppendPlainText(out, text, lineEnd);
    return out;
}

CRichStdioFile& CRichStdioFile::operator<<(const QString& text)
{
    if (m_bBuffered) {
        if (m_bOk) {
            AppendControlText(m_buffer, text);
            FlushWhenFull();
        }
    } else {
        WriteBytes(EncodeControlText(text));
    }
    return *this;
}

CRichStdioFile& CRichStdioFile::operator<<(const char16_t* text)
{
    if (text == nullptr)
        WriteBytes(QByteArrayLiteral("(NULL)"));
    else
        *this << QString::fromUtf16(text);
    return *this;
}

CRichStdioFile& CRichStdioFile::operator<<(const char* text)
{
    if (text == nullptr) {
        WriteBytes(QByteArrayLiteral("(NULL)"));
        return *this;
    }
    if (m_bBuffered) {
        // Control words are ASCII, which stands for itself; anything else
        // takes the way of a QString.
        const char* p = text;
        while (*p != '\0' && static_cast<unsigned char>(*p) < 0x80)
            ++p;
        if (*p == '\0') {
            if (m_bOk) {
                m_buffer.append(text, p - text);
                FlushWhenFull();
            }
            return *this;
        }
    }
    return *this << QString::fromUtf8(text);
}

CRichStdioFile& CRichStdioFile::WriteText(const QString& text, LineEnd lineEnd)
{
    if (m_bBuffered) {
        if (m_bOk) {
            AppendPlainText(m_buffer, text, lineEnd);
            FlushWhenFull();
        }
    } else {
        WriteBytes(EncodePlainText(text, lineEnd));
    }
    return *this;
}

void CRichStdioFile::SetBuffered(bool bBuffered)
{
    if (!bBuffered)
        Flush();
    m_bBuffered = bBuffered;
    if (bBuffered)
        m_buffer.reserve(kBufferBytes + 4096);
}

bool CRichStdioFile::Flush()
{
    if (!m_buffer.isEmpty()) {
        WriteOut(m_buffer);
        m_buffer.resize(0);
    }
    return m_bOk;
}

QString CRichStdioFile::ErrorString() const
{
    return m_strError;
}

void CRichStdioFile::WriteBytes(const QByteArray& bytes)
{
    if (!m_bBuffered) {
        WriteOut(bytes);
    } else if (m_bOk) {
        m_buffer += bytes;
        FlushWhenFull();
    }
}

void CRichStdioFile::WriteOut(const QByteArray& bytes)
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
