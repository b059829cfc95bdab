// CUnicodeTextFile and CCommaSepFile: UTF-16LE text with a byte-order mark, CR LF line ends and quoted
// fields.
#include "common/UnicodeTextFile.h"

#include "platform/Codepage.h"
#include "platform/File.h"

#include <QByteArray>
#include <QFileInfo>

#include <cstring>

namespace {

// Narrow char text written through operator<< is read in this code page.
constexpr int kAnsiCodePage = 1252;

} // namespace

CUnicodeTextFile::CUnicodeTextFile() = default;

CUnicodeTextFile::~CUnicodeTextFile() = default;

bool CUnicodeTextFile::Open(const QString& strPath, UINT nOpenFlags, QString* pError, bool* pNotFound)
{
    // Any open file is flushed and released first. m_bOk is reset afterwards because Close may
    // clear it.
    Close();
    m_bOk = true;
    m_strError.clear();
    m_strPath = strPath;
    if (pNotFound)
        *pNotFound = false;
    using platform::DiskFile;
    DiskFile::Mode mode = DiskFile::Mode::ReadWrite;
    // Without modeCreate the file is opened read-write and must exist. modeCreate alone creates or
    // truncates the file, and adding modeNoTruncate keeps an existing one. modeWrite is not
    // consulted.
    if (nOpenFlags & modeCreate)
        mode = (nOpenFlags & modeNoTruncate) ? DiskFile::Mode::OpenOrCreate : DiskFile::Mode::Create;
    const DiskFile::Share share
        = (nOpenFlags & shareExclusive) ? DiskFile::Share::Exclusive : DiskFile::Share::DenyWrite;
    // pNotFound is only set when a path is expected to exist. A path that exists but is not a
    // regular file counts as found, and the open is still attempted.
    if (!(nOpenFlags & modeCreate) && !QFileInfo(strPath).isFile()) {
        if (pNotFound)
            *pNotFound = !QFileInfo::exists(strPath);
    }
    QString strError;
    m_pFile = DiskFile::Open(strPath, mode, share, &strError);
    if (!m_pFile) {
        m_strError = strError;
        if (pError)
            *pError = strError;
        return false;
    }
    // Only an empty file takes the mark: one that holds text already has it, and
    // its first two bytes are text that must stay.
    if (m_pFile->Length() == 0) {
        // FF FE is the little-endian UTF-16 byte-order mark.
        static constexpr char kBom[] = { '\xFF', '\xFE' };
        if (!m_pFile->Write(kBom, 2)) {
            m_strError = m_pFile->ErrorString();
            if (pError)
                *pError = m_strError;
            m_pFile.reset();
            return false;
        }
    }
    return true;
}

bool CUnicodeTextFile::IsOpen() const
{
    return m_pFile != nullptr;
}

void CUnicodeTextFile::Close()
{
    if (m_pFile) {
        // A flush error is recorded only when no earlier error was, so the first reason is the one
        // kept.
        if (!m_pFile->Flush() && m_bOk) {
            m_bOk = false;
            m_strError = m_pFile->ErrorString();
        }
        m_pFile.reset();
    }
}

bool CUnicodeTextFile::SeekToEnd()
{
    return m_pFile && m_pFile->SeekToEnd();
}

bool CUnicodeTextFile::WriteUnits(const QString& strText)
{
    // Once a write has failed, every later write returns false without touching the file.
    if (!m_pFile || !m_bOk)
        return false;
    if (strText.isEmpty())
        return true;
    const std::optional<QString> fixed = FixCarriageReturns(strText);
    const QString& str = fixed ? *fixed : strText;
    // Each UTF-16 unit becomes two bytes, low byte first: 'A' (0x0041) is written as 41 00.
    QByteArray bytes(str.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < str.size(); ++i) {
        const char16_t u = str.at(i).unicode();
        bytes[2 * i] = static_cast<char>(u & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(u >> 8);
    }
    if (!m_pFile->Write(bytes.constData(), bytes.size())) {
        m_bOk = false;
        m_strError = m_pFile->ErrorString();
        return false;
    }
    return true;
}

CUnicodeTextFile& CUnicodeTextFile::operator<<(const QString& strText)
{
    WriteUnits(strText);
    return *this;
}

CUnicodeTextFile& CUnicodeTextFile::operator<<(const char16_t* pszText)
{
    if (pszText && *pszText)
        WriteUnits(QString::fromUtf16(pszText));
    return *this;
}

CUnicodeTextFile& CUnicodeTextFile::operator<<(const char* pszText)
{
    // The text is converted from code page 1252 before the line-end fixing and writing.
    if (pszText && *pszText)
        WriteUnits(platform::codepage::ToUnicode(QByteArray(pszText), kAnsiCodePage));
    return *this;
}

CUnicodeTextFile& CUnicodeTextFile::operator<<(std::int32_t nValue)
{
    WriteUnits(QString::number(nValue));
    return *this;
}

CUnicodeTextFile& CUnicodeTextFile::operator<<(std::uint32_t nValue)
{
    WriteUnits(QString::number(nValue));
    return *this;
}

CUnicodeTextFile& CUnicodeTextFile::operator<<(std::int64_t nValue)
{
    WriteUnits(QString::number(nValue));
    return *this;
}

CUnicodeTextFile& CUnicodeTextFile::operator<<(char16_t ch)
{
    // One character as it is: a lone line feed stays a line feed.
    if (!m_pFile || !m_bOk)
        return *this;
    // Low byte first, as in WriteUnits.
    const char bytes[2] = { static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8) };
    if (!m_pFile->Write(bytes, 2)) {
        m_bOk = false;
        m_strError = m_pFile->ErrorString();
    }
    return *this;
}

std::optional<QString> CUnicodeTextFile::FixCarriageReturns(const QString& strText)
{
    bool bBare = false;
    for (qsizetype i = 0; i < strText.size(); ++i) {
        // The first pass only looks for a bare line feed, so text with none is written without a
        // copy. A line feed at index 0 counts as bare.
        if (strText.at(i) == u'\n' && (i == 0 || strText.at(i - 1) != u'\r')) {
            bBare = true;
            break;
        }
    }
    if (!bBare)
        return std::nullopt;
    QString out;
    out.reserve(strText.size() + 16);
    for (qsizetype i = 0; i < strText.size(); ++i) {
        const QChar c = strText.at(i);
        // Example: "a\nb\r\nc" becomes "a\r\nb\r\nc"; the line feed that already follows a
        // carriage return is left alone.
        if (c == u'\n' && (i == 0 || strText.at(i - 1) != u'\r'))
            out.append(QChar(u'\r'));
        out.append(c);
    }
    return out;
}

QString CCommaSepFile::EscapeField(const QString& strText)
{
    QString str = strText;
    // Line breaks are blanked and quotes doubled before the test, so a text holding a quote is
    // enclosed. Example: say "hi", ok becomes "say ""hi"", ok".
    str.replace(QChar(u'\r'), QChar(u' '));
    str.replace(QChar(u'\n'), QChar(u' '));
    str.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    if (str.contains(QChar(u',')) || str.contains(QChar(u'"')))
        str = QChar(u'"') + str + QChar(u'"');
    return str;
}

void CCommaSepFile::WriteEscapedString(const QString& strText)
{
    *this << EscapeField(strText);
}
