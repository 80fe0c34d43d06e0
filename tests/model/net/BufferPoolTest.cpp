// Received messages' buffers come back to their pool when their last holder
// lets go, from any thread, and are handed out again without allocating.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "model/net/BufferPool.h"

namespace {

using MMO::Network::BufferPool;
using MMO::Network::ByteBuffer;

TEST(BufferPoolTest, ABufferComesBackWhenItsLastHolderLetsGoAndIsReused) {
    auto pool = BufferPool::Create();
    const std::vector<uint8_t> bytes{1, 2, 3, 4, 5};
    ByteBuffer first = pool->Make(bytes.data(), bytes.size());
    EXPECT_EQ(*first, bytes);
    ByteBuffer copy = first;
    first.reset();
    EXPECT_EQ(pool->FreeBuffers(), 0u);  // still held
    // The address is kept to recognise the storage later. Two bytes fit where five were, so reuse
    // needs no new allocation.
    const auto* storage = copy->data();
    copy.reset();
    EXPECT_EQ(pool->FreeBuffers(), 1u);

    // The same storage, with the new bytes only.
    const std::vector<uint8_t> shorter{9, 8};
    ByteBuffer again = pool->Make(shorter.data(), shorter.size());
    EXPECT_EQ(*again, shorter);
    EXPECT_EQ(again->data(), storage);
    EXPECT_EQ(pool->FreeBuffers(), 0u);
}

TEST(BufferPoolTest, LargeBuffersAreFreedAndBuffersOutliveTheirPoolsOwner) {
    auto pool = BufferPool::Create();
    const std::vector<uint8_t> large(BufferPool::kMaxKeptCapacity + 1, 7);
    // One byte over the limit is enough: the buffer is freed on release and not kept.
    pool->Make(large.data(), large.size()).reset();
    EXPECT_EQ(pool->FreeBuffers(), 0u);

    ByteBuffer kept = pool->Make(large.data(), 3);
    std::weak_ptr<BufferPool> weak = pool;
    // A buffer shares ownership of its pool, so it always has somewhere to return to. The pool
    // goes when the last buffer does.
    pool.reset();
    EXPECT_FALSE(weak.expired());  // the buffer holds it
    EXPECT_EQ(kept->size(), 3u);
    kept.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(BufferPoolTest, BuffersReleasedOnOtherThreadsAreKeptBounded) {
    auto pool = BufferPool::Create();
    const uint8_t byte = 42;
    std::vector<ByteBuffer> made;
    for (std::size_t i = 0; i < BufferPool::kMaxKept + 10; ++i) made.push_back(pool->Make(&byte, 1));
    std::vector<std::thread> threads;
    // Rounded up so that four ranges cover everything. With 42 buffers, per is 11: three threads
    // release 11 each and the last one 9, stopped by the size check.
    const std::size_t per = made.size() / 4 + 1;
    for (std::size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&made, t, per] {
            for (std::size_t i = t * per; i < made.size() && i < (t + 1) * per; ++i) made[i].reset();
        });
    }
    for (auto& t : threads) t.join();
    // Ten buffers more than the pool keeps were released, and the surplus is freed.
    EXPECT_EQ(pool->FreeBuffers(), BufferPool::kMaxKept);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(*pool->Make(&byte, 1), std::vector<uint8_t>{42});
}

}  // namespace
