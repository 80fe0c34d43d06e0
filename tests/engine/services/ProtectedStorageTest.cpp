/*
 * Exercises a small credential store on real files, and the generator of random identifiers. Most
 * storage tests put a file in place, open a store on its folder with a captured log, and then
 * compare what Get returns, what was logged and what is left on disk. A second store on the same
 * folder shows what really reached the file, because it shares no memory with the first. The rules
 * checked are that the file is private to the user, that a refused file is moved aside or left
 * unread, that a failed Set changes nothing, and that values stay out of the log.
 */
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

// Serves both as the stored value and as the text searched for in the log, so it has to be long
// enough not to turn up there by chance.
constexpr const char* kToken = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Uses lstat, so a symbolic link would be reported itself and not its target. The mask drops the
// file type and keeps the nine permission bits.
mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_mode & 0777;
}

// The data folder is only named here, not made. Tests that need a prepared file create it
// themselves; in the others the first Set has to create it, which is how its mode can be checked.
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
        // This store is gone before the modes are read, so the value below can come from the file
        // alone.
        ProtectedStorage p(Folder(), log.Sink());
        EXPECT_FALSE(p.Get("m_accessToken"));
        ASSERT_TRUE(p.Set("m_accessToken", kToken));
    }
    EXPECT_EQ(ModeOf(File()), 0600u);
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    ProtectedStorage p(Folder(), log.Sink());
    EXPECT_EQ(p.Get("m_accessToken"), kToken);
    ASSERT_TRUE(p.Delete("m_accessToken"));
    // A fresh store no longer finds the value, so Delete reached the disk with no separate save.
    EXPECT_FALSE(ProtectedStorage(Folder()).Get("m_accessToken"));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ProtectedStorageTest, AFileOthersCanReadIsNotTrusted) {
    // In turn: group may read, others may read, group may read and write, both may read. One such
    // bit is enough for a refusal.
    for (mode_t mode : {0640, 0604, 0660, 0644}) {
        SCOPED_TRACE(mode);
        // Also removes the file set aside in the previous round, so the check for it below speaks
        // of this round.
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
    // The target is a file the store wrote itself and would accept in its own folder, so the link
    // is what gets it refused.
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
    // Returning true makes that step fail; the other steps go on as usual.
    p.SetWriteFaultHook([](WriteStep step, std::size_t) { return step == WriteStep::Write; });
    EXPECT_FALSE(p.Set("m_accessToken", kToken));
    // The store's own copy must not run ahead of the file: both still hold the old value after the
    // failure.
    EXPECT_EQ(p.Get("m_accessToken"), "old");
    EXPECT_EQ(ProtectedStorage(Folder()).Get("m_accessToken"), "old");
    EXPECT_FALSE(log.Lines().empty());
    ExpectTokenNeverLogged();
}

TEST_F(ProtectedStorageTest, AValueOverTheCapIsRefusedAtTheCallAndTheStoredOneKept) {
    ASSERT_TRUE(ProtectedStorage(Folder()).Set("m_accessToken", kToken));
    ProtectedStorage p(Folder(), log.Sink());
    // Stored, it would make a file the next read refuses as damaged.
    const std::string huge(70000, 'x');
    EXPECT_FALSE(p.Set("m_accessToken", huge));
    EXPECT_FALSE(p.Set("other", huge));
    EXPECT_EQ(p.Get("m_accessToken"), kToken);
    EXPECT_FALSE(p.Get("other"));
    // One line for each refused Set, whether the key was already stored or new.
    EXPECT_EQ(log.Count("not stored"), 2);
    for (const auto& l : log.Lines())
        EXPECT_EQ(l.text.find("xxxx"), std::string::npos) << "a line holds the value";

    log.Clear();
    ProtectedStorage again(Folder(), log.Sink());
    EXPECT_EQ(again.Get("m_accessToken"), kToken);
    EXPECT_TRUE(log.Lines().empty());
    // The largest value that fits is stored and read back.
    const std::size_t room = ProtectedStorage::kMaxFileBytes - std::filesystem::file_size(File()) -
                             std::string(R"(,"o":"")").size();
    // The seven bytes taken off are the comma, the quoted key, the colon and the two quotes. Each
    // 'y' takes one byte, so the file ends exactly at the cap.
    EXPECT_TRUE(again.Set("o", std::string(room, 'y')));
    EXPECT_EQ(std::filesystem::file_size(File()), ProtectedStorage::kMaxFileBytes);
    EXPECT_EQ(ProtectedStorage(Folder()).Get("o"), std::string(room, 'y'));
}

TEST_F(ProtectedStorageTest, ASetAsideFileIsReadableByTheUserAlone) {
    // keptAs is the ending added to the file name when the store moves the file aside.
    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
        const char* keptAs;
    };
    const std::string sound =
        std::string(R"({"roboclient-credentials":1,"values":{"m_accessToken":")") + kToken + R"("}})";
    // Fifty bytes end inside the key m_accessToken. In the last case the text is valid JSON
    // followed by spaces, so size alone spoils it, and it counts as damaged although its mode is
    // too open as well.
    const Case cases[] = {
        {"Cut", sound.substr(0, 50), 0600, "damaged"},
        {"OthersMayRead", sound, 0644, "unsafe"},
        {"OverTheCap", sound + std::string(ProtectedStorage::kMaxFileBytes, ' '), 0640, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directories(Folder());
        std::ofstream(File(), std::ios::binary) << c.bytes;
        ASSERT_EQ(::chmod(File().c_str(), c.mode), 0);
        ProtectedStorage p(Folder(), log.Sink());
        EXPECT_FALSE(p.Get("m_accessToken"));
        const auto aside = Folder() / (std::string(ProtectedStorage::kFileName) + "." + c.keptAs);
        ASSERT_TRUE(std::filesystem::exists(aside));
        // The modes 0644 and 0640 must have been narrowed, since the moved file still holds the
        // token.
        EXPECT_EQ(ModeOf(aside), 0600u);
        ExpectTokenNeverLogged();
    }
}

TEST(SecureRandomTest, UuidsAreVersion4InTheHyphenatedForm) {
    // The 4 opening the third group is the version; 8, 9, a or b opening the fourth is the
    // variant, whose top two bits are 10.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string u = Oradun::Engine::Services::NewUuidV4();
        ASSERT_EQ(u.size(), 36u);
        EXPECT_TRUE(std::regex_match(u, form)) << u;
        seen.insert(u);
    }
    // A set drops duplicates, so 200 entries mean that no identifier came twice.
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
