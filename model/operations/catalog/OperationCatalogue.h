#pragma once
// The one table of all operations: code, class, route (sending and receiving
// side), delivery and whether a client connection registers it. It follows
// the EType list, whose member names are the class names, so every code has
// exactly one class; everything else is checked when compiling.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/operations/catalog/BoxOperations.h"
#include "model/operations/catalog/ChatOperations.h"
#include "model/operations/catalog/ClanOperations.h"
#include "model/operations/catalog/DownloadOperations.h"
#include "model/operations/catalog/FriendOperations.h"
#include "model/operations/catalog/GameServerOperations.h"
#include "model/operations/catalog/LoginOperations.h"
#include "model/operations/catalog/MatchOperations.h"
#include "model/operations/catalog/PlayerOperations.h"
#include "model/operations/catalog/RewardOperations.h"
#include "model/operations/catalog/ServerOperations.h"
#include "model/operations/catalog/ShopOperations.h"
#include "model/operations/catalog/StatsOperations.h"
#include "model/operations/catalog/UpgradeOperations.h"

namespace MMO::Common::Operations {

// [Limit: 0..86] One past the highest operation code.
inline constexpr std::size_t kOperationCodeCount = 87;

// What the catalogue knows of one code.
struct OperationEntry {
    EType code{};
    std::string_view name;  // the class; empty for a reserved code
    EOperationRoute route{};
    MMO::Network::Delivery delivery{};
    bool clientRegisters = false;
    // The operation and its two records, made and read without naming the
    // class (start-up check, tests, fuzzing). Readers throw the serializer's
    // errors on a malformed body.
    std::shared_ptr<BaseOperation> (*create)() = nullptr;
    std::shared_ptr<OperationData> (*newRequest)() = nullptr;
    std::shared_ptr<OperationData> (*newResponse)() = nullptr;
    std::shared_ptr<OperationData> (*readRequest)(std::span<const uint8_t>, int32_t) = nullptr;
    std::shared_ptr<OperationData> (*readResponse)(std::span<const uint8_t>, int32_t) = nullptr;

    constexpr bool HasOperation() const { return create != nullptr; }
    constexpr bool Reliable() const { return delivery != MMO::Network::Delivery::Sequenced; }
};

namespace detail {

template <class Op>
std::shared_ptr<BaseOperation> CreateOperation() {
    return std::make_shared<Op>();
}
template <class R>
std::shared_ptr<OperationData> NewRecord() {
    return std::make_shared<R>();
}
template <class R>
std::shared_ptr<OperationData> ReadRecord(std::span<const uint8_t> data, int32_t offset) {
    return OperationData::From<R>(data, offset);
}

template <class Op>
constexpr OperationEntry EntryOf(std::string_view name) {
    static_assert(std::is_base_of_v<OperationData, typename Op::Request> &&
                      std::is_base_of_v<OperationData, typename Op::Response>,
                  "operation records derive from OperationData");
    return OperationEntry{Op::kType,
                          name,
                          Op::kRoute,
                          Op::kDelivery,
                          Op::kClientRegisters,
                          &CreateOperation<Op>,
                          &NewRecord<typename Op::Request>,
                          &NewRecord<typename Op::Response>,
                          &ReadRecord<typename Op::Request>,
                          &ReadRecord<typename Op::Response>};
}

}  // namespace detail

// Every operation in code order.
#define RC_OPERATION_ENTRY_(name, value) detail::EntryOf<name>(#name),
inline constexpr std::array kOperationList{RC_ETYPE_LIST(RC_OPERATION_ENTRY_)};
#undef RC_OPERATION_ENTRY_

// A class bound to another code than the one its name gives fails here.
#define RC_OPERATION_CODE_CHECK_(name, value) \
    static_assert(name::kType == EType::name, "operation class " #name " is bound to another code");
RC_ETYPE_LIST(RC_OPERATION_CODE_CHECK_)
#undef RC_OPERATION_CODE_CHECK_

namespace detail {

constexpr bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// A class named with a route prefix travels that route; one named without
// goes from a client to the reception or the game server. Cl2Sv_BuyGolds is
// named for the game server and travels to the reception server.
constexpr bool RouteAgreesWithName(const OperationEntry& e) {
    if (e.name == "Cl2Sv_BuyGolds") return e.route == EOperationRoute::Cl2Rc;
    for (const auto& r : Oradun::Enums::Entries<EOperationRoute>()) {
        const std::string_view prefix = r.name;
        if (StartsWith(e.name, prefix) && e.name.size() > prefix.size() && e.name[prefix.size()] == '_')
            return e.route == r.value;
    }
    return e.route == EOperationRoute::Cl2Rc || e.route == EOperationRoute::Cl2Sv;
}

constexpr std::array<OperationEntry, kOperationCodeCount> BuildTable() {
    std::array<OperationEntry, kOperationCodeCount> table{};
    for (std::size_t i = 0; i < kOperationCodeCount; ++i) table[i].code = EType(i);
    for (const auto& e : kOperationList) table[static_cast<std::size_t>(e.code)] = e;
    return table;
}

constexpr bool CodesUniqueAndInRange() {
    std::array<bool, kOperationCodeCount> seen{};
    for (const auto& e : kOperationList) {
        const auto i = static_cast<std::size_t>(e.code);
        if (i >= kOperationCodeCount || seen[i]) return false;
        seen[i] = true;
    }
    return true;
}

constexpr bool RoutesAgreeWithNames() {
    for (const auto& e : kOperationList)
        if (!RouteAgreesWithName(e)) return false;
    return true;
}

// Movement and aim alone go sequenced.
constexpr bool OnlyMovementIsSequenced() {
    for (const auto& e : kOperationList) {
        const bool movement = e.code == EType::Move || e.code == EType::LookToPoint;
        if (e.Reliable() == movement) return false;
        if (e.delivery != MMO::Network::Delivery::ReliableOrdered &&
            e.delivery != MMO::Network::Delivery::Sequenced)
            return false;
    }
    return true;
}

constexpr std::size_t CountOf(EOperationRoute route, bool clientRegisters) {
    std::size_t n = 0;
    for (const auto& e : kOperationList)
        if (e.route == route && e.clientRegisters == clientRegisters) ++n;
    return n;
}

}  // namespace detail

// Indexed by code; a reserved code has an entry without operation.
inline constexpr std::array<OperationEntry, kOperationCodeCount> kOperationTable = detail::BuildTable();

static_assert(detail::CodesUniqueAndInRange(), "an operation code is taken twice or lies out of range");
static_assert(kOperationList.size() == kOperationCodeCount - 2,
              "every code but the two reserved has a class");
static_assert(!kOperationTable[37].HasOperation() && !kOperationTable[59].HasOperation(),
              "codes 37 and 59 are reserved");
static_assert(detail::RoutesAgreeWithNames(), "an operation's route disagrees with its name prefix");
static_assert(detail::OnlyMovementIsSequenced(), "only Move and LookToPoint go sequenced");
// What the client's connections register: the reception connection every
// client-to-reception operation, the game-server connection all but
// ExitWorld, the stats connection its two; nobody the others.
static_assert(detail::CountOf(EOperationRoute::Cl2Rc, true) == 58 &&
              detail::CountOf(EOperationRoute::Cl2Rc, false) == 0);
static_assert(detail::CountOf(EOperationRoute::Cl2Sv, true) == 19 &&
              detail::CountOf(EOperationRoute::Cl2Sv, false) == 1);
static_assert(detail::CountOf(EOperationRoute::Cl2St, true) == 2);
static_assert(detail::CountOf(EOperationRoute::Sv2Rc, false) == 4 &&
              detail::CountOf(EOperationRoute::Sv2Rc, true) == 0);
static_assert(detail::CountOf(EOperationRoute::Cmd2Rc, false) == 1 &&
              detail::CountOf(EOperationRoute::Cmd2Rc, true) == 0);

inline constexpr OperationEntry kNoOperationEntry{};

// The entry of a code as it arrives (any byte); an entry without operation
// for a reserved or unknown code.
constexpr const OperationEntry& OperationEntryOf(uint8_t code) {
    return code < kOperationCodeCount ? kOperationTable[code] : kNoOperationEntry;
}

// The start-up check: every class made from the table reports its code, and
// a default request and response each survive a write and a read. Returns
// the problems found, one line each.
std::vector<std::string> CheckOperationCatalogue();

}  // namespace MMO::Common::Operations
