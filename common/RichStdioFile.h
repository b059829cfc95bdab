// CRichStdioFile, the 8-bit text file every RTF product writes through.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {
class File;
}

// An RTF document being written to a file the caller opened (a platform::File:
// a DiskFile, typically a sibling temporary file later committed over the
// target, or a MemFile in tests). The caller keeps ownership and closes it.
//
// Two ways in:
// - operator<< writes control words and prepared RTF as they stand: characters
//   below 256 as one byte each, others as "\uN?" with N the unsigned UTF-16 code.
// - WriteText writes plain text (names, labels, values, anything from data) so
//   that it reads back as the same text: markup characters are escaped and line
//   ends become RTF breaks.
//
// The first failed write stops all further output; IsOk tells the caller, who
// must not commit the file then.
class CRichStdioFile
{
public:
    // How a line end inside plain text is written.
    enum class LineEnd {
        Line, // "\line": a break inside the paragraph, keeping its indents
        Par // "\par": a new paragraph
    };

    explicit CRichStdioFile(platform::File& file)
        : m_file(file)
    {
    }
    ~CRichStdioFile() { Flush(); }
    CRichStdioFile(const CRichStdioFile&) = delete;
    CRichStdioFile& operator=(const CRichStdioFile&) = delete;

    CRichStdioFile& operator<<(const QString& text);
    // A null pointer writes "(NULL)".
    CRichStdioFile& operator<<(const char16_t* text);
    // UTF-8 text such as control-word literals; a null pointer writes "(NULL)".
    CRichStdioFile& operator<<(const char* text);

    // Plain text: "\" "{" "}" escaped with a backslash, 0x80-0xFF as "\'hh",
    // every UTF-16 unit above 0xFF as "\uN\'3f" (N its signed 16-bit value,
    // then the fallback "?" as a hex escape, which every reader skips exactly),
    // a tab as "\tab ", each line end (CR LF, LF or CR) as `lineEnd` followed
    // by CR LF, other control characters as "\'hh".
    CRichStdioFile& WriteText(const QString& text, LineEnd lineEnd = LineEnd::Line);

    // The 8-bit bytes operator<< writes for `text`.
    static QByteArray EncodeControlText(QStringView text);
    // The 8-bit bytes WriteText writes for `text`.
    static QByteArray EncodePlainText(QStringView text, LineEnd lineEnd = LineEnd::Line);

    // Collects the output in memory and hands it to the file in pieces of
    // kBufferBytes, for a writer of many small pieces; Flush (at the latest the
    // destructor) hands over the rest. Off by default: each piece goes to the
    // file as it is written.
    void SetBuffered(bool bBuffered);
    // Hands the collected output to the file; false once a write has failed.
    bool Flush();
    static constexpr qsizetype kBufferBytes = 65536;

    // False once a write has failed; nothing is written after that. A buffered
    // file knows of a failed write only after Flush.
    bool IsOk() const { return m_bOk; }
    // Why the failed write failed: file, offset and cause.
    QString ErrorString() const;
    platform::File& GetFile() { return m_file; }

private:
    static void AppendControlText(QByteArray& out, QStringView text);
    static void AppendPlainText(QByteArray& out, QStringView text, LineEnd lineEnd);
    // Into the buffer when buffered, else straight to the file.
    void WriteBytes(const QByteArray& bytes);
    void WriteOut(const QByteArray& bytes);
    void FlushWhenFull()
    {
        if (m_buffer.size() >= kBufferBytes)
            Flush();
    }

    platform::File& m_file;
    bool m_bBuffered = false;
    QByteArray m_buffer;
    bool m_bOk = true;
    QString m_strError;
};
