#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/services/SettingsStore.h"
#include "tests/support/services/SinkCapture.h"
#include "tests/support/services/TempFolder.h"

namespace {

using Oradun::Engine::Services::SettingsStore;
using Oradun::Engine::Services::WriteStep;

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

int CountEntries(const std::filesystem::path& dir) {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    Tests::TempFolder tmp;
    Tests::SinkCapture log;
    std::filesystem::path Folder() const { return tmp.Path() / "config"; }
    std::filesystem::path File() const { return Folder() / SettingsStore::kFileName; }
};

TEST_F(SettingsStoreTest, ValuesSurviveASaveAndKeepTheirType) {
    {
        SettingsStore s(Folder(), log.Sink());
        s.SetInt("i", -7);
        s.SetFloat("f", 0.1f);
        s.SetString("s", "Привет");
        s.SetInt("gone", 1);
        s.DeleteKey("gone");
        ASSERT_TRUE(s.Save());
    }
    SettingsStore s(Folder(), log.Sink());
    EXPECT_EQ(s.GetInt("i"), -7);
    EXPECT_EQ(s.GetFloat("f"), 0.1f);  // bit for bit
    EXPECT_EQ(s.GetString("s"), "Привет");
    EXPECT_FALSE(s.HasKey("gone"));
    // A read with another type than the stored one gives the default.
    EXPECT_EQ(s.GetInt("f", 5), 5);
    EXPECT_EQ(s.GetFloat("i", 2.5f), 2.5f);
    EXPECT_EQ(s.GetString("i", "d"), "d");
    EXPECT_EQ(s.GetInt("missing", 42), 42);
    EXPECT_TRUE(log.Lines().empty());

    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsStoreTest, UnsavedChangesAreNotWritten) {
    {
        SettingsStore s(Folder());
        s.SetInt("a", 1);
    }
    EXPECT_FALSE(std::filesystem::exists(File()));
    SettingsStore s(Folder());
    EXPECT_FALSE(s.HasKey("a"));
}

TEST_F(SettingsStoreTest, NonFiniteFloatIsRefused) {
    SettingsStore s(Folder(), log.Sink());
    s.SetFloat("f", 1.0f);
    s.SetFloat("f", std::numeric_limits<float>::infinity());
    s.SetFloat("f", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(s.GetFloat("f"), 1.0f);
    EXPECT_EQ(log.Count("not finite"), 2);
}

TEST_F(SettingsStoreTest, TextThatIsNotUtf8IsSavedReplaced) {
    SettingsStore s(Folder(), log.Sink());
    s.SetString("bad", std::string("a\xff"
                                   "b"));
    s.SetInt("ok", 3);
    ASSERT_TRUE(s.Save());
    SettingsStore again(Folder(), log.Sink());
    EXPECT_EQ(again.GetString("bad"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(again.GetInt("ok"), 3);
}

struct BadFile {
    const char* name;
    std::string bytes;
    const char* keptAs;  // nullptr: the file is ours, only some values dropped
};

class SettingsStoreBadFileTest : public SettingsStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SettingsStoreBadFileTest, GivesDefaultsReportsOnceAndNeverCrashes) {
    const BadFile& bad = GetParam();
    WriteAll(File(), bad.bytes);
    SettingsStore s(Folder(), log.Sink());
    EXPECT_EQ(s.GetInt("Op2.Sound", 0), 0);
    EXPECT_EQ(s.GetInt("n", 9), 9);
    EXPECT_EQ(s.GetString("t", "def"), "def");
    EXPECT_EQ(log.Lines().size(), 1u);
    if (bad.keptAs) {
        EXPECT_FALSE(std::filesystem::exists(File()));
        EXPECT_EQ(ReadAll(Folder() / (std::string(SettingsStore::kFileName) + "." + bad.keptAs)), bad.bytes);
        // The next save writes a sound file again.
        s.SetInt("n", 1);
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(SettingsStore(Folder()).GetInt("n"), 1);
    } else {
        EXPECT_EQ(s.GetInt("good", 0), 5);  // the sound values stay
    }
}

const std::string kHead = R"({"roboclient-settings": 1, "values": {)";

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreBadFileTest,
    ::testing::Values(
        BadFile{"Cut", kHead + R"("n": {"int": 1}, "t": {"str)", "damaged"}, BadFile{"Empty", "", "damaged"},
        BadFile{"Huge", kHead + std::string(SettingsStore::kMaxFileBytes, ' ') + "}}", "damaged"},
        BadFile{"NotUtf8", kHead + "\"t\": {\"string\": \"\xc3\x28\"}}}", "damaged"},
        BadFile{"Binary", std::string("\x00\x01\x02\xff\xfe", 5), "damaged"},
        BadFile{"DeepNesting", std::string(10000, '[') + std::string(10000, ']'), "damaged"},
        BadFile{"Foreign", R"({"window": {"width": 800}})", "foreign"},
        BadFile{"NewerVersion", R"({"roboclient-settings": 2, "values": {}})", "foreign"},
        BadFile{"WrongTypes", kHead + R"("good": {"int": 5}, "Op2.Sound": {"int": "1"}, "n": {"int": 1.5},
            "t": {"string": 7}, "x": {"int": 99999999999}, "y": [1], "z": {"int": 1, "float": 2}}})",
                nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, AFailedWriteLeavesTheOldFileWhole) {
    {
        SettingsStore s(Folder());
        s.SetString("big", std::string(100000, 'a'));
        ASSERT_TRUE(s.Save());
    }
    const std::string before = ReadAll(File());
    for (WriteStep failAt : {WriteStep::Open, WriteStep::Write, WriteStep::Sync, WriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(failAt));
        SettingsStore s(Folder(), log.Sink());
        // A disk that fills half-way through the new file.
        s.SetWriteFaultHook([&](WriteStep step, std::size_t written) {
            return step == failAt && (step != WriteStep::Write || written >= 50000);
        });
        s.SetString("big", std::string(100000, 'b'));
        log.Clear();
        EXPECT_FALSE(s.Save());
        EXPECT_EQ(log.Count("Settings not saved"), 1);
        EXPECT_EQ(ReadAll(File()), before);
        EXPECT_EQ(CountEntries(Folder()), 1);  // no temporary left behind
    }
}

TEST_F(SettingsStoreTest, AKilledWriterNeverLeavesHalfAFile) {
    {
        SettingsStore s(Folder());
        s.SetString("big", std::string(100000, 'a'));
        ASSERT_TRUE(s.Save());
    }
    const std::string before = ReadAll(File());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SettingsStore s(Folder());
        s.SetWriteFaultHook([](WriteStep step, std::size_t written) {
            if (step == WriteStep::Write && written >= 50000) ::raise(SIGKILL);
            return false;
        });
        s.SetString("big", std::string(100000, 'b'));
        s.Save();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadAll(File()), before);
    EXPECT_EQ(CountEntries(Folder()), 2);  // the dead writer's temporary
    // The next run reads the old values and clears the temporary.
    SettingsStore s(Folder(), log.Sink());
    EXPECT_EQ(s.GetString("big"), std::string(100000, 'a'));
    EXPECT_EQ(CountEntries(Folder()), 1);
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
