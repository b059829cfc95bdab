// CIntDocFile, the data document's view of its file: reads through a window, writes straight through or
// gathered for one document operation.
#pragma once

#include "platform/File.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

// The blocks of a data file are small and many, and each block costs a seek, a
// length query and a read or two. The document reaches its file only through this
// view, which keeps the length and position itself and serves reads from a window
// of the file (one buffer, kept for the life of the view). The file is open
// exclusively, so no one else changes it meanwhile.
//
// Writes go to the file at once, except inside a batch: a document operation that
// appends many blocks (an interview, a version, the end blocks) gathers them and
// hands them to the file in one write when the batch ends, before the operation
// returns. What a crash leaves is therefore what it left before, operation by
// operation, and every flush still reaches the disk with every byte written before
// it. A gathered write that fails is offered again (Retry/Cancel) when the batch
// ends; after Cancel the bytes stay gathered, at the offsets the document was
// given for them, and go to the file before anything else does.
class CIntDocFile : public platform::File
{
public:
    explicit CIntDocFile(std::unique_ptr<platform::File> pInner);

    std::int64_t Read(void* buf, std::int64_t count) override;
    bool Write(const void* buf, std::int64_t count) override;
    bool Seek(std::int64_t pos) override;
    std::int64_t Position() const override { return m_pos; }
    // While a fence of less than a whole lead waits, the file already counts as
    // long as the fence will make it, so that appends go after it.
    std::int64_t Length() const override
    {
        return m_fence >= 0 && m_fence + kFenceLead > m_length ? m_fence + kFenceLead : m_length;
    }
    bool SetLength(std::int64_t length) override;
    bool Flush() override;
    QString Path() const override { return m_pInner->Path(); }

    platform::File* Inner() const { return m_pInner.get(); }

    // The count bytes of the file at pos as the read window holds them (filled there
    // when it does not), so that a reader takes many small blocks in place without a
    // copy each. Null when they are not all in the file, when bytes gathered for a
    // write are among them, or when they do not fit the window: the caller then reads
    // them as usual. Valid until the next call on this view; the position does not move.
    const BYTE* Peek(std::int64_t pos, std::int64_t count);
    // Changes whenever the window is refilled or dropped: bytes Peek gave stay
    // valid past other calls on this view for as long as it reads the same.
    std::uint64_t WindowGeneration() const { return m_nGeneration; }

    // Where a reader's pass ends, when it knows (a run of interviews read by one
    // of several threads; negative: unknown): a window grown for a pass going
    // forward stops there instead of reading what the next run's reader reads,
    // unless what is asked for lies beyond it.
    void SetPassEnd(std::int64_t end) { m_passEnd = end; }

    // While sparse, a read or peek outside the window reads only what it asks for
    // from where it starts (at least as much as the last block peeked whole at a
    // window's start, and a little more), not a window of the file around it: a
    // pass that takes one small block here and there (every interview's trailer
    // at the open) reads those blocks' bytes and not the file between them, which
    // an export that follows reads whole once more.
    class Sparse
    {
    public:
        explicit Sparse(platform::File* pFile);
        // With the positions of the blocks the pass will take: they are read ahead a
        // batch at a time, each block's bytes as a sparse read takes them, in one
        // call of the file where it can (every interview's trailer at the open
        // otherwise costs a call of the system each).
        Sparse(platform::File* pFile, std::vector<std::int64_t> ahead);
        ~Sparse();
        Sparse(const Sparse&) = delete;
        Sparse& operator=(const Sparse&) = delete;

    private:
        CIntDocFile* m_pFile;
        bool m_bWas = false;
        bool m_bAhead = false;
    };

    // The bytes from `from` to the end are a torn write (a block cut short, or a
    // lead whose length runs over what follows) that no reader may take for
    // blocks. Before anything else is written they are fenced: the lead at `from`
    // is written as {0xBDBD, 0xB101, length} with the length running to the end of
    // the file, so that they read as one block that every reader steps over, and
    // what is appended follows it. Until a write comes the file stays as it is: a
    // document that only reads changes nothing. A negative `from` drops the fence.
    void Fence(std::int64_t from);
    bool HasFence() const { return m_fence >= 0; }

    // Batches nest; the outermost end hands the gathered bytes to the file.
    void BeginBatch() { ++m_nBatch; }
    // False when the gathered bytes could not be written (the user cancelled the retry).
    bool EndBatch();

    // Gathers the writes of a scope. End() reports whether they reached the file;
    // a scope left without End() (an early return) still hands them over.
    class Batch
    {
    public:
        explicit Batch(platform::File* pFile);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        bool End();

    private:
        CIntDocFile* m_pFile;
    };

private:
    // The window starts small, for a reader that jumps from interview to interview,
    // and doubles up to kWindowMost while the reads keep going forward, so that a
    // pass over the whole file costs few reads and copies little twice.
    static constexpr std::int64_t kWindow = 1 << 16;
    static constexpr std::int64_t kWindowMost = 1 << 18;
    static constexpr std::int64_t kWindowBack = 1 << 14;
    // A sparse read's first guess at a block's size, and what it reads beyond the
    // last block's size in case the next is a little longer (its texts); a longer
    // one still has its rest read, after the bytes already read.
    static constexpr std::int64_t kSparseFirst = 1 << 10;
    static constexpr std::int64_t kSparseSlack = 16;
    // Planned blocks read ahead at once.
    static constexpr std::size_t kAheadBatch = 128;
    // Gathered bytes beyond this go to the file before more are taken.
    static constexpr std::size_t kGatherLimit = 1 << 20;

    static constexpr std::int64_t kFenceLead = 8; // a block lead

    bool SeekInner(std::int64_t pos);
    // Writes the fence's lead and flushes it, so that no block appended after it
    // reaches the disk before it does.
    bool WriteFence();
    // Fills the window around the position; a sparse one with `want` bytes from it at least.
    bool Fill(std::int64_t want);
    // Puts the block at pos, when the sparse pass planned it, in the window from
    // the batch read ahead (reading the next batch when pos lies past this one):
    // how many bytes of it the window holds, 0 when none.
    std::int64_t TakeAhead(std::int64_t pos);
    bool ReadAhead(std::int64_t pos);
    void DropAhead()
    {
        m_ahead.clear();
        m_aheadNext = 0;
    }
    // Reads n bytes from start into the window, what the last window [oldStart,
    // oldEnd) held of them moved to the front instead of read again: how many it
    // holds, -1 when the file refused the read.
    std::int64_t Load(std::int64_t start, std::int64_t n, std::int64_t oldStart, std::int64_t oldEnd);
    void Drop()
    {
        m_windowLen = 0;
        ++m_nGeneration;
    }
    // Writes the gathered bytes; false (bytes kept) when the file refuses them.
    bool Push();
    bool WriteInner(const void* buf, std::int64_t count);
    bool OverlapsGathered(std::int64_t from, std::int64_t count) const
    {
        return !m_gather.empty() && from + count > m_gatherStart;
    }

    std::unique_ptr<platform::File> m_pInner;
    std::int64_t m_length;
    std::int64_t m_pos = 0;
    std::int64_t m_innerPos = -1; // where the inner file stands, -1 unknown
    std::int64_t m_start = 0; // file offset of the window
    std::vector<char> m_window;
    std::int64_t m_windowLen = 0;
    std::int64_t m_windowSize = kWindow; // the size of the next fill
    std::int64_t m_passEnd = -1;
    bool m_bSparse = false;
    std::int64_t m_sparseSize = kSparseFirst; // the size of the next sparse fill
    // A sparse pass's planned block positions in file order, the first not read
    // ahead yet, and the batch read ahead: each block's position and the bytes read
    // of it (-1: the read failed), in rooms of m_aheadRoom bytes.
    struct AheadBlock
    {
        std::int64_t pos;
        std::int64_t got;
    };
    std::vector<std::int64_t> m_plan;
    std::size_t m_planNext = 0;
    std::vector<AheadBlock> m_ahead;
    std::size_t m_aheadNext = 0;
    std::int64_t m_aheadRoom = 0;
    std::vector<char> m_aheadBytes;
    std::vector<platform::ReadPiece> m_pieces;
    std::uint64_t m_nGeneration = 0;
    int m_nBatch = 0;
    std::vector<char> m_gather;
    std::int64_t m_gatherStart = 0; // file offset of the gathered bytes
    std::int64_t m_fence = -1; // where the torn bytes begin, -1 none
};
