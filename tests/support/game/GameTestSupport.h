#pragma once
// A NetGame on virtual time over a fake peer that records every request and
// lets the test deliver status changes, responses and events by hand.
#include <memory>
#include <string>
#include <vector>

#include "client/game/NetGame.h"
#include "model/net/MessageFrames.h"
#include "tests/support/engine/OwnerPump.h"
#include "tests/support/engine/TestContext.h"

namespace RcGameTest {

struct SentRequest {
    uint8_t code;
    int32_t id;
    std::vector<uint8_t> body;
    bool reliable;
};

class FakePeer : public MMO::Client::Vantor::Peer {
public:
    explicit FakePeer(MMO::Network::IClietNetworkListener* listener) : Peer(listener, false) {}
    bool Connect(const std::string& address, int port, const std::string& key) override {
        connectAddress = address;
        connectPort = port;
        connectKey = key;
        return canStart;
    }
    bool RequestOperation(const MMO::Network::OperationRequest& op, bool reliable) override {
        sent.push_back(
            {op.OperationCode, op.UniqId, op.Parameters ? *op.Parameters : std::vector<uint8_t>{}, reliable});
        return true;
    }
    void Service() override { ++serviced; }
    void Disconnect() override { ++disconnects; }
    void Stop() override {
        ++stops;
        ServerPeer::Stop();
    }

    bool canStart = true;
    std::string connectAddress, connectKey;
    int connectPort = 0;
    int serviced = 0;
    int disconnects = 0;
    int stops = 0;
    std::vector<SentRequest> sent;
};

class RecordingListener : public MMO::Client::Vantor::IGameListener {
public:
    void LogDebug(MMO::Client::Vantor::NetGame&, const std::string& text) override { debug.push_back(text); }
    void LogError(MMO::Client::Vantor::NetGame&, const std::string& text) override { errors.push_back(text); }
    void OnConnect(MMO::Client::Vantor::NetGame&) override { ++connects; }
    void OnDisconnect(MMO::Client::Vantor::NetGame&, MMO::Network::StatusCode code) override {
        disconnects.push_back(code);
    }
    std::vector<std::string> debug, errors;
    int connects = 0;
    std::vector<MMO::Network::StatusCode> disconnects;
};

// Delivers one pushed event record to a connection, as its peer would.
template <class E>
void PushEvent(MMO::Client::Vantor::NetGame& game, const E& record) {
    auto body = record.To();
    MMO::Network::Packets::EventData e(static_cast<uint8_t>(record.Type()),
                                       std::make_shared<const std::vector<uint8_t>>(std::move(body)), 0);
    game.OnEvent(e);
}

// One connection, connected or not, in one line.
struct GameFixture {
    explicit GameFixture(bool connect = true) {
        MMO::Client::Vantor::GameConnectionSettings settings;
        settings.ServerAddress = "127.0.0.1";
        game = std::make_unique<MMO::Client::Vantor::NetGame>(t.ctx, &listener, settings);
        peer = std::make_shared<FakePeer>(game.get());
        if (connect) {
            game->Init(peer);
            game->OnStatusChanged(MMO::Network::StatusCode::Connect);
        }
    }
    // Delivers an Ok response to the last request (body: the response record).
    void Answer(const std::vector<uint8_t>& body, MMO::Common::ReturnCode ret = MMO::Common::ReturnCode::Ok) {
        const auto& last = peer->sent.back();
        AnswerId(last.code, last.id, body, ret);
    }
    void AnswerId(uint8_t code, int32_t id, const std::vector<uint8_t>& body,
                  MMO::Common::ReturnCode ret = MMO::Common::ReturnCode::Ok) {
        MMO::Network::OperationResponse r;
        r.OperationCode = code;
        r.UniqId = id;
        r.ReturnCode = ret;
        if (ret == MMO::Common::ReturnCode::Ok)
            r.Parameters = std::make_shared<const std::vector<uint8_t>>(body);
        game->OnOperationResponse(r);
    }
    // Delivers one pushed event record.
    template <class E>
    void Push(const E& record) {
        PushEvent(*game, record);
    }

    RcTest::TestContext t;
    RecordingListener listener;
    std::unique_ptr<MMO::Client::Vantor::NetGame> game;
    std::shared_ptr<FakePeer> peer;
    // The test owns the connection and pumps it, as the entry object does.
    RcTest::OwnerPump pump{t.ctx, MMO::Client::Vantor::NetGame::kPumpPeriod, [this] {
                               if (game) game->OnUpdate();
                           }};
};

}  // namespace RcGameTest
