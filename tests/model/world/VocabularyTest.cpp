// The shared names and numbers of the battle world, checked against the table
// both ends agree on.
#include <gtest/gtest.h>

#include <string>

#include "model/world/Base.h"
#include "model/world/EGameRules.h"
#include "model/world/ItemPropertiesName.h"
#include "model/world/SceneObjectTypes.h"

using namespace MMO::Common::World;
using namespace MMO::Common::World::SceneObjectTypes;

namespace {

// Takes an enumerator of any enum, scoped or plain, to its number, so that values from unrelated
// enums fit one table: N(EGameRules::CTF) gives 1. A scoped enum has no implicit conversion, which
// is why the cast is spelled out.
template <class E>
int32_t N(E e) {
    return static_cast<int32_t>(e);
}

// Pins the text of each key, not its C++ name: renaming a constant costs nothing here, while
// changing its text fails. A text may recur under different scopes. Three scopes use "teamId", for
// example, but Base's item key for the same word is "team", so the two are not interchangeable.
TEST(VocabularyTest, Keys) {
    struct Case {
        const char* got;
        const char* want;
    } cases[] = {
        {ItemPropertiesName::Name, "name"},
        {ItemPropertiesName::Xp, "xp"},
        {ItemPropertiesName::Ai, "ai"},
        {ItemPropertiesName::ServerAi, "svai"},
        {ItemPropertiesName::StaticPos, "statpos"},
        {ItemPropertiesName::AiOwnerId, "aiowner"},
        {Base::SpawnDelay, "spawnDelay"},
        {Base::RoundTime, "roundTime"},
        {Base::State, "state"},
        {Base::Property_ItemTeam, "team"},
        {Base::Property_ItemKills, "kills"},
        {Base::Property_ItemDeads, "deads"},
        {Base::Property_AccountId, "accId"},
        {Base::Property_ClanRespect, "clnresp"},
        {ActivationTrigger::activationRule, "activationRule"},
        {ActivationTrigger::bound, "bound"},
        {ActivationTrigger::objects, "objects"},
        {Destroyable::hp, "hp"},
        {Destroyable::teamId, "teamId"},
        {Destroyable::isDead, "isDead"},
        {Destroyable::bound, "bound"},
        {DominationPoint::TeamId, "teamId"},
        {DominationPoint::CaptureProgress, "captureProgress"},
        {DominationPoint::Radius, "radius"},
        {DominationPoint::CaptureSpeed, "captureSpeed"},
        {DominationPoint::CaptureTeam, "captureTeam"},
        {PlayerSpawnPoint::TeamId, "teamId"},
        {SpawnPoint::Prototype, "prototype"},
        {SpawnPoint::MaxCount, "max_count"},
        {SpawnPoint::Delay, "delay"},
        {TeamFlag::Pos, "pos"},
        {TeamFlag::Owner, "itemid"},
    };
    // The std::string around the left side makes the comparison one of characters. Two bare const
    // char pointers would be compared by address, and equal texts at different addresses would
    // fail.
    for (const auto& c : cases) EXPECT_EQ(std::string(c.got), c.want);
}

// Pins enumerators to explicit numbers, so inserting or reordering one shows up at once. Base
// events take 0 to 3 and each mode's own events start at _CHILDS_EVENTS_BEGIN, which is 4, so a
// new base event would shift them all. Modes reuse numbers: 4 is a score change in CTF and a rank
// change in Deathmatch, so an event number means something only together with its mode.
TEST(VocabularyTest, Numbers) {
    struct Case {
        int32_t got;
        int32_t want;
        // Printed on failure, since two bare integers would not tell which row is wrong.
        const char* what;
    } cases[] = {
        {N(EGameRules::TEAM_DEATHMATCH), 0, "TEAM_DEATHMATCH"},
        {N(EGameRules::CTF), 1, "CTF"},
        {N(EGameRules::DEATHMATCH), 2, "DEATHMATCH"},
        {N(EGameRules::DOMINATION), 3, "DOMINATION"},
        {N(EGameRules::TEAM_BATTLE_ROYALE), 4, "TEAM_BATTLE_ROYALE"},
        {N(EGameRules::UNDEFINED), 5, "UNDEFINED"},
        {N(Base::EStates::PRE_BATTLE), 0, "PRE_BATTLE"},
        {N(Base::EStates::BATTLE), 1, "BATTLE"},
        {N(Base::EStates::_CHILDS_STATES_BEGIN), 2, "_CHILDS_STATES_BEGIN"},
        {N(Base::EEvents::ON_KILL), 0, "ON_KILL"},
        {N(Base::EEvents::ON_SYNCH_TIMER), 1, "ON_SYNCH_TIMER"},
        {N(Base::EEvents::ON_START_GAME), 2, "ON_START_GAME"},
        {N(Base::EEvents::ON_SYNCH_ALIVE), 3, "base ON_SYNCH_ALIVE"},
        {N(Base::EEvents::_CHILDS_EVENTS_BEGIN), 4, "_CHILDS_EVENTS_BEGIN"},
        {N(TeamDeathmatch::EEvents::ON_CHANGE_SCORE), 4, "TeamDeathmatch ON_CHANGE_SCORE"},
        {N(CTF::EEvents::ON_CHANGE_SCORE), 4, "CTF ON_CHANGE_SCORE"},
        {N(Domination::EEvents::ON_CHANGE_SCORE), 4, "Domination ON_CHANGE_SCORE"},
        {N(Deathmatch::EEvents::ON_CHANGE_RANKS), 4, "ON_CHANGE_RANKS"},
        {N(TeamBattleRoyale::EEvents::ON_SYNCH_ALIVE), 4, "royale ON_SYNCH_ALIVE"},
        {N(TeamBattleRoyale::EEvents::ON_SYNCH_SELECT_SPAWN), 5, "ON_SYNCH_SELECT_SPAWN"},
        {N(TeamBattleRoyale::EEvents::ON_CHANGE_GAME_STATE), 6, "ON_CHANGE_GAME_STATE"},
        {N(ActivationTrigger::EActivationRule::ANY), 0, "ANY"},
        {N(ActivationTrigger::EActivationRule::PLAYERS), 1, "PLAYERS"},
        {N(Destroyable::EEvents::ON_DEATH), 0, "ON_DEATH"},
        {N(Destroyable::EEvents::ON_REVIVE), 1, "ON_REVIVE"},
        {N(TeamFlag::EEvents::ON_UPDATE_POS), 0, "ON_UPDATE_POS"},
        {N(TeamFlag::EFlagState::eIN_SPAWN), 0, "eIN_SPAWN"},
        {N(TeamFlag::EFlagState::eON_GROUND), 1, "eON_GROUND"},
        {N(TeamFlag::EFlagState::eIN_PLAYER), 2, "eIN_PLAYER"},
        {N(AirDropSpawn::EEvents::ON_DROP), 0, "ON_DROP"},
    };
    // EXPECT rather than ASSERT lets the loop go on, so one run reports every row that moved.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // Both "alive" events stay in use inside one royale rules object.
    EXPECT_NE(N(TeamBattleRoyale::EEvents::ON_SYNCH_ALIVE),
              N(TeamBattleRoyale::Base::EEvents::ON_SYNCH_ALIVE));
}

}  // namespace
