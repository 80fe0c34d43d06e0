/*
 * Checks how the language button picks, stores and shows the interface language, on top of the
 * text table and client of the shared fixture. The tests set the system language or the stored
 * "language" number, call OnEnable or a click handler, and read the outcome from LocalizedText,
 * the settings and the recording widgets. The settings last for a whole test, so a case that needs
 * a first run has to delete the stored number itself.
 */
#include <gtest/gtest.h>

#include "app/localisation/ButtonSelectLanguage.h"
#include "tests/app/LocalisationFixture.h"

namespace {

using Oradun::Engine::Services::ESystemLanguage;
using Tests::RecordingLabel;
using Tests::RecordingShowable;

class ButtonSelectLanguageTest : public Tests::LocalisationTest {
protected:
    RecordingShowable ru, en, dlg;
    ButtonSelectLanguage button;
    // The button holds pointers to the three widgets; they are declared before it and so are
    // destroyed after it.
    ButtonSelectLanguageTest() {
        button.m_arLanguages = {{ELanguage::RU, &ru}, {ELanguage::EN, &en}};
        button.m_selectDlg = &dlg;
    }
};

TEST_F(ButtonSelectLanguageTest, AFirstRunTakesTheSystemLanguage) {
    struct Case {
        ESystemLanguage system;
        ELanguage language;
    };
    const Case cases[] = {
        {ESystemLanguage::Ukrainian, ELanguage::RU},  {ESystemLanguage::Russian, ELanguage::RU},
        {ESystemLanguage::Belarusian, ELanguage::RU}, {ESystemLanguage::Slovenian, ELanguage::RU},
        {ESystemLanguage::German, ELanguage::EN},     {ESystemLanguage::English, ELanguage::EN},
        {ESystemLanguage::Polish, ELanguage::EN},  // has no texts of its own
        {ESystemLanguage::Unknown, ELanguage::EN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EnumName(c.system)));
        // Without this the number stored by the first row, Russian, would win over the system
        // language and the rows that expect English would fail.
        client.services->Settings().DeleteKey("language");
        client.services->System().language = c.system;
        RecordingLabel label;
        LocalizedText element("play", &label);
        // The label is enabled before the button, so a language change made by the button has to
        // reach an element already on screen.
        element.OnEnable();
        button.OnEnable();
        EXPECT_EQ(LocalizedText::Language(), c.language);
        EXPECT_EQ(client.services->Settings().GetInt("language"), static_cast<int>(c.language));
        EXPECT_EQ(label.text, c.language == ELanguage::RU ? "Играть" : "Play");
        EXPECT_EQ(ru.active, c.language == ELanguage::RU);
        EXPECT_EQ(en.active, c.language == ELanguage::EN);
        // A RecordingShowable starts active, so in the first pass false means that OnEnable hid
        // the dialog.
        EXPECT_FALSE(dlg.active);
        button.OnDisable();
        element.OnDisable();
    }
}

TEST_F(ButtonSelectLanguageTest, AStoredChoiceWinsOverTheSystem) {
    client.services->System().language = ESystemLanguage::German;
    client.services->Settings().SetInt("language", 1);
    button.OnEnable();
    EXPECT_EQ(LocalizedText::Language(), ELanguage::RU);
    // A stored number with no texts (an older build's Polish) gives English.
    client.services->Settings().SetInt("language", 3);
    button.OnEnable();
    EXPECT_EQ(LocalizedText::Language(), ELanguage::EN);
    // The fallback is written back: the 3 is replaced by 2, the number of English.
    EXPECT_EQ(client.services->Settings().GetInt("language"), 2);
    EXPECT_TRUE(en.active);
    EXPECT_FALSE(ru.active);
}

TEST_F(ButtonSelectLanguageTest, TheClickOpensTheDialogOnlyWhileEnabled) {
    // Set by hand because the widget starts active; otherwise an ignored click would look like one
    // that opened the dialog.
    dlg.active = false;
    button.OnClick();
    EXPECT_FALSE(dlg.active);
    button.OnEnable();
    button.OnClick();
    EXPECT_TRUE(dlg.active);
    button.OnSelectLanguage(ELanguage::RU);  // a dialog button
    EXPECT_FALSE(dlg.active);
    EXPECT_TRUE(ru.active);
    EXPECT_FALSE(en.active);
    button.OnDisable();
    button.OnClick();
    EXPECT_FALSE(dlg.active);
}

}  // namespace
