/*
 * Defines the request and response records for box slots, account events, roll boxes and timers
 * shortened by video ads, all sent from the client to the reception server. Each operation class
 * takes its code and route from CatalogOperation and keeps the default delivery, so these messages
 * go reliable and ordered and a client connection registers them. The four box slot operations
 * each return an optional RcBoxesState. A record names its fields a second time in VORB_RECORD, so
 * a new field has to be added in both places.
 */
#pragma once
// Box slots, daily events and roll boxes.
#include <cstdint>
#include <memory>

#include "model/inventory/SItemInfo.h"
#include "model/operations/catalog/CatalogOperation.h"
#include "model/operations/catalog/InfoRecords.h"

namespace MMO::Common::Operations {

class Cl2Rc_GetBoxesState : public CatalogOperation<EType::Cl2Rc_GetBoxesState, EOperationRoute::Cl2Rc> {
public:
    RC_EMPTY_OPERATION_RECORD(Request)
    struct Response : OperationRecord<Response> {
        // May be absent, so test it before reading the state.
        std::optional<RcBoxesState> m_state;
        VORB_RECORD(Response, m_state)
    };
};

class Cl2Rc_TryStartOpenBox : public CatalogOperation<EType::Cl2Rc_TryStartOpenBox, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        // 0 is both the default and a real slot, so a request that never sets the field cannot be
        // told from one that means slot 0.
        int32_t m_boxSlotIndex = 0;  // 0 to 3
        VORB_RECORD(Request, m_boxSlotIndex)
    };
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        std::optional<RcBoxesState> m_state;
        VORB_RECORD(Response, m_success, m_state)
    };
};

class Cl2Rc_TryEndOpenBox : public CatalogOperation<EType::Cl2Rc_TryEndOpenBox, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_boxSlotIndex = 0;  // 0 to 3
        bool m_useMoney = false;     // finish the opening now for hard currency
        VORB_RECORD(Request, m_boxSlotIndex, m_useMoney)
    };
    struct Response : OperationRecord<Response> {
        int32_t m_money = 0;
        std::optional<RcBoxesState> m_state;
        VORB_RECORD(Response, m_money, m_state)
    };
};

class Cl2Rc_TryReleaseBox : public CatalogOperation<EType::Cl2Rc_TryReleaseBox, EOperationRoute::Cl2Rc> {
public:
    // Kind of thing a box gave.
#define RC_TRYRELEASEBOX_EITEMTYPE_LIST(X) X(CUSTOM, 0) X(WEAPON, 1) X(VEHICLE, 2)
    // The list is used here for the enum and again after the class for its functions, so a new
    // kind is added to the list alone.
    RC_ENUM_DECLARE(EItemType, int32_t, RC_TRYRELEASEBOX_EITEMTYPE_LIST)

    struct AdditiveItemInfo {
        // Decides which table m_id points into: with WEAPON an m_id of 7 is weapon row 7, with
        // VEHICLE the same 7 is vehicle row 7.
        EItemType m_type = EItemType::CUSTOM;
        int32_t m_itemInstanceId = 0;
        int32_t m_id = 0;     // custom_item, weapon or vehicle row id by m_type
        int32_t m_count = 0;  // the item's count afterwards
        int32_t m_addCount = 0;
        VORB_RECORD(AdditiveItemInfo, m_type, m_itemInstanceId, m_id, m_count, m_addCount)
    };

    struct Request : OperationRecord<Request> {
        int32_t m_boxSlotIndex = 0;  // 0 to 3
        // Defaults to -1 and not 0, so a request that leaves the field alone buys nothing.
        int32_t m_buyBoxId = -1;     // -1 unless a box is bought
        VORB_RECORD(Request, m_boxSlotIndex, m_buyBoxId)
    };
    struct Response : OperationRecord<Response> {
        int32_t m_boxId = 0;
        // An absent list and an empty one are different states, so test the optional before
        // walking the entries.
        std::optional<std::vector<AdditiveItemInfo>> m_addItems;
        // The items changed, by instance id.
        std::optional<OrderedMap<int32_t, std::shared_ptr<Inventory::SItemInfo>>> m_items;
        int32_t m_addMoney = 0;
        int32_t m_addGold = 0;
        int32_t m_money = 0;
        int32_t m_gold = 0;
        std::optional<RcBoxesState> m_state;
        VORB_RECORD(Response, m_boxId, m_addItems, m_items, m_addMoney, m_addGold, m_money, m_gold, m_state)
    };
};
RC_ENUM_FUNCTIONS(Cl2Rc_TryReleaseBox::EItemType, RC_TRYRELEASEBOX_EITEMTYPE_LIST)

class Cl2Rc_TryExecAccountEvent
    : public CatalogOperation<EType::Cl2Rc_TryExecAccountEvent, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_eventId = 0;  // EAccountEvents value
        bool m_checkStatusOnly = false;
        VORB_RECORD(Request, m_eventId, m_checkStatusOnly)
    };
    struct Response : OperationRecord<Response> {
        // Does not by itself mean that the event is available: true with m_secPassed 30 means a
        // wait of 30 seconds, while true with -1 means available now.
        bool m_success = false;
        // [Units: s] With m_success and 0 or more: not available, becomes
        // available this long after receipt. Otherwise available now.
        int32_t m_secPassed = 0;
        int32_t m_count = 0;  // daily roulette index (DAILY_BOX_OPEN)
        int32_t m_gold = 0;
        int32_t m_money = 0;
        VORB_RECORD(Response, m_success, m_secPassed, m_count, m_gold, m_money)
    };
};

class Cl2Rc_TryOpenRollBox : public CatalogOperation<EType::Cl2Rc_TryOpenRollBox, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        bool m_useMoney = false;
        // The daily box must be asked for with -1; the default 0 does not select it.
        int32_t m_boxId = 0;  // box row id; -1 for today's daily box
        VORB_RECORD(Request, m_useMoney, m_boxId)
    };
    struct Response : OperationRecord<Response> {
        int32_t m_boxItemId = 0;  // box_item row the roll gave
        int32_t m_money = 0;
        int32_t m_gold = 0;
        int32_t m_itemInstanceId = 0;
        // Starts as null, so test the pointer before reading the item.
        std::shared_ptr<Inventory::SItemInfo> m_item;
        VORB_RECORD(Response, m_boxItemId, m_money, m_gold, m_itemInstanceId, m_item)
    };
};

class Cl2Rc_BuyTimeByVideoAds
    : public CatalogOperation<EType::Cl2Rc_BuyTimeByVideoAds, EOperationRoute::Cl2Rc> {
public:
#define RC_BUYTIMEBYVIDEOADS_ETIMERTYPE_LIST(X) \
    X(OPEN_BOX, 0) X(UPGRADE_WEAPON, 1) X(OPEN_ROLL_BOX, 2) X(GAME_REWARD_BONUS, 3)
    RC_ENUM_DECLARE(ETimerType, uint8_t, RC_BUYTIMEBYVIDEOADS_ETIMERTYPE_LIST)

    struct Request : OperationRecord<Request> {
        // Held as a plain byte, so it can carry values outside the enum's 0 to 3; check the range
        // before treating it as an ETimerType. Left unset, it reads as OPEN_BOX.
        uint8_t m_timerType = 0;  // ETimerType value
        VORB_RECORD(Request, m_timerType)
    };
    struct Response : OperationRecord<Response> {
        int32_t m_time2End = 0;  // [Units: s] left on the shortened timer
        VORB_RECORD(Response, m_time2End)
    };
};
RC_ENUM_FUNCTIONS(Cl2Rc_BuyTimeByVideoAds::ETimerType, RC_BUYTIMEBYVIDEOADS_ETIMERTYPE_LIST)

}  // namespace MMO::Common::Operations
