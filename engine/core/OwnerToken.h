#pragma once
// Identity of something that owns routines, timed calls and tracked event
// listeners. Destroying the token (its owner going away) stops all of them
// at once; StopAll() does the same and keeps the token usable.
#include <cstdint>
#include <memory>
#include <utility>

namespace Oradun::Engine {

class EngineContext;

namespace detail {
struct OwnerHub;
}

class OwnerToken {
public:
    // An empty token owns nothing; routines and calls given it belong to the
    // context itself.
    OwnerToken() = default;
    explicit OwnerToken(EngineContext& ctx);
    OwnerToken(OwnerToken&& o) noexcept
        : m_hub(std::move(o.m_hub)), m_id(std::exchange(o.m_id, 0)), m_alive(std::move(o.m_alive)) {}
    OwnerToken& operator=(OwnerToken&& o) noexcept;
    OwnerToken(const OwnerToken&) = delete;
    OwnerToken& operator=(const OwnerToken&) = delete;
    ~OwnerToken();

    // 0 for an empty token.
    uint64_t Id() const { return m_id; }
    // Expires when the token dies; pass it to Event::AddListener.
    std::weak_ptr<const void> Lifetime() const { return m_alive; }
    // Stops every routine and cancels every timed call of this owner.
    void StopAll() const;

private:
    std::weak_ptr<detail::OwnerHub> m_hub;
    uint64_t m_id = 0;
    std::shared_ptr<const char> m_alive;
};

}  // namespace Oradun::Engine
