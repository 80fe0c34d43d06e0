#pragma once
// Battle rewards, bundles and special offers.
#include <cstdint>
#include <memory>

#include "model/inventory/SItemInfo.h"
#include "model/operations/catalog/CatalogOperation.h"
#include "model/operations/catalog/EventRecords.h"
#include "model/operations/catalog/InfoRecords.h"

namespace MMO::Common::Operations {

class Cl2Rc_GetNextRewardInfo
    : public CatalogOperation<EType::Cl2Rc_GetNextRewardInfo, EOperationRoute::Cl2Rc> {
public:
    RC_EMPTY_OPERATION_RECORD(Request)
    struct Response : OperationRecord<Response> {
        NString m_token;  // claims the reward (Cl2Rc_GetReward)
        int32_t m_gold = 0;
        int32_t m_money = 0;
        int32_t m_xp = 0;
        int32_t m_vipGold = 0;
        int32_t m_vipMoney = 0;
        int32_t m_vipXp = 0;
        int32_t m_boxId = 0;  // a box that comes with the reward when positive
        // 0 pending, a video may raise it; 1 pending without the video offer;
        // anything else: nothing pending.
        int32_t m_type = 0;
        std::shared_ptr<GameEnd> m_game;  // the battle the reward is for
        VORB_RECORD(Response, m_token, m_gold, m_money, m_xp, m_vipGold, m_vipMoney, m_vipXp, m_boxId, m_type,
                    m_game)
    };
};

class Cl2Rc_GetReward : public CatalogOperation<EType::Cl2Rc_GetReward, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        NString m_token;
        VORB_RECORD(Request, m_token)
    };
    struct Response : OperationRecord<Response> {
        int32_t m_money = 0;
        int32_t m_gold = 0;
        int32_t m_xp = 0;
        std::optional<RcBoxesState> m_boxesState;
        bool m_levelUp = false;
        std::optional<std::vector<std::shared_ptr<Inventory::SItemInfo>>> m_items;  // for the new level
        int32_t m_addVipHours = 0;
        int32_t m_vipTimeEndSeconds = 0;  // [Units: s] from now until VIP ends
        VORB_RECORD(Response, m_money, m_gold, m_xp, m_boxesState, m_levelUp, m_items, m_addVipHours,
                    m_vipTimeEndSeconds)
    };
};

class Cl2Rc_GetBundles : public CatalogOperation<EType::Cl2Rc_GetBundles, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_accId = 0;
        VORB_RECORD(Request, m_accId)
    };
    struct Response : OperationRecord<Response> {
        bool m_bSuccess = false;
        int32_t m_rotate_bundle = 0;       // bundles row id
        int32_t m_starter_bundle = 0;      // bundles row id
        TimeSpan m_rotate_bundle_endtime;  // time left, from receipt
        TimeSpan m_starter_bundle_endtime;
        VORB_RECORD(Response, m_bSuccess, m_rotate_bundle, m_starter_bundle, m_rotate_bundle_endtime,
                    m_starter_bundle_endtime)
    };
};

class Cl2Rc_GetSpecialOffers
    : public CatalogOperation<EType::Cl2Rc_GetSpecialOffers, EOperationRoute::Cl2Rc> {
public:
    RC_EMPTY_OPERATION_RECORD(Request)
    struct Response : OperationRecord<Response> {
        std::optional<std::vector<SSpecialOfferInfo>> m_offers;
        VORB_RECORD(Response, m_offers)
    };
};

}  // namespace MMO::Common::Operations
