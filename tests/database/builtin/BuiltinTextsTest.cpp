// Interface texts and other exact strings.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/database/builtin/BuiltinFixture.h"

namespace {

using namespace BuiltinTest;

// Key-to-text table for one language, as the localisation builds it.
std::map<std::string, std::string> Language(bool russian) {
    std::map<std::string, std::string> m;
    // emplace keeps the first text of a repeated key and drops later ones without an error. A
    // repeated key therefore shows up only as a map smaller than the number of rows, which the
    // size check in LanguageTables would catch.
    for (const auto& [id, row] : *Builtin().text)
        m.emplace(Text(row->key), Text(russian ? row->ru : row->en));
    return m;
}

// Finding a single lead byte is enough, so nothing is decoded. UTF-8 continuation bytes lie
// between 0x80 and 0xBF and can't be mistaken for 0xD0 or 0xD1. The loop variable must be
// unsigned: as a signed char the byte would be negative and match neither constant.
bool HasCyrillic(const std::string& s) {
    // UTF-8 lead bytes 0xD0 and 0xD1 start the Cyrillic letters of U+0400..U+047F.
    for (unsigned char c : s)
        if (c == 0xD0 || c == 0xD1) return true;
    return false;
}

TEST(BuiltinTexts, ExactTexts) {
    const auto& t = *Builtin().text;
    struct Case {
        int64_t id;
        const char* key;
        const char* en;
    };
    // Non-Latin texts are spelled as UTF-8 bytes, so the expected value doesn't depend on the
    // encoding of the source file. A hex escape takes in as many hex digits as follow it; in row
    // 268 it ends in time because h is not one.
    const Case cases[] = {
        {139, "Connecting to server...", "Connecting to server..."},
        {140, "OLD.VERSION", "You are using old client version.\r\nPlease, update your client."},
        {153, "Requires level {0}", "Requires level {0}"},
        {211, "COME.BACK",
         "<b>Come in every day and get a reward!</b>\r\n<size=20><color=#FFFFFFFF>Skipping a day you won't "
         "get "
         "the prize of that day</color></size>"},
        {233, "FREE.MONEY", "Free\r\nCurrency"},
        {243, "Russian", "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"},
        {244, "English", "English"},
        // Starts with the Cyrillic capital Es (D0 A1), not a Latin C.
        {268, "ARMOR.CHANCE", "\xD0\xA1hance:"},
        {232, "Get +50% bonus!", "Get +50% bonus!"},
        {299, "UPGRADE.Range", "Range"},
        {317, "Region:", "Region:"},
    };
    for (const auto& c : cases) {
        const auto& row = t.At(c.id);
        EXPECT_EQ(Text(row->key), c.key) << c.id;
        EXPECT_EQ(Text(row->en), c.en) << c.id;
    }
    // The first byte has to be the lead byte 0xD0. The two letters look the same on screen, so a
    // retyped Latin C would be hard to spot by eye.
    EXPECT_NE(Text(t.At(268)->en)[0], 'C');
}

TEST(BuiltinTexts, GivenRussianTexts) {
    const auto& t = *Builtin().text;
    // The literals are split between words and inside long ones; adjacent literals are joined, so
    // the splits add nothing to the text. The comment above an entry gives its readable form.
    const std::pair<int64_t, const char*> cases[] = {
        // Подключение к серверу...
        {139,
         "\xD0\x9F\xD0\xBE\xD0\xB4\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5 \xD0\xBA "
         "\xD1\x81\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80\xD1\x83..."},
        // Доступна новая версия, необходимо обновить игру.
        {140,
         "\xD0\x94\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF\xD0\xBD\xD0\xB0 "
         "\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x8F "
         "\xD0\xB2\xD0\xB5\xD1\x80\xD1\x81\xD0\xB8\xD1\x8F, "
         "\xD0\xBD\xD0\xB5\xD0\xBE\xD0\xB1\xD1\x85\xD0\xBE\xD0\xB4"
         "\xD0\xB8\xD0\xBC\xD0\xBE \xD0\xBE\xD0\xB1\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB8\xD1\x82\xD1\x8C "
         "\xD0\xB8\xD0\xB3\xD1\x80\xD1\x83."},
        // ОБНОВИТЬ
        {141, "\xD0\x9E\xD0\x91\xD0\x9D\xD0\x9E\xD0\x92\xD0\x98\xD0\xA2\xD0\xAC"},
        // Русский
        {243, "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"},
        {244, "English"},
        // Шанс успеха:
        {268, "\xD0\xA8\xD0\xB0\xD0\xBD\xD1\x81 \xD1\x83\xD1\x81\xD0\xBF\xD0\xB5\xD1\x85\xD0\xB0:"},
    };
    for (const auto& [id, ru] : cases) EXPECT_EQ(Text(t.At(id)->ru), ru) << id;
}

TEST(BuiltinTexts, EveryRowComplete) {
    std::set<std::string> keys;
    size_t enIsKey = 0;
    for (const auto& [id, row] : *Builtin().text) {
        // This has to be an ASSERT, because the lines below dereference these columns through Text
        // and an absent one must stop the test first.
        ASSERT_TRUE(row->id && row->key && row->en && row->ru) << id;
        EXPECT_EQ(row->id->Value(), id);
        EXPECT_FALSE(Text(row->key).empty()) << id;
        EXPECT_FALSE(Text(row->en).empty()) << id;
        // insert returns false in second when the key is already in the set, so a repeat is
        // reported at the later of the two rows.
        EXPECT_TRUE(keys.insert(Text(row->key)).second) << "repeated key " << Text(row->key);
        // The comparison adds 1 or 0. Row 244 counts, with English as both key and text; row 140
        // doesn't, because its key is OLD.VERSION.
        enIsKey += Text(row->en) == Text(row->key);
        // Every Russian text is Russian, except the language's own name "English".
        if (id != 244) {
            EXPECT_TRUE(HasCyrillic(Text(row->ru))) << id;
        }
        // Line breaks, rich-text tags and placeholders carry over to our Russian
        // texts (row 140's given one is a single line).
        if (id == 140) continue;
        // These checks compare presence only: both languages have the mark or both lack it. How
        // often it occurs and where it stands may differ, since a translation can reorder its
        // words.
        EXPECT_EQ(Text(row->en).find("\r\n") != std::string::npos,
                  Text(row->ru).find("\r\n") != std::string::npos)
            << id;
        EXPECT_EQ(Text(row->en).find("{0}") != std::string::npos,
                  Text(row->ru).find("{0}") != std::string::npos)
            << id;
        EXPECT_EQ(Text(row->en).find("<color=") != std::string::npos,
                  Text(row->ru).find("<color=") != std::string::npos)
            << id;
    }
    // 160 distinct keys agree with the ids listed in the order test. In 90 of the rows the English
    // text serves as the key, so editing such a text without its key changes the second count.
    EXPECT_EQ(keys.size(), 160u);
    EXPECT_EQ(enIsKey, 90u);
}

TEST(BuiltinTexts, LanguageTables) {
    const auto en = Language(false);
    EXPECT_EQ(en.at("OLD.VERSION"), "You are using old client version.\r\nPlease, update your client.");
    EXPECT_EQ(en.at("To Battle!"), "To Battle!");
    // The size equals the number of rows, which shows that no text was lost to a repeated key when
    // the map was built.
    EXPECT_EQ(en.size(), 160u);
    const auto ru = Language(true);
    EXPECT_EQ(ru.at("Requires level {0}").find("{0}") != std::string::npos, true);
    EXPECT_EQ(ru.at("English"), "English");
}

TEST(BuiltinTexts, NamesWithOddCharacters) {
    const SD::Data& d = Builtin();
    EXPECT_EQ(Text(d.custom_item->At(77)->name), "L.`s Crown");
    EXPECT_EQ(Text(d.box->At(6)->name), "SWAT's Box");
    EXPECT_EQ(Text(d.clan_booster->At(1)->name), "+3% MAX HP");
    // Bullet 16 and weapon 16 have names that differ by one letter. Each is pinned as stored, so
    // making them alike fails this test.
    EXPECT_EQ(Text(d.bullet->At(16)->name), "Flamethower");
    EXPECT_EQ(Text(d.weapon->At(16)->name), "Flamethrower");
    EXPECT_EQ(Text(d.weapon->At(10)->description), "Targets cannot walk for 3.5 seconds");
}

}  // namespace
