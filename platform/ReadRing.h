// ReadRing: many reads of one file handed to the kernel in one call (io_uring), where the system offers it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

struct ReadPiece;

// A submission and completion ring of the file handle it is given, made by Make
// and used by one thread at a time. A system without io_uring, or one that
// refuses it (a container's filter, a sysctl), gives none, and the caller reads
// piece by piece; so does a process forked from the one that made the ring,
// whose queues the two would share.
class ReadRing
{
public:
    static std::unique_ptr<ReadRing> Make();
    ~ReadRing();
    ReadRing(const ReadRing&) = delete;
    ReadRing& operator=(const ReadRing&) = delete;

    // Reads each piece of fd, setting its got to the bytes read when the whole
    // count came; a piece the ring could not read whole (the end of the file, an
    // error, a ring the kernel refused) keeps got at -1 for the caller to read
    // again by itself. Returns only once the kernel is done with every buffer.
    void Read(int fd, ReadPiece* pieces, std::size_t n);
    // False once the kernel refused the ring's reads: the caller reads alone.
    bool Usable() const;

private:
    ReadRing() = default;
    // Hands the queued entries to the kernel and waits for all of them.
    std::size_t SubmitAndReap(ReadPiece* pieces, unsigned nQueued);

    int m_fd = -1;
    int m_pid = 0;
    bool m_bBroken = false;
    unsigned m_nEntries = 0;
    void* m_pRing = nullptr;
    std::size_t m_nRingBytes = 0;
    void* m_pEntries = nullptr;
    std::size_t m_nEntryBytes = 0;
    unsigned* m_sqHead = nullptr;
    unsigned* m_sqTail = nullptr;
    unsigned* m_sqMask = nullptr;
    unsigned* m_sqArray = nullptr;
    unsigned* m_cqHead = nullptr;
    unsigned* m_cqTail = nullptr;
    unsigned* m_cqMask = nullptr;
    void* m_cqes = nullptr;
};

} // namespace platform
