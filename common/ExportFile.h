// CExportFile: an export's output, written to a temporary file beside its target and put in place whole.
#pragma once

#include "platform/File.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// The file an export writes. It is created as a temporary file in the target's
// folder and renamed over the target only by Commit: an export that fails or is
// abandoned removes its temporary file and leaves an earlier file of that name
// as it was. Writes go through a buffer; a write the disk refuses fails the
// call that drains the buffer, and the file's error stays for ErrorText.
class CExportFile : public platform::File
{
public:
    static constexpr std::int64_t kBufferSize = 256 * 1024;

    CExportFile() = default;
    ~CExportFile() override;
    CExportFile(const CExportFile&) = delete;
    CExportFile& operator=(const CExportFile&) = delete;

    // Creates the temporary file for strTarget; false with the system's reason.
    bool Create(const QString& strTarget, QString* pError = nullptr);
    bool IsOpen() const { return m_file != nullptr; }
    // The name the finished file gets.
    const QString& Target() const { return m_strTarget; }

    // Raw UTF-16LE units of the text; WriteBom puts FF FE.
    bool WriteText(const QString& strText);
    bool WriteBom();

    // For a writer that lays its bytes out in the buffer itself instead of
    // handing over a copy: room for at least nLeast bytes at the buffer's end
    // (the buffer drained first when less is left), and in *pRoom how much there
    // is. Null when the drain fails or nLeast is more than the buffer holds.
    // Claim then counts the first n bytes laid out there as written.
    char* Room(std::int64_t nLeast, std::int64_t* pRoom = nullptr);
    void Claim(std::int64_t n)
    {
        m_nBuffered += n;
        m_nWritten += n;
    }

    // Drains the buffer and renames the file over the target; false (the
    // temporary file removed) when a write or the rename fails.
    bool Commit(QString* pError = nullptr);
    // The files of one export put in place together, once every one is complete:
    // each is drained and renamed over its target, and when one fails every
    // target keeps (or gets back) its earlier file and every temporary file goes.
    // pFailed names the target that could not be written or replaced.
    static bool CommitAll(
        const std::vector<CExportFile*>& files, QString* pError = nullptr, QString* pFailed = nullptr);
    // Removes the temporary file; the target stays as it was.
    void Discard();
    // The reason of the last failed write, in the user's words.
    QString ErrorText() const;

    std::int64_t Read(void* buf, std::int64_t count) override;
    bool Write(const void* buf, std::int64_t count) override;
    bool Seek(std::int64_t pos) override;
    std::int64_t Position() const override;
    std::int64_t Length() const override;
    bool SetLength(std::int64_t length) override;
    bool Flush() override;
    QString Path() const override { return m_strTarget; }

private:
    bool Drain();

    std::unique_ptr<platform::DiskFile> m_file;
    platform::ReplacedPagesDrop m_drop; // of the file the commit replaces
    QString m_strTemp;
    QString m_strTarget;
    QByteArray m_buffer; // kBufferSize bytes once created, the first m_nBuffered in use
    std::int64_t m_nBuffered = 0;
    std::int64_t m_nWritten = 0;
};
