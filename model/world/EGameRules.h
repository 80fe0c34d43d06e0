#pragma once
#include <cstdint>

namespace MMO::Common::World {

// Game mode of a battle, and of a level's rules object.
enum class EGameRules : int32_t {
    TEAM_DEATHMATCH = 0,
    CTF = 1,
    DEATHMATCH = 2,
    DOMINATION = 3,
    TEAM_BATTLE_ROYALE = 4,
    UNDEFINED = 5,  // no mode; also the mode of an object outside every rules object
};

}  // namespace MMO::Common::World
