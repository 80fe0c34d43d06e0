// Slab storage of components. The passes walk components in list order;
// taken from the general heap they lie between their objects (a few hundred
// bytes apart), and a pass over 10,000 of them costs about half again as
// much as over components that lie together. Components are made and
// destroyed on the main thread only; the slabs belong to that thread and
// are kept for its life (bounded by the most components alive at once).
// Under AddressSanitizer the general heap is used, so it sees every block.
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/scene/Component.h"

namespace Oradun::Engine {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Sizes up to this go to a slab, in steps of kGranule. [Limit: bytes]
constexpr std::size_t kGranule = 16;
constexpr std::size_t kMaxPooled = 512;
constexpr std::size_t kClasses = kMaxPooled / kGranule;
// Bytes of one slab. [Limit: bytes]
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

class Pool {
public:
    void* Take(std::size_t size) {
        const std::size_t c = (size + kGranule - 1) / kGranule - 1;
        if (FreeBlock* b = m_free[c]) {
            m_free[c] = b->next;
            return b;
        }
        const std::size_t block = (c + 1) * kGranule;
        if (m_left[c] < block) {
            m_slabs.emplace_back(new (std::align_val_t(alignof(std::max_align_t))) std::byte[kSlabBytes]);
            m_next[c] = m_slabs.back().get();
            m_left[c] = kSlabBytes;
        }
        void* p = m_next[c];
        m_next[c] += block;
        m_left[c] -= block;
        return p;
    }
    void Give(void* p, std::size_t size) {
        const std::size_t c = (size + kGranule - 1) / kGranule - 1;
        auto* b = static_cast<FreeBlock*>(p);
        b->next = m_free[c];
        m_free[c] = b;
    }

private:
    struct SlabDelete {
        void operator()(std::byte* p) const {
            ::operator delete[](p, std::align_val_t(alignof(std::max_align_t)));
        }
    };
    FreeBlock* m_free[kClasses] = {};
    std::byte* m_next[kClasses] = {};
    std::size_t m_left[kClasses] = {};
    std::vector<std::unique_ptr<std::byte[], SlabDelete>> m_slabs;
};

Pool& ThreadPool() {
    thread_local Pool pool;
    return pool;
}

}  // namespace

void* Component::operator new(std::size_t size) {
    if (!kPooled || size == 0 || size > kMaxPooled) return ::operator new(size);
    return ThreadPool().Take(size);
}

void Component::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (!kPooled || size == 0 || size > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    ThreadPool().Give(p, size);
}

}  // namespace Oradun::Engine
