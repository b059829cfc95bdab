// CIntDocFile, the data document's view of its file: reads through a window, writes straight through.
#pragma once

#include "platform/File.h"

#include <QByteArray>

#include <memory>

// The blocks of a data file are small and many, and each block costs a seek, a
// length query and a read or two. The document reaches its file only through this
// view, which keeps the length and position itself and serves reads from a window
// of the file. Every write goes to the file at once (nothing is held back, so what
// a crash leaves is what the file layer wrote) and drops the window where it
// overlaps. The file is open exclusively, so no one else changes it meanwhile.
class CIntDocFile : public platform::File
{
public:
    explicit CIntDocFile(std::unique_ptr<platform::File> pInner);

    std::int64_t Read(void* buf, std::int64_t count) override;
    bool Write(const void* buf, std::int64_t count) override;
    bool Seek(std::int64_t pos) override;
    std::int64_t Position() const override { return m_pos; }
    std::int64_t Length() const override { return m_length; }
    bool SetLength(std::int64_t length) override;
    bool Flush() override;
    QString Path() const override { return m_pInner->Path(); }

    platform::File* Inner() const { return m_pInner.get(); }

private:
    static constexpr std::int64_t kWindow = 1 << 16;

    bool SeekInner(std::int64_t pos);
    bool Fill();
    void Drop() { m_window.clear(); }

    std::unique_ptr<platform::File> m_pInner;
    std::int64_t m_length;
    std::int64_t m_pos = 0;
    std::int64_t m_innerPos = -1; // where the inner file stands, -1 unknown
    std::int64_t m_start = 0; // file offset of the window
    QByteArray m_window;
};
