#pragma once
// The rules object of a game mode: a level object whose fields the server
// replicates ("state", and in the modes "spawnDelay" and "roundTime") and
// whose events and the end of the game it turns into calls on the
// connection's listener. It plays no rules of its own.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "client/game/world/SceneObjectWrapper.h"
#include "model/world/ISceneRules.h"

namespace MMO::Common::Events {
class GameEnd;
}

namespace MMO::Client::Vantor::World::Rules {

// A rule event that lacks what it must carry (a kill without an int "wid").
class MalformedRuleEventError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SceneRules : public Objects::SceneObjectWrapper, public MMO::Common::World::ISceneRules {
public:
    int32_t state = 0;  // Base::EStates: PRE_BATTLE 0, BATTLE 1, then the mode's own
    SYNCH_PROPERTIES_OF(SceneRules, Objects::SceneObjectWrapper, state)
    RC_SCENE_OBJECT(SceneRules)

    EGameRules GameRules() const override { return EGameRules::UNDEFINED; }
    int32_t State() const override { return state; }
    // The listener's OnGameRulesPropertyChanged with the connection.
    void OnRulesPropertyChanged(const std::string& strName, const PropertyValue& property) override;
    virtual float GetSpawnDelay() const { return 0.0f; }
    // Called at the game end after the account cache; the base does nothing.
    virtual void OnGameEnd(const MMO::Common::Events::GameEnd& data) { (void)data; }

    EGameRules RulesType() const final { return GameRules(); }
    // Passes the field's new value on, also during the initial replication.
    void OnPropertyChanged(const std::string& strName) override;
};

// What the five modes share: the two fields and the handling of events and
// of the game end.
class ModeRules : public SceneRules {
public:
    float spawnDelay = 0.0f;  // [Units: s]
    int32_t roundTime = 0;    // [Units: s]
    SYNCH_PROPERTIES_OF(ModeRules, SceneRules, spawnDelay, roundTime)
    RC_SCENE_OBJECT(ModeRules)

    float GetSpawnDelay() const override { return spawnDelay; }
    // ON_KILL (0): ShowKillInfo with "killer" and "target" (none unless a
    // string) and the required int "wid" (else MalformedRuleEventError and
    // no listener call); then, for every event, OnGameRulerEvent with the
    // table as it came.
    void HandleEvent(int32_t iEventId, const PropertyTable& param) override;
    // One row per result whose account has a known avatar, in result order;
    // then the listener's OnGameEnd.
    void OnGameEnd(const MMO::Common::Events::GameEnd& data) override;
};

class TeamDeathmatch final : public ModeRules {
public:
    RC_SCENE_OBJECT(TeamDeathmatch)
    EGameRules GameRules() const override { return EGameRules::TEAM_DEATHMATCH; }
};

class CTF final : public ModeRules {
public:
    RC_SCENE_OBJECT(CTF)
    EGameRules GameRules() const override { return EGameRules::CTF; }
};

class Deathmatch final : public ModeRules {
public:
    RC_SCENE_OBJECT(Deathmatch)
    EGameRules GameRules() const override { return EGameRules::DEATHMATCH; }
};

class Domination final : public ModeRules {
public:
    RC_SCENE_OBJECT(Domination)
    EGameRules GameRules() const override { return EGameRules::DOMINATION; }
};

class TeamBattleRoyale final : public ModeRules {
public:
    RC_SCENE_OBJECT(TeamBattleRoyale)
    EGameRules GameRules() const override { return EGameRules::TEAM_BATTLE_ROYALE; }
};

}  // namespace MMO::Client::Vantor::World::Rules
