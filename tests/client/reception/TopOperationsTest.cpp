// The top-list and profile operations: the reception server's top list in
// the cache, and the two stats requests on a stats connection over an
// in-process peer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/reception/Operations.h"
#include "client/reception/TopOperations.h"
#include "tests/client/reception/RcFixture.h"
#include "tests/model/serializer/TestBytes.h"

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;
using Shared::EType;
namespace Op = MMO::Client::Vantor::Operations;

namespace {

// Fixture that drives the stats connection without sockets or pumping: the tests call
// OnStatusChanged and OnOperationResponse themselves, so each result is there as soon as the call
// returns. The reception client comes from RcFixture, and stats is a second, separate connection.
struct TopOps : RcTest::RcFixture {
    TopOps() {
        rc().AccountId = 42;
        rc().UserName = std::string("Me");
        stats.SetPeerFactory([this](MMO::Network::IClietNetworkListener* l) {
            auto p = std::make_unique<RcTest::FakeRcPeer>(l);
            // The StatsServer owns the peer, and this raw pointer only watches it. It is replaced
            // at each new connection and must not be used after the connection has closed.
            statsPeer = p.get();
            return p;
        });
    }
    // Brings the stats connection up; the request it then sends.
    MMO::Network::OperationRequest SentOnConnect() {
        // A SendRequest has to come first, since that creates the peer and holds the request until
        // this status arrives. Each connection has a fresh peer, so exactly one send is expected.
        // The request is returned by value and stays usable after the peer is gone.
        stats.OnStatusChanged(MMO::Network::StatusCode::Connect);
        EXPECT_EQ(statsPeer->sent.size(), 1u);
        return statsPeer->sent.back();
    }
    template <class R>
    void AnswerStats(const MMO::Network::OperationRequest& req, const R& record) {
        // The response is built from the request it answers, which ties it to the right exchange.
        // If nothing else is awaited, this call also closes the connection.
        stats.OnOperationResponse(MMO::Network::OperationResponse(
            req, MMO::Common::ReturnCode::Ok, MMO::Network::MakeByteBuffer(record.To()), 0));
    }
    void FailStats(const MMO::Network::OperationRequest& req) {
        stats.OnOperationResponse(
            MMO::Network::OperationResponse(req, MMO::Common::ReturnCode::InvalidOperation, nullptr, 0));
    }
    static std::string BodyHex(const MMO::Network::OperationRequest& r) {
        // The record starts at DataOffset, so what lies before it in the buffer is left out of the
        // comparison.
        return TestBytes::ToHex({r.Parameters->begin() + r.DataOffset, r.Parameters->end()});
    }
    static Shared::Cl2Rc_GetTopInfo::PlayerPositionInfo Entry(int32_t pos, const char* name) {
        Shared::Cl2Rc_GetTopInfo::PlayerPositionInfo p;
        // Every field follows from the position, so a mixed-up column shows. Entry(2, "Bo") has
        // account 102, experience 998, clan 2 and clan name "CBo".
        p.accId = 100 + pos;
        p.position = pos;
        p.name = std::string(name);
        p.exp = 1000 - pos;
        p.clanId = pos;
        p.clanName = std::string("C") + name;
        return p;
    }
    void AnswerTop(const Shared::Cl2Rc_GetTopInfo::Response& r) {
        // Each answer needs a request of its own, so one is sent first, and back() picks it out
        // from the earlier ones.
        Op::Cl2Rc_GetTopInfo::SendRequest(rc(), {});
        RcTest::Answer(rc(), peer->Sent(EType::Cl2Rc_GetTopInfo).back(), r);
    }
    StatsServer stats{NetSettings{}};
    RcTest::FakeRcPeer* statsPeer = nullptr;  // the current stats peer
};

}  // namespace

TEST_F(TopOps, RefusedTopListStillReplacesTheListAndMarksInited) {
    auto& top = rc().TopPlayersInfo();
    // A failed frame runs no completion step.
    Op::Cl2Rc_GetTopInfo::SendRequest(rc(), {});
    RcTest::Fail(rc(), peer->Sent(EType::Cl2Rc_GetTopInfo).back(), MMO::Common::ReturnCode::InvalidOperation);
    EXPECT_FALSE(top.Inited);

    Shared::Cl2Rc_GetTopInfo::Response ok;
    ok.m_success = true;
    ok.m_myPos = 4;
    ok.m_myXp = 90;
    ok.m_players = std::vector{Entry(1, "Ace"), Entry(2, "Bo")};
    AnswerTop(ok);
    ASSERT_EQ(top.m_top.size(), 2u);
    EXPECT_EQ(top.m_top[1].name, "Bo");
    EXPECT_EQ(top.m_top[1].pos, 2);
    EXPECT_EQ(top.m_top[1].xp, 998);
    EXPECT_EQ(top.m_top[1].clanId, 2);
    EXPECT_EQ(top.m_top[1].clanName, "CBo");

    // The flag is cleared by hand because the accepted answer has set it. Only then does finding
    // it true again prove that the refused answer sets it too.
    top.Inited = false;
    // The name is changed so that the check on the own entry can tell a kept name from one read
    // anew.
    rc().UserName = std::string("Renamed");
    Shared::Cl2Rc_GetTopInfo::Response refused;
    // Place 9 and experience 7 must not reach the own entry, which keeps place 4 from the accepted
    // answer.
    refused.m_myPos = 9;
    refused.m_myXp = 7;
    refused.m_players = std::vector{Entry(3, "Cy")};
    AnswerTop(refused);
    EXPECT_TRUE(top.Inited);
    ASSERT_EQ(top.m_top.size(), 1u);
    EXPECT_EQ(top.m_top[0].name, "Cy");
    // The own entry: experience -1, its earlier name and place.
    EXPECT_EQ(top.m_myPos.xp, -1);
    EXPECT_EQ(top.m_myPos.name, "Me");
    EXPECT_EQ(top.m_myPos.pos, 4);

    // A refused answer without a list empties it.
    refused.m_players.reset();
    AnswerTop(refused);
    EXPECT_TRUE(top.m_top.empty());
}

TEST_F(TopOps, ProfileKeyNamesTheAskingAccount) {
    std::optional<EOpRet> result;
    std::shared_ptr<Shared::Cl2St_GetProfile::Response> got;
    Op::Cl2St_GetProfile::SendRequest(stats, 7, [&](const auto& h, EOpRet r) {
        result = r;
        got = std::static_pointer_cast<Shared::Cl2St_GetProfile::Response>(h->GetResponse());
    });
    const auto req = SentOnConnect();
    EXPECT_EQ(req.OperationCode, uint8_t(EType::Cl2St_GetProfile));
    // The record, m_accId 7 (zigzag 0E), m_key "i:42" (4 bytes).
    EXPECT_EQ(BodyHex(req), TestBytes::ToHex(TestBytes::Hex("00 0E 44 69 3A 34 32")));

    Shared::Cl2St_GetProfile::Response answer;
    answer.m_error = 0;
    answer.m_profile.name = std::string("Other");
    answer.m_profile.totalKills = 12;
    AnswerStats(req, answer);
    EXPECT_EQ(result, EOpRet::SUCCESS);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->m_profile.name, std::string("Other"));
    EXPECT_EQ(got->m_profile.totalKills, 12);

    EXPECT_EQ(Op::Cl2St_GetProfile::ErrorLogText(7, 3), "Cl2St_GetProfile responce error! (acc:7, err:3)");
}

TEST_F(TopOps, StatsTopNamesTheAskerAndLeavesTheCache) {
    std::optional<EOpRet> result;
    std::shared_ptr<Shared::Cl2St_GetTop::Response> got;
    Op::Cl2St_GetTop::SendRequest(stats, Op::Cl2St_GetTop::kDayTop, [&](const auto& h, EOpRet r) {
        result = r;
        got = std::static_pointer_cast<Shared::Cl2St_GetTop::Response>(h->GetResponse());
    });
    const auto req = SentOnConnect();
    // The record, m_myAccId 42 (zigzag 54), m_topName "top24h.top100" (13 bytes).
    EXPECT_EQ(BodyHex(req),
              TestBytes::ToHex(TestBytes::Hex("00 54 4D 74 6F 70 32 34 68 2E 74 6F 70 31 30 30")));

    Shared::Cl2St_GetTop::Response answer;
    // Builds the optional list in place with one entry of defaults, whose name is then filled in.
    answer.m_players.emplace(1);
    (*answer.m_players)[0].name = std::string("Ace");
    answer.m_myPos = 0;  // not placed
    AnswerStats(req, answer);
    EXPECT_EQ(result, EOpRet::SUCCESS);
    ASSERT_TRUE(got && got->m_players);
    EXPECT_EQ((*got->m_players)[0].name, std::string("Ace"));
    EXPECT_FALSE(rc().TopPlayersInfo().Inited);  // the stats lists stay with their screens

    // A failed frame: FAULED and a record of defaults.
    Op::Cl2St_GetTop::SendRequest(stats, Op::Cl2St_GetTop::kGlobalTop, [&](const auto& h, EOpRet r) {
        result = r;
        got = std::static_pointer_cast<Shared::Cl2St_GetTop::Response>(h->GetResponse());
    });
    const auto again = SentOnConnect();  // the first answer closed the connection
    EXPECT_EQ(RcTest::FakeRcPeer::Body<Shared::Cl2St_GetTop::Request>(again)->m_topName,
              std::string("global.top100"));
    FailStats(again);
    EXPECT_EQ(result, EOpRet::FAULED);
    // The callback gets a record even when the exchange failed, so it can read fields without a
    // null check but has to look at the result to know whether they mean anything.
    ASSERT_NE(got, nullptr);
    EXPECT_FALSE(got->m_players);
    EXPECT_EQ(got->m_myPos, 0);
}
