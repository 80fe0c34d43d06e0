#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "model/net/ByteBuffer.h"

namespace MMO::Network {

// Buffers for received messages, reused. A buffer and the shared count that
// holds it come back to the pool when the last holder lets go, on whatever
// thread that is, so a message allocates nothing once the pool holds as many
// buffers as are in flight. Buffers larger than kMaxKeptCapacity and those
// beyond kMaxKept are freed instead. Thread-safe; a buffer keeps its pool.
class BufferPool : public std::enable_shared_from_this<BufferPool> {
public:
    static constexpr std::size_t kMaxKept = 1024;
    static constexpr std::size_t kMaxKeptCapacity = 16 * 1024;  // [Units: bytes]

    static std::shared_ptr<BufferPool> Create() { return std::shared_ptr<BufferPool>(new BufferPool()); }
    ~BufferPool();
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    // A buffer holding a copy of size bytes from data.
    ByteBuffer Make(const uint8_t* data, std::size_t size);

    // Kept for reuse (tests).
    std::size_t FreeBuffers() const;

private:
    struct Recycle;
    template <class T>
    struct BlockAllocator;

    BufferPool();
    void GiveBack(std::vector<uint8_t>* buffer);
    void* TakeBlock(std::size_t size);
    void GiveBlock(void* block, std::size_t size);

    mutable std::mutex m_mutex;
    std::vector<std::vector<uint8_t>*> m_buffers;  // under m_mutex
    // The shared counts' blocks, all of one size.
    std::vector<void*> m_blocks;  // under m_mutex
    std::size_t m_blockSize = 0;  // under m_mutex
};

}  // namespace MMO::Network
