#pragma once
// Kinds of level objects: each kind's name is the type written for it in the
// level file; its constants are its property keys, its enumerations its
// event numbers and states.
#include <cstdint>

namespace MMO::Common::World::SceneObjectTypes {

struct ActivationTrigger {
    static constexpr const char* activationRule = "activationRule";  // EActivationRule
    static constexpr const char* bound = "bound";                    // Vec3: box size centred on the object
    static constexpr const char* objects = "objects";                // list of int32: ids it acts on
    enum class EActivationRule : int32_t { ANY = 0, PLAYERS = 1 };
};

struct Destroyable {
    static constexpr const char* hp = "hp";          // int32
    static constexpr const char* teamId = "teamId";  // int32
    static constexpr const char* isDead = "isDead";  // bool
    static constexpr const char* bound = "bound";    // Vec3
    enum class EEvents : int32_t { ON_DEATH = 0, ON_REVIVE = 1 };
};

struct DominationPoint {
    static constexpr const char* TeamId = "teamId";                    // int32
    static constexpr const char* CaptureProgress = "captureProgress";  // float
    static constexpr const char* Radius = "radius";                    // float
    static constexpr const char* CaptureSpeed = "captureSpeed";        // float
    static constexpr const char* CaptureTeam = "captureTeam";          // int32
};

struct PlayerSpawnPoint {
    static constexpr const char* TeamId = "teamId";  // int32
};

// Server-side kind; its value kinds are the servers' business.
struct SpawnPoint {
    static constexpr const char* Prototype = "prototype";
    static constexpr const char* MaxCount = "max_count";
    static constexpr const char* Delay = "delay";
};

struct TeamFlag {
    // Parameters of ON_UPDATE_POS.
    static constexpr const char* Pos = "pos";       // Vec3
    static constexpr const char* Owner = "itemid";  // int32: carrying avatar, none when negative
    enum class EEvents : int32_t { ON_UPDATE_POS = 0 };
    // Values of the flag's "state" property.
    enum class EFlagState : int32_t { eIN_SPAWN = 0, eON_GROUND = 1, eIN_PLAYER = 2 };
};

struct AirDropSpawn {
    enum class EEvents : int32_t { ON_DROP = 0 };
};

struct BigRoket {
    enum class EEvents : int32_t {};
};

}  // namespace MMO::Common::World::SceneObjectTypes
