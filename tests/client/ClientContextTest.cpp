/*
 * Checks how the current client is found and that each client keeps its own state. A Scope makes a
 * client current, scopes nest, and closing one brings back the client before it. The reception
 * client and its cache are reached through Instance() calls that resolve to the current client, so
 * the same call gives different objects in different scopes. The current client follows from the
 * current engine context, so stepping a client's loop switches to it for that frame, while an
 * engine context without a client, or one being destroyed, gives null.
 */
#include <gtest/gtest.h>

#include "client/ClientContext.h"
#include "client/reception/Rc.h"
#include "client/reception/RcClient.h"

using namespace MMO::Client::Vantor;

TEST(ClientContext, NoCurrentContextFailsLoudly) {
    ASSERT_EQ(ClientContext::TryCurrent(), nullptr);
#ifdef NDEBUG
    // The throw is checked only in builds that define NDEBUG; other builds check just the null
    // from TryCurrent.
    EXPECT_THROW(ClientContext::Current(), std::logic_error);
#endif
}

TEST(ClientContext, TwoClientsKeepTheirOwnCacheAndSettings) {
    ClientContext a, b;
    {
        ClientContext::Scope s(a);
        RcClient::Instance().Settings().ServerPort = 7001;
        Rc::Instance().Golds(10);
        EXPECT_EQ(&ClientContext::Current(), &a);
        {
            ClientContext::Scope inner(b);  // switches nest
            EXPECT_EQ(RcClient::Instance().Settings().ServerPort, 5161);
            EXPECT_EQ(Rc::Instance().Golds(), 0);
        }
        EXPECT_EQ(&ClientContext::Current(), &a);
        EXPECT_EQ(Rc::Instance().Golds(), 10);
    }
    EXPECT_EQ(ClientContext::TryCurrent(), nullptr);
}

TEST(ClientContext, FirstInstanceMakesClientCacheAndPeerWithoutConnecting) {
    ClientContext c;
    ClientContext::Scope s(c);
    auto& client = RcClient::Instance();
    EXPECT_EQ(&Rc::Instance(), &client.Rc());
    ASSERT_NE(client.PeerRef(), nullptr);
    EXPECT_TRUE(client.PeerRef()->IsRc);
    EXPECT_EQ(client.PeerRef()->OpManager().LogSource(), "reception");
    EXPECT_EQ(client.ConnectState(), ERcConnectState::DISCONNECT);
    EXPECT_EQ(client.PeerRef()->OpManager().WaitOperationsCount(), 0);
}

TEST(ClientContext, TheCurrentClientIsTheOwnerOfTheCurrentEngineContext) {
    ClientContext a, b;
    // The client's slots are a module of its engine context: one hub.
    EXPECT_EQ(a.Engine().FindModule<ClientState>(), &a.State());
    {
        Oradun::Engine::CurrentContextScope engineOnly(b.Engine());
        EXPECT_EQ(ClientContext::TryCurrent(), &b);
        Oradun::Engine::EngineContext bare;
        Oradun::Engine::CurrentContextScope inner(bare);
        EXPECT_EQ(ClientContext::TryCurrent(), nullptr);  // an engine context no client owns
    }
    // Inside a's frame (the loop makes a's engine context current), a.
    ClientContext* inFrame = nullptr;
    auto hook = a.Engine().Loop().AddPhaseHook(Oradun::Engine::EFramePhase::Update,
                                               [&] { inFrame = ClientContext::TryCurrent(); });
    {
        // With b current outside the loop, seeing a in the hook proves that the step itself
        // switches, and the check after it proves that b comes back.
        ClientContext::Scope s(b);
        a.Engine().Loop().Step(0.02f);
        EXPECT_EQ(&ClientContext::Current(), &b);
    }
    EXPECT_EQ(inFrame, &a);
}

namespace {
// A module that looks for its client while the engine context ends.
struct LooksForItsClient {
    ClientContext** seen = nullptr;
    ~LooksForItsClient() {
        if (seen) *seen = ClientContext::TryCurrent();
    }
};
}  // namespace

TEST(ClientContext, ModulesEndWithNoClientAroundThem) {
    // The start value is a non-null address that is never dereferenced, so a null at the end can
    // only have been written by the module's destructor.
    ClientContext* seen = reinterpret_cast<ClientContext*>(1);
    {
        ClientContext c;
        c.Engine().Module<LooksForItsClient>().seen = &seen;
    }
    EXPECT_EQ(seen, nullptr);
}
