#pragma once
// The seats of one test battle, shared by the test reception server (which
// issues them when it sends a player to the battle) and the battle server
// (which admits a connection only on a seat's account id and connection
// token). Any thread.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "model/inventory/ItemVehicleStorageInitData.h"

namespace RcTest {

// One player admitted to the battle, as the reception side knows it.
struct BattleTicket {
    int32_t accountId = 0;  // [Limit: >= 1]
    std::string token;      // the connection token the login handed out; never logged
    std::string name;
    int32_t team = 1;
    int32_t xp = 0;
    // The account's robot with its mounted weapons; null: no equipment.
    std::shared_ptr<MMO::Common::Inventory::ItemVehicleStorageInitData> robot;
};

class BattleTickets {
public:
    // Seats at most; a battle holds far fewer players.
    static constexpr std::size_t kMaxTickets = 256;
    // [Units: bytes]
    static constexpr std::size_t kMaxTokenLength = 128;

    // A fresh random connection token (32 hexadecimal digits).
    static std::string NewToken() {
        static thread_local std::mt19937_64 rng{std::random_device{}()};
        static constexpr char kHex[] = "0123456789abcdef";
        std::string out;
        for (int i = 0; i < 2; ++i) {
            uint64_t v = rng();
            for (int d = 0; d < 16; ++d, v >>= 4) out.push_back(kHex[v & 15]);
        }
        return out;
    }

    // Issues (or replaces, unused again) the seat of ticket.accountId. False
    // for an account id below 1, an empty or over-long token, or a full
    // registry.
    bool Issue(BattleTicket ticket) {
        if (ticket.accountId < 1 || ticket.token.empty() || ticket.token.size() > kMaxTokenLength)
            return false;
        std::lock_guard lock(m_mutex);
        auto it = m_seats.find(ticket.accountId);
        if (it == m_seats.end() && m_seats.size() >= kMaxTickets) return false;
        m_seats[ticket.accountId] = Seat{std::move(ticket), false};
        return true;
    }

    // The battle server's check: the seat of accountId when token is its
    // token and the seat has not been taken yet; it is taken from then on
    // (a token admits one connection). None otherwise.
    std::optional<BattleTicket> Redeem(int32_t accountId, const std::string& token) {
        std::lock_guard lock(m_mutex);
        auto it = m_seats.find(accountId);
        if (it == m_seats.end() || it->second.taken || !SameText(it->second.ticket.token, token))
            return std::nullopt;
        it->second.taken = true;
        return it->second.ticket;
    }

    // Drops the seat of accountId; false when there is none.
    bool Revoke(int32_t accountId) {
        std::lock_guard lock(m_mutex);
        return m_seats.erase(accountId) > 0;
    }

    std::optional<BattleTicket> Find(int32_t accountId) const {
        std::lock_guard lock(m_mutex);
        auto it = m_seats.find(accountId);
        if (it == m_seats.end()) return std::nullopt;
        return it->second.ticket;
    }
    bool Taken(int32_t accountId) const {
        std::lock_guard lock(m_mutex);
        auto it = m_seats.find(accountId);
        return it != m_seats.end() && it->second.taken;
    }
    std::size_t Count() const {
        std::lock_guard lock(m_mutex);
        return m_seats.size();
    }

private:
    struct Seat {
        BattleTicket ticket;
        bool taken = false;
    };
    // Compares without stopping at the first difference.
    static bool SameText(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        unsigned char diff = 0;
        for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
        return diff == 0;
    }

    mutable std::mutex m_mutex;
    std::map<int32_t, Seat> m_seats;
};

}  // namespace RcTest
