// Buffered files for the export: a read-only view of the data file and a sequential writer of the text file.
#pragma once

#include "platform/File.h"

#include <QByteArray>

#include <memory>

// The data file read through a buffer. The export reads every value of every
// interview as its own small block; straight from disk that is a seek and two
// reads per value, and the system calls, not the bytes, take the time. The file
// is opened deny-write, so its length is taken once. Writes are refused: the
// utility never changes its source.
class CXalReadFile : public platform::File
{
public:
    static constexpr std::int64_t kBufferSize = 256 * 1024;
    // Reads of at least this many bytes bypass the buffer (which is then never made).
    static constexpr std::int64_t kDirectRead = 64 * 1024;

    // Null (with the reason in `error`) when the file cannot be opened or locked.
    static std::unique_ptr<CXalReadFile> Open(const QString& path, QString* error = nullptr);
    // Reads `file`, whose length stays as it is now.
    explicit CXalReadFile(std::unique_ptr<platform::File> file);

    std::int64_t Read(void* buf, std::int64_t count) override;
    bool Write(const void* buf, std::int64_t count) override;
    bool Seek(std::int64_t pos) override;
    std::int64_t Position() const override { return m_pos; }
    std::int64_t Length() const override { return m_length; }
    bool SetLength(std::int64_t length) override;
    bool Flush() override { return true; }
    QString Path() const override { return m_file->Path(); }

private:
    bool Fill();

    std::unique_ptr<platform::File> m_file;
    std::int64_t m_length = 0;
    std::int64_t m_pos = 0;
    QByteArray m_buffer;
    std::int64_t m_bufferStart = 0;
    std::int64_t m_bufferLength = 0;
};

// The text file written front to back through a buffer, so that a line is not a
// system call of its own. A failed write of the buffer fails the Write or Flush
// that made it, with the disk's reason; Flush must succeed before the file counts
// as written.
class CXalWriteFile : public platform::File
{
public:
    static constexpr std::int64_t kBufferSize = 256 * 1024;

    explicit CXalWriteFile(std::unique_ptr<platform::File> file);

    std::int64_t Read(void* buf, std::int64_t count) override;
    bool Write(const void* buf, std::int64_t count) override;
    bool Seek(std::int64_t pos) override;
    std::int64_t Position() const override;
    std::int64_t Length() const override;
    bool SetLength(std::int64_t length) override;
    bool Flush() override;
    QString Path() const override { return m_file->Path(); }

private:
    bool Drain();

    std::unique_ptr<platform::File> m_file;
    QByteArray m_buffer;
};
