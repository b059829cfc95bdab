// ReadRing: io_uring set up by hand (the three shared mappings, the entries, the two heads and tails).
#include "platform/ReadRing.h"

#include "platform/File.h"

#if defined(__linux__) && __has_include(<linux/io_uring.h>)
#define VEK_READ_RING 1
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#endif

namespace platform {

#if defined(VEK_READ_RING)

namespace {

// Entries handed over at once: a check of every interview's trailer reads them in
// batches of this many, one call of the kernel each.
constexpr unsigned kRingEntries = 128;

unsigned LoadAcquire(const unsigned* p)
{
    return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}

void StoreRelease(unsigned* p, unsigned v)
{
    __atomic_store_n(p, v, __ATOMIC_RELEASE);
}

int Enter(int fd, unsigned nSubmit, unsigned nWait, unsigned flags)
{
    return static_cast<int>(::syscall(__NR_io_uring_enter, fd, nSubmit, nWait, flags, nullptr, 0));
}

} // namespace

std::unique_ptr<ReadRing> ReadRing::Make()
{
    io_uring_params params {};
    const int fd = static_cast<int>(::syscall(__NR_io_uring_setup, kRingEntries, &params));
    if (fd < 0)
        return nullptr;
    std::unique_ptr<ReadRing> ring(new ReadRing);
    ring->m_fd = fd;
    ring->m_pid = static_cast<int>(::getpid());
    ring->m_nEntries = params.sq_entries;
    // Older kernels map the submission and completion rings apart; one mapping
    // of the larger size serves both only where the kernel says so.
    const std::size_t nSq = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    const std::size_t nCq = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    if ((params.features & IORING_FEAT_SINGLE_MMAP) == 0)
        return nullptr;
    ring->m_nRingBytes = std::max(nSq, nCq);
    void* pRing = ::mmap(nullptr, ring->m_nRingBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd,
        IORING_OFF_SQ_RING);
    if (pRing == MAP_FAILED)
        return nullptr;
    ring->m_pRing = pRing;
    ring->m_nEntryBytes = params.sq_entries * sizeof(io_uring_sqe);
    void* pEntries = ::mmap(
        nullptr, ring->m_nEntryBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQES);
    if (pEntries == MAP_FAILED)
        return nullptr;
    ring->m_pEntries = pEntries;
    auto* base = static_cast<char*>(pRing);
    ring->m_sqHead = reinterpret_cast<unsigned*>(base + params.sq_off.head);
    ring->m_sqTail = reinterpret_cast<unsigned*>(base + params.sq_off.tail);
    ring->m_sqMask = reinterpret_cast<unsigned*>(base + params.sq_off.ring_mask);
    ring->m_sqArray = reinterpret_cast<unsigned*>(base + params.sq_off.array);
    ring->m_cqHead = reinterpret_cast<unsigned*>(base + params.cq_off.head);
    ring->m_cqTail = reinterpret_cast<unsigned*>(base + params.cq_off.tail);
    ring->m_cqMask = reinterpret_cast<unsigned*>(base + params.cq_off.ring_mask);
    ring->m_cqes = base + params.cq_off.cqes;
    return ring;
}

ReadRing::~ReadRing()
{
    if (m_pEntries)
        ::munmap(m_pEntries, m_nEntryBytes);
    if (m_pRing)
        ::munmap(m_pRing, m_nRingBytes);
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ReadRing::Usable() const
{
    return !m_bBroken && m_pid == static_cast<int>(::getpid());
}

void ReadRing::Read(int fd, ReadPiece* pieces, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        pieces[i].got = -1;
    auto* entries = static_cast<io_uring_sqe*>(m_pEntries);
    for (std::size_t from = 0; from < n && !m_bBroken;) {
        // Every entry of the last batch has been taken by the kernel and answered.
        unsigned tail = *m_sqTail;
        if (LoadAcquire(m_sqHead) != tail) {
            m_bBroken = true;
            break;
        }
        unsigned nQueued = 0;
        for (; nQueued < m_nEntries && from + nQueued < n; ++nQueued) {
            const ReadPiece& piece = pieces[from + nQueued];
            const unsigned at = tail & *m_sqMask;
            io_uring_sqe& e = entries[at];
            std::memset(&e, 0, sizeof e);
            e.opcode = IORING_OP_READ;
            e.fd = fd;
            e.off = static_cast<std::uint64_t>(piece.pos);
            e.addr = reinterpret_cast<std::uint64_t>(piece.buf);
            e.len = static_cast<std::uint32_t>(piece.count);
            e.user_data = from + nQueued;
            m_sqArray[at] = at;
            ++tail;
        }
        StoreRelease(m_sqTail, tail);
        SubmitAndReap(pieces, nQueued);
        from += nQueued;
    }
}

std::size_t ReadRing::SubmitAndReap(ReadPiece* pieces, unsigned nQueued)
{
    // Hands the entries over, then waits for as many answers as were taken. An
    // entry the kernel did not take stays in the queue unread, and the ring is
    // not used again; one it took is waited for, since its buffer is the caller's.
    unsigned nTaken = 0;
    while (nTaken < nQueued) {
        const int r = Enter(m_fd, nQueued - nTaken, nQueued - nTaken, IORING_ENTER_GETEVENTS);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            m_bBroken = true;
            break;
        }
        nTaken += static_cast<unsigned>(r);
    }
    auto* cqes = static_cast<io_uring_cqe*>(m_cqes);
    unsigned nReaped = 0;
    while (nReaped < nTaken) {
        unsigned head = *m_cqHead;
        const unsigned tail = LoadAcquire(m_cqTail);
        for (; head != tail; ++head, ++nReaped) {
            const io_uring_cqe& cqe = cqes[head & *m_cqMask];
            ReadPiece& piece = pieces[cqe.user_data];
            if (cqe.res >= 0 && cqe.res == piece.count)
                piece.got = cqe.res;
            else if (cqe.res == -EINVAL || cqe.res == -EOPNOTSUPP)
                m_bBroken = true; // a kernel without this read: alone from now on
        }
        StoreRelease(m_cqHead, head);
        if (nReaped >= nTaken)
            break;
        const int r = Enter(m_fd, 0, nTaken - nReaped, IORING_ENTER_GETEVENTS);
        if (r < 0 && errno != EINTR && errno != EAGAIN && errno != EBUSY) {
            // Cannot wait for what the kernel holds: the ring is given up, and its
            // file kept open, not to cut reads short under buffers still lent.
            m_bBroken = true;
            m_fd = -1;
            break;
        }
    }
    return nReaped;
}

#else

std::unique_ptr<ReadRing> ReadRing::Make()
{
    return nullptr;
}

ReadRing::~ReadRing() = default;

bool ReadRing::Usable() const
{
    return false;
}

void ReadRing::Read(int, ReadPiece* pieces, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        pieces[i].got = -1;
}

std::size_t ReadRing::SubmitAndReap(ReadPiece*, unsigned)
{
    return 0;
}

#endif

} // namespace platform
