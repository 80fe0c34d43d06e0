#pragma once
// One client context on virtual time with its reception client connected to
// an in-process fake peer, its log captured, in one line.
#include <gtest/gtest.h>

#include "client/ClientContext.h"
#include "client/reception/Rc.h"
#include "client/reception/RcClient.h"
#include "engine/core/LogCapture.h"
#include "tests/support/engine/OwnerPump.h"
#include "tests/support/reception/FakeRcPeer.h"

namespace RcTest {

struct RcFixture : ::testing::Test {
    using ClientContext = MMO::Client::Vantor::ClientContext;

    static Oradun::Engine::EngineContext::Options MakeOptions(
        std::shared_ptr<Oradun::Engine::ManualTimeSource> t,
        std::shared_ptr<Oradun::Engine::ManualWallClock> w) {
        Oradun::Engine::EngineContext::Options o;
        o.time = std::move(t);
        o.wall = std::move(w);
        return o;
    }

    RcFixture() {
        client.SetPeerFactory([this](MMO::Network::IClietNetworkListener* l) {
            auto p = std::make_unique<FakeRcPeer>(l);
            peer = p.get();
            return p;
        });
        client.Init();
        client.Connect();
        rc().OnStatusChanged(MMO::Network::StatusCode::Connect);
    }

    MMO::Client::Vantor::Rc& rc() { return client.Rc(); }
    // Steps the client's frame loop by dt game seconds.
    void Step(float dt) { ctx.Engine().Loop().Step(dt); }

    std::shared_ptr<Oradun::Engine::ManualTimeSource> time =
        std::make_shared<Oradun::Engine::ManualTimeSource>();
    std::shared_ptr<Oradun::Engine::ManualWallClock> wall =
        std::make_shared<Oradun::Engine::ManualWallClock>();
    ClientContext ctx{MakeOptions(time, wall)};
    ClientContext::Scope scope{ctx};
    Oradun::Engine::LogCapture log{ctx.Engine().Log()};
    MMO::Client::Vantor::RcClient& client = MMO::Client::Vantor::RcClient::Instance();
    FakeRcPeer* peer = nullptr;
    // The test owns the client and pumps it, as the entry object does.
    OwnerPump pump{ctx.Engine(), MMO::Client::Vantor::RcClient::kPumpPeriod, [this] { client.OnUpdate(); }};
};

}  // namespace RcTest
