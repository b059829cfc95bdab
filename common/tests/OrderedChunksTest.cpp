// Tests of COrderedChunks: results taken in order whoever makes them, threads that do not open,
// errors thrown where the chunk is taken, and the bound on the chunks made ahead.
#include "common/OrderedChunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

struct Numbers
{
    std::vector<UINT> values;
    std::thread::id maker;
    void Reset() { values.clear(); }
};

// Chunk c holds c*3, c*3+1, c*3+2.
void Make(UINT c, Numbers& out)
{
    for (UINT i = 0; i < 3; ++i)
        out.values.push_back(c * 3 + i);
    out.maker = std::this_thread::get_id();
}

struct Case
{
    const char* name;
    UINT nChunks;
    UINT nThreads;
    UINT nOpening; // threads whose open gives a maker
};

class OrderedChunksTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(OrderedChunksTest, TakesEveryChunkInOrder)
{
    const Case& c = GetParam();
    COrderedChunks<Numbers> chunks(c.nChunks, c.nThreads);
    for (UINT t = 0; t < c.nThreads; ++t) {
        const bool bOpens = t < c.nOpening;
        chunks.Start([bOpens]() -> COrderedChunks<Numbers>::Maker {
            if (!bOpens)
                return nullptr;
            return Make;
        });
    }
    std::vector<UINT> all;
    UINT nHere = 0;
    for (UINT k = 0; k < c.nChunks; ++k) {
        const Numbers& n = chunks.Take(k, Make);
        all.insert(all.end(), n.values.begin(), n.values.end());
        if (n.maker == std::this_thread::get_id())
            ++nHere;
        chunks.Done(k);
    }
    EXPECT_EQ(chunks.Finish(), c.nOpening);
    ASSERT_EQ(all.size(), 3u * c.nChunks);
    for (UINT i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], i);
    // Without a thread that opened, every chunk is made by the taker.
    if (c.nOpening == 0) {
        EXPECT_EQ(nHere, c.nChunks);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderedChunksTest,
    ::testing::Values(Case { "NoThreads", 7, 0, 0 }, Case { "OneThread", 50, 1, 1 },
        Case { "FourThreads", 1000, 4, 4 }, Case { "NoneOpens", 20, 3, 0 },
        Case { "SomeOpen", 200, 4, 2 }, Case { "FewerChunksThanThreads", 2, 4, 4 },
        Case { "NoChunks", 0, 3, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrderedChunks, AnErrorMakingAChunkIsThrownWhereItIsTaken)
{
    for (const UINT nThreads : { 0u, 3u }) {
        SCOPED_TRACE(nThreads);
        const auto make = [](UINT c, Numbers& out) {
            if (c == 5)
                throw std::runtime_error("chunk 5");
            Make(c, out);
        };
        COrderedChunks<Numbers> chunks(10, nThreads);
        for (UINT t = 0; t < nThreads; ++t)
            chunks.Start([make]() -> COrderedChunks<Numbers>::Maker { return make; });
        for (UINT k = 0; k < 5; ++k) {
            EXPECT_EQ(chunks.Take(k, make).values.front(), 3 * k);
            chunks.Done(k);
        }
        EXPECT_THROW(chunks.Take(5, make), std::runtime_error);
        // Leaving at the error stops the threads.
    }
}

// The threads make at most two chunks per thread ahead of the one taken, however
// slowly the taker goes.
TEST(OrderedChunks, ChunksMadeAheadStayWithinTwoPerThread)
{
    constexpr UINT kThreads = 3;
    std::atomic<UINT> nStarted { 0 };
    std::atomic<UINT> nMostAhead { 0 };
    std::atomic<UINT> nTaken { 0 };
    const auto make = [&](UINT c, Numbers& out) {
        ++nStarted;
        const UINT nAhead = c + 1 - nTaken.load();
        UINT nMost = nMostAhead.load();
        while (nAhead > nMost && !nMostAhead.compare_exchange_weak(nMost, nAhead)) {
        }
        Make(c, out);
    };
    COrderedChunks<Numbers> chunks(100, kThreads);
    for (UINT t = 0; t < kThreads; ++t)
        chunks.Start([make]() -> COrderedChunks<Numbers>::Maker { return make; });
    for (UINT k = 0; k < 100; ++k) {
        chunks.Take(k, make);
        std::this_thread::yield();
        nTaken = k;
        chunks.Done(k);
    }
    chunks.Finish();
    EXPECT_EQ(nStarted.load(), 100u);
    EXPECT_LE(nMostAhead.load(), 2 * kThreads + 1);
}

} // namespace
