/*
 * Declares four one-way reports: the requests carry the data, and all the responses are empty, so
 * a reply tells the game server nothing about how a report was handled. Every request holds the
 * game token, since nothing else in these records ties a report to its game.
 */
#pragma once
// What a game server reports to the reception server about its games.
// m_gameToken names the game.
#include <cstdint>
#include <memory>

#include "model/operations/catalog/CatalogOperation.h"
#include "model/operations/catalog/EventRecords.h"
#include "model/operations/catalog/OperationEnums.h"

namespace MMO::Common::Operations {

class Sv2Rc_GameResult : public CatalogOperation<EType::Sv2Rc_GameResult, EOperationRoute::Sv2Rc> {
public:
    struct Request : OperationRecord<Request> {
        NString m_gameToken;
        // Null in a default request.
        std::shared_ptr<GameEnd> m_gameEnd;
        VORB_RECORD(Request, m_gameToken, m_gameEnd)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Sv2Rc_BalansingStateChange
    : public CatalogOperation<EType::Sv2Rc_BalansingStateChange, EOperationRoute::Sv2Rc> {
public:
    struct Request : OperationRecord<Request> {
        // The enum is 32 bits wide and this field one byte, so assigning a value needs a cast. The
        // default 0 is eOPEN; 1 is eCLOSE.
        uint8_t m_newState = 0;  // EBalansingState value
        NString m_gameToken;
        VORB_RECORD(Request, m_newState, m_gameToken)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Sv2Rc_GameEnd : public CatalogOperation<EType::Sv2Rc_GameEnd, EOperationRoute::Sv2Rc> {
public:
    struct Request : OperationRecord<Request> {
        NString m_gameToken;
        VORB_RECORD(Request, m_gameToken)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Sv2Rc_PlayerGameResult
    : public CatalogOperation<EType::Sv2Rc_PlayerGameResult, EOperationRoute::Sv2Rc> {
public:
    struct Request : OperationRecord<Request> {
        NString m_gameToken;
        // Held by value and absent by default.
        std::optional<GameEndPlayerResult> m_gameResult;
        VORB_RECORD(Request, m_gameToken, m_gameResult)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

}  // namespace MMO::Common::Operations
