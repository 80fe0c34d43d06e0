#pragma once
// Keys of the property table that the game server sets on the items of
// players, bots and turrets.
namespace MMO::Common::World {

struct ItemPropertiesName {
    static constexpr const char* Name = "name";          // string; missing reads as ""
    static constexpr const char* Xp = "xp";              // int32; missing reads as 0
    static constexpr const char* Ai = "ai";              // int32; present on a bot
    static constexpr const char* ServerAi = "svai";      // int32; present on a server-driven bot
    static constexpr const char* StaticPos = "statpos";  // int32; present on an item with a fixed position
    static constexpr const char* AiOwnerId = "aiowner";  // int32; item id of the client that runs the bot
};

}  // namespace MMO::Common::World
