/*
 * Checks that LocalStorage keeps the access token in protected storage, moves a token left among
 * the plain settings over to it, and keeps the token out of the log. Each test has its own
 * temporary folder, with the settings file under config and the protected file under data. A
 * client built on that folder plays one run of the game; a test ends it with a block before it
 * builds the next client, so the second one sees just what reached the disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/settings/LocalStorage.h"
#include "engine/services/SecureRandom.h"
#include "tests/support/engine/LogAssert.h"
#include "tests/support/services/SinkCapture.h"
#include "tests/support/services/TestClient.h"

namespace {

using Oradun::Engine::Services::ProtectedStorage;
using Oradun::Engine::Services::SettingsStore;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a search that expects no match also passes when the file is missing.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class LocalStorageTest : public ::testing::Test {
protected:
    Tests::TempFolder root;
    // New for each test, so a match in a file or log line can only come from the token this test
    // wrote.
    const std::string token = Oradun::Engine::Services::NewUuidV4();

    std::filesystem::path SettingsFile() const { return root.Path() / "config" / SettingsStore::kFileName; }
    std::filesystem::path SecretsFile() const { return root.Path() / "data" / ProtectedStorage::kFileName; }

    // An earlier install that kept the token among the plain settings.
    void WritePlainToken() {
        // A bare SettingsStore is used, with no LocalStorage in between, so that the token really
        // lands under the plain key.
        SettingsStore old(root.Path() / "config");
        old.SetString("m_accessToken", token);
        old.SetInt("DEF_VEHICLE", 4);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(old.Save());
    }
    void ExpectTokenNeverLogged(const Tests::TestClient& c) const {
        EXPECT_TRUE(RcTest::NoLogLineContains(c.log, token));
    }
};

TEST_F(LocalStorageTest, AFreshInstallHasTheDefaults) {
    Tests::TestClient client(root.Path());
    EXPECT_EQ(LocalStorage::Instance().DEF_VEHICLE, 0);
    EXPECT_EQ(LocalStorage::Instance().m_accessToken, "");
    EXPECT_EQ(&LocalStorage::Instance(), &LocalStorage::Instance());
}

TEST_F(LocalStorageTest, APlainTokenMovesToProtectedStorageOnce) {
    WritePlainToken();
    {
        Tests::TestClient client(root.Path());
        EXPECT_EQ(LocalStorage::Instance().m_accessToken, token);
        EXPECT_EQ(LocalStorage::Instance().DEF_VEHICLE, 4);
        EXPECT_FALSE(client.services->Settings().HasKey("m_accessToken"));
        ExpectTokenNeverLogged(client);
    }
    // The plain key is gone from the file too; the protected file is the user's alone.
    EXPECT_EQ(ReadAll(SettingsFile()).find("m_accessToken"), std::string::npos);
    EXPECT_EQ(ReadAll(SettingsFile()).find(token), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(SecretsFile().c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits; 0600 is read
    // and write for the owner and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second load reads it from the protected storage.
    Tests::TestClient again(root.Path());
    EXPECT_EQ(LocalStorage::Instance().m_accessToken, token);
    // An empty log shows that the second load had nothing left to move and nothing to report.
    EXPECT_TRUE(again.log.Lines().empty());
}

TEST_F(LocalStorageTest, SaveNeverWritesThePlainKey) {
    {
        Tests::TestClient client(root.Path());
        LocalStorage::Instance().m_accessToken = token;
        LocalStorage::Instance().DEF_VEHICLE = 9;
        ASSERT_TRUE(LocalStorage::Instance().Save());
        EXPECT_FALSE(client.services->Settings().HasKey("m_accessToken"));
        ExpectTokenNeverLogged(client);
    }
    EXPECT_EQ(ReadAll(SettingsFile()).find(token), std::string::npos);
    // The token has to be found here, which proves that Save wrote it to the protected file and
    // did not merely leave it out of the settings.
    EXPECT_NE(ReadAll(SecretsFile()).find(token), std::string::npos);
    Tests::TestClient again(root.Path());
    EXPECT_EQ(LocalStorage::Instance().m_accessToken, token);
    EXPECT_EQ(LocalStorage::Instance().DEF_VEHICLE, 9);
}

TEST_F(LocalStorageTest, AFailedMoveKeepsThePlainToken) {
    WritePlainToken();
    Tests::SinkCapture log;
    SettingsStore settings(root.Path() / "config", log.Sink());
    ProtectedStorage secrets(root.Path() / "data", log.Sink());
    // Answering true at each write step makes the writes of the protected file fail, while the
    // plain settings have no hook and can still be written. It is set before Load, because Load
    // makes the move.
    secrets.SetWriteFaultHook([](Oradun::Engine::Services::WriteStep, std::size_t) { return true; });
    LocalStorage storage(settings, secrets, log.Sink());
    storage.Load();
    EXPECT_EQ(storage.m_accessToken, token);  // this run still logs in
    // A new SettingsStore reads the file, not the memory of the store above. The plain token must
    // still be on disk: removing it before the protected write has succeeded would lose the login.
    EXPECT_EQ(SettingsStore(root.Path() / "config").GetString("m_accessToken"), token);
    for (const auto& l : log.Lines())
        EXPECT_EQ(l.text.find(token), std::string::npos) << "a line holds the token";
    // A later run that can write finishes the move.
    secrets.SetWriteFaultHook({});
    storage.Load();
    // Both checks go through new stores, so they prove that the finished move reached the two
    // files.
    EXPECT_EQ(ProtectedStorage(root.Path() / "data").Get("m_accessToken"), token);
    EXPECT_FALSE(SettingsStore(root.Path() / "config").HasKey("m_accessToken"));
}

TEST_F(LocalStorageTest, ATokenOverTheStorageCapIsRefusedAndTheStoredOneKept) {
    {
        Tests::TestClient client(root.Path());
        LocalStorage::Instance().m_accessToken = token;
        ASSERT_TRUE(LocalStorage::Instance().Save());
        // 70000 characters exceed the cap, so Save answers false. That does not mean nothing was
        // saved: the vehicle number 3 is written, and only the token keeps its earlier stored
        // value.
        LocalStorage::Instance().m_accessToken = std::string(70000, 't');
        LocalStorage::Instance().DEF_VEHICLE = 3;
        EXPECT_FALSE(LocalStorage::Instance().Save());
    }
    Tests::TestClient again(root.Path());
    EXPECT_EQ(LocalStorage::Instance().m_accessToken, token);
    EXPECT_EQ(LocalStorage::Instance().DEF_VEHICLE, 3);  // the other fields are saved all the same
    EXPECT_TRUE(again.log.Lines().empty());
}

TEST_F(LocalStorageTest, AStoredValueOfAnotherTypeIsNotRead) {
    {
        SettingsStore old(root.Path() / "config");
        // The number is stored as the string "7"; the load does not convert it and the field keeps
        // its default, 0.
        old.SetString("DEF_VEHICLE", "7");
        ASSERT_TRUE(old.Save());
    }
    Tests::TestClient client(root.Path());
    EXPECT_EQ(LocalStorage::Instance().DEF_VEHICLE, 0);
}

TEST_F(LocalStorageTest, EveryFieldOfTheTableIsStored) {
    std::vector<std::string_view> names;
    for (const auto& f : LocalStorage::Fields()) names.push_back(f.name);
    // Names and order are compared in full, so a field added to the table fails this test until it
    // is listed here.
    EXPECT_EQ(names, (std::vector<std::string_view>{"DEF_VEHICLE", "m_accessToken"}));
}

}  // namespace
