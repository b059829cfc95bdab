// CUnicodeTextFile and CCommaSepFile: UTF-16LE text files with a byte-order mark and CR LF line ends, and
// the comma-separated fields written through them.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class DiskFile;
}

// A UTF-16 little-endian text file. Every text written through it has each bare
// line feed preceded by a carriage return.
//
// Open on a file that is empty writes the byte-order mark FF FE; a file that
// already holds text is left as it is and written at its end, so an appended
// log never gets a second mark in the middle of its text nor loses its first
// two bytes.
//
// A failed write stops all further output; IsOk tells the caller, and
// GetErrorText says why.
class CUnicodeTextFile
{
public:
    // Open flags, as the framework's file class names them.
    enum : UINT {
        modeWrite = 0x0001,
        shareExclusive = 0x0010, // no other open of the file while this one holds it
        modeCreate = 0x1000, // created, or cut to nothing when it exists
        modeNoTruncate = 0x2000, // with modeCreate: an existing file is kept
    };

    CUnicodeTextFile();
    virtual ~CUnicodeTextFile();
    CUnicodeTextFile(const CUnicodeTextFile&) = delete;
    CUnicodeTextFile& operator=(const CUnicodeTextFile&) = delete;

    // Without modeCreate the file must exist (bNotFound tells a missing file
    // from any other failure). pError receives the reason of a failure.
    virtual bool Open(
        const QString& strPath, UINT nOpenFlags, QString* pError = nullptr, bool* pNotFound = nullptr);
    bool IsOpen() const;
    void Close();
    bool IsOk() const { return m_bOk; }
    QString GetErrorText() const { return m_strError; }
    QString GetFilePath() const { return m_strPath; }
    // Moves the write position to the end of the file.
    bool SeekToEnd();

    CUnicodeTextFile& operator<<(const QString& strText);
    // A null pointer or an empty text writes nothing.
    CUnicodeTextFile& operator<<(const char16_t* pszText);
    // Text in the ANSI code page (1252), converted to UTF-16 first.
    CUnicodeTextFile& operator<<(const char* pszText);
    CUnicodeTextFile& operator<<(std::int32_t nValue);
    CUnicodeTextFile& operator<<(std::uint32_t nValue);
    CUnicodeTextFile& operator<<(std::int64_t nValue);
    CUnicodeTextFile& operator<<(char16_t ch);

    // The text with a carriage return before every line feed that does not
    // already follow one; nothing when it has no such line feed.
    static std::optional<QString> FixCarriageReturns(const QString& strText);

protected:
    bool WriteUnits(const QString& strText);

private:
    std::unique_ptr<platform::DiskFile> m_pFile;
    QString m_strPath;
    QString m_strError;
    bool m_bOk = true;
};

// A comma-separated text file: CUnicodeTextFile plus the quoting of one field.
class CCommaSepFile : public CUnicodeTextFile
{
public:
    // Writes one field: carriage returns and line feeds become blanks, double
    // quotes are doubled, and a text holding a comma or a double quote is
    // enclosed in double quotes.
    virtual void WriteEscapedString(const QString& strText);
    // The field as WriteEscapedString writes it.
    static QString EscapeField(const QString& strText);
};
