/*
 * Copies message bytes into recycled vectors and hands them out as shared pointers whose deleter
 * and allocator both lead back to the pool. Make takes a vector from one free list and lets the
 * shared count draw its memory from the other; when the last holder lets go, the vector returns
 * through GiveBack and the count's memory through GiveBlock. One mutex covers both lists and is
 * held for list operations only, so heap calls and byte copies run outside it.
 */
#include "model/net/BufferPool.h"

#include <new>

namespace MMO::Network {

// Holds the pool, so that the pool outlives every buffer it gave out.
struct BufferPool::Recycle {
    std::shared_ptr<BufferPool> pool;
    void operator()(const std::vector<uint8_t>* buffer) const {
        pool->GiveBack(const_cast<std::vector<uint8_t>*>(buffer));
    }
};

// Places a buffer's shared count in a reused block.
template <class T>
struct BufferPool::BlockAllocator {
    using value_type = T;
    // Needed besides the reference in Recycle: while weak references remain, the block comes back
    // later than the buffer, and deallocate must still find the pool.
    std::shared_ptr<BufferPool> pool;
    explicit BlockAllocator(std::shared_ptr<BufferPool> p) : pool(std::move(p)) {}
    template <class U>
    BlockAllocator(const BlockAllocator<U>& other) : pool(other.pool) {}  // NOLINT: rebinding
    T* allocate(std::size_t n) { return static_cast<T*>(pool->TakeBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { pool->GiveBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockAllocator<U>& other) const {
        return pool == other.pool;
    }
};

BufferPool::BufferPool() {
    // Room for all that is kept, so that giving back never allocates.
    m_buffers.reserve(kMaxKept);
    m_blocks.reserve(kMaxKept);
}

BufferPool::~BufferPool() {
    for (auto* buffer : m_buffers) delete buffer;
    for (void* block : m_blocks) ::operator delete(block);
}

ByteBuffer BufferPool::Make(const uint8_t* data, std::size_t size) {
    std::unique_ptr<std::vector<uint8_t>> buffer;
    {
        std::lock_guard lock(m_mutex);
        if (!m_buffers.empty()) {
            buffer.reset(m_buffers.back());
            m_buffers.pop_back();
        }
    }
    if (!buffer) buffer = std::make_unique<std::vector<uint8_t>>();
    buffer->assign(data, data + size);
    auto self = shared_from_this();
    // On failure the shared count's constructor hands the buffer to Recycle.
    return ByteBuffer(buffer.release(), Recycle{self}, BlockAllocator<char>(self));
}

std::size_t BufferPool::FreeBuffers() const {
    std::lock_guard lock(m_mutex);
    return m_buffers.size();
}

void BufferPool::GiveBack(std::vector<uint8_t>* buffer) {
    std::unique_ptr<std::vector<uint8_t>> owned(buffer);
    // clear() keeps the capacity, so without this test one huge message would tie up its memory
    // for good; a capacity of 20000 is over 16384 and is freed here.
    if (owned->capacity() > kMaxKeptCapacity) return;
    owned->clear();
    std::lock_guard lock(m_mutex);
    if (m_buffers.size() >= kMaxKept) return;
    m_buffers.push_back(owned.release());
}

void* BufferPool::TakeBlock(std::size_t size) {
    {
        std::lock_guard lock(m_mutex);
        // Until a first block has come back m_blockSize is 0, so requests fall through to operator
        // new.
        if (size == m_blockSize && !m_blocks.empty()) {
            void* block = m_blocks.back();
            m_blocks.pop_back();
            return block;
        }
    }
    return ::operator new(size);
}

void BufferPool::GiveBlock(void* block, std::size_t size) {
    {
        std::lock_guard lock(m_mutex);
        // The first block returned fixes the size for the pool's lifetime; blocks of another size
        // go straight to operator delete.
        if (m_blockSize == 0) m_blockSize = size;
        if (size == m_blockSize && m_blocks.size() < kMaxKept) {
            m_blocks.push_back(block);
            return;
        }
    }
    ::operator delete(block);
}

}  // namespace MMO::Network
