#pragma once
// Login and account operations of the reception server, and the command
// console's one request.
#include <cstdint>
#include <string_view>

#include "model/inventory/StorageInitData.h"
#include "model/operations/catalog/CatalogOperation.h"
#include "model/operations/catalog/InfoRecords.h"
#include "model/operations/catalog/OperationEnums.h"

namespace MMO::Common::Operations {

class Login : public CatalogOperation<EType::Login, EOperationRoute::Cl2Rc> {
public:
    // The protocol version every login carries.
    static constexpr std::string_view PROTOCOL_ID = "R11";

    struct Request : OperationRecord<Request> {
        NString m_accessGuid;  // the account's access token
        NString m_protocol = std::string(PROTOCOL_ID);
        NString m_dataVersion;  // the static database version held
        NString m_jsonParams = std::string();
        int32_t m_timeUtcOffsetMinutes = 0;  // [Units: min] local time minus UTC, positive east
        uint8_t m_platformId = 0;            // kClientPlatformId (ClientPlatform.h)
        NString m_countryCode;
        NString m_city;
        NString m_deviceInfo;
        VORB_RECORD(Request, m_accessGuid, m_protocol, m_dataVersion, m_jsonParams, m_timeUtcOffsetMinutes,
                    m_platformId, m_countryCode, m_city, m_deviceInfo)
    };
    // The account fields hold data only with m_eLoginType eNORMAL.
    struct Response : OperationRecord<Response> {
        ELoginType m_eLoginType = ELoginType::eNORMAL;
        int32_t m_iAccontId = 0;
        NString m_strConnectionToken;  // presented to a game server (EnterToWorld)
        int32_t m_iMoney = 0;          // hard currency
        int32_t m_iGolds = 0;          // soft coins
        NString m_strUserName;
        std::optional<std::vector<FriendInfo>> m_friends;
        int32_t m_xp = 0;
        int32_t m_iAccountType = 0;              // EAccountType value
        int32_t m_iChatBannedMinutesTime = 0;    // [Units: min] of chat ban left; 0 or less: none
        int32_t m_iAccontCreateSecondsTime = 0;  // [Units: s]
        int32_t m_vipEndSecondsTime = 0;         // [Units: s] from now until VIP ends
        int32_t m_clanId = 0;                    // -1: in no clan
        std::optional<SalesInfo> m_sales;
        std::optional<Inventory::StorageInitData> m_equip;
        uint8_t m_removeAds = 0;                   // non-zero: advertising off
        int32_t m_dailyStep = 0;                   // consecutive-login step
        std::optional<UpgradeInfo> m_upgrageInfo;  // absent: no running upgrade
        VORB_RECORD(Response, m_eLoginType, m_iAccontId, m_strConnectionToken, m_iMoney, m_iGolds,
                    m_strUserName, m_friends, m_xp, m_iAccountType, m_iChatBannedMinutesTime,
                    m_iAccontCreateSecondsTime, m_vipEndSecondsTime, m_clanId, m_sales, m_equip, m_removeAds,
                    m_dailyStep, m_upgrageInfo)
    };
};

class Cl2Rc_TryChangeName : public CatalogOperation<EType::Cl2Rc_TryChangeName, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        NString m_name;
        VORB_RECORD(Request, m_name)
    };
    struct Response : OperationRecord<Response> {
        uint8_t m_iErrorCode = 0;  // 0 changed, 1 refused characters, 2 refused name
        VORB_RECORD(Response, m_iErrorCode)
    };
};

// Binds the account to a games-service identity.
class Cl2Rc_TrySaveLoadAcc : public CatalogOperation<EType::Cl2Rc_TrySaveLoadAcc, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        uint8_t m_type = 0;  // EAccSynchType value
        NString m_account;   // the games service's player id
        VORB_RECORD(Request, m_type, m_account)
    };
    struct Response : OperationRecord<Response> {
        uint8_t m_error = 0;  // 0 done
        // Access token to display label of each account bound to the identity.
        std::optional<OrderedMap<std::string, std::string>> m_otherAccounts;
        VORB_RECORD(Response, m_error, m_otherAccounts)
    };
};

class Cl2Rc_DeveloperHack : public CatalogOperation<EType::Cl2Rc_DeveloperHack, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        NString m_params;
        VORB_RECORD(Request, m_params)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cmd2Rc_ExecCommand : public CatalogOperation<EType::Cmd2Rc_ExecCommand, EOperationRoute::Cmd2Rc> {
public:
    struct Request : OperationRecord<Request> {
        NString m_command;
        VORB_RECORD(Request, m_command)
    };
    struct Response : OperationRecord<Response> {
        bool m_bIsCorrect = false;  // understood and carried out
        NString m_text;
        VORB_RECORD(Response, m_bIsCorrect, m_text)
    };
};

}  // namespace MMO::Common::Operations
