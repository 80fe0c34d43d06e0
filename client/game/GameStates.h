/*
 * Decides what the game-server connection accepts at each stage. NetGame passes each event,
 * operation response and status change to its current state, and a false result makes it log the
 * input as unexpected. Disconnected refuses all three, WaitingForConnect leaves only status
 * changes to its own code, and Connected overrides all three handlers. On a change NetGame calls
 * OnDeactivate on the old state before OnActivate on the new one. OnUpdate is empty throughout,
 * since the per-frame work is done in NetGame itself.
 */
#pragma once
// The three states of the game-server connection. Each holds only its
// NetGame and is made by Create.
#include <memory>

#include "client/game/IGameState.h"
#include "model/events/IEventDataDb.h"

namespace MMO::Client::Vantor {
class NetGame;
}

namespace MMO::Client::Vantor::GameStates {

class Disconnected : public IGameState {
public:
    static std::unique_ptr<IGameState> Create(NetGame& game);
    // Only a reference is kept, so game must outlive the state; NetGame owns its current state,
    // which ensures that.
    explicit Disconnected(NetGame& game) : m_game(game) {}
    GameState State() const override { return GameState::Disconnected; }
    void OnActivate() override {}
    void OnDeactivate() override {}
    bool OnEventReceive(const MMO::Network::Packets::EventData&) override { return false; }
    bool OnOperationResponse(const MMO::Network::OperationResponse&) override { return false; }
    bool OnStatusChanged(MMO::Network::StatusCode) override { return false; }
    void OnUpdate() override {}

private:
    [[maybe_unused]] NetGame& m_game;
};

class WaitingForConnect : public IGameState {
public:
    static std::unique_ptr<IGameState> Create(NetGame& game);
    explicit WaitingForConnect(NetGame& game) : m_game(game) {}
    GameState State() const override { return GameState::WaitForConnect; }
    void OnActivate() override {}
    void OnDeactivate() override {}
    // Until the connection stands, events and responses are refused, so NetGame logs them and does
    // nothing else with them.
    bool OnEventReceive(const MMO::Network::Packets::EventData&) override { return false; }
    bool OnOperationResponse(const MMO::Network::OperationResponse&) override { return false; }
    bool OnStatusChanged(MMO::Network::StatusCode statusCode) override;
    void OnUpdate() override {}

private:
    [[maybe_unused]] NetGame& m_game;
};

// Registers the game-server operations while it is the current state, and
// is the event reader's handler factory.
class Connected : public IGameState, public MMO::Common::Events::IEventDataDb {
public:
    static std::unique_ptr<IGameState> Create(NetGame& game);
    explicit Connected(NetGame& game) : m_game(game) {}
    GameState State() const override { return GameState::Connected; }
    // SetConnected runs this before the listener's OnConnect, so what it sets up is ready when the
    // owner hears of the connection.
    void OnActivate() override;
    void OnDeactivate() override;
    bool OnEventReceive(const MMO::Network::Packets::EventData& eventData) override;
    bool OnOperationResponse(const MMO::Network::OperationResponse& response) override;
    bool OnStatusChanged(MMO::Network::StatusCode statusCode) override;
    void OnUpdate() override {}

    std::shared_ptr<MMO::Common::Events::IEventHandler> Instance(
        MMO::Common::Events::EDataType type) override;

private:
    [[maybe_unused]] NetGame& m_game;
};

}  // namespace MMO::Client::Vantor::GameStates
