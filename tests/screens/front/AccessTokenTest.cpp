// The device's access token: its text form, made once from the secure
// random source, kept in the protected storage only.
#include <gtest/gtest.h>

#include <set>

#include "app/settings/LocalStorage.h"
#include "screens/front/AccessToken.h"
#include "tests/support/services/TestClient.h"

namespace {

TEST(AccessToken, TheTextIsAVersion4UuidInLowerCaseGroups) {
    std::array<uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 0x11);
    // Version nibble 4 at byte 6, variant bits 10 at byte 8.
    EXPECT_EQ(UI::FormatUuidV4(bytes), "00112233-4455-4677-8899-aabbccddeeff");
    bytes.fill(0xFF);
    EXPECT_EQ(UI::FormatUuidV4(bytes), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(UI::SystemSecureRandom(bytes));
        seen.insert(UI::FormatUuidV4(bytes));
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(AccessToken, MadeOnceStoredProtectedAndNeverGuessable) {
    Tests::TestClient client;
    int draws = 0;
    const UI::SecureRandom counting = [&](std::array<uint8_t, 16>& b) {
        ++draws;
        return UI::SystemSecureRandom(b);
    };
    auto& storage = client.services->Get<LocalStorage>();
    const auto first = UI::AccessToken(storage, counting);
    ASSERT_TRUE(first);
    EXPECT_EQ(UI::AccessToken(storage, counting), first);
    EXPECT_EQ(draws, 1);
    // Kept by the protected storage, not the plain settings, and read back
    // by the next run.
    EXPECT_EQ(client.services->Protected().Get("m_accessToken"), *first);
    EXPECT_FALSE(client.services->Settings().TryGetString("m_accessToken"));
    LocalStorage reloaded(client.services->Settings(), client.services->Protected());
    reloaded.Load();
    EXPECT_EQ(reloaded.m_accessToken, *first);
    EXPECT_EQ(client.LogCount(*first), 0);

    // No random source, no token (and none stored).
    LocalStorage empty(client.services->Settings(), client.services->Protected());
    const UI::SecureRandom broken = [](std::array<uint8_t, 16>&) { return false; };
    EXPECT_EQ(UI::AccessToken(empty, broken), std::nullopt);
    EXPECT_TRUE(empty.m_accessToken.empty());
}

}  // namespace
