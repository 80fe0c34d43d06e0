#pragma once
// The stats server's two requests.
#include <cstdint>

#include "model/operations/catalog/CatalogOperation.h"
#include "model/operations/catalog/InfoRecords.h"

namespace MMO::Common::Operations {

class Cl2St_GetTop : public CatalogOperation<EType::Cl2St_GetTop, EOperationRoute::Cl2St> {
public:
    using PlayerPositionInfo = Operations::PlayerPositionInfo;

    struct Request : OperationRecord<Request> {
        int32_t m_myAccId = 0;
        NString m_topName;  // "global.top100" or "top24h.top100"
        VORB_RECORD(Request, m_myAccId, m_topName)
    };
    struct Response : OperationRecord<Response> {
        std::optional<std::vector<PlayerPositionInfo>> m_players;
        int32_t m_myPos = 0;  // 0 or less: the player is not placed
        int32_t m_myXp = 0;
        VORB_RECORD(Response, m_players, m_myPos, m_myXp)
    };
};

class Cl2St_GetProfile : public CatalogOperation<EType::Cl2St_GetProfile, EOperationRoute::Cl2St> {
public:
    // A value record: written in place, without a presence byte, never absent.
    struct Profile {
        NString name;
        int32_t level = 0;
        NString clan;
        DateTime createTime;
        DateTime lastLogin;
        int32_t totalKills = 0;
        float totalKillRate = 0.0f;
        float headShotRate = 0.0f;
        int32_t totalWins = 0;
        float winLosRatio = 0.0f;
        float accuracy = 0.0f;
        int32_t weeklyWins = 0;
        int32_t weeklyDamage = 0;
        int32_t favoriteMode = 0;  // EGameRules value
        bool isVip = false;
        DateTime cashedTime;  // when the stats server assembled it
        VORB_VALUE_RECORD(Profile, name, level, clan, createTime, lastLogin, totalKills, totalKillRate,
                          headShotRate, totalWins, winLosRatio, accuracy, weeklyWins, weeklyDamage,
                          favoriteMode, isVip, cashedTime)
    };

    struct Request : OperationRecord<Request> {
        int32_t m_accId = 0;  // the player shown
        // "i:" and the asking player's own account id in decimal. Names the
        // asker for the stats server's bookkeeping; it proves nothing.
        NString m_key;
        VORB_RECORD(Request, m_accId, m_key)
    };
    struct Response : OperationRecord<Response> {
        int32_t m_error = 0;  // 0 found; anything else: no statistics
        Profile m_profile;
        VORB_RECORD(Response, m_error, m_profile)
    };
};

}  // namespace MMO::Common::Operations
