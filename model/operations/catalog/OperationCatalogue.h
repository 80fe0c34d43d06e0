#pragma once
// The one table of all operations: code, class, route (sending and receiving
// side), delivery and whether a client connection registers it. It follows
// the EType list, whose member names are the class names, so every code has
// exactly one class; everything else is checked when compiling. The table
// lives in one unit: building it instantiates every record's reader and
// writer, which costs each includer a minute and gigabytes if inline.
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

// Every operation in code order.
extern const std::array<OperationEntry, kOperationCodeCount - 2> kOperationList;
// Indexed by code; a reserved code has an entry without operation.
extern const std::array<OperationEntry, kOperationCodeCount> kOperationTable;

// The entry of a code as it arrives (any byte); an entry without operation
// for a reserved or unknown code.
const OperationEntry& OperationEntryOf(uint8_t code);

// The start-up check: every class made from the table reports its code, and
// a default request and response each survive a write and a read. Returns
// the problems found, one line each.
std::vector<std::string> CheckOperationCatalogue();

}  // namespace MMO::Common::Operations
