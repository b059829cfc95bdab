// The row clipboard's payload: building and checking it, and the in-process clipboard.
#include "designer/model/BlockDocClipboard.h"

#include "common/Block.h"

namespace {

// A block in file form at `at`: its lead is whole, of type wType, with a non-zero
// length that stays inside the payload. Returns the block's full size, or 0.
qsizetype BlockAt(const QByteArray& bytes, qsizetype at, WORD wType)
{
    const qsizetype left = bytes.size() - at;
    if (left < static_cast<qsizetype>(BLOCK_LEAD_SIZE))
        return 0;
    const char* p = bytes.constData() + at;
    const DWORD dwLen = platform::le::Get32(p, 4);
    // Reading the type and length at offsets 2 and 4 is safe because the check above ensures a
    // whole lead is present. Comparing as unsigned 64-bit works because `left - BLOCK_LEAD_SIZE`
    // is never negative here, and it stops a huge `dwLen` from reaching past the payload.
    if (platform::le::Get16(p, 0) != BLOCK_LEAD_MAGIC || platform::le::Get16(p, 2) != wType || dwLen == 0
        || static_cast<std::uint64_t>(dwLen) > static_cast<std::uint64_t>(left - BLOCK_LEAD_SIZE))
        return 0;
    return static_cast<qsizetype>(BLOCK_LEAD_SIZE + dwLen);
}

CMemClipboard g_memClipboard;
CBlockClipboard* g_pClipboard = nullptr;

} // namespace

QByteArray CBlockRowsPayload::Build(const std::vector<Row>& rows)
{
    // The count goes into the first four bytes, little-endian. Rows are appended exactly as given,
    // without checking their leads; `Parse` does that checking.
    QByteArray out(COUNT_SIZE, '\0');
    platform::le::Put32(out.data(), 0, static_cast<DWORD>(rows.size()));
    for (const Row& row : rows) {
        out.append(row.header);
        out.append(row.data);
    }
    out.append(static_cast<char>(END_MARK));
    return out;
}

bool CBlockRowsPayload::Parse(const QByteArray& payload, std::vector<Row>& rows)
{
    // `rows` is cleared first, so every early `false` below leaves it empty.
    rows.clear();
    if (payload.size() < static_cast<qsizetype>(COUNT_SIZE + 1))
        return false;
    const DWORD dwCount = platform::le::Get32(payload.constData(), 0);
    // Each row needs two leads and a byte of data in each block.
    constexpr qsizetype kMinRow = 2 * (BLOCK_LEAD_SIZE + 1);
    // The count is bounded by the bytes left after the count and end mark, before `reserve` runs.
    // A forged count therefore cannot force a large allocation. A payload with room for only one
    // minimal row rejects a count of 2.
    if (static_cast<std::uint64_t>(dwCount)
        > static_cast<std::uint64_t>((payload.size() - COUNT_SIZE - 1) / kMinRow))
        return false;
    std::vector<Row> parsed;
    parsed.reserve(dwCount);
    qsizetype at = COUNT_SIZE;
    for (DWORD i = 0; i < dwCount; ++i) {
        // Each header block must be followed directly by its data block. `at + nHeader` can reach
        // the payload's end, and `BlockAt` then returns 0.
        const qsizetype nHeader = BlockAt(payload, at, BT_DATA_HEADER);
        if (nHeader == 0)
            return false;
        const qsizetype nData = BlockAt(payload, at + nHeader, BT_DATA_VALUES);
        if (nData == 0)
            return false;
        parsed.push_back({ payload.mid(at, nHeader), payload.mid(at + nHeader, nData) });
        at += nHeader + nData;
    }
    // After the last row, the end mark must be present. Only zero bytes may follow it, so any
    // other trailing byte rejects the whole payload.
    if (at >= payload.size() || static_cast<BYTE>(payload.at(at)) != END_MARK)
        return false;
    for (qsizetype i = at + 1; i < payload.size(); ++i) {
        if (payload.at(i) != 0)
            return false;
    }
    // `rows` takes the parsed rows only after every check has passed.
    rows = std::move(parsed);
    return true;
}

std::unique_ptr<QMimeData> CBlockRowsPayload::ToMimeData(const QByteArray& payload)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(BLOCK_ROWS_MIME), payload);
    return data;
}

bool CBlockRowsPayload::FromMimeData(const QMimeData* pData, QByteArray& payload)
{
    const QString mime = QString::fromLatin1(BLOCK_ROWS_MIME);
    // For null data or a missing format, `payload` is left untouched.
    if (!pData || !pData->hasFormat(mime))
        return false;
    payload = pData->data(mime);
    return true;
}

bool CMemClipboard::SetMimeData(std::unique_ptr<QMimeData> data)
{
    // An unreachable clipboard drops the new data and keeps whatever it held before.
    if (!m_bReachable)
        return false;
    m_data = std::move(data);
    return true;
}

const QMimeData* CMemClipboard::GetMimeData()
{
    return m_bReachable ? m_data.get() : nullptr;
}

CBlockClipboard& BlockClipboard()
{
    // With no clipboard installed (null), the in-process one is used.
    return g_pClipboard ? *g_pClipboard : g_memClipboard;
}

CBlockClipboard* SetBlockClipboard(CBlockClipboard* p)
{
    // The previous clipboard is returned so the caller can install it again later.
    CBlockClipboard* previous = g_pClipboard;
    g_pClipboard = p;
    return previous;
}
