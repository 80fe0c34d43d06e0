#pragma once
// Events the reception server pushes to the client.
#include <cstdint>
#include <optional>
#include <string>

#include "database/Data.h"
#include "model/events/Data.h"
#include "model/events/EventEnums.h"
#include "model/serializer/VorbValues.h"
#include "model/world/EGameRules.h"

namespace MMO::Common::Events {

// The player's battle is ready.
class Rc2Cl_JoinGame : public EventRecord<Rc2Cl_JoinGame, EDataType::Rc2Cl_JoinGame> {
public:
    std::string m_host;  // the game server to connect to
    std::string m_token;
    std::string m_levelName;
    World::EGameRules m_gameRules = World::EGameRules::UNDEFINED;

    Rc2Cl_JoinGame() = default;
    Rc2Cl_JoinGame(std::string host, std::string token, std::string levelName, World::EGameRules gameRules)
        : m_host(std::move(host)),
          m_token(std::move(token)),
          m_levelName(std::move(levelName)),
          m_gameRules(gameRules) {}
    VORB_RECORD(Rc2Cl_JoinGame, m_host, m_token, m_levelName, m_gameRules)
};

// The client keeps both as the current sale.
class Rc2Cl_StartSale : public EventRecord<Rc2Cl_StartSale, EDataType::Rc2Cl_StartSale> {
public:
    std::string m_saleToken;
    int32_t m_vehicleId = 0;  // the robot on sale

    Rc2Cl_StartSale() = default;
    Rc2Cl_StartSale(std::string saleToken, int32_t vehicleId)
        : m_saleToken(std::move(saleToken)), m_vehicleId(vehicleId) {}
    VORB_RECORD(Rc2Cl_StartSale, m_saleToken, m_vehicleId)
};

class Rc2Cl_ChatMessage : public EventRecord<Rc2Cl_ChatMessage, EDataType::Rc2Cl_ChatMessage> {
public:
    uint8_t m_messageType = 0;  // EChatMessageType value
    int32_t m_channelId = 0;
    std::string m_name;  // sender's name
    std::string m_message;
    int32_t m_messageId = 0;
    int32_t m_time = 0;         // minutes since midnight UTC of the current day
    int32_t m_accountType = 0;  // sender's EAccountType value
    int32_t m_messagerAccId = 0;
    uint8_t m_isVip = 0;  // non-zero for a VIP sender
    int32_t m_level = 0;

    Rc2Cl_ChatMessage() = default;
    Rc2Cl_ChatMessage(uint8_t messageType, int32_t channelId, std::string name, std::string message,
                      int32_t messageId, int32_t time, int32_t accountType, int32_t messagerAccId,
                      uint8_t isVip, int32_t level)
        : m_messageType(messageType),
          m_channelId(channelId),
          m_name(std::move(name)),
          m_message(std::move(message)),
          m_messageId(messageId),
          m_time(time),
          m_accountType(accountType),
          m_messagerAccId(messagerAccId),
          m_isVip(isVip),
          m_level(level) {}
    VORB_RECORD(Rc2Cl_ChatMessage, m_messageType, m_channelId, m_name, m_message, m_messageId, m_time,
                m_accountType, m_messagerAccId, m_isVip, m_level)
};

class Rc2Cl_AddFriendRequest : public EventRecord<Rc2Cl_AddFriendRequest, EDataType::Rc2Cl_AddFriendRequest> {
public:
    int32_t m_senderAccId = 0;
    std::string m_senderName;

    Rc2Cl_AddFriendRequest() = default;
    Rc2Cl_AddFriendRequest(int32_t senderAccId, std::string senderName)
        : m_senderAccId(senderAccId), m_senderName(std::move(senderName)) {}
    VORB_RECORD(Rc2Cl_AddFriendRequest, m_senderAccId, m_senderName)
};

class Rc2Cl_ChangeFriendState
    : public EventRecord<Rc2Cl_ChangeFriendState, EDataType::Rc2Cl_ChangeFriendState> {
public:
    int32_t m_friendId = 0;
    bool m_online = false;
    bool m_friend = false;
    std::string m_name;
    int32_t m_exp = 0;

    Rc2Cl_ChangeFriendState() = default;
    Rc2Cl_ChangeFriendState(int32_t friendId, bool online, bool isFriend, std::string name, int32_t exp)
        : m_friendId(friendId), m_online(online), m_friend(isFriend), m_name(std::move(name)), m_exp(exp) {}
    VORB_RECORD(Rc2Cl_ChangeFriendState, m_friendId, m_online, m_friend, m_name, m_exp)
};

class Rc2Cl_ChangeGroupState : public EventRecord<Rc2Cl_ChangeGroupState, EDataType::Rc2Cl_ChangeGroupState> {
public:
    int32_t m_accId = 0;
    uint8_t m_state = static_cast<uint8_t>(EGroupStateCommand::eNOT_READY);  // EGroupStateCommand value
    std::string m_name;

    Rc2Cl_ChangeGroupState() = default;
    Rc2Cl_ChangeGroupState(int32_t accId, uint8_t state, std::string name)
        : m_accId(accId), m_state(state), m_name(std::move(name)) {}
    VORB_RECORD(Rc2Cl_ChangeGroupState, m_accId, m_state, m_name)
};

// That player invites the receiver into a group.
class Rc2Cl_GroupRequest : public EventRecord<Rc2Cl_GroupRequest, EDataType::Rc2Cl_GroupRequest> {
public:
    int32_t m_accId = 0;
    std::string m_name;

    Rc2Cl_GroupRequest() = default;
    Rc2Cl_GroupRequest(int32_t accId, std::string name) : m_accId(accId), m_name(std::move(name)) {}
    VORB_RECORD(Rc2Cl_GroupRequest, m_accId, m_name)
};

class Rc2Cl_ChangeItemUpgrade
    : public EventRecord<Rc2Cl_ChangeItemUpgrade, EDataType::Rc2Cl_ChangeItemUpgrade> {
public:
    int32_t m_itemId = 0;
    int32_t m_upgradeLevel = 0;  // negative while an upgrade runs

    Rc2Cl_ChangeItemUpgrade() = default;
    Rc2Cl_ChangeItemUpgrade(int32_t itemId, int32_t upgradeLevel)
        : m_itemId(itemId), m_upgradeLevel(upgradeLevel) {}
    VORB_RECORD(Rc2Cl_ChangeItemUpgrade, m_itemId, m_upgradeLevel)
};

// New contents of the static database's replicated tables. A push without
// the record, or without one of its tables, leaves those tables as they are.
class Rc2Cl_UpdateStaticDb : public EventRecord<Rc2Cl_UpdateStaticDb, EDataType::Rc2Cl_UpdateStaticDb> {
public:
    std::string m_version;
    std::optional<DbProxy::StaticData::Data::ReplicateTables> m_replication =
        DbProxy::StaticData::Data::ReplicateTables();

    Rc2Cl_UpdateStaticDb() = default;
    Rc2Cl_UpdateStaticDb(std::string version,
                         std::optional<DbProxy::StaticData::Data::ReplicateTables> replication)
        : m_version(std::move(version)), m_replication(std::move(replication)) {}
    VORB_RECORD(Rc2Cl_UpdateStaticDb, m_version, m_replication)
};

class Rc2Cl_QuestionTask : public EventRecord<Rc2Cl_QuestionTask, EDataType::Rc2Cl_QuestionTask> {
public:
    std::string m_guid;  // the task's id
    std::string m_text;  // the question shown to the player

    Rc2Cl_QuestionTask() = default;
    Rc2Cl_QuestionTask(std::string guid, std::string text)
        : m_guid(std::move(guid)), m_text(std::move(text)) {}
    VORB_RECORD(Rc2Cl_QuestionTask, m_guid, m_text)
};

// The player's clan after a change.
class Rc2Cl_UpdateClanInfo : public EventRecord<Rc2Cl_UpdateClanInfo, EDataType::Rc2Cl_UpdateClanInfo> {
public:
    int32_t m_clanId = -1;

    Rc2Cl_UpdateClanInfo() = default;
    explicit Rc2Cl_UpdateClanInfo(int32_t clanId) : m_clanId(clanId) {}
    VORB_RECORD(Rc2Cl_UpdateClanInfo, m_clanId)
};

// The parts of Rc2Cl_ClanEvent, declared before it so that their defaults
// are usable inside it.
namespace ClanEventParts {
// Account ids of the three officers; every other member is no officer.
struct OnChangeOfficers {
    int32_t m_officer1 = 0;
    int32_t m_officer2 = 0;
    int32_t m_officer3 = 0;
    VORB_RECORD(OnChangeOfficers, m_officer1, m_officer2, m_officer3)
};
struct OnChangeMoneyState {
    int32_t m_score = 0;
    int32_t m_clanMoney = 0;
    VORB_RECORD(OnChangeMoneyState, m_score, m_clanMoney)
};
struct OnChangeInfoState {
    int32_t m_level = 0;
    bool m_isPublic = false;  // open to all
    int32_t m_regionId = 0;
    VORB_RECORD(OnChangeInfoState, m_level, m_isPublic, m_regionId)
};
struct OnChangeMemberState {
    bool m_remove = false;  // false: joined, true: left
    int32_t m_accId = 0;
    VORB_RECORD(OnChangeMemberState, m_remove, m_accId)
};
struct OnChangeBoostersState {
    int32_t m_id = 0;
    Oradun::Vorb::DateTime m_endTime;  // when the booster ends
    VORB_RECORD(OnChangeBoostersState, m_id, m_endTime)
};
}  // namespace ClanEventParts

// A change in the player's clan; each part is absent when that aspect did
// not change.
class Rc2Cl_ClanEvent : public EventRecord<Rc2Cl_ClanEvent, EDataType::Rc2Cl_ClanEvent> {
public:
    using OnChangeOfficers = ClanEventParts::OnChangeOfficers;
    using OnChangeMoneyState = ClanEventParts::OnChangeMoneyState;
    using OnChangeInfoState = ClanEventParts::OnChangeInfoState;
    using OnChangeMemberState = ClanEventParts::OnChangeMemberState;
    using OnChangeBoostersState = ClanEventParts::OnChangeBoostersState;

    std::optional<OnChangeOfficers> m_officerState;
    std::optional<OnChangeMoneyState> m_moneyState;
    std::optional<OnChangeInfoState> m_infoState;
    std::optional<OnChangeMemberState> m_memberState;
    std::optional<OnChangeBoostersState> m_boosterState;

    VORB_RECORD(Rc2Cl_ClanEvent, m_officerState, m_moneyState, m_infoState, m_memberState, m_boosterState)
};

}  // namespace MMO::Common::Events
