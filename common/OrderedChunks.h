// COrderedChunks: work cut into numbered chunks, made on several threads and taken back in order.
#pragma once

#include "platform/Types.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A reader going through a whole data file hands runs of interviews to threads,
// each reading through a document of its own, and takes their results back in
// file order. A chunk is started only when its storage is free: the results
// waiting to be taken stay within two chunks per thread, whatever the file's size.
//
// T is a chunk's result; Reset() readies it for another chunk in the same storage.
// The taker makes the chunks no thread has started, so with no thread, or none whose
// open succeeded, it makes them all: the result never depends on the threads.
template <class T>
class COrderedChunks
{
public:
    // Makes chunk c into its result; runs on one thread at a time per maker.
    using Maker = std::function<void(UINT c, T& result)>;

    COrderedChunks(UINT nChunks, UINT nThreads)
        : m_state(std::make_unique<State>(nChunks, nThreads > 0 ? 2 * nThreads : 1))
    {
    }
    ~COrderedChunks() { Finish(); }
    COrderedChunks(const COrderedChunks&) = delete;
    COrderedChunks& operator=(const COrderedChunks&) = delete;

    // Starts a thread that first runs open(), in that thread, for its maker; an
    // empty maker (what it reads through did not open) leaves the chunks to the others.
    void Start(std::function<Maker()> open)
    {
        m_threads.emplace_back([s = m_state.get(), open = std::move(open)] { s->Run(open); });
    }

    // Chunk c's result. The taker makes it itself with makeHere when no thread has
    // started it yet (while the threads open, or when they are all busy further on);
    // otherwise it waits for the thread making it. An exception thrown while making
    // it is thrown here.
    T& Take(UINT c, const Maker& makeHere)
    {
        State& s = *m_state;
        Slot& slot = s.ring[c % s.nSlots];
        bool bMade = false;
        {
            std::unique_lock lock(s.mutex);
            s.made.wait(lock, [&] { return slot.bReady || s.nNext <= c; });
            bMade = slot.bReady;
            if (!bMade)
                s.nNext = c + 1;
        }
        if (!bMade)
            makeHere(c, slot.result);
        if (slot.error)
            std::rethrow_exception(slot.error);
        return slot.result;
    }

    // Chunk c's result has been used: its storage takes a chunk further on.
    void Done(UINT c)
    {
        State& s = *m_state;
        {
            const std::lock_guard lock(s.mutex);
            Slot& slot = s.ring[c % s.nSlots];
            slot.result.Reset();
            slot.error = nullptr;
            slot.bReady = false;
            s.nDone = c + 1;
        }
        // One storage is free, so one thread can start a chunk: waking every
        // waiting thread for it sent all but one back to sleep, a context switch
        // each, for every chunk taken.
        s.room.notify_one();
    }

    // Stops the threads once the chunk each is making is made; returns how many
    // threads had a maker.
    UINT Finish()
    {
        State& s = *m_state;
        {
            const std::lock_guard lock(s.mutex);
            s.bStop = true;
        }
        s.room.notify_all();
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
        return s.nMakers;
    }

private:
    struct Slot
    {
        T result;
        std::exception_ptr error;
        bool bReady = false;
    };

    // What the threads share, apart from this object, for as long as any runs.
    struct State
    {
        State(UINT nChunksIn, UINT nSlotsIn)
            : nSlots(nSlotsIn)
            , ring(std::make_unique<Slot[]>(nSlotsIn))
            , nChunks(nChunksIn)
        {
        }

        void Run(const std::function<Maker()>& open)
        {
            Maker make;
            try {
                make = open();
            } catch (...) {
                // What does not open leaves its chunks to the others.
                make = nullptr;
            }
            if (make) {
                {
                    const std::lock_guard lock(mutex);
                    ++nMakers;
                }
                for (;;) {
                    UINT c = 0;
                    {
                        std::unique_lock lock(mutex);
                        room.wait(lock, [&] { return bStop || nNext >= nChunks || nNext < nDone + nSlots; });
                        if (bStop || nNext >= nChunks)
                            break;
                        c = nNext++;
                    }
                    Slot& slot = ring[c % nSlots];
                    try {
                        make(c, slot.result);
                    } catch (...) {
                        slot.error = std::current_exception();
                    }
                    const bool bFailed = slot.error != nullptr;
                    {
                        const std::lock_guard lock(mutex);
                        slot.bReady = true;
                    }
                    made.notify_all();
                    if (bFailed)
                        break;
                }
            }
            // The maker goes in this thread, with what it reads through.
            make = nullptr;
        }

        const UINT nSlots;
        std::unique_ptr<Slot[]> ring; // a chunk's result in slot c % nSlots
        const UINT nChunks;
        std::mutex mutex;
        std::condition_variable made; // a chunk is ready
        std::condition_variable room; // a chunk's storage is free, or the threads stop
        UINT nNext = 0; // the next chunk to make
        UINT nDone = 0; // chunks taken and used
        UINT nMakers = 0; // threads whose open gave a maker
        bool bStop = false;
    };

    std::unique_ptr<State> m_state;
    std::vector<std::thread> m_threads;
};
