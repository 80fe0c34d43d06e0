#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>

#include "engine/services/ProtectedStorage.h"
#include "engine/services/SecureRandom.h"
#include "tests/support/services/SinkCapture.h"
#include "tests/support/services/TempFolder.h"

namespace {

using Oradun::Engine::Services::ProtectedStorage;
using Oradun::Engine::Services::WriteStep;

constexpr const char* kToken = "0f8fad5b-d9cb-469f-a165-70867728950e";

mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_mode & 0777;
}

class ProtectedStorageTest : public ::testing::Test {
protected:
    Tests::TempFolder tmp;
    Tests::SinkCapture log;
    std::filesystem::path Folder() const { return tmp.Path() / "data"; }
    std::filesystem::path File() const { return Folder() / ProtectedStorage::kFileName; }
    void ExpectTokenNeverLogged() const {
        for (const auto& l : log.Lines())
            EXPECT_EQ(l.text.find(kToken), std::string::npos) << "a line holds the token";
    }
};

TEST_F(ProtectedStorageTest, KeepsValuesInAFileOnlyTheUserReads) {
    {
        ProtectedStorage p(Folder(), log.Sink());
        EXPECT_FALSE(p.Get("m_accessToken"));
        ASSERT_TRUE(p.Set("m_accessToken", kToken));
    }
    EXPECT_EQ(ModeOf(File()), 0600u);
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    ProtectedStorage p(Folder(), log.Sink());
    EXPECT_EQ(p.Get("m_accessToken"), kToken);
    ASSERT_TRUE(p.Delete("m_accessToken"));
    EXPECT_FALSE(ProtectedStorage(Folder()).Get("m_accessToken"));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ProtectedStorageTest, AFileOthersCanReadIsNotTrusted) {
    for (mode_t mode : {0640, 0604, 0660, 0644}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove_all(Folder());
        ASSERT_TRUE(ProtectedStorage(Folder()).Set("m_accessToken", kToken));
        ASSERT_EQ(::chmod(File().c_str(), mode), 0);
        log.Clear();
        ProtectedStorage p(Folder(), log.Sink());
        EXPECT_FALSE(p.Get("m_accessToken"));
        EXPECT_EQ(log.Count("readable by others"), 1);
        EXPECT_FALSE(std::filesystem::exists(File()));
        EXPECT_TRUE(std::filesystem::exists(Folder() / "credentials.json.unsafe"));
        ExpectTokenNeverLogged();
    }
}

TEST_F(ProtectedStorageTest, ASymbolicLinkIsNotFollowed) {
    Tests::TempFolder elsewhere;
    ASSERT_TRUE(ProtectedStorage(elsewhere.Path()).Set("m_accessToken", kToken));
    std::filesystem::create_directories(Folder());
    std::filesystem::create_symlink(elsewhere.Path() / ProtectedStorage::kFileName, File());
    ProtectedStorage p(Folder(), log.Sink());
    EXPECT_FALSE(p.Get("m_accessToken"));
    EXPECT_EQ(log.Lines().size(), 1u);
    ExpectTokenNeverLogged();
}

TEST_F(ProtectedStorageTest, ADamagedFileIsSetAside) {
    std::filesystem::create_directories(Folder());
    std::ofstream(File()) << "{\"roboclient-credentials\": 1, \"values\": {\"m_acc";
    ::chmod(File().c_str(), 0600);
    ProtectedStorage p(Folder(), log.Sink());
    EXPECT_FALSE(p.Get("m_accessToken"));
    EXPECT_EQ(log.Count("damaged"), 1);
    ASSERT_TRUE(p.Set("m_accessToken", kToken));
    EXPECT_EQ(ProtectedStorage(Folder()).Get("m_accessToken"), kToken);
}

TEST_F(ProtectedStorageTest, AFailedWriteKeepsTheOldValueAndNeverLogsTheNewOne) {
    ASSERT_TRUE(ProtectedStorage(Folder()).Set("m_accessToken", "old"));
    ProtectedStorage p(Folder(), log.Sink());
    p.SetWriteFaultHook([](WriteStep step, std::size_t) { return step == WriteStep::Write; });
    EXPECT_FALSE(p.Set("m_accessToken", kToken));
    EXPECT_EQ(p.Get("m_accessToken"), "old");
    EXPECT_EQ(ProtectedStorage(Folder()).Get("m_accessToken"), "old");
    EXPECT_FALSE(log.Lines().empty());
    ExpectTokenNeverLogged();
}

TEST(SecureRandomTest, UuidsAreVersion4InTheHyphenatedForm) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string u = Oradun::Engine::Services::NewUuidV4();
        ASSERT_EQ(u.size(), 36u);
        EXPECT_TRUE(std::regex_match(u, form)) << u;
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
