// CBlockRowsPayload, the bytes of the row clipboard, and the in-process clipboard.
#pragma once

#include "designer/model/BlockDoc.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QMimeData>

#include <memory>
#include <vector>

// Payload of the private clipboard format (BLOCK_ROWS_MIME):
//
//   offset 0   DWORD  row count n (raw little-endian)
//   then n times:  the row header block in file form (lead BD BD, 0xB106, DWORD
//                  length, data), then its data block in file form (0xB107)
//   then       BYTE   0x45 ('E'), the end mark
//
// A payload made by the Windows program may carry zero bytes after the end mark
// (its block was allocated with slack); those are accepted.
class CBlockRowsPayload
{
public:
    static constexpr BYTE END_MARK = 0x45;
    static constexpr DWORD COUNT_SIZE = 4;

    // One row: its header and data blocks in file form, lead included.
    struct Row
    {
        QByteArray header;
        QByteArray data;
    };

    static QByteArray Build(const std::vector<Row>& rows);
    // Checks the whole payload before anything is taken from it: the count against
    // the bytes there are, every lead (magic, type, non-zero length inside the
    // payload) and the end mark. False leaves `rows` empty.
    static bool Parse(const QByteArray& payload, std::vector<Row>& rows);

    static std::unique_ptr<QMimeData> ToMimeData(const QByteArray& payload);
    // False when the data holds no rows of the private format.
    static bool FromMimeData(const QMimeData* pData, QByteArray& payload);
};

// A clipboard that lives inside the process: the default when the designer has
// installed no system clipboard, and the tests' clipboard. SetReachable(false)
// plays a clipboard another program holds.
class CMemClipboard : public CBlockClipboard
{
public:
    bool SetMimeData(std::unique_ptr<QMimeData> data) override;
    const QMimeData* GetMimeData() override;
    void SetReachable(bool b) { m_bReachable = b; }
    void Clear() { m_data.reset(); }

private:
    std::unique_ptr<QMimeData> m_data;
    bool m_bReachable = true;
};
