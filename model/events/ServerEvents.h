#pragma once
// Events the reception server sends to the game servers, the stats server
// and the command tool. The client never builds, sends or receives them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/EnumList.h"
#include "base/OrderedMap.h"
#include "model/events/Data.h"
#include "model/events/EquipmentRecords.h"
#include "model/serializer/VorbValues.h"

namespace MMO::Common::Events {

// A player is admitted to a battle.
class Rc2Sv_AddPlayer : public EventRecord<Rc2Sv_AddPlayer, EDataType::Rc2Sv_AddPlayer> {
public:
    int32_t m_accountId = 0;
    std::string m_token;  // the player's token
    std::string m_name;
    std::string m_gameToken;  // the battle's token
    int32_t m_xp = 0;
    int32_t m_teamId = 0;
    int32_t m_isVip = 0;  // 0 = no VIP
    int32_t m_clanId = 0;
    std::shared_ptr<StorageInitData> m_equip;  // the player's account storage

    Rc2Sv_AddPlayer() = default;
    Rc2Sv_AddPlayer(int32_t accountId, std::string token, std::string name, std::string gameToken, int32_t xp,
                    int32_t teamId, int32_t isVip, int32_t clanId, std::shared_ptr<StorageInitData> equip)
        : m_accountId(accountId),
          m_token(std::move(token)),
          m_name(std::move(name)),
          m_gameToken(std::move(gameToken)),
          m_xp(xp),
          m_teamId(teamId),
          m_isVip(isVip),
          m_clanId(clanId),
          m_equip(std::move(equip)) {}
    VORB_RECORD(Rc2Sv_AddPlayer, m_accountId, m_token, m_name, m_gameToken, m_xp, m_teamId, m_isVip, m_clanId,
                m_equip)
};

// The game server creates the battle's world.
class Rc2Sv_CreateWorld : public EventRecord<Rc2Sv_CreateWorld, EDataType::Rc2Sv_CreateWorld> {
public:
    std::string m_levelName;
    std::string m_token;
    int32_t m_rulesId = 0;  // EGameRules value
    std::string m_params;

    Rc2Sv_CreateWorld() = default;
    Rc2Sv_CreateWorld(std::string levelName, std::string token, int32_t rulesId, std::string params)
        : m_levelName(std::move(levelName)),
          m_token(std::move(token)),
          m_rulesId(rulesId),
          m_params(std::move(params)) {}
    VORB_RECORD(Rc2Sv_CreateWorld, m_levelName, m_token, m_rulesId, m_params)
};

// A message for the operators' command tool.
class Rc2Cmd_Message : public EventRecord<Rc2Cmd_Message, EDataType::Rc2Cmd_Message> {
public:
    std::string m_message;
    uint8_t m_type = 0;

    Rc2Cmd_Message() = default;
    Rc2Cmd_Message(std::string message, uint8_t type) : m_message(std::move(message)), m_type(type) {}
    VORB_RECORD(Rc2Cmd_Message, m_message, m_type)
};

namespace ST {

// A named stats event. The values travel as text: the format carries no type
// tags, so a value of any type could not be read back.
class Rc2St_CustomEvent : public EventRecord<Rc2St_CustomEvent, EDataType::Rc2St_CustomEvent> {
public:
    std::string m_eventName;
    std::optional<Oradun::Vorb::OrderedMap<std::string, std::string>> m_eventParams;

    Rc2St_CustomEvent() = default;
    Rc2St_CustomEvent(std::string eventName,
                      std::optional<Oradun::Vorb::OrderedMap<std::string, std::string>> params)
        : m_eventName(std::move(eventName)), m_eventParams(std::move(params)) {}
    VORB_RECORD(Rc2St_CustomEvent, m_eventName, m_eventParams)
};

}  // namespace ST

class Rc2St_PlayerGotExp : public EventRecord<Rc2St_PlayerGotExp, EDataType::Rc2St_PlayerGotExp> {
public:
    int32_t m_accountId = 0;
    int32_t m_expDiff = 0;     // experience gained
    int32_t m_expOverall = 0;  // experience after the gain

    Rc2St_PlayerGotExp() = default;
    Rc2St_PlayerGotExp(int32_t accountId, int32_t expDiff, int32_t expOverall)
        : m_accountId(accountId), m_expDiff(expDiff), m_expOverall(expOverall) {}
    VORB_RECORD(Rc2St_PlayerGotExp, m_accountId, m_expDiff, m_expOverall)
};

class Rc2St_UpdatePlayerInfo : public EventRecord<Rc2St_UpdatePlayerInfo, EDataType::Rc2St_UpdatePlayerInfo> {
public:
    int32_t m_accountId = 0;
    std::string m_name;
    std::string m_clanName;
    int32_t m_exp = 0;
    bool m_vip = false;
    int32_t m_createHoursDiffUTC = 0;  // whole hours of the account's age when the record was made

    Rc2St_UpdatePlayerInfo() = default;
    // Stores the whole hours from createDate to nowUtc, truncated toward zero.
    Rc2St_UpdatePlayerInfo(int32_t accountId, std::string name, std::string clanName, int32_t exp, bool vip,
                           const Oradun::Vorb::DateTime& createDate, const Oradun::Vorb::DateTime& nowUtc);
    // The same against the system clock.
    Rc2St_UpdatePlayerInfo(int32_t accountId, std::string name, std::string clanName, int32_t exp, bool vip,
                           const Oradun::Vorb::DateTime& createDate);

    // nowUtc less m_createHoursDiffUTC hours; not on the wire.
    Oradun::Vorb::DateTime CreateDateUTC(const Oradun::Vorb::DateTime& nowUtc) const;
    Oradun::Vorb::DateTime CreateDateUTC() const;

    // The system clock as a UTC date-time.
    static Oradun::Vorb::DateTime UtcNow();

    VORB_RECORD(Rc2St_UpdatePlayerInfo, m_accountId, m_name, m_clanName, m_exp, m_vip, m_createHoursDiffUTC)
};

// One player's result of a battle, in the stats server's narrow form.
class Rc2St_PlayerGameResult : public EventRecord<Rc2St_PlayerGameResult, EDataType::Rc2St_PlayerGameResult> {
public:
#define RC_RC2ST_EFLAGS_LIST(X) X(eWIN, 2) X(eVIP, 4) X(eLEAVE_GAME, 8)
    RC_ENUM_DECLARE(EFlags, uint8_t, RC_RC2ST_EFLAGS_LIST)

    int32_t m_accountId = 0;
    uint8_t m_kills = 0;
    uint8_t m_death = 0;
    int32_t m_golds = 0;
    int32_t m_money = 0;
    int32_t m_exp = 0;
    int32_t m_clanRespect = 0;
    int32_t m_damage = 0;
    int32_t m_shots = 0;
    int32_t m_successShots = 0;
    int16_t m_headShots = 0;
    uint8_t m_teamId = 0;
    uint8_t m_flags = 0;  // EFlags bits; bit 0 is unused
    uint8_t m_playerLevel = 0;
    std::string m_gameGuid;  // the battle's id

    Rc2St_PlayerGameResult() = default;
    // Counts are narrowed to their field's width, saturating at its limits.
    Rc2St_PlayerGameResult(int32_t accountId, int32_t kills, int32_t death, bool winner, int32_t golds,
                           int32_t money, int32_t exp, int32_t clanRespect, int32_t damage, int32_t shots,
                           int32_t successShots, int32_t headShots, int32_t teamId, bool vip,
                           int32_t playerLevel, std::string gameGuid, bool leaver);

    bool IsWinner() const {
        return HasFlag(EFlags::eWIN);
    }
    bool IsVip() const {
        return HasFlag(EFlags::eVIP);
    }
    bool IsLeaver() const {
        return HasFlag(EFlags::eLEAVE_GAME);
    }

    VORB_RECORD(Rc2St_PlayerGameResult, m_accountId, m_kills, m_death, m_golds, m_money, m_exp, m_clanRespect,
                m_damage, m_shots, m_successShots, m_headShots, m_teamId, m_flags, m_playerLevel, m_gameGuid)

private:
    bool HasFlag(EFlags f) const {
        return (m_flags & static_cast<uint8_t>(f)) != 0;
    }
};
RC_ENUM_FUNCTIONS(Rc2St_PlayerGameResult::EFlags, RC_RC2ST_EFLAGS_LIST)

// A battle starts.
class Rc2St_BattleStart : public EventRecord<Rc2St_BattleStart, EDataType::Rc2St_BattleStart> {
public:
    std::string m_token;
    uint8_t m_mapId = 0;
    uint8_t m_rulesId = 0;  // EGameRules value
    uint8_t m_level = 0;
    std::string m_server;  // the game server

    Rc2St_BattleStart() = default;
    // The numbers are narrowed to a byte, saturating at 0 and 255.
    Rc2St_BattleStart(std::string token, int32_t mapId, int32_t rulesId, int32_t level, std::string server);
    VORB_RECORD(Rc2St_BattleStart, m_token, m_mapId, m_rulesId, m_level, m_server)
};

}  // namespace MMO::Common::Events
