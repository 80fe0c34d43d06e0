#pragma once
// Timed upgrades: one runs at a time per account.
#include <cstdint>

#include "model/operations/catalog/CatalogOperation.h"

namespace MMO::Common::Operations {

class Cl2Rc_TryStartUpgrade : public CatalogOperation<EType::Cl2Rc_TryStartUpgrade, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_itemId = 0;  // item instance id; -1 with a status check
        bool m_checkStatusOnly = false;
        VORB_RECORD(Request, m_itemId, m_checkStatusOnly)
    };
    struct Response : OperationRecord<Response> {
        // 0 started; 2 one already runs (a status check's response then
        // describes it); anything else refused.
        uint8_t m_iErrorCode = 0;
        int32_t m_upgradeTimeSec = 0;  // [Units: s] already passed
        int32_t m_upgradeLevel = 0;    // the level being upgraded to
        int32_t m_itemId = 0;
        int32_t m_golds = 0;
        VORB_RECORD(Response, m_iErrorCode, m_upgradeTimeSec, m_upgradeLevel, m_itemId, m_golds)
    };
};

class Cl2Rc_TryEndUpgrade : public CatalogOperation<EType::Cl2Rc_TryEndUpgrade, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_itemId = 0;
        bool m_useMoney = false;  // pay hard currency to finish now
        VORB_RECORD(Request, m_itemId, m_useMoney)
    };
    struct Response : OperationRecord<Response> {
        uint8_t m_retCode = 0;  // 0 finished
        int32_t m_money = 0;
        int32_t m_upgradeLevel = 0;  // the level after finishing
        VORB_RECORD(Response, m_retCode, m_money, m_upgradeLevel)
    };
};

}  // namespace MMO::Common::Operations
