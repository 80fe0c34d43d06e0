/*
 * Drives the game-server connection through its states. Status changes move the NetGame on by
 * SetConnected or SetDisconnected. While connected, activation registers the game operations,
 * responses go to the operation manager, and events are turned into handlers that run at once;
 * deactivation takes the operations out again.
 */
#include "client/game/GameStates.h"

#include "base/QuotePrefix.h"
#include "client/game/GameOperations.h"
#include "client/game/NetGame.h"
#include "client/game/WorldEvents.h"
#include "model/events/EventDataReader.h"

namespace MMO::Client::Vantor::GameStates {

using MMO::Network::StatusCode;

std::unique_ptr<IGameState> Disconnected::Create(NetGame& game) {
    return std::make_unique<Disconnected>(game);
}

std::unique_ptr<IGameState> WaitingForConnect::Create(NetGame& game) {
    return std::make_unique<WaitingForConnect>(game);
}

bool WaitingForConnect::OnStatusChanged(StatusCode statusCode) {
    m_game.Engine().Log().Log(std::string("WaitingForConnect::OnStatusChanged - ") +
                              MMO::Network::ToString(statusCode));
    // Any status but Connect ends the wait as a failed attempt.
    if (statusCode == StatusCode::Connect)
        m_game.SetConnected();
    else
        m_game.SetDisconnected(statusCode);
    return true;
}

std::unique_ptr<IGameState> Connected::Create(NetGame& game) {
    return std::make_unique<Connected>(game);
}

void Connected::OnActivate() {
    auto* manager = m_game.OpManager();
    if (!manager) return;
    // The reference lets each pointer be moved out of the temporary vector, which lives until the
    // loop ends.
    for (auto& op : Operations::MakeGameOperations()) manager->Register(std::move(op));
}

void Connected::OnDeactivate() {
    auto* manager = m_game.OpManager();
    if (!manager) return;
    // Removed by code, since the instances were handed to the manager on activation.
    for (auto code : Operations::kGameOperationCodes) manager->UnRegister(code);
}

bool Connected::OnEventReceive(const MMO::Network::Packets::EventData& eventData) {
    // Stays empty for an event without parameters, which is still read.
    std::span<const uint8_t> data;
    if (eventData.Parameters()) data = *eventData.Parameters();
    // Passing *this lets the reader get the handler for the code through Instance below.
    auto handler =
        MMO::Common::Events::EventDataReader::ReadData(*this, eventData.Code(), data, eventData.DataOffset());
    if (!handler) {
        const auto code = static_cast<MMO::Common::Events::EDataType>(eventData.Code());
        // An unknown code has an empty name and is logged by its number.
        auto name = EnumName(code);
        m_game.LogPeerError("Invalid reading event data",
                            "NET: Invalid reading event data! Event:" +
                                (name.empty() ? std::to_string(eventData.Code()) : std::string(name)));
        return false;
    }
    // A failing step (a value of the wrong kind for a level object's field,
    // a malformed rule event, an item's handler) ends this event only.
    try {
        handler->Exec();
    } catch (const std::exception& e) {
        const auto code = static_cast<MMO::Common::Events::EDataType>(eventData.Code());
        m_game.LogPeerError("Event handling failed", "NET: Event " + std::string(EnumName(code)) +
                                                         " failed: " + Oradun::QuotePrefix(e.what(), 200));
    }
    // Also true after a failed Exec: the event was readable, so it counts as handled.
    return true;
}

bool Connected::OnOperationResponse(const MMO::Network::OperationResponse& response) {
    auto* manager = m_game.OpManager();
    if (!manager) return false;
    return manager->OnOperationResponsed(response);
}

bool Connected::OnStatusChanged(StatusCode statusCode) {
    // A repeated Connect is left unhandled; any other status ends the connection.
    if (statusCode == StatusCode::Connect) return false;
    m_game.SetDisconnected(statusCode);
    return true;
}

std::shared_ptr<MMO::Common::Events::IEventHandler> Connected::Instance(MMO::Common::Events::EDataType type) {
    return WorldEvents::MakeHandler(m_game, type);
}

}  // namespace MMO::Client::Vantor::GameStates
