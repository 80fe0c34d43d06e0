/*
 * These tests cover the per-client services object: how it is tied to an engine context, how it is
 * found, and how the frame loop drives its HTTP requests. A test client supplies the context with
 * the services installed in it, and the tests then step frames, nest a second client or let the
 * client end. Lifetime matters throughout, since objects made through the services must be gone
 * before the services are.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/services/ClientServices.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/services/TestClient.h"

namespace {

using Oradun::Engine::Routine;
using Oradun::Engine::Services::ClientServices;
using Oradun::Engine::Services::EHttpState;
using Oradun::Engine::Services::WaitForRequest;
using Route = Tests::LocalHttpServer::Route;
using namespace std::chrono_literals;

TEST(ClientServicesTest, TheFrameLoopPumpsHttpAndARoutineAwaitsIt) {
    Tests::TestClient client;
    Tests::LocalHttpServer server;
    server.AddRoute("/data", Route::Answer(200, "payload"));
    std::string body;
    int64_t resumedIn = 0;
    int64_t doneSeenIn = 0;
    // The lambda is kept in a named local because a coroutine reaches its captures through the
    // lambda object, which must outlive the running routine.
    auto fetch = [&]() -> Routine {
        auto r = ClientServices::Current().Http().Get(server.Url("/data"));
        co_await WaitForRequest(r);
        body = r->Body();
        resumedIn = client.engine.ctx.Clock().FrameCount();
    };
    client.engine.ctx.Routines().Start(client.engine.owner, fetch(), "fetch");
    // Updates run after the HTTP step and before routines in every frame.
    auto watch = client.engine.ctx.Loop().AddPhaseHook(Oradun::Engine::EFramePhase::Update, [&] {
        // Records only the first frame without pending requests. The later comparison works only
        // because the request is already pending by the first Update; otherwise the count would be
        // zero too early.
        if (doneSeenIn == 0 && client.services->Http().PendingCount() == 0)
            doneSeenIn = client.engine.ctx.Clock().FrameCount();
    });
    auto end = std::chrono::steady_clock::now() + 5s;
    // The sleep gives the local server real time to answer, and the deadline turns a hang into a
    // failed check.
    while (body.empty() && std::chrono::steady_clock::now() < end) {
        client.engine.ctx.Loop().Step(0.016f);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(body, "payload");
    EXPECT_EQ(resumedIn, doneSeenIn);  // resumed in the frame the answer was taken in
}

TEST(ClientServicesTest, EachContextFindsItsOwnServices) {
    Tests::TestClient first;
    ClientServices* a = &ClientServices::Current();
    {
        // The newest client becomes the current one, and when this block ends the first must be
        // current again.
        Tests::TestClient second;
        EXPECT_EQ(&ClientServices::Current(), second.services);
        // Inside a frame of the first client, the first one's services.
        auto hook = first.engine.ctx.Loop().AddPhaseHook(Oradun::Engine::EFramePhase::Update,
                                                         [&] { EXPECT_EQ(&ClientServices::Current(), a); });
        first.engine.ctx.Loop().Step(0.016f);
        // Stepping the first client switches the current services only for the length of the
        // frame.
        EXPECT_EQ(&ClientServices::Current(), second.services);
    }
    EXPECT_EQ(&ClientServices::Current(), a);
}

TEST(ClientServicesTest, ServicesReportToTheEngineLog) {
    Tests::TestClient client;
    client.services->Settings().SetFloat("f", std::numeric_limits<float>::infinity());
    ASSERT_EQ(client.log.Lines().size(), 1u);
    EXPECT_EQ(client.log.Lines()[0].type, Oradun::Engine::ELogType::Warning);
}

TEST(ClientServicesTest, OneServicesObjectPerContext) {
    Tests::TestClient client;
    ClientServices::Config c;
    c.context = &client.engine.ctx;
    c.root = client.Root();
    // Refused because this context already has its services; a default Config is refused as well.
    EXPECT_THROW(ClientServices::Install(std::move(c)), std::logic_error);
    EXPECT_THROW(ClientServices::Install(ClientServices::Config{}), std::logic_error);
    // The services are the context's module: what Get<T> makes is one too.
    EXPECT_EQ(client.engine.ctx.FindModule<ClientServices>(), client.services);
}

// A per-client object of an upper layer that reaches the services while it ends.
struct EndsWithServices {
    explicit EndsWithServices(ClientServices& s) : ctx(s.Context()) {}
    ~EndsWithServices() { *servicesSeenAtEnd = ctx.FindModule<ClientServices>() != nullptr; }
    Oradun::Engine::EngineContext& ctx;
    // Must be set before the object ends, because the destructor writes through it. The target has
    // to outlive the client.
    bool* servicesSeenAtEnd = nullptr;
};

TEST(ClientServicesTest, WhatGetMakesEndsBeforeTheServices) {
    // Declared outside the block so that it is still there when the client's teardown writes to
    // it.
    bool seen = false;
    {
        Tests::TestClient client;
        auto& made = client.services->Get<EndsWithServices>();
        EXPECT_EQ(&client.services->Get<EndsWithServices>(), &made);
        EXPECT_EQ(client.engine.ctx.FindModule<EndsWithServices>(), &made);
        made.servicesSeenAtEnd = &seen;
    }
    EXPECT_TRUE(seen);
}

}  // namespace
