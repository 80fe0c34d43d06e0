#pragma once
// The one table from event code to record class, checked when compiling:
// every record class appears once, codes are unique, each class's code names
// it, and the reserved codes have no class.
#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/events/BattleEvents.h"
#include "model/events/Data.h"
#include "model/events/GameEnd.h"
#include "model/events/ItemEvents.h"
#include "model/events/ReceptionEvents.h"
#include "model/events/SceneEvents.h"
#include "model/events/ServerEvents.h"

namespace MMO::Common::Events {

template <class... R>
struct EventRecordList {
    static constexpr std::size_t Count = sizeof...(R);
    static constexpr std::array<EDataType, Count> Codes{R::kType...};
    // The class name equals the code's name: a record bound to a wrong code
    // fails here.
    static constexpr bool NamesMatchCodes =
        ((EnumName(R::kType) == std::string_view(R::VorbTypeName())) && ...);
    static constexpr bool AllDeriveFromData = (std::is_base_of_v<Data, R> && ...);
};

using EventRecords = EventRecordList<
    NewObjectInVisibleArea, ItemDestroyed, ItemSubscribed, ItemUnsubscribed, WorldExited, ItemMoved,
    ItemLookToPoint, ItemChangeState, ItemTeleport, ItemProperties, ItemPropertiesChanged,
    SceneObjectReplication, SceneObjectEvent, CreateInteractor, DestroyInteractor, Rc2Sv_AddPlayer,
    Rc2Cl_JoinGame, GameEnd, Rc2Sv_CreateWorld, Rc2Cl_StartSale, Rc2Cmd_Message, Rc2Cl_ChatMessage,
    Rc2Cl_AddFriendRequest, Rc2Cl_ChangeFriendState, Rc2Cl_ChangeGroupState, Rc2Cl_GroupRequest,
    Rc2Cl_ChangeItemUpgrade, Sv2Cl_ShowEmoji, Rc2Cl_UpdateStaticDb, Rc2Cl_QuestionTask, Rc2Cl_UpdateClanInfo,
    ItemSynchPos, ItemJump, PlayerGameResult, ItemChangeWeaponInSlot, ItemWeaponChangeState, Sv2Cl_DamageInfo,
    Sv2Cl_AiChangeState, Sv2Cl_CreateOwnerActor, Sv2Cl_PlayerChangedVehicleStorage, Sv2Cl_InteractorSynch,
    ST::Rc2St_CustomEvent, Rc2St_PlayerGotExp, Rc2St_UpdatePlayerInfo, Rc2St_PlayerGameResult,
    Rc2St_BattleStart, Rc2Cl_ClanEvent>;

// What the reader needs of the record class of one code.
struct EventCodeEntry {
    std::string_view name;  // the record class; empty for a code without one
    void (*initialize)(Oradun::Vorb::VorbSerializer&) = nullptr;
    // Returns null when the body says "no record" (presence byte 01).
    std::shared_ptr<EventDataReader> (*decode)(const Oradun::Vorb::VorbSerializer&,
                                               std::span<const uint8_t>) = nullptr;
    std::shared_ptr<Data> (*create)() = nullptr;

    constexpr bool HasRecord() const { return create != nullptr; }
};

namespace detail {

template <class R>
void InitializeFor(Oradun::Vorb::VorbSerializer& s) {
    s.Initialize<R>();
}
template <class R>
std::shared_ptr<EventDataReader> DecodeAs(const Oradun::Vorb::VorbSerializer& s,
                                          std::span<const uint8_t> body) {
    return s.Deserialize<std::shared_ptr<R>>(body);
}
template <class R>
std::shared_ptr<Data> CreateDefault() {
    return std::make_shared<R>();
}

template <class... R>
constexpr std::array<EventCodeEntry, kEventCodeCount> BuildTable(EventRecordList<R...>) {
    std::array<EventCodeEntry, kEventCodeCount> table{};
    ((table[static_cast<std::size_t>(R::kType)] =
          EventCodeEntry{R::VorbTypeName(), &InitializeFor<R>, &DecodeAs<R>, &CreateDefault<R>}),
     ...);
    return table;
}

constexpr bool CodesUniqueAndInRange() {
    std::array<bool, kEventCodeCount> seen{};
    for (EDataType c : EventRecords::Codes) {
        auto i = static_cast<std::size_t>(c);
        if (i >= kEventCodeCount || seen[i]) return false;
        seen[i] = true;
    }
    return true;
}

constexpr bool ReservedCodesEmpty() {
    for (EDataType c : EventRecords::Codes)
        if (IsReservedCode(c)) return false;
    return true;
}

}  // namespace detail

// Indexed by code.
inline constexpr std::array<EventCodeEntry, kEventCodeCount> kEventTable = detail::BuildTable(EventRecords{});

static_assert(EventRecords::AllDeriveFromData, "event records derive from Data");
static_assert(detail::CodesUniqueAndInRange(),
              "an event code is bound to two record classes or lies out of range");
static_assert(detail::ReservedCodesEmpty(), "the reserved codes carry no record");
static_assert(EventRecords::NamesMatchCodes, "an event record is bound to the code of another name");
static_assert(EventRecords::Count == kEventCodeCount - 2, "every code but the two reserved has a record");

namespace detail {
constexpr std::size_t HandledBy(EEventClientHandler connection) {
    std::size_t n = 0;
    for (std::size_t code = 0; code < kEventCodeCount; ++code)
        if (ClientHandlerOf(EDataType(code)) == connection) ++n;
    return n;
}
}  // namespace detail
static_assert(detail::HandledBy(EEventClientHandler::GameServerConnection) == 24);
static_assert(detail::HandledBy(EEventClientHandler::ReceptionConnection) == 12);

inline constexpr EventCodeEntry kNoEventEntry{};

// The table's entry for a code; an empty entry for a code without a record.
constexpr const EventCodeEntry& EventEntry(uint8_t code) {
    return code < kEventCodeCount ? kEventTable[code] : kNoEventEntry;
}

// The start-up check: a default instance of every class reports the code it
// is filed under. Returns the problems found, one line each.
std::vector<std::string> CheckEventCatalogue();

}  // namespace MMO::Common::Events
