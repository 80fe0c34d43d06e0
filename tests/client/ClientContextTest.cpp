#include <gtest/gtest.h>

#include "client/ClientContext.h"
#include "client/reception/Rc.h"
#include "client/reception/RcClient.h"

using namespace MMO::Client::Vantor;

TEST(ClientContext, NoCurrentContextFailsLoudly) {
    ASSERT_EQ(ClientContext::TryCurrent(), nullptr);
#ifdef NDEBUG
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
    EXPECT_EQ(client.ConnectState(), ERcConnectState::DISCONNECT);
    EXPECT_EQ(client.PeerRef()->OpManager().WaitOperationsCount(), 0);
}
