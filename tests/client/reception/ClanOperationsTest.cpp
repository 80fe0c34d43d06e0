// The clan operations on an in-process peer: the request bytes of the three
// settings variants, the clan record and top list the cache keeps, leaving
// the clan, and the create dialog's texts.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/reception/ClanOperations.h"
#include "client/reception/Operations.h"
#include "tests/client/reception/RcFixture.h"
#include "tests/model/serializer/TestBytes.h"

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;
using Shared::EType;
namespace Op = MMO::Client::Vantor::Operations;

namespace {

// Starts each test as account 42 in clan 12. Whether a kick is a self-kick, a clan is the own one
// or the player is its leader is decided against these two numbers. Requests stay with the fake
// peer until the test answers them.
struct ClanOps : RcTest::RcFixture {
    ClanOps() {
        rc().AccountId = 42;
        rc().ClanId = 12;
    }
    // Takes the newest request with this code, so a test can send the same operation several times
    // and answer the latest. The check is not fatal because ASSERT macros cannot be used in a
    // function that returns a value; an empty request is returned instead.
    MMO::Network::OperationRequest Last(EType code) {
        auto sent = peer->Sent(code);
        EXPECT_FALSE(sent.empty());
        return sent.empty() ? MMO::Network::OperationRequest{} : sent.back();
    }
    template <class R>
    std::shared_ptr<R> LastBody(EType code) {
        return RcTest::FakeRcPeer::Body<R>(Last(code));
    }
    // The body starts at DataOffset in the parameter buffer; whatever stands before it is left out
    // of the comparison.
    static std::string BodyHex(const MMO::Network::OperationRequest& r) {
        return TestBytes::ToHex({r.Parameters->begin() + r.DataOffset, r.Parameters->end()});
    }
    // Clan(42) gives a record led by the fixture's own account, Clan(7) one led by somebody else.
    static std::shared_ptr<Rc::ClanInfoRecord> Clan(int32_t leaderId) {
        auto c = std::make_shared<Rc::ClanInfoRecord>();
        c->m_leaderId = leaderId;
        c->m_name = std::string("Iron");
        return c;
    }
};

}  // namespace

TEST_F(ClanOps, EachSettingsRequestCarriesOnePart) {
    using Send = std::function<void(Op::Callback)>;
    struct Case {
        const char* name;
        Send send;
        const char* bytes;
    };
    // The record, then m_officerState, m_publicState, m_levelUp: each 01 when
    // absent, or 00 and its fields (numbers zigzag, low groups first).
    const Case cases[] = {
        {"demote 300",
         [](Op::Callback cb) {
             // 77 in the next case works the same way as 300 here: zigzag 154 is 128 + 26, so 9A
             // 01. The byte after the number is the promote flag, 00 for a demotion and 01 for a
             // promotion.
             Op::Cl2Rc_ClanChangeSettings::SendRequest_Officer(300, false, std::move(cb));
         },
         "00  00 D8 04 00  01  01"},
        {"promote 77",
         [](Op::Callback cb) { Op::Cl2Rc_ClanChangeSettings::SendRequest_Officer(77, true, std::move(cb)); },
         "00  00 9A 01 01  01  01"},
        {"public, region 5",
         [](Op::Callback cb) {
             Op::Cl2Rc_ClanChangeSettings::SendRequest_PublicState(true, 5, std::move(cb));
         },
         "00  01  00 01 0A  01"},
        {"closed, region -1",
         [](Op::Callback cb) {
             // Zigzag turns -1 into 1, so the last 01 of the middle group is the region and not an
             // absent mark. The group reads 00 present, 00 closed, 01 region -1.
             Op::Cl2Rc_ClanChangeSettings::SendRequest_PublicState(false, -1, std::move(cb));
         },
         "00  01  00 00 01  01"},
        {"level up",
         [](Op::Callback cb) { Op::Cl2Rc_ClanChangeSettings::SendRequest_BuyLevelUp(std::move(cb)); },
         "00  01  01  00 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts empty, so a callback that was not called cannot be mistaken for one that reported
        // a result.
        std::optional<EOpRet> result;
        c.send([&](const auto&, EOpRet r) { result = r; });
        const auto req = Last(EType::Cl2Rc_ClanChangeSettings);
        EXPECT_EQ(BodyHex(req), TestBytes::ToHex(TestBytes::Hex(c.bytes)));
        // The answer is handled before this call returns, which is why the result can be checked
        // on the next line without running frames.
        RcTest::Answer(rc(), req, Shared::Cl2Rc_ClanChangeSettings::Response{});
        EXPECT_EQ(result, EOpRet::SUCCESS);
    }
    // Five successful settings answers have gone by, and the clan id is still the one set by the
    // fixture.
    EXPECT_EQ(rc().ClanId, 12);
}

TEST_F(ClanOps, ClanInfoOfAnotherClanLeavesTheOwn) {
    // The request names the clan in the cache, 12, so its answer is kept as the own record. Its
    // leader 42 equals AccountId, which makes IsClanLeader() true.
    Op::Cl2Rc_GetClanInfo::SendRequest(rc(), 12, {});
    auto own = Clan(42);
    RcTest::Answer(rc(), Last(EType::Cl2Rc_GetClanInfo), *own);
    ASSERT_NE(rc().ClanInfo, nullptr);
    // Holds the pointer as well as the content, so that replacing the record with an equal copy
    // would also be noticed.
    const auto held = rc().ClanInfo;
    EXPECT_TRUE(rc().IsClanLeader());

    std::shared_ptr<Rc::ClanInfoRecord> seen;
    Op::Cl2Rc_GetClanInfo::SendRequest(rc(), 99, [&](const auto& h, EOpRet r) {
        // A fatal check here leaves only the lambda. The record would then stay null and the
        // ASSERT_NE on it further down stops the test.
        ASSERT_EQ(r, EOpRet::SUCCESS);
        seen = std::static_pointer_cast<Rc::ClanInfoRecord>(h->GetResponse());
    });
    EXPECT_EQ(LastBody<Shared::Cl2Rc_GetClanInfo::Request>(EType::Cl2Rc_GetClanInfo)->m_clanId, 99);
    auto other = Clan(7);
    other->m_name = std::string("Rust");
    RcTest::Answer(rc(), Last(EType::Cl2Rc_GetClanInfo), *other);
    EXPECT_EQ(rc().ClanInfo, held);
    EXPECT_EQ(rc().ClanInfo->m_name, std::string("Iron"));
    EXPECT_EQ(rc().ClanId, 12);
    ASSERT_NE(seen, nullptr);  // the other clan's record goes to the caller
    EXPECT_EQ(seen->m_name, std::string("Rust"));
}

// Leaving needs two things at once: the kicked player is the own account, and the server accepted.
// The first two cases each lack one of them and must keep both ClanId and ClanInfo.
TEST_F(ClanOps, KickingTheOwnAccountLeavesTheClan) {
    rc().ClanInfo = Clan(7);
    struct Case {
        const char* name;
        int32_t playerId;
        bool refused;
        bool left;
    };
    // Ordered so that the self-kick comes last: it empties the cache.
    const Case cases[] = {
        {"another member", 8, false, false},
        {"self, refused", 42, true, false},
        {"self", 42, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int callbacks = 0;
        // The cache is checked twice per case, inside the callback and again after the answer. The
        // counter makes sure the inner checks ran, and ran once.
        Op::Cl2Rc_KickFromClan::SendRequest(rc(), c.playerId, 12, [&](const auto&, EOpRet) {
            ++callbacks;
            // The cache has changed before the callback runs.
            EXPECT_EQ(rc().ClanId, c.left ? -1 : 12);
            EXPECT_EQ(rc().ClanInfo == nullptr, c.left);
        });
        auto body = LastBody<Shared::Cl2Rc_KickFromClan::Request>(EType::Cl2Rc_KickFromClan);
        EXPECT_EQ(body->m_playerId, c.playerId);
        EXPECT_EQ(body->m_clanId, 12);
        if (c.refused)
            RcTest::Fail(rc(), Last(EType::Cl2Rc_KickFromClan), MMO::Common::ReturnCode::InvalidOperation);
        else
            RcTest::Answer(rc(), Last(EType::Cl2Rc_KickFromClan), Shared::Cl2Rc_KickFromClan::Response{});
        EXPECT_EQ(callbacks, 1);
        EXPECT_EQ(rc().ClanId, c.left ? -1 : 12);
        EXPECT_EQ(rc().ClanInfo == nullptr, c.left);
    }
}

TEST_F(ClanOps, TopClansKeptAsAnswered) {
    Op::Cl2Rc_GetTopClans::SendRequest(rc(), {});
    // The request has no fields, so its body is the record byte alone.
    EXPECT_EQ(BodyHex(Last(EType::Cl2Rc_GetTopClans)), "00");
    Shared::Cl2Rc_GetTopClans::Response r;
    r.m_clans.emplace(2);
    (*r.m_clans)[0].m_id = 5;
    (*r.m_clans)[0].m_score = 900;
    (*r.m_clans)[1].m_id = 3;
    (*r.m_clans)[1].m_name = std::string("Bolt");
    RcTest::Answer(rc(), Last(EType::Cl2Rc_GetTopClans), r);
    ASSERT_TRUE(rc().TopClans);
    // Fatal because the entries are indexed next; a shorter list would be read past its end.
    ASSERT_EQ(rc().TopClans->size(), 2u);
    EXPECT_EQ((*rc().TopClans)[0].m_id, 5);
    EXPECT_EQ((*rc().TopClans)[0].m_score, 900);
    EXPECT_EQ((*rc().TopClans)[1].m_name, std::string("Bolt"));

    // The next answer replaces the list whole; a refused one leaves it.
    Op::Cl2Rc_GetTopClans::SendRequest(rc(), {});
    RcTest::Fail(rc(), Last(EType::Cl2Rc_GetTopClans), MMO::Common::ReturnCode::InvalidOperation);
    EXPECT_EQ(rc().TopClans->size(), 2u);
    // Drops the two old entries and makes one default entry. A cache that appended would hold
    // three after this answer, so the expected size 1 shows a replacement.
    r.m_clans.emplace(1);
    Op::Cl2Rc_GetTopClans::SendRequest(rc(), {});
    RcTest::Answer(rc(), Last(EType::Cl2Rc_GetTopClans), r);
    EXPECT_EQ(rc().TopClans->size(), 1u);
}

TEST_F(ClanOps, RequestsFillTheirFieldsAndLeaveTheCache) {
    // The pointer is kept to compare at the end: the very same record must still be in the cache,
    // not an equal one.
    const auto clan = Clan(7);
    rc().ClanInfo = clan;
    Op::Cl2Rc_TryCreateClan::SendRequest(rc(), "Iron Men", "IM", true, 4, {});
    auto create = LastBody<Shared::Cl2Rc_TryCreateClan::Request>(EType::Cl2Rc_TryCreateClan);
    EXPECT_EQ(create->m_name, std::string("Iron Men"));
    EXPECT_EQ(create->m_shortName, std::string("IM"));
    EXPECT_TRUE(create->m_public);
    EXPECT_EQ(create->m_regionId, 4);
    Shared::Cl2Rc_TryCreateClan::Response created;
    // A clan id different from the cached 12, so storing it from the creation answer would show in
    // the last checks.
    created.m_clanId = 30;
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryCreateClan), created);

    Op::Cl2Rc_InviteToClan::SendRequest(rc(), 77, {});
    EXPECT_EQ(LastBody<Shared::Cl2Rc_InviteToClan::Request>(EType::Cl2Rc_InviteToClan)->m_playerId, 77);

    Op::Cl2Rc_ActionClanRequest::SendRequest(9, false, {});
    auto action = LastBody<Shared::Cl2Rc_ActionClanRequest::Request>(EType::Cl2Rc_ActionClanRequest);
    EXPECT_EQ(action->m_id, 9);
    EXPECT_FALSE(action->m_success);

    Op::Cl2Rc_CreateClanRequest::SendRequest(5, MMO::DbProxy::StaticData::EClanRequestType::JOIN_TO_CLAN, {});
    // The record, m_clanId 5, m_type 1.
    EXPECT_EQ(BodyHex(Last(EType::Cl2Rc_CreateClanRequest)), "00 0A 02");

    // The two zeros are the record and the mark for a present booster part; 06 is the zigzag form
    // of 3.
    Op::Cl2Rc_TryBuyFromClanShop::SendRequest_Booster(3, {});
    // The record, then m_booster present with m_boosterId 3.
    EXPECT_EQ(BodyHex(Last(EType::Cl2Rc_TryBuyFromClanShop)), "00 00 06");
    Shared::Cl2Rc_TryBuyFromClanShop::Response bought;
    bought.m_success = true;
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryBuyFromClanShop), bought);

    Op::Cl2Rc_FindClan::SendRequest(-1, true, {});
    auto find = LastBody<Shared::Cl2Rc_FindClan::Request>(EType::Cl2Rc_FindClan);
    EXPECT_EQ(find->m_regionId, -1);
    EXPECT_TRUE(find->m_openOnly);
    Shared::Cl2Rc_FindClan::Response found;
    // A search result with one clan, to show that found clans do not end up in TopClans.
    found.m_clans.emplace(1);
    RcTest::Answer(rc(), Last(EType::Cl2Rc_FindClan), found);

    // None of these keeps anything: the pushed clan events do.
    EXPECT_EQ(rc().ClanId, 12);
    EXPECT_EQ(rc().ClanInfo, clan);
    EXPECT_FALSE(rc().TopClans);
}

// Uses no fixture, as the text depends on the code alone. Codes 0, 5, 7 and 255 have no text, and
// that must be reported as nullopt, not as an empty string.
TEST(ClanTexts, CreateDialogShowsATextForTheKnownFailures) {
    const std::pair<uint8_t, const char*> cases[] = {
        {0, nullptr},
        {1, "Unknown error!:( Relogin or try later."},
        {2, "Invalid symbol in NAME!"},
        {3, "Invalid symbol in SHORT NAME!"},
        {4, "A clan with that NAME already exists!"},
        {5, nullptr},
        {6, "You Not VIP!"},
        {7, nullptr},
        {255, nullptr},
    };
    for (const auto& [code, text] : cases) {
        // Cast to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(int(code));
        const auto got = Op::Cl2Rc_TryCreateClan::ResultText(code);
        EXPECT_EQ(got, text ? std::optional<std::string>(text) : std::nullopt);
    }
}
