#pragma once
// Battle-rule vocabulary: the keys of the rules object and of avatar items,
// the rule states, the events every mode raises, and each mode's own events.
// Mode events are numbered from Base::EEvents::_CHILDS_EVENTS_BEGIN, so the
// same number means different events in different modes.
#include <cstdint>

namespace MMO::Common::World {

class Base {
public:
    // Properties of the rules object.
    static constexpr const char* SpawnDelay = "spawnDelay";  // float
    static constexpr const char* RoundTime = "roundTime";    // int32
    static constexpr const char* State = "state";            // int32, an EStates value
    // Properties of avatar items.
    static constexpr const char* Property_ItemTeam = "team";        // int32; missing reads as -1
    static constexpr const char* Property_ItemKills = "kills";      // int32; missing reads as 0
    static constexpr const char* Property_ItemDeads = "deads";      // int32; missing reads as 0
    static constexpr const char* Property_AccountId = "accId";      // int32
    static constexpr const char* Property_ClanRespect = "clnresp";  // not read by the client

    enum class EStates : int32_t {
        PRE_BATTLE = 0,
        BATTLE = 1,
        _CHILDS_STATES_BEGIN = 2,  // first value free for a mode's own states
    };

    // Events of every mode. Parameters travel in the event's property bag.
    enum class EEvents : int32_t {
        ON_KILL = 0,         // "killer" (string), "target" (string), "wid" (int32)
        ON_SYNCH_TIMER = 1,  // "timer"
        ON_START_GAME = 2,
        ON_SYNCH_ALIVE = 3,
        _CHILDS_EVENTS_BEGIN = 4,  // first value of a mode's own events
    };

    enum class EClientEvents : int32_t {};
};

namespace detail {
constexpr int32_t kChildEvent = static_cast<int32_t>(Base::EEvents::_CHILDS_EVENTS_BEGIN);
}

class TeamDeathmatch : public Base {
public:
    enum class EEvents : int32_t { ON_CHANGE_SCORE = detail::kChildEvent };  // "score1", "score2"
};

class CTF : public Base {
public:
    enum class EEvents : int32_t { ON_CHANGE_SCORE = detail::kChildEvent };  // "score1", "score2"
};

class Domination : public Base {
public:
    enum class EEvents : int32_t { ON_CHANGE_SCORE = detail::kChildEvent };  // "score1", "score2"
};

class Deathmatch : public Base {
public:
    // No parameters: receivers rank the avatars by "kills" and "deads".
    enum class EEvents : int32_t { ON_CHANGE_RANKS = detail::kChildEvent };
};

class TeamBattleRoyale : public Base {
public:
    // ON_SYNCH_ALIVE is 4 here, beside the base event 3 of the same name.
    enum class EEvents : int32_t {
        ON_SYNCH_ALIVE = detail::kChildEvent,  // "alive"
        ON_SYNCH_SELECT_SPAWN = 5,             // "spawnId", "accId"
        ON_CHANGE_GAME_STATE = 6,              // "state"
    };
};

}  // namespace MMO::Common::World
