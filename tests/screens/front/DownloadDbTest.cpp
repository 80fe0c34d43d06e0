// The database override file applied at start and its paced download, on
// an in-process reception peer, virtual time and a temporary data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/analytics/AnalyticsManager.h"
#include "app/analytics/AnalyticsSink.h"
#include "client/reception/DataDownload.h"
#include "database/Data.h"
#include "database/StaticDb.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/ClientServices.h"
#include "engine/ui/Graphic.h"
#include "model/operations/catalog/DownloadOperations.h"
#include "model/serializer/VorbSerializer.h"
#include "screens/front/DownloadDb.h"
#include "tests/client/reception/RcFixture.h"
#include "tests/support/database/SavedStaticDb.h"
#include "tests/support/services/TempFolder.h"

namespace {

namespace SD = MMO::DbProxy::StaticData;
namespace Shared = MMO::Common::Operations;
using Bytes = std::vector<uint8_t>;
using Oradun::Engine::Scene;
using Shared::EType;
using Services = Oradun::Engine::Services::ClientServices;

// Keeps the events in the order they were sent, so a test can compare the whole list of names and
// then look into one event's parameters.
struct RecordingSink : IAnalyticsSink {
    struct Event {
        std::string name;
        AnalyticsParams params;
        // The first parameter with this key wins. A value that is not a string reads as "<int>"
        // and a missing key as "<absent>", so a test can tell both from a parameter that is
        // present but empty.
        std::string Param(const std::string& key) const {
            for (const auto& [k, v] : params)
                if (k == key)
                    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "<int>";
            return "<absent>";
        }
    };
    void Send(const std::string& name, const AnalyticsParams& params) override {
        events.push_back({name, params});
    }
    void SetUserId(const std::string&) override {}
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.name);
        return out;
    }
    std::vector<Event> events;
};

// An override record holding `count` weapon rows with long names (about
// 400 bytes a row) and nothing else.
Bytes Record(const std::string& version, int count) {
    SD::Data::ReplicateTables rt;
    rt.m_version = version;
    for (int id = 1; id <= count; ++id) {
        auto w = std::make_shared<SD::weapon>();
        w->id = Zoz2Od::MakeInt(id);
        // The letter changes with the id (1 gives 'b', 2 gives 'c'), so neighbouring rows hold
        // different text.
        w->name = Zoz2Od::MakeString(std::string(400, char('a' + id % 26)));
        rt.weapon->Add(id, w);
    }
    return Oradun::Vorb::VorbSerializer().Serialize(rt);
}

// Replaces what the file held. The stream does not create folders, so the parent must exist
// already; the data is flushed and the file closed on return.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators copy every byte, white space included. A file that cannot be opened
    // gives an empty vector rather than an error.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct DbFixture : RcTest::RcFixture {
    static constexpr const char* kVersion = "1.2.3";

    // The members below are initialised before this body runs, so tmp, sink and scene can be used
    // here. The services must be installed before DataFolder() is called, as it reads its path
    // from them.
    DbFixture() {
        Services::Config c;
        c.context = &ctx.Engine();
        c.root = tmp.Path();
        c.applicationVersion = kVersion;
        services = &Services::Install(std::move(c));
        services->Get<AnalyticsManager>().SetSink(sink);
        std::filesystem::create_directories(DataFolder());
        // Boot is added before Start, so loading scene 1 enters Start and boots stays 0 until
        // something loads the boot scene.
        scene.AddScene("Boot", [this](Scene&) { ++boots; });
        scene.AddScene("Start", [](Scene&) {});
        scene.LoadScene(1);
    }

    const std::filesystem::path& DataFolder() const { return services->System().persistentDataPath; }
    // Spelled out here rather than taken from UI::DbOverridePath, so the tests check the file name
    // on their own: version 1.2.3 gives db_1.2.3.bin.
    std::filesystem::path File() const { return DataFolder() / (std::string("db_") + kVersion + ".bin"); }
    bool TryOwerride() { return UI::TryOwerrideDb(DataFolder(), kVersion, ctx.Engine().Log(), &Analytics()); }
    AnalyticsManager& Analytics() { return services->Get<AnalyticsManager>(); }

    // The download object with its bar and text, active: it starts next frame.
    UI::DownloadDb& Activate() {
        auto& bar = scene.CreateObject("Bar");
        progress = &bar.AddComponent<Oradun::Engine::Image>();
        progress->SetFillAmount(0.0f);
        auto& label = scene.CreateObject("Label");
        text = &label.AddComponent<Oradun::Engine::Text>();
        auto& obj = scene.CreateObject("DownloadDb");
        auto& d = obj.AddComponent<UI::DownloadDb>();
        // Setting the fields after AddComponent is early enough, because the object starts with
        // the next frame. Each call makes new objects and points progress and text at the newest
        // ones.
        d.m_progress = progress;
        d.m_progressText = text;
        return d;
    }
    // Every download request since peer->sent was last cleared, oldest first. A count therefore
    // carries over from one download to the next within a test unless the test clears it.
    std::vector<MMO::Network::OperationRequest> Asked() { return peer->Sent(EType::Cl2Rc_DownloadData); }
    int32_t AskedPosition(std::size_t i) {
        return RcTest::FakeRcPeer::Body<Shared::Cl2Rc_DownloadData::Request>(Asked().at(i))->m_position;
    }
    // Answers the newest request, so at least one must have been sent: back() on an empty list is
    // undefined.
    void AnswerLast(Bytes bytes, bool complete) {
        Shared::Cl2Rc_DownloadData::Response r;
        r.m_data = std::move(bytes);
        r.m_complete = complete;
        RcTest::Answer(rc(), Asked().back(), r);
    }
    // A frame a little longer than the download's tick, so that each one
    // runs exactly one tick whatever the rounding of the clock.
    static constexpr float kFrame = UI::DownloadDb::kTickSeconds * 1.01f;
    void Tick() { Step(kFrame); }
    // Frames of one tick each until seconds of game time have passed.
    void Run(float seconds) {
        // Whole frames are run, so the time that passes is rounded up and can exceed the given
        // seconds by as much as one frame. Tests leave a margin around each time limit for this.
        for (float t = 0.0f; t < seconds; t += kFrame) Tick();
    }

    // Constructed before any test body runs, so its version is the one in force before a download;
    // tests compare against it to show that the tables were left alone.
    RcTest::SavedStaticDb savedDb;
    Tests::TempFolder tmp;
    Services* services = nullptr;
    // Shared with the analytics manager, so what the manager sends can be read here directly.
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    Scene& scene = ctx.Engine().Module<Scene>();
    int boots = 0;
    Oradun::Engine::Image* progress = nullptr;
    Oradun::Engine::Text* text = nullptr;
};

// ---- the override file at start ----

TEST_F(DbFixture, TheStoredFileReplacesTheTablesWhenItHoldsARecord) {
    struct Case {
        const char* what;
        std::function<void(DbFixture&)> make;
        bool replaced;
        std::vector<std::string> events;
        const char* error;  // of the analytics event, or null
    };
    // Two rows, which the whole-record case counts after loading. The cases below capture this by
    // reference, so it must outlive them.
    const Bytes record = Record("stored version", 2);
    const Case cases[] = {
        {"no file", [](DbFixture&) {}, false, {}, nullptr},
        {"ten bytes count as empty",
         [](DbFixture& f) { WriteFile(f.File(), Bytes(10, 0xFF)); },
         false,
         {},
         nullptr},
        {"eleven bytes are read, and these do not decode",
         [](DbFixture& f) { WriteFile(f.File(), Bytes(11, 0xFF)); },
         false,
         {"update_db_errorload"},
         UI::DbErrors::kInvalidRecord},
        {"a record cut short",
         [&](DbFixture& f) { WriteFile(f.File(), Bytes(record.begin(), record.end() - 1)); },
         false,
         {"update_db_errorload"},
         UI::DbErrors::kInvalidRecord},
        {"larger than any record",
         [](DbFixture& f) {
             // Growing a small file to one byte over the limit avoids building that much data in
             // memory. The expected error is kUnreadable, not kInvalidRecord, which tells a
             // refusal by size from a failure to decode.
             WriteFile(f.File(), Bytes(11, 0));
             std::filesystem::resize_file(f.File(), Shared::Cl2Rc_DownloadData::kMaxTotalBytes + 1);
         },
         false,
         {"update_db_errorload"},
         UI::DbErrors::kUnreadable},
        {"another version's file is never read",
         [&](DbFixture& f) { WriteFile(f.DataFolder() / "db_1.2.4.bin", record); },
         false,
         {},
         nullptr},
        {"a whole record", [&](DbFixture& f) { WriteFile(f.File(), record); }, true, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the comparisons below are with the tables as they stood when
        // this case began.
        RcTest::SavedStaticDb restore;
        // Empties the folder so that a file left by the case before, such as the oversized one,
        // cannot decide this case.
        std::filesystem::remove_all(DataFolder());
        std::filesystem::create_directories(DataFolder());
        sink->events.clear();
        log.Clear();
        c.make(*this);
        EXPECT_EQ(TryOwerride(), c.replaced);
        EXPECT_EQ(sink->Names(), c.events);
        if (c.error) {
            EXPECT_EQ(sink->events.at(0).Param("error"), c.error);
            // The value depends on the machine running the test, so only its presence is checked.
            EXPECT_NE(sink->events.at(0).Param("os"), "<absent>");
            EXPECT_TRUE(log.Contains("Db file not loaded: "));
        }
        // Logged in every case, even with no file there, and with this version's path even when
        // the folder holds just db_1.2.4.bin.
        EXPECT_TRUE(log.Contains(">>> Try load db file:" + File().string()));
        auto& db = MMO::DbProxy::StaticDb::Instance();
        if (c.replaced) {
            EXPECT_EQ(SD::Data::DATA_VERSION, "stored version");
            ASSERT_EQ(db.weapon->Count(), 2u);
            EXPECT_TRUE(log.Contains(">>> db file length:" + std::to_string(record.size())));
        } else {
            EXPECT_EQ(SD::Data::DATA_VERSION, restore.version);
            EXPECT_EQ(db.weapon, restore.saved.weapon);
        }
        // The file stays where it is, whatever it held.
        if (std::string(c.what) == "a record cut short") EXPECT_TRUE(std::filesystem::exists(File()));
    }
}

TEST(DbOverridePath, OnlyAVersionThatNamesAFileInsideTheFolder) {
    EXPECT_EQ(UI::DbOverridePath("/data", "1.2.3"), std::filesystem::path("/data/db_1.2.3.bin"));
    // Pasted into the name this would give db_../x.bin, which has a folder part. Such a version,
    // like an empty one, yields no path at all, so callers must handle nullopt.
    EXPECT_EQ(UI::DbOverridePath("/data", "../x"), std::nullopt);
    EXPECT_EQ(UI::DbOverridePath("/data", ""), std::nullopt);
}

// ---- the download ----

TEST_F(DbFixture, ChunksAreAskedOneAtATimeAtMostOneATickThenStoredAppliedAndTheBootSceneLoads) {
    WriteFile(File(), Record("old", 1));
    const Bytes record = Record("downloaded", 7);  // about 2.9 KB
    // The cuts below end at 2500, so this leaves the last chunk more than 100 bytes. It must not
    // be empty, since an answer without data does not count as a chunk.
    ASSERT_GT(record.size(), 2600u);
    auto& d = Activate();
    EXPECT_TRUE(Asked().empty());
    // A frame of zero length lets the object start without any game time passing.
    Step(0.0f);  // the object starts: the old file goes, chunk 0 is asked for
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(sink->Names(), std::vector<std::string>{"update_db_start"});
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(AskedPosition(0), 0);
    EXPECT_EQ(RcTest::FakeRcPeer::Body<Shared::Cl2Rc_DownloadData::Request>(Asked()[0])->m_dataType, 0);

    // Unanswered, nothing more is asked for.
    Run(1.0f);
    EXPECT_EQ(Asked().size(), 1u);

    // Three chunks of 2500 bytes in all: 2 Kb, three tenths of the bar.
    const std::size_t cuts[] = {800, 1700, 2500};
    std::size_t from = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        // The cuts are running ends, not sizes: the three chunks hold 800, 900 and 800 bytes.
        AnswerLast(Bytes(record.begin() + long(from), record.begin() + long(cuts[i])), false);
        from = cuts[i];
        EXPECT_EQ(Asked().size(), i + 1);  // the next waits for the tick
        Tick();
        ASSERT_EQ(Asked().size(), i + 2);
        // The position counts chunks, not bytes: after the first 800 bytes the next request asks
        // for 1, not 800.
        EXPECT_EQ(AskedPosition(i + 1), int32_t(i + 1));
    }
    // 2500 / 1024 is about 2.44, shown as whole Kb.
    EXPECT_EQ(text->text(), "2 Kb");
    EXPECT_FLOAT_EQ(progress->fillAmount(), 0.3f);
    EXPECT_EQ(d.Position(), 3);

    AnswerLast(Bytes(record.begin() + long(from), record.end()), true);
    Tick();
    // Still the four requests from before: the complete flag ends the asking.
    EXPECT_EQ(Asked().size(), 4u);
    EXPECT_EQ(text->text(), "DOWNLOAD COMPLETE: " + std::to_string(record.size() / 1024) + " Kb");
    EXPECT_FLOAT_EQ(progress->fillAmount(), 1.0f);
    // Equal byte for byte, so the chunks were joined in the order they arrived with nothing lost
    // between them.
    EXPECT_EQ(ReadFile(File()), record);
    EXPECT_EQ(SD::Data::DATA_VERSION, "downloaded");
    EXPECT_EQ(MMO::DbProxy::StaticDb::Instance().weapon->Count(), 7u);
    EXPECT_TRUE(log.Contains("Download done: " + DataFolder().string() + "/db_1.2.3.bin"));
    // Success adds no event of its own; a second name here would mean an error was reported.
    EXPECT_EQ(sink->Names(), std::vector<std::string>{"update_db_start"});

    // The application starts over from the boot scene a second later.
    Run(0.9f);
    // The two runs bracket the one second wait: about 0.9 seconds is too early, about 1.2 is past
    // it.
    EXPECT_EQ(boots, 0);
    Run(0.3f);
    EXPECT_EQ(boots, 1);
    EXPECT_EQ(scene.ActiveSceneIndex(), UI::DownloadDb::kBootSceneIndex);
}

TEST_F(DbFixture, ADownloadThatStallsEndsAtTheTimeLimitWithNothingStored) {
    struct Case {
        const char* what;
        std::function<void(DbFixture&)> breakIt;
        std::size_t asked;
    };
    const Case cases[] = {
        {"no answer", [](DbFixture&) {}, 1},
        {"a failed chunk",
         [](DbFixture& f) {
             RcTest::Fail(f.rc(), f.Asked().back(), MMO::Common::ReturnCode::InvalidOperation);
         },
         1},
        // An answer without data is no chunk: nothing further is asked for.
        {"an answer without data",
         [](DbFixture& f) {
             Shared::Cl2Rc_DownloadData::Response r;
             // Marked complete although it carries no data: the flag alone must not finish the
             // download, which then runs into the time limit like the other cases.
             r.m_complete = true;
             RcTest::Answer(f.rc(), f.Asked().back(), r);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the requests of earlier cases would still be counted by Asked().
        peer->sent.clear();
        sink->events.clear();
        boots = 0;
        scene.LoadScene(1);
        WriteFile(File(), Record("old", 1));
        auto& d = Activate();
        Step(0.0f);
        ASSERT_EQ(Asked().size(), 1u);
        c.breakIt(*this);
        // Stops half a second short of the limit, where no error may have been sent yet; the next
        // run ends about half a second past it.
        Run(UI::DownloadDb::kTimeLimitSeconds - 0.5f);
        EXPECT_TRUE(sink->Names() == std::vector<std::string>{"update_db_start"});
        EXPECT_FALSE(d.Complete());
        Run(1.0f);
        ASSERT_EQ(sink->Names(), (std::vector<std::string>{"update_db_start", "update_db_error"}));
        EXPECT_EQ(sink->events[1].Param("error"), "Download time > 120");
        // The parameter is sent but empty; had it been left out, Param would return "<absent>".
        EXPECT_EQ(sink->events[1].Param("host"), "");
        EXPECT_EQ(Asked().size(), c.asked);
        // The old file was deleted when the download started, so a failed download leaves no
        // override for the next start.
        EXPECT_FALSE(std::filesystem::exists(File()));
        EXPECT_EQ(SD::Data::DATA_VERSION, savedDb.version);
        Run(1.2f);
        // A failed download also leads back to the boot scene, after the same short wait as a
        // finished one.
        EXPECT_EQ(boots, 1);
    }
}

TEST_F(DbFixture, AnUndecodableDownloadIsNeitherAppliedNorStoredAndAnUnwritableFileStillApplies) {
    // Undecodable: reported, the built-in tables stay, no file.
    Activate();
    Step(0.0f);
    AnswerLast(Bytes(64, 0xFF), true);
    Run(0.2f);
    ASSERT_EQ(sink->Names(), (std::vector<std::string>{"update_db_start", "update_db_error"}));
    EXPECT_EQ(sink->events[1].Param("error"), UI::DbErrors::kInvalidRecord);
    EXPECT_TRUE(log.Contains("Downloaded db not applied: "));
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(SD::Data::DATA_VERSION, savedDb.version);
    Run(1.2f);
    EXPECT_EQ(boots, 1);

    // The file's place is taken by a folder that cannot be removed: the new
    // tables still apply for this run.
    scene.LoadScene(1);
    sink->events.clear();
    log.Clear();
    // A folder with something in it stands where the file belongs, so neither a plain remove nor
    // opening it for writing can succeed.
    std::filesystem::create_directories(File() / "held");
    Activate();
    Step(0.0f);
    EXPECT_TRUE(log.Contains("Db file not deleted: "));
    // The first download's request is still in the list, but AnswerLast takes the newest one,
    // which belongs to this download.
    AnswerLast(Record("applied anyway", 1), true);
    Run(0.2f);
    ASSERT_EQ(sink->Names(), (std::vector<std::string>{"update_db_start", "update_db_error"}));
    EXPECT_EQ(sink->events[1].Param("error"), UI::DbErrors::kNotWritten);
    EXPECT_TRUE(log.Contains("Db file not written: "));
    // An error event does not mean the tables were left alone: a failed write is reported, yet the
    // decoded record is in use.
    EXPECT_EQ(SD::Data::DATA_VERSION, "applied anyway");
    EXPECT_TRUE(std::filesystem::is_directory(File()));
}

}  // namespace
