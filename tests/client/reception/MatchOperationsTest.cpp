// Matchmaking, custom-room and developer requests, the server list in the
// account cache, and the chunked download, on an in-process peer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/reception/DataDownload.h"
#include "client/reception/MatchOperations.h"
#include "tests/client/reception/RcFixture.h"
#include "tests/model/serializer/TestBytes.h"

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;
using MMO::Common::World::EGameRules;
using Shared::EType;
using TestBytes::ToHex;
namespace Op = MMO::Client::Vantor::Operations;

namespace {

// The test plays the server. A request goes out through Op::…::SendRequest, Last picks it from
// what the peer captured, and RcTest::Answer or RcTest::Fail replies to exactly that request. The
// effect is then read from the callback or from rc().
struct MatchOps : RcTest::RcFixture {
    // back() on an empty list is undefined, so a request of this code must have been sent before.
    // The request comes back by value, so a test can keep it while newer ones are sent.
    MMO::Network::OperationRequest Last(EType code) { return peer->Sent(code).back(); }
    // The request's payload as the wire carries it.
    std::string LastBytes(EType code) {
        // Parameters holds more than the payload; DataOffset is where the payload starts, so the
        // hex text begins with the record's presence byte.
        auto r = Last(code);
        return ToHex(std::vector<uint8_t>(r.Parameters->begin() + r.DataOffset, r.Parameters->end()));
    }
    // The optional lets a test tell an absent map (std::nullopt) from a present but empty one.
    void AnswerServers(std::optional<Oradun::Vorb::OrderedMap<std::string, std::string>> servers) {
        Shared::Cl2Rc_GetGameServersList::Response r;
        r.m_servers = std::move(servers);
        RcTest::Answer(rc(), Last(EType::Cl2Rc_GetGameServersList), r);
    }
    // (name, address, ping) of each listed server, in list order.
    std::vector<std::string> Listed() {
        std::vector<std::string> out;
        for (const auto& s : rc().m_gameServers)
            out.push_back(s.name + " " + s.connectionString + " " + std::to_string(s.ping));
        return out;
    }
};

}  // namespace

// An answer replaces the list instead of merging into it, and a fresh entry carries ping -1 until
// something measures it.
TEST_F(MatchOps, ServerListIsReplacedWholeWithUnmeasuredPings) {
    // Starts at a value the test does not expect, so SUCCESS below can only come from the
    // callback.
    EOpRet result = EOpRet::CLOSE_CONNECT;
    Op::Cl2Rc_GetGameServersList::SendRequest(rc(), [&](const auto&, EOpRet r) { result = r; });
    // The map's own order, not sorted.
    AnswerServers(Oradun::Vorb::OrderedMap<std::string, std::string>{{"eu", "10.0.0.1:80"}, {"asia", "h2"}});
    EXPECT_EQ(result, EOpRet::SUCCESS);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"eu 10.0.0.1:80 -1", "asia h2 -1"}));

    // The next answer lists "eu" again with another address. The 35 must not be carried over by
    // name, and "asia", which that answer omits, must go.
    rc().m_gameServers[0].ping = 35;  // measured meanwhile
    // An empty callback is allowed; the cache is updated all the same.
    Op::Cl2Rc_GetGameServersList::SendRequest(rc(), {});
    AnswerServers(Oradun::Vorb::OrderedMap<std::string, std::string>{{"eu", "10.0.0.9:80"}});
    EXPECT_EQ(Listed(), (std::vector<std::string>{"eu 10.0.0.9:80 -1"}));

    // No entries, present or absent: an empty list.
    Op::Cl2Rc_GetGameServersList::SendRequest(rc(), {});
    AnswerServers(Oradun::Vorb::OrderedMap<std::string, std::string>{});
    EXPECT_TRUE(rc().m_gameServers.empty());
    // The list is already empty here, so an entry is put back first. Without it the absent-map
    // case would pass even if the answer did nothing.
    rc().m_gameServers.push_back({"x", "y", 3});
    Op::Cl2Rc_GetGameServersList::SendRequest(rc(), {});
    AnswerServers(std::nullopt);
    EXPECT_TRUE(rc().m_gameServers.empty());
}

// A refused request must not cost the player the list already held, so the entry keeps both its
// address and its measured ping of 20.
TEST_F(MatchOps, FailedServerListKeepsTheOldList) {
    rc().m_gameServers.push_back({"eu", "a", 20});
    // Starts at SUCCESS so that FAULED proves the callback ran.
    EOpRet result = EOpRet::SUCCESS;
    Op::Cl2Rc_GetGameServersList::SendRequest(rc(), [&](const auto&, EOpRet r) { result = r; });
    RcTest::Fail(rc(), Last(EType::Cl2Rc_GetGameServersList), MMO::Common::ReturnCode::InvalidOperation);
    EXPECT_EQ(result, EOpRet::FAULED);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"eu a 20"}));
}

// Payloads written by hand: record presence 00, zigzag numbers, text as its
// length form (0x40 + length; 0x80 absent).
TEST_F(MatchOps, RequestBytes) {
    // Zigzag doubles a number that is not negative, so max 8 travels as 16, hex 10. "eu" has
    // length 2 and becomes 42 65 75; "Polygon" has length 7 and starts with 47.
    Op::Cl2Rc_CreateCustomGame::SendRequest(rc(), 8, "eu", "pw", "Polygon", {});
    // max 8, min 0, region, map, rules 0, password, reserved absent.
    EXPECT_EQ(LastBytes(EType::Cl2Rc_CreateCustomGame),
              "00 10 00 42 65 75 47 50 6F 6C 79 67 6F 6E 00 42 70 77 80");
    // An empty password is present with length 0 and travels as 40, while the reserved field after
    // it is absent and travels as 80. The two must not be mixed up.
    Op::Cl2Rc_CreateCustomGame::SendRequest(rc(), 4, "us", "", "Hangar", {});
    EXPECT_EQ(LastBytes(EType::Cl2Rc_CreateCustomGame), "00 08 00 42 75 73 46 48 61 6E 67 61 72 00 40 80");

    // Only the last byte differs between this request and the next one: it is the bool argument,
    // 00 for false and 01 for true.
    Op::GameRequest::SendRequest(rc(), EGameRules::DOMINATION, false, {});
    EXPECT_EQ(LastBytes(EType::GameRequest), "00 06 00");
    Op::GameRequest::SendRequest(rc(), EGameRules::DOMINATION, true, {});
    EXPECT_EQ(LastBytes(EType::GameRequest), "00 06 01");

    // Here too the empty password goes out as an empty text, 40, and not as an absent one.
    Op::Cl2Rc_JoinToCustomGame::SendRequest(rc(), "g1", "", {});
    EXPECT_EQ(LastBytes(EType::Cl2Rc_JoinToCustomGame), "00 42 67 31 40");

    // Map of one entry: presence, count 1, key, ping 30.
    Op::Cl2Rc_UpdateGameServersInfo::SendRequest(rc(), {{"eu", 30}}, {});
    // The first 00 is the record's presence and the second the map's. Count 1 becomes 02 and ping
    // 30 becomes 60, hex 3C.
    EXPECT_EQ(LastBytes(EType::Cl2Rc_UpdateGameServersInfo), "00 00 02 42 65 75 3C");

    // The data type comes before the position: type 0 is the second 00 and position 2 is the 04.
    Op::Cl2Rc_DownloadData::SendRequest(rc(), 0, 2, {});
    EXPECT_EQ(LastBytes(EType::Cl2Rc_DownloadData), "00 00 04");

    // The request has no fields, so the presence byte is the whole payload.
    Op::Cl2Rc_GetOpenGameRooms::SendRequest(rc(), {});
    EXPECT_EQ(LastBytes(EType::Cl2Rc_GetOpenGameRooms), "00");

    // Registered and sendable, though the client has no caller.
    Op::Cl2Rc_DeveloperHack::SendRequest(rc(), "ab", {});
    EXPECT_EQ(LastBytes(EType::Cl2Rc_DeveloperHack), "00 42 61 62");
}

// These answers have no place in the account cache. The caller reads them from the handler its
// callback receives, and the test does the same.
TEST_F(MatchOps, RoomAnswersReachTheCallerAndLeaveTheCache) {
    Shared::Cl2Rc_CreateCustomGame::Response created;
    bool gotCreated = false;
    Op::Cl2Rc_CreateCustomGame::SendRequest(rc(), 8, "eu", "", "Polygon", [&](const auto& h, EOpRet r) {
        // A failed ASSERT inside a lambda leaves only the lambda. gotCreated then stays false and
        // the check after the answer reports it.
        ASSERT_EQ(r, EOpRet::SUCCESS);
        // GetResponse gives the common base type. The static cast is right only because the
        // handler belongs to this same operation.
        auto resp = std::static_pointer_cast<Shared::Cl2Rc_CreateCustomGame::Response>(h->GetResponse());
        gotCreated = resp->m_success && resp->m_gameGuid == std::string("g-7");
    });
    created.m_success = true;
    created.m_gameGuid = std::string("g-7");
    RcTest::Answer(rc(), Last(EType::Cl2Rc_CreateCustomGame), created);
    EXPECT_TRUE(gotCreated);

    Shared::Cl2Rc_GetOpenGameRooms::Response rooms;
    // m_rooms is optional and must be given a value before a room can be added through it.
    rooms.m_rooms.emplace();
    Shared::SGameRoomInfo room;
    room.m_guid = std::string("g-7");
    room.m_isPrivate = true;
    rooms.m_rooms->push_back(room);
    size_t seen = 0;
    Op::Cl2Rc_GetOpenGameRooms::SendRequest(rc(), [&](const auto& h, EOpRet) {
        auto resp = std::static_pointer_cast<Shared::Cl2Rc_GetOpenGameRooms::Response>(h->GetResponse());
        seen = resp->m_rooms ? resp->m_rooms->size() : 0;
    });
    RcTest::Answer(rc(), Last(EType::Cl2Rc_GetOpenGameRooms), rooms);
    EXPECT_EQ(seen, 1u);
    EXPECT_TRUE(rc().m_gameServers.empty());
}

// ---- the chunked download ----

namespace {

// Drives a DataDownload one answer at a time. Its requests show up in peer, AnswerChunk replies to
// the newest of them, Positions tells what was asked for so far, and finished counts how often the
// download reported its end.
struct Download : MatchOps {
    // m_data is set even for an empty vector, so this makes an empty chunk and never a missing
    // one. Since it answers the newest request, the test must know that this request is still
    // open.
    void AnswerChunk(std::vector<uint8_t> bytes, bool complete) {
        Shared::Cl2Rc_DownloadData::Response r;
        r.m_data = std::move(bytes);
        r.m_complete = complete;
        RcTest::Answer(rc(), Last(EType::Cl2Rc_DownloadData), r);
    }
    // The positions are decoded from the request bodies in sending order, so one comparison checks
    // order, repeats and number of requests.
    std::vector<int32_t> Positions() {
        std::vector<int32_t> out;
        for (const auto& r : peer->Sent(EType::Cl2Rc_DownloadData))
            out.push_back(RcTest::FakeRcPeer::Body<Shared::Cl2Rc_DownloadData::Request>(r)->m_position);
        return out;
    }
    // Kept in the fixture and not in the download, so it can still be read after the download is
    // destroyed.
    int finished = 0;
    DataDownload::Finish Count() {
        return [this](const DataDownload&) { ++finished; };
    }
};

}  // namespace

// Each answer triggers the request for the next position until one is marked complete. The chunks
// {1, 2}, {} and {3, 4, 5} join to five bytes.
TEST_F(Download, ThreeChunksOneAtATimeConcatenated) {
    DataDownload d;
    ASSERT_TRUE(d.Start(rc(), Count()));
    // The refused Start sends no request and its callback is never used: Positions still holds one
    // entry, and finished ends at 1.
    EXPECT_FALSE(d.Start(rc(), Count()));  // one download at a time
    EXPECT_EQ(Positions(), (std::vector<int32_t>{0}));
    AnswerChunk({1, 2}, false);
    EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 1}));
    AnswerChunk({}, false);  // an empty chunk is still a chunk
    EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(d.State(), EDataDownloadState::RUNNING);
    EXPECT_EQ(finished, 0);
    AnswerChunk({3, 4, 5}, true);
    EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(d.State(), EDataDownloadState::COMPLETE);
    EXPECT_EQ(d.Data(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // Position counts chunks taken, not bytes: three chunks gave 3 although the data has five
    // bytes, and the empty chunk counted.
    EXPECT_EQ(d.Position(), 3);
    EXPECT_EQ(finished, 1);
    for (const auto& r : peer->Sent(EType::Cl2Rc_DownloadData))
        EXPECT_EQ(RcTest::FakeRcPeer::Body<Shared::Cl2Rc_DownloadData::Request>(r)->m_dataType, 0);
}

// Both limits end a download that would otherwise go on. Ending this way drops the bytes already
// collected, reports a reason and calls the finish callback once.
TEST_F(Download, StopsAndKeepsNothing) {
    struct Case {
        const char* name;
        // Filled in as the largest number of bytes, then the largest number of chunks.
        DataDownload::Limits limits;
        std::vector<std::vector<uint8_t>> chunks;  // answered in turn, none complete
        int32_t requests;                          // chunk requests sent in all
        const char* error;
    };
    // With limit 5, 3 + 3 = 6 bytes is too much at the second chunk. With limit 6 the same bytes
    // just fit, a third chunk is requested, and its one byte makes 7. With 3 chunks allowed, the
    // third incomplete one ends it and position 3 is never requested.
    const Case cases[] = {
        {"oversize in the second chunk", {5, 100}, {{1, 2, 3}, {4, 5, 6}}, 2, "more than 5 bytes"},
        {"exactly the size limit goes on", {6, 100}, {{1, 2, 3}, {4, 5, 6}, {7}}, 3, "more than 6 bytes"},
        {"never complete", {100, 3}, {{1}, {2}, {3}}, 3, "more than 3 chunks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Positions reads everything captured, so the requests of the previous case must go before
        // they are counted here.
        peer->sent.clear();
        finished = 0;
        DataDownload d(0, c.limits);
        d.Start(rc(), Count());
        for (const auto& chunk : c.chunks) AnswerChunk(chunk, false);
        EXPECT_EQ(int32_t(Positions().size()), c.requests);
        EXPECT_EQ(d.State(), EDataDownloadState::FAILED);
        EXPECT_TRUE(d.Data().empty());
        EXPECT_EQ(d.Error(), c.error);
        EXPECT_EQ(finished, 1);
        // The three error texts differ, so a log line left by an earlier case cannot satisfy this
        // check.
        EXPECT_TRUE(log.Contains(std::string("Data download stopped: ") + c.error));
    }
}

// Missing data is an error even when the answer is marked complete, so the byte from chunk 0 is
// not passed off as the whole download.
TEST_F(Download, AnAnswerWithoutDataIsNoChunk) {
    DataDownload d;
    d.Start(rc(), Count());
    AnswerChunk({1}, false);
    Shared::Cl2Rc_DownloadData::Response none;  // m_data absent
    none.m_complete = true;
    RcTest::Answer(rc(), Last(EType::Cl2Rc_DownloadData), none);
    EXPECT_EQ(d.State(), EDataDownloadState::FAILED);
    EXPECT_EQ(d.Error(), "chunk 1 came without data");
    // The failed chunk does not advance the position, which therefore still names the chunk in the
    // error text.
    EXPECT_EQ(d.Position(), 1);
    EXPECT_TRUE(d.Data().empty());
    EXPECT_EQ(finished, 1);
}

// In paced mode an answer is stored but the next request waits for RequestNext. That call returns
// true only when it really sends: not before Start, not while a chunk is in flight and not after
// the end.
TEST_F(Download, APacedDownloadAsksForTheNextChunkOnlyWhenTold) {
    DataDownload::Limits limits;
    limits.paced = true;
    DataDownload d(0, limits);
    EXPECT_FALSE(d.RequestNext());  // not started
    ASSERT_TRUE(d.Start(rc(), Count()));
    EXPECT_FALSE(d.RequestNext());  // chunk 0 is in flight
    EXPECT_EQ(Positions(), (std::vector<int32_t>{0}));
    AnswerChunk({1, 2}, false);
    EXPECT_EQ(Positions(), (std::vector<int32_t>{0}));
    ASSERT_TRUE(d.RequestNext());
    // The call just before put chunk 1 in flight, so a second one must not ask for it again.
    EXPECT_FALSE(d.RequestNext());
    EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 1}));
    AnswerChunk({3}, true);
    EXPECT_EQ(d.State(), EDataDownloadState::COMPLETE);
    EXPECT_FALSE(d.RequestNext());
    EXPECT_EQ(d.Data(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(finished, 1);
}

// A failure code from the server is final for the run: the chunk is not asked for again, and the
// error names both the chunk and the code.
TEST_F(Download, FailedChunkEndsTheDownload) {
    DataDownload d;
    d.Start(rc(), Count());
    AnswerChunk({1}, false);
    RcTest::Fail(rc(), Last(EType::Cl2Rc_DownloadData), MMO::Common::ReturnCode::InvalidOperation);
    EXPECT_EQ(d.State(), EDataDownloadState::FAILED);
    EXPECT_EQ(d.Error(), "chunk 1 failed: answered InvalidOperation");
    EXPECT_EQ(Positions().size(), 2u);
    EXPECT_EQ(finished, 1);
}

// A download never waits for ever: a lost connection, a server that stays
// silent past the exchange's deadline and an unreadable chunk each end it
// with an error, and it then starts again from chunk 0.
TEST_F(Download, LostConnectionSilentServerOrBadChunkEndItAndItStartsAgain) {
    struct Case {
        const char* name;
        // Takes the fixture as an argument, so the lambdas in the table need no captures.
        std::function<void(Download&)> breakIt;
        const char* error;
    };
    const Case cases[] = {
        {"connection lost", [](Download& f) { f.peer->OpManager().OnConnectionLost(); },
         "chunk 1 failed: connection lost"},
        {"silent server",
         [](Download& f) {
             // Chunk 1 was requested at the start of this wait. One second short of the 30 second
             // deadline nothing may end; the further 1.5 seconds make 30.5 and pass it.
             f.Step(float(Rc::kExchangeTimeoutSeconds) - 1.0f);
             EXPECT_EQ(f.finished, 0);  // not yet
             f.Step(1.5f);
         },
         "chunk 1 failed: no answer within 30000 ms"},
        {"unreadable chunk",
         [](Download& f) {
             // The return code is Ok, so the exchange itself succeeds. The single byte 01, where a
             // present record starts with 00, makes reading the answer fail.
             f.rc().OnOperationResponse(MMO::Network::OperationResponse(
                 f.Last(EType::Cl2Rc_DownloadData), MMO::Common::ReturnCode::Ok,
                 MMO::Network::MakeByteBuffer(std::vector<uint8_t>{0x01}), 0));
         },
         "chunk 1 failed: the answer's record is absent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer->sent.clear();
        finished = 0;
        DataDownload d;
        ASSERT_TRUE(d.Start(rc(), Count()));
        AnswerChunk({1}, false);
        c.breakIt(*this);
        EXPECT_EQ(d.State(), EDataDownloadState::FAILED);
        EXPECT_EQ(d.Error(), c.error);
        EXPECT_TRUE(d.Data().empty());
        EXPECT_EQ(finished, 1);
        // The ended exchange must not stay among the waiting operations when the next run starts.
        EXPECT_EQ(peer->OpManager().WaitOperationsCount(), 0);
        // Started again, from the first chunk.
        ASSERT_TRUE(d.Start(rc(), Count()));
        // The captured requests were not cleared in between, so 0 and 1 belong to the broken run
        // and the last 0 to the new one.
        EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 1, 0}));
        AnswerChunk({7}, true);
        EXPECT_EQ(d.State(), EDataDownloadState::COMPLETE);
        EXPECT_EQ(d.Data(), (std::vector<uint8_t>{7}));
        // Once for the failed run and once for the complete one.
        EXPECT_EQ(finished, 2);
    }
}

// A chunk of a download that was given up and started again belongs to the
// old run and adds nothing to the new one.
TEST_F(Download, TheEndOfAnEarlierRunChangesNothing) {
    DataDownload d;
    ASSERT_TRUE(d.Start(rc(), Count()));
    // Kept now because Last will return the second run's request once that has been sent, and the
    // late answer must name the first exchange.
    const auto oldRequest = Last(EType::Cl2Rc_DownloadData);
    Step(float(Rc::kExchangeTimeoutSeconds) + 1.0f);
    ASSERT_EQ(d.State(), EDataDownloadState::FAILED);
    ASSERT_TRUE(d.Start(rc(), Count()));
    Shared::Cl2Rc_DownloadData::Response late;
    late.m_data = std::vector<uint8_t>{9};
    late.m_complete = true;
    RcTest::Answer(rc(), oldRequest, late);  // its exchange timed out: ignored
    // The late answer was marked complete, so still running means that neither its byte nor its
    // flag was taken.
    EXPECT_EQ(d.State(), EDataDownloadState::RUNNING);
    AnswerChunk({4}, true);
    EXPECT_EQ(d.Data(), (std::vector<uint8_t>{4}));
}

TEST_F(Download, AnswerAfterTheDownloadEndedIsIgnored) {
    // On the heap so the test can destroy it while chunk 0 is still in flight.
    auto d = std::make_unique<DataDownload>();
    d->Start(rc(), Count());
    d.reset();
    AnswerChunk({1}, true);
    // The answer arrives after its download is gone. It must neither call the finish callback nor
    // ask for another chunk.
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(Positions().size(), 1u);
}

// The version becomes part of a file name, so letters, digits, dot, underscore and hyphen pass,
// while separators, a colon, a space, a zero byte and non-ASCII bytes give no name at all. The
// length limit itself is still allowed; one more character is not.
TEST(DataDownloadFile, VersionBecomesAFileNameOnlyWhenSafe) {
    struct Case {
        // A std::string and not a char pointer, because one case has a zero byte in the middle and
        // gives its length, 3, explicitly.
        std::string version;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"1.2.3", "db_1.2.3.bin"},
        {"v_2-beta.A9", "db_v_2-beta.A9.bin"},
        {"..", "db_...bin"},  // stays a plain name in the folder
        {"", std::nullopt},
        {"../x", std::nullopt},
        {"a/b", std::nullopt},
        {"a\\b", std::nullopt},
        {"C:x", std::nullopt},
        {"a b", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"\xC3\xA9", std::nullopt},
        {std::string(kMaxDbVersionLength, '7'), "db_" + std::string(kMaxDbVersionLength, '7') + ".bin"},
        {std::string(kMaxDbVersionLength + 1, '7'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(DbFileName(c.version), c.name);
    }
}
