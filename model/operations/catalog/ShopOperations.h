/*
 * Declares the purchases and equipment changes a client asks of the reception server, all routed
 * Cl2Rc even where a class name says otherwise. A request names what is wanted by id, and most
 * responses open with a success flag, followed for purchases by both balances and what was gained.
 * Row ids and item instance ids are both plain int32_t, so the compiler cannot catch one passed
 * for the other; the field comments say which is meant.
 */
#pragma once
// Shop and equipment operations of the reception server. Golds are the soft
// coins, money the hard currency; balances in a response are the new ones.
#include <cstdint>
#include <memory>

#include "model/inventory/SItemInfo.h"
#include "model/operations/catalog/CatalogOperation.h"

namespace MMO::Common::Operations {

using ItemList = std::optional<std::vector<std::shared_ptr<Inventory::SItemInfo>>>;

class TryBuyVehicle : public CatalogOperation<EType::TryBuyVehicle, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_vehicleShopItem = 0;  // vehicle_shop_item row id
        VORB_RECORD(Request, m_vehicleShopItem)
    };
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        int32_t m_golds = 0;
        int32_t m_money = 0;
        // Can be missing on two levels: the list itself may be absent, and its elements are shared
        // pointers that may be null.
        ItemList m_newItems;
        VORB_RECORD(Response, m_success, m_golds, m_money, m_newItems)
    };
};

// Hard currency for soft coins; named for the game server, sent to the
// reception server.
class Cl2Sv_BuyGolds : public CatalogOperation<EType::Cl2Sv_BuyGolds, EOperationRoute::Cl2Rc> {
public:
    // Five strings and an amount, in which the strings are all of one type, so a swapped pair
    // compiles without a warning.
    struct Request : OperationRecord<Request> {
        NString m_strOrder;
        NString m_strTransaction;
        NString m_strToken;
        NString m_productName;
        NString m_googleIapToken;
        int32_t m_iGolds = 0;  // soft coins wanted
        VORB_RECORD(Request, m_strOrder, m_strTransaction, m_strToken, m_productName, m_googleIapToken,
                    m_iGolds)
    };
    // Same four values as the vehicle purchase's response, but the names differ (m_bSuccess,
    // m_iGolds, m_iMoney), so code handling both cannot share the field names.
    struct Response : OperationRecord<Response> {
        bool m_bSuccess = false;
        int32_t m_iGolds = 0;
        int32_t m_iMoney = 0;
        ItemList m_newItems;  // absent when none
        VORB_RECORD(Response, m_bSuccess, m_iGolds, m_iMoney, m_newItems)
    };
};

class Cl2Rc_TryBuyWeapon : public CatalogOperation<EType::Cl2Rc_TryBuyWeapon, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_weaponId = 0;  // weapon row id
        VORB_RECORD(Request, m_weaponId)
    };
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        int32_t m_golds = 0;
        int32_t m_money = 0;
        // A single item rather than the ItemList of a vehicle purchase; null in a default
        // response.
        std::shared_ptr<Inventory::SItemInfo> m_item;
        VORB_RECORD(Response, m_success, m_golds, m_money, m_item)
    };
};

class Cl2Rc_TryBuyCustomItem
    : public CatalogOperation<EType::Cl2Rc_TryBuyCustomItem, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_customItemId = 0;  // custom_item row id
        VORB_RECORD(Request, m_customItemId)
    };
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        int32_t m_golds = 0;
        int32_t m_money = 0;
        // Null by default, as in the weapon purchase.
        std::shared_ptr<Inventory::SItemInfo> m_item;
        VORB_RECORD(Response, m_success, m_golds, m_money, m_item)
    };
};

class Cl2Rc_ConsumeWeapon : public CatalogOperation<EType::Cl2Rc_ConsumeWeapon, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_itemInstId = 0;
        VORB_RECORD(Request, m_itemInstId)
    };
    // Repeats the instance id next to the new count, so the receiver can update the item from the
    // response alone.
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        int32_t m_itemInstId = 0;
        int32_t m_count = 0;  // the item's new count
        VORB_RECORD(Response, m_success, m_itemInstId, m_count)
    };
};

class Cl2Rc_TryChangeEquipSlot
    : public CatalogOperation<EType::Cl2Rc_TryChangeEquipSlot, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        // One signed byte on purpose of range: the seven slots 0 to 6 fit easily, but a wider
        // value assigned here is narrowed.
        int8_t m_accountSlotId = 0;  // EAccountSlotType value, 0 to 6
        int32_t m_itemInstanceId = 0;
        VORB_RECORD(Request, m_accountSlotId, m_itemInstanceId)
    };
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        VORB_RECORD(Response, m_success)
    };
};

class Cl2Rc_ChangeCustomItem
    : public CatalogOperation<EType::Cl2Rc_ChangeCustomItem, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        // A table row id, not an instance id like m_itemInstanceId in the slot change above.
        int32_t m_hatId = 0;  // custom_item row id of the hat worn
        VORB_RECORD(Request, m_hatId)
    };
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        VORB_RECORD(Response, m_success)
    };
};

class Cl2Rc_ChangeVehicle : public CatalogOperation<EType::Cl2Rc_ChangeVehicle, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_vehicleId = 0;
        VORB_RECORD(Request, m_vehicleId)
    };
    // No success flag here, unlike the other equipment changes, so the client gets no outcome from
    // the reply.
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Rc_ChangeWeaponSkin
    : public CatalogOperation<EType::Cl2Rc_ChangeWeaponSkin, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_itemId = 0;        // weapon item instance id
        int32_t m_customItemId = 0;  // custom_item row id of the skin
        VORB_RECORD(Request, m_itemId, m_customItemId)
    };
    // Besides the flag it returns two ids, so the weapon concerned can be found without keeping
    // the request.
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        int32_t m_itemId = 0;
        int32_t m_skinId = 0;
        VORB_RECORD(Response, m_success, m_itemId, m_skinId)
    };
};

// Mounts a weapon on a robot's slot.
class Cl2Rc_TryChangeItemLink
    : public CatalogOperation<EType::Cl2Rc_TryChangeItemLink, EOperationRoute::Cl2Rc> {
public:
    // Mixes two kinds of id: the weapon and the robot are given as item instances, the slot as a
    // table row. All three are int32_t, so their order matters when filling the record by
    // position.
    struct Request : OperationRecord<Request> {
        int32_t m_itemId = 0;          // weapon item instance id
        int32_t m_linkItemId = 0;      // robot item instance id
        int32_t m_linkItemSlotId = 0;  // vehicle_slots row id
        VORB_RECORD(Request, m_itemId, m_linkItemId, m_linkItemSlotId)
    };
    // Only the flag comes back; the ids of the link have to be remembered from the request.
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        VORB_RECORD(Response, m_success)
    };
};

}  // namespace MMO::Common::Operations
