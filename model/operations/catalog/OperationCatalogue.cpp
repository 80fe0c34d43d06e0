/*
 * Builds the table that leads from an operation code to what is needed to handle that operation:
 * its name, route, delivery and the functions that create or read its records. RC_ETYPE_LIST is
 * expanded into one entry per operation class, and each entry is then placed at the index of its
 * code. Compile-time checks stop the build when codes, routes or delivery break the rules below.
 * CheckOperationCatalogue covers at run time what needs real objects: the code an operation
 * reports and the round trip of its records.
 */
#include "model/operations/catalog/OperationCatalogue.h"

#include <exception>

namespace MMO::Common::Operations {

namespace detail {

// Hides the concrete class behind a base pointer, so the instances for all operations share one
// function type and fit the same table field.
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
    // The values are matched by position. The two NewRecord pointers have the same type, as do the
    // two ReadRecord pointers, so swapping a request with its response would still compile.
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

// The list's name serves as both class and text: Move becomes detail::EntryOf<Move>("Move"). The
// text is a string literal, so the view kept in the entry stays valid for the whole run.
#define RC_OPERATION_ENTRY_(name, value) detail::EntryOf<name>(#name),
constexpr std::array<OperationEntry, kOperationCodeCount - 2> kOperationList{
    RC_ETYPE_LIST(RC_OPERATION_ENTRY_)};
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
    // Has to come before the loop, where the Cl2Sv prefix would demand the game-server route.
    if (e.name == "Cl2Sv_BuyGolds") return e.route == EOperationRoute::Cl2Rc;
    for (const auto& r : Oradun::Enums::Entries<EOperationRoute>()) {
        const std::string_view prefix = r.name;
        // The underscore must follow the prefix directly, as at index 5 of Cl2Rc_FindFriend. The
        // size test comes first so that the index stays inside the name.
        if (StartsWith(e.name, prefix) && e.name.size() > prefix.size() && e.name[prefix.size()] == '_')
            return e.route == r.value;
    }
    return e.route == EOperationRoute::Cl2Rc || e.route == EOperationRoute::Cl2Sv;
}

constexpr std::array<OperationEntry, kOperationCodeCount> BuildTable() {
    std::array<OperationEntry, kOperationCodeCount> table{};
    // Numbers every slot first, so the reserved codes 37 and 59 carry their own code although no
    // entry is copied over them.
    for (std::size_t i = 0; i < kOperationCodeCount; ++i) table[i].code = EType(i);
    // Two entries with one code would overwrite each other silently here, the later one winning;
    // CodesUniqueAndInRange is what catches that.
    for (const auto& e : kOperationList) table[static_cast<std::size_t>(e.code)] = e;
    return table;
}

constexpr bool CodesUniqueAndInRange() {
    std::array<bool, kOperationCodeCount> seen{};
    for (const auto& e : kOperationList) {
        const auto i = static_cast<std::size_t>(e.code);
        // The range test runs first and guards the access to seen[i].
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
        // Fails in both directions: a reliable Move gives true == true, and an unreliable
        // TryAttack gives false == false.
        if (e.Reliable() == movement) return false;
        // Reliable() has only two answers, so the delivery value is checked too; a third kind of
        // delivery would otherwise slip through.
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

constexpr std::array<OperationEntry, kOperationCodeCount> kOperationTable = detail::BuildTable();

static_assert(detail::CodesUniqueAndInRange(), "an operation code is taken twice or lies out of range");
static_assert(kOperationList.size() == kOperationCodeCount - 2,
              "every code but the two reserved has a class");
// A class added under either code must come with a change to this check and to the "- 2" in the
// size of kOperationList.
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

namespace {
constexpr OperationEntry kNoOperationEntry{};
}  // namespace

// Takes any byte, such as one read from a message. A code past the table yields the blank entry,
// while 37 and 59 yield slots without an operation, so test HasOperation() before calling an
// entry's functions. The reference points to static data and does not expire.
const OperationEntry& OperationEntryOf(uint8_t code) {
    return code < kOperationCodeCount ? kOperationTable[code] : kNoOperationEntry;
}

namespace {

// A default record written, read back as its own type and written again
// gives the same bytes.
bool RoundTrips(const OperationData& record) {
    // Only default values pass through, so an optional member is tried in its absent state alone.
    const std::vector<uint8_t> once = record.To();
    return record.ReadSameType(once, 0)->To() == once;
}

}  // namespace

// An empty result means that no check failed.
std::vector<std::string> CheckOperationCatalogue() {
    std::vector<std::string> problems;
    for (const auto& e : kOperationTable) {
        // Reserved slots have no factory functions to call.
        if (!e.HasOperation()) continue;
        const std::string name(e.name);
        // The try stands inside the loop, so an exception is noted under the operation's name and
        // the next one is still checked; the remaining checks of the failing operation are
        // skipped.
        try {
            // Asks a live object for its code, whereas the compile-time check compares the class
            // constant kType.
            const EType reported = e.create()->OpType();
            if (reported != e.code)
                problems.push_back(name + " reports code " + std::to_string(static_cast<int>(reported)) +
                                   ", filed under " + std::to_string(static_cast<int>(e.code)));
            if (!RoundTrips(*e.newRequest())) problems.push_back(name + ".Request does not round-trip");
            if (!RoundTrips(*e.newResponse())) problems.push_back(name + ".Response does not round-trip");
        } catch (const std::exception& ex) {
            problems.push_back(name + ": " + ex.what());
        }
    }
    return problems;
}

}  // namespace MMO::Common::Operations
