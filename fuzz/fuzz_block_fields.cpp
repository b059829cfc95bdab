// Fuzz target: every typed field read and SkipOverValue over arbitrary block content.
#include "common/Block.h"

#include <QChar>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A broken promise of the block's contract is as much a finding as a crash.
void Require(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

// A Get that fails must leave the position alone; one that succeeds must move it
// forward without leaving the data.
template <typename Get> void TryGet(CBlock& block, Get get)
{
    const DWORD dwPos = block.GetPosition();
    if (get()) {
        Require(block.GetPosition() > dwPos && block.GetPosition() <= block.GetDataLength());
        block.SetPosition(dwPos);
    } else {
        Require(block.GetPosition() == dwPos);
    }
}

void TryEveryGet(CBlock& block)
{
    BYTE b = 0;
    QChar ch;
    WORD w = 0;
    UINT u = 0;
    int i = 0;
    DWORD dw = 0;
    LONG l = 0;
    QString str;
    TryGet(block, [&] { return block.GetByte(b); });
    TryGet(block, [&] { return block.GetChar(ch); });
    TryGet(block, [&] { return block.GetWord(w); });
    TryGet(block, [&] { return block.GetUint(u); });
    TryGet(block, [&] { return block.GetInt(i); });
    TryGet(block, [&] { return block.GetDword(dw); });
    TryGet(block, [&] { return block.GetLong(l); });
    TryGet(block, [&] { return block.Get(str); });
    TryGet(block, [&] { return block.GetMaskForString(str); });
}

// Pastes the input as flat block memory: as it stands when it carries a lead of its
// own, else behind a lead of ours so that every byte is block content.
bool Paste(CBlock& block, const std::uint8_t* data, std::size_t size)
{
    if (block.PasteBlock(data, static_cast<DWORD>(size), 0) != 0)
        return true;
    if (size == 0)
        return false;
    std::vector<BYTE> flat(BLOCK_LEAD_SIZE + size);
    platform::le::Put16(flat.data(), 0, BLOCK_LEAD_MAGIC);
    platform::le::Put16(flat.data(), 2, BT_DATA_VALUES);
    platform::le::Put32(flat.data(), 4, static_cast<DWORD>(size));
    std::copy(data, data + size, flat.begin() + BLOCK_LEAD_SIZE);
    return block.PasteBlock(flat.data(), static_cast<DWORD>(flat.size()), BT_DATA_VALUES) != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    CBlock block;
    if (!Paste(block, data, size))
        return 0;
    Require(block.GetPosition() == 0);

    for (;;) {
        TryEveryGet(block);
        const DWORD dwPos = block.GetPosition();
        if (!block.SkipOverValue()) {
            Require(block.GetPosition() == dwPos);
            break;
        }
        Require(block.GetPosition() > dwPos && block.GetPosition() <= block.GetDataLength());
    }

    // Past the end nothing reads, and asking for more bytes than remain copies nothing.
    std::vector<BYTE> sink(block.GetDataLength() + 1);
    block.SetPosition(0);
    Require(block.GetBytes(sink.data(), block.GetDataLength() + 1) == 0);
    block.SetPosition(block.GetDataLength() + 3);
    TryEveryGet(block);
    Require(!block.SkipOverValue());
    return 0;
}
