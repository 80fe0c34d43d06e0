/*
 * Checks how the program learns about the machine it runs on: the user's language, a system
 * description, network reachability and the folders for its files. The locale lookup takes its
 * environment as a function and can be tested with a plain map. The folder lookup reads the real
 * process environment, so that test changes the variables and puts them back.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/services/AppFolders.h"
#include "engine/services/SystemInfo.h"

namespace {

using Oradun::Engine::Services::ESystemLanguage;

TEST(SystemInfoTest, LanguageFromTheLocaleName) {
    // Besides full names there are one with a modifier after '@', one of the language alone and
    // one in unusual case. C and POSIX name no language, and an unknown code is not guessed at.
    const std::pair<const char*, ESystemLanguage> cases[] = {
        {"uk_UA.UTF-8", ESystemLanguage::Ukrainian},
        {"ru_RU.UTF-8", ESystemLanguage::Russian},
        {"be_BY", ESystemLanguage::Belarusian},
        {"sl_SI.UTF-8", ESystemLanguage::Slovenian},
        {"pl_PL.UTF-8", ESystemLanguage::Polish},
        {"de_DE@euro", ESystemLanguage::German},
        {"en", ESystemLanguage::English},
        {"PT_br", ESystemLanguage::Portuguese},
        {"nb_NO.UTF-8", ESystemLanguage::Norwegian},
        {"C", ESystemLanguage::Unknown},
        {"C.UTF-8", ESystemLanguage::Unknown},
        {"POSIX", ESystemLanguage::Unknown},
        {"", ESystemLanguage::Unknown},
        {"xx_YY", ESystemLanguage::Unknown},
    };
    for (const auto& [locale, language] : cases)
        EXPECT_EQ(Oradun::Engine::Services::LanguageFromLocale(locale), language) << locale;
}

TEST(SystemInfoTest, MessagesLocaleFollowsThePosixOrder) {
    std::map<std::string, std::string> env;
    // Stands in for getenv: a null pointer means unset, while an empty string is a variable set to
    // nothing. The pointer belongs to the map entry, so it holds only until that entry changes.
    auto get = [&](const char* n) -> const char* {
        auto it = env.find(n);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    // The variables are added from weakest to strongest, LANG, LC_MESSAGES, LC_ALL, so each new
    // one must win over those before it.
    EXPECT_EQ(Oradun::Engine::Services::MessagesLocale(get), "");
    env["LANG"] = "de_DE.UTF-8";
    EXPECT_EQ(Oradun::Engine::Services::MessagesLocale(get), "de_DE.UTF-8");
    env["LC_MESSAGES"] = "uk_UA.UTF-8";
    EXPECT_EQ(Oradun::Engine::Services::MessagesLocale(get), "uk_UA.UTF-8");
    env["LC_ALL"] = "";  // empty counts as unset
    EXPECT_EQ(Oradun::Engine::Services::MessagesLocale(get), "uk_UA.UTF-8");
    env["LC_ALL"] = "pl_PL";
    EXPECT_EQ(Oradun::Engine::Services::MessagesLocale(get), "pl_PL");
}

TEST(SystemInfoTest, DetectFillsTheDescriptionAndTheApplication) {
    auto info = Oradun::Engine::Services::SystemInfo::Detect("roboclient", "0.1.0", "/tmp/data");
    EXPECT_FALSE(info.osDescription.empty());
    EXPECT_EQ(info.applicationId, "roboclient");
    EXPECT_EQ(info.applicationVersion, "0.1.0");
    EXPECT_EQ(info.persistentDataPath, "/tmp/data");
    // The routes answer the reachability; an info without a source is offline.
    ASSERT_TRUE(info.internetReachability);
    // The test can't know whether the machine is online, so it compares with a direct query and
    // not with a fixed answer.
    EXPECT_EQ(info.InternetReachability(), Oradun::Engine::Services::RouteReachability());
    Oradun::Engine::Services::SystemInfo bare;
    EXPECT_EQ(bare.InternetReachability(), Oradun::Engine::Services::ENetworkReachability::NotReachable);
    EXPECT_EQ(EnumName(Oradun::Engine::Services::ENetworkReachability::ReachableViaCarrierDataNetwork),
              "ReachableViaCarrierDataNetwork");
}

TEST(AppFoldersTest, OneRootHoldsAllThreeFolders) {
    // Under an explicit root the folders sit directly below it, with no application name between.
    auto f = Oradun::Engine::Services::AppFolders::Resolve(std::filesystem::path("/r"));
    EXPECT_EQ(f.config, "/r/config");
    EXPECT_EQ(f.data, "/r/data");
    EXPECT_EQ(f.state, "/r/state");
}

TEST(AppFoldersTest, XdgVariablesAndTheirFallbacks) {
    // Each test runs in its own process under ctest; the environment is
    // restored anyway for a run of the whole binary.
    struct Saved {
        // The optional tells a variable that was unset from one that was empty, so that each can
        // be restored as it was.
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* n : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        const char* v = std::getenv(n);
        // Copies the text, since the pointer from getenv may go stale once setenv changes the
        // variable.
        saved.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
    }
    ::setenv("HOME", "/home/p", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    ::setenv("XDG_DATA_HOME", "relative/data", 1);  // relative: ignored by the XDG rule
    ::unsetenv("XDG_STATE_HOME");
    auto f = Oradun::Engine::Services::AppFolders::FromEnvironment();
    // Restores before the checks, so a failing one can't leave the changed values behind. What was
    // unset is unset again.
    for (const auto& s : saved) s.value ? ::setenv(s.name, s.value->c_str(), 1) : ::unsetenv(s.name);
    EXPECT_EQ(f.config, "/cfg/roboclient");
    // The relative value was passed over, so the path is built from HOME, just as for the unset
    // state variable below.
    EXPECT_EQ(f.data, "/home/p/.local/share/roboclient");
    EXPECT_EQ(f.state, "/home/p/.local/state/roboclient");
}

}  // namespace
