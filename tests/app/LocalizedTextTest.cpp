/*
 * Checks how LocalizedText finds texts by key in the chosen language and keeps labels and
 * drop-downs in step with it. SelectLanguage stores the language, rebuilds the lookup when the
 * language changes and retranslates the enabled elements; OnEnable translates an element at once,
 * and after OnDisable it no longer follows. The last test runs on the built-in table and therefore
 * makes a client without the fixture.
 */
#include <gtest/gtest.h>

#include <deque>

#include "app/localisation/LocalizedText.h"
#include "database/StaticDb.h"
#include "tests/app/LocalisationFixture.h"

namespace {

using Tests::RecordingDropdown;
using Tests::RecordingLabel;

class LocalizedTextTest : public Tests::LocalisationTest {};

TEST_F(LocalizedTextTest, GetTextTranslatesOrAnswersTheKey) {
    EXPECT_EQ(LocalizedText::Language(), ELanguage::EN);
    EXPECT_EQ(LocalizedText::GetText("play"), "Play");
    EXPECT_EQ(LocalizedText::GetText("nope"), "nope");
    LocalizedText::SelectLanguage(ELanguage::RU);
    EXPECT_EQ(LocalizedText::GetText("play"), "Играть");
    EXPECT_EQ(LocalizedText::GetText("only_en"), "only_en");  // no Russian text
    EXPECT_EQ(client.services->Settings().GetInt("language"), 1);
}

TEST_F(LocalizedTextTest, ALanguageWithoutTextsFallsBackToEnglish) {
    // None of these numbers has texts. English's own number, 2, is stored in place of the one
    // given, so the wrong number is not read again later.
    for (int stored : {3, 0, -1, 99}) {
        LocalizedText::SelectLanguage(static_cast<ELanguage>(stored));
        EXPECT_EQ(LocalizedText::Language(), ELanguage::EN) << stored;
        EXPECT_EQ(LocalizedText::GetText("quit"), "Quit");
        EXPECT_EQ(client.services->Settings().GetInt("language"), 2);
    }
}

TEST_F(LocalizedTextTest, OneRebuildPerLanguageChangeWhateverTheElements) {
    std::vector<RecordingLabel> labels(5);
    // A deque leaves its elements where they were built as it grows, so no LocalizedText has to be
    // copied or moved, as it would in a growing vector.
    std::deque<LocalizedText> elements;
    for (auto& l : labels) elements.emplace_back("play", &l);
    for (auto& e : elements) e.OnEnable();
    // The five elements share one lookup, so enabling them counts as 1 build, not 5. Each real
    // change then adds one, and going back to English builds again instead of reusing the first
    // result.
    EXPECT_EQ(Builds(), 1);
    LocalizedText::SelectLanguage(ELanguage::EN);  // already built
    EXPECT_EQ(Builds(), 1);
    LocalizedText::SelectLanguage(ELanguage::RU);
    EXPECT_EQ(Builds(), 2);
    for (auto& l : labels) EXPECT_EQ(l.text, "Играть");
    LocalizedText::SelectLanguage(ELanguage::EN);
    EXPECT_EQ(Builds(), 3);
    for (auto& l : labels) EXPECT_EQ(l.text, "Play");
}

TEST_F(LocalizedTextTest, ElementsFollowTheLanguageOnlyWhileEnabled) {
    RecordingLabel on, off, missing("kept");
    LocalizedText a("quit", &on), b("quit", &off), c("no_such_key", &missing);
    a.OnEnable();
    b.OnEnable();
    c.OnEnable();
    b.OnDisable();
    LocalizedText::SelectLanguage(ELanguage::RU);
    EXPECT_EQ(on.text, "Выход");
    EXPECT_EQ(off.text, "Quit");
    // A key without a row leaves the label's own text alone, unlike GetText, which answers the
    // key.
    EXPECT_EQ(missing.text, "kept");
    // Enabled after the change: the new language at once.
    RecordingLabel late;
    LocalizedText d("quit", &late);
    d.OnEnable();
    EXPECT_EQ(late.text, "Выход");
}

TEST_F(LocalizedTextTest, ADropDownKeepsItsFirstOptionTextsAsKeys) {
    RecordingDropdown dd({"low", "high"}, 1);
    // The label is null, so the element has only the drop-down to translate and the text of
    // "quality" is shown nowhere.
    LocalizedText e("quality", nullptr, &dd);
    e.OnEnable();
    EXPECT_EQ(dd.options, (std::vector<std::string>{"Low", "High"}));
    // With two options and a start value of 1, the steps are 0 and 1, and the closing 1 restores
    // the choice.
    EXPECT_EQ(dd.values, (std::vector<int>{0, 1, 1}));  // stepped to redraw, then back
    e.Translate();                                      // a second pass does not translate translations
    EXPECT_EQ(dd.options, (std::vector<std::string>{"Low", "High"}));
    LocalizedText::SelectLanguage(ELanguage::RU);
    EXPECT_EQ(dd.options, (std::vector<std::string>{"Низко", "Высоко"}));
    // The Russian texts were found through these saved keys; looking up the shown "Low" would have
    // found no row.
    EXPECT_EQ(e.m_arDDOptions, (std::vector<std::string>{"low", "high"}));
    EXPECT_EQ(dd.value, 1);
}

TEST_F(LocalizedTextTest, ADropDownOptionThatIsNotAKeyKeepsItsTextAndTheRestGoOn) {
    RecordingDropdown dd({"low", "Ultra!", "high"}, 2);
    LocalizedText e("quality", nullptr, &dd);
    e.OnEnable();
    EXPECT_EQ(dd.options, (std::vector<std::string>{"Low", "Ultra!", "High"}));
    EXPECT_EQ(dd.value, 2);
    // The single pass made by OnEnable leaves one line naming the option that has no row.
    EXPECT_EQ(client.LogCount("Ultra!"), 1);
}

TEST(LocalizedTextBuiltInTest, TheBuiltInTableHasBothLanguages) {
    Tests::TestClient client;
    const auto& text = *MMO::DbProxy::StaticDb::Instance().text;
    // Asserted first because begin() of an empty table must not be dereferenced. The row taken
    // below needs a key and both texts, as each is dereferenced without a check.
    ASSERT_GT(text.size(), 0u);
    const auto& row = *text.begin()->second;
    const std::string key = *row.key->Value();
    EXPECT_EQ(LocalizedText::GetText(key), *row.en->Value());
    LocalizedText::SelectLanguage(ELanguage::RU);
    EXPECT_EQ(LocalizedText::GetText(key), *row.ru->Value());
}

}  // namespace
