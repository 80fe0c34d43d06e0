#pragma once
// Clans. Levels, regions and boosters are rows of the clan_level, region and
// clan_booster tables.
#include <cstdint>

#include "database/StaticDataEnums.h"
#include "model/operations/catalog/CatalogOperation.h"

namespace MMO::Common::Operations {

// Nested records held as optional members are declared before their
// operation and named inside it (Cl2Rc_ClanChangeSettings::ChangeLevel):
// clang cannot use a nested class's member defaults inside the class that
// encloses it.
namespace ClanRequestsParts {
struct FromInfo {
    int32_t m_level = 0;  // the asking player's level
    NString m_name;
    VORB_RECORD(FromInfo, m_level, m_name)
};
}  // namespace ClanRequestsParts

namespace ClanChangeSettingsParts {
struct ChangeOfficerState {
    int32_t m_id = 0;  // the member's account id
    bool m_officer = false;
    VORB_RECORD(ChangeOfficerState, m_id, m_officer)
};
struct ChangePublicState {
    bool m_public = false;
    int32_t m_regionId = 0;  // region row id
    VORB_RECORD(ChangePublicState, m_public, m_regionId)
};
struct ChangeLevel {
    bool m_levelUp = false;
    VORB_RECORD(ChangeLevel, m_levelUp)
};
}  // namespace ClanChangeSettingsParts

namespace TryBuyFromClanShopParts {
struct BuyBooster {
    int32_t m_boosterId = 0;  // clan_booster row id
    VORB_RECORD(BuyBooster, m_boosterId)
};
}  // namespace TryBuyFromClanShopParts

class Cl2Rc_TryCreateClan : public CatalogOperation<EType::Cl2Rc_TryCreateClan, EOperationRoute::Cl2Rc> {
public:
#define RC_TRYCREATECLAN_ERRCODE_LIST(X) \
    X(OK, 0)                             \
    X(UNKNOWN_ERR, 1)                    \
    X(INVALID_NAME, 2)                   \
    X(INVALID_SHORT_NAME, 3)             \
    X(DUBLICATE_NAME, 4)                 \
    X(DUBLICATE_SHORT_NAME, 5)           \
    X(USER_NOT_VIP, 6)
    RC_ENUM_DECLARE(ErrCode, uint8_t, RC_TRYCREATECLAN_ERRCODE_LIST)

    struct Request : OperationRecord<Request> {
        NString m_name;
        NString m_shortName;
        bool m_public = false;   // anyone may join without a request
        int32_t m_regionId = 0;  // region row id; 0 when none matches
        VORB_RECORD(Request, m_name, m_shortName, m_public, m_regionId)
    };
    struct Response : OperationRecord<Response> {
        uint8_t m_retCode = 0;  // ErrCode value
        int32_t m_clanId = 0;
        VORB_RECORD(Response, m_retCode, m_clanId)
    };
};
RC_ENUM_FUNCTIONS(Cl2Rc_TryCreateClan::ErrCode, RC_TRYCREATECLAN_ERRCODE_LIST)

class Cl2Rc_GetTopClans : public CatalogOperation<EType::Cl2Rc_GetTopClans, EOperationRoute::Cl2Rc> {
public:
    struct CashItem {
        int32_t m_id = 0;  // the clan
        NString m_name;
        NString m_shortName;
        int32_t m_level = 0;
        int32_t m_members = 0;  // member count
        int32_t m_score = 0;    // the clan's respect
        VORB_RECORD(CashItem, m_id, m_name, m_shortName, m_level, m_members, m_score)
    };

    RC_EMPTY_OPERATION_RECORD(Request)
    struct Response : OperationRecord<Response> {
        std::optional<std::vector<CashItem>> m_clans;  // in place order
        VORB_RECORD(Response, m_clans)
    };
};

class Cl2Rc_GetClanInfo : public CatalogOperation<EType::Cl2Rc_GetClanInfo, EOperationRoute::Cl2Rc> {
public:
    struct MemberInfo {
        int32_t m_id = 0;  // account id
        NString m_name;
        DateTime m_onlineUtf;  // last time online, UTC
        bool m_isOfficer = false;
        bool m_isOnline = false;
        int32_t m_level = 0;    // player level
        int32_t m_respect = 0;  // shown as score
        int32_t m_clanWarAttemps = 0;
        VORB_RECORD(MemberInfo, m_id, m_name, m_onlineUtf, m_isOfficer, m_isOnline, m_level, m_respect,
                    m_clanWarAttemps)
    };
    // A pending request to the clan.
    struct ClanRequests {
        using FromInfo = ClanRequestsParts::FromInfo;

        int32_t m_id = 0;  // answered with Cl2Rc_ActionClanRequest
        DbProxy::StaticData::EClanRequestType m_type{};
        int32_t m_from = 0;  // the asking player's account id
        NString m_message;
        std::optional<FromInfo> m_fromPlInfo;
        VORB_RECORD(ClanRequests, m_id, m_type, m_from, m_message, m_fromPlInfo)
    };
    struct BoosterInfo {
        int32_t m_id = 0;    // clan_booster row id
        DateTime m_endTime;  // UTC
        VORB_RECORD(BoosterInfo, m_id, m_endTime)
    };

    struct Request : OperationRecord<Request> {
        int32_t m_clanId = 0;
        VORB_RECORD(Request, m_clanId)
    };
    struct Response : OperationRecord<Response> {
        NString m_name;
        NString m_shortName;
        NString m_clanInfo;   // description text
        int32_t m_score = 0;  // the clan's respect
        int32_t m_leaderId = 0;
        int32_t m_clanChatChannelId = 0;
        std::optional<std::vector<MemberInfo>> m_members;
        bool m_vipClan = false;
        int32_t m_level = 0;  // clan_level row id
        bool m_isPublic = false;
        int32_t m_clanMoney = 0;  // negative: hidden from the asking player
        int32_t m_regionId = 0;   // region row id
        std::optional<std::vector<ClanRequests>> m_messages;
        std::optional<std::vector<BoosterInfo>> m_boosters;
        VORB_RECORD(Response, m_name, m_shortName, m_clanInfo, m_score, m_leaderId, m_clanChatChannelId,
                    m_members, m_vipClan, m_level, m_isPublic, m_clanMoney, m_regionId, m_messages,
                    m_boosters)
    };
};

// Removes a member; with the player's own id, leaves the clan.
class Cl2Rc_KickFromClan : public CatalogOperation<EType::Cl2Rc_KickFromClan, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_playerId = 0;
        int32_t m_clanId = 0;
        VORB_RECORD(Request, m_playerId, m_clanId)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Rc_InviteToClan : public CatalogOperation<EType::Cl2Rc_InviteToClan, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_playerId = 0;
        VORB_RECORD(Request, m_playerId)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

// The client sets exactly one of the three parts; the others stay absent.
class Cl2Rc_ClanChangeSettings
    : public CatalogOperation<EType::Cl2Rc_ClanChangeSettings, EOperationRoute::Cl2Rc> {
public:
    using ChangeOfficerState = ClanChangeSettingsParts::ChangeOfficerState;
    using ChangePublicState = ClanChangeSettingsParts::ChangePublicState;
    using ChangeLevel = ClanChangeSettingsParts::ChangeLevel;

    struct Request : OperationRecord<Request> {
        std::optional<ChangeOfficerState> m_officerState;
        std::optional<ChangePublicState> m_publicState;
        std::optional<ChangeLevel> m_levelUp;
        VORB_RECORD(Request, m_officerState, m_publicState, m_levelUp)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Rc_ActionClanRequest
    : public CatalogOperation<EType::Cl2Rc_ActionClanRequest, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_id = 0;        // ClanRequests.m_id
        bool m_success = false;  // accept
        VORB_RECORD(Request, m_id, m_success)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Rc_CreateClanRequest
    : public CatalogOperation<EType::Cl2Rc_CreateClanRequest, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_clanId = 0;
        int32_t m_type = 0;  // EClanRequestType value
        VORB_RECORD(Request, m_clanId, m_type)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Rc_TryBuyFromClanShop
    : public CatalogOperation<EType::Cl2Rc_TryBuyFromClanShop, EOperationRoute::Cl2Rc> {
public:
    using BuyBooster = TryBuyFromClanShopParts::BuyBooster;

    struct Request : OperationRecord<Request> {
        std::optional<BuyBooster> m_booster;
        VORB_RECORD(Request, m_booster)
    };
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        VORB_RECORD(Response, m_success)
    };
};

class Cl2Rc_FindClan : public CatalogOperation<EType::Cl2Rc_FindClan, EOperationRoute::Cl2Rc> {
public:
    struct ClanInfo {
        int32_t id = 0;
        NString name;
        NString shortName;
        int32_t level = 0;    // clan_level row id
        bool isOpen = false;  // joins without a request
        int32_t membersCount = 0;
        int32_t respect = 0;
        int32_t regionId = 0;
        VORB_RECORD(ClanInfo, id, name, shortName, level, isOpen, membersCount, respect, regionId)
    };

    struct Request : OperationRecord<Request> {
        int32_t m_regionId = 0;  // region row id; -1 any
        bool m_openOnly = false;
        VORB_RECORD(Request, m_regionId, m_openOnly)
    };
    struct Response : OperationRecord<Response> {
        std::optional<std::vector<ClanInfo>> m_clans;
        VORB_RECORD(Response, m_clans)
    };
};

}  // namespace MMO::Common::Operations
