#pragma once
// A multicast notification without arguments. Connect gives a handle that
// disconnects when it dies; a handler that throws is reported and the rest
// still run; handlers may connect or disconnect during a raise (a handler
// connected during a raise first runs at the next one).
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/ServiceLog.h"

namespace Engine::Services {

class Signal {
    struct Slot {
        uint64_t id;
        std::function<void()> fn;
    };
    struct Slots {
        std::vector<Slot> list;
        uint64_t next = 1;
    };

public:
    class Connection {
    public:
        Connection() = default;
        Connection(Connection&&) noexcept = default;
        Connection& operator=(Connection&& o) noexcept {
            if (this != &o) {
                Disconnect();
                m_slots = std::move(o.m_slots);
                m_id = o.m_id;
            }
            return *this;
        }
        ~Connection() { Disconnect(); }
        void Disconnect() {
            if (auto s = m_slots.lock())
                std::erase_if(s->list, [&](const Slot& slot) { return slot.id == m_id; });
            m_slots.reset();
        }
        bool Connected() const { return !m_slots.expired(); }

    private:
        friend class Signal;
        std::weak_ptr<Slots> m_slots;
        uint64_t m_id = 0;
    };

    [[nodiscard]] Connection Connect(std::function<void()> fn) {
        Connection c;
        c.m_id = m_slots->next++;
        c.m_slots = m_slots;
        m_slots->list.push_back({c.m_id, std::move(fn)});
        return c;
    }

    void Raise(const LogSink& log = {}) const {
        auto held = m_slots;  // handlers may drop the signal's owner
        std::vector<uint64_t> ids;
        ids.reserve(held->list.size());
        for (const auto& s : held->list) ids.push_back(s.id);
        for (uint64_t id : ids) {
            auto it =
                std::find_if(held->list.begin(), held->list.end(), [&](const Slot& s) { return s.id == id; });
            if (it == held->list.end()) continue;  // disconnected by an earlier handler
            auto fn = it->fn;
            try {
                fn();
            } catch (const std::exception& e) {
                Report(log, LogLevel::Error, std::string("Handler failed: ") + e.what());
            } catch (...) {
                Report(log, LogLevel::Error, "Handler failed");
            }
        }
    }

    std::size_t Count() const { return m_slots->list.size(); }

private:
    std::shared_ptr<Slots> m_slots = std::make_shared<Slots>();
};

}  // namespace Engine::Services
