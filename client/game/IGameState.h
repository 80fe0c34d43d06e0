#pragma once
#include "client/game/GameState.h"
#include "model/net/EventData.h"
#include "model/net/OperationResponse.h"
#include "model/net/StatusCode.h"

namespace MMO::Client::Vantor::GameStates {

// One state of the game-server connection. A true result means the input
// was handled.
class IGameState {
public:
    virtual ~IGameState() = default;
    virtual GameState State() const = 0;
    virtual void OnActivate() = 0;
    virtual void OnDeactivate() = 0;
    virtual bool OnEventReceive(const MMO::Network::Packets::EventData& eventData) = 0;
    virtual bool OnOperationResponse(const MMO::Network::OperationResponse& response) = 0;
    virtual bool OnStatusChanged(MMO::Network::StatusCode statusCode) = 0;
    virtual void OnUpdate() = 0;
};

}  // namespace MMO::Client::Vantor::GameStates
