// The shared click sound through the client's audio: a ButtonSound button
// plays the entry object's click on the recording backend, the sound option
// mutes it (and a click made while muted never sounds later), and the menu
// music follows EnableSound.
#include <gtest/gtest.h>

#include <memory>

#include "app/entry/AppEntry.h"
#include "app/entry/ClientAudioOutput.h"
#include "app/settings/GameSettings.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/ui/Canvas.h"
#include "screens/common/Buttons.h"
#include "tests/support/services/TestClient.h"
#include "tests/support/ui/UiDriver.h"

using namespace Oradun::Engine;

namespace {

class ButtonSoundTest : public ::testing::Test {
protected:
    ButtonSoundTest() {
        auto made = std::make_unique<RecordingAudioBackend>();
        backend = made.get();
        InstallClientAudio(*client.services, std::move(made));
        SceneObject& canvas = ui.GetScene().CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>();
        SceneObject& ok = ui.GetScene().CreateObject("Ok", &canvas.GetTransform());
        ok.AddComponent<RectTransform>().SetSizeDelta({200, 80});
        ok.AddComponent<Image>();
        ok.AddComponent<Button>();
        ok.AddComponent<ButtonSound>();
        // The entry object without its start-up: only its sounds are used.
        SceneObject& host = ui.GetScene().CreateObject("AppEntry");
        host.SetActive(false);
        entry = &host.AddComponent<AppEntry>(*client.services);
        entry->m_clickClip = AudioClip::Create("click", 4410, 1, 44100);
        entry->m_musicClip = AudioClip::Create("menu", 44100, 1, 44100);
    }
    size_t Plays(const char* clip) const {
        size_t n = 0;
        for (const auto& e : backend->EventsOf(AudioEventKind::Play)) n += e.clip == clip ? 1 : 0;
        return n;
    }
    void SetSoundOption(int value) {
        client.services->Settings().SetInt(GameSettings::SoundKey, value);
        GameSettings::ApplySound();
    }

    Tests::TestClient client;
    RcTest::UiDriver ui{client.engine.ctx, 800, 600};
    RecordingAudioBackend* backend = nullptr;
    AppEntry* entry = nullptr;
};

TEST_F(ButtonSoundTest, ClicksPlayTheEntryObjectsClickUnlessTheOptionMutes) {
    // No live entry object: a click is silent.
    ui.Click("Ok");
    EXPECT_EQ(Plays("click"), 0u);

    client.services->Get<AppEntryState>().s_appEntry = entry;
    ui.Click("Ok");
    EXPECT_EQ(Plays("click"), 1u);

    SetSoundOption(1);
    EXPECT_EQ(backend->listenerGain(), 0.0f);
    EXPECT_TRUE(backend->paused());
    ui.Click("Ok");
    EXPECT_EQ(Plays("click"), 1u);

    // Unmuted, nothing held back sounds late; the next click plays.
    SetSoundOption(0);
    EXPECT_EQ(backend->listenerGain(), 1.0f);
    EXPECT_FALSE(backend->paused());
    ui.Step();
    EXPECT_EQ(Plays("click"), 1u);
    ui.Click("Ok");
    EXPECT_EQ(Plays("click"), 2u);
    client.services->Get<AppEntryState>().s_appEntry = nullptr;
}

TEST_F(ButtonSoundTest, TheMusicLoopsWhileEnabledAndTheOptionHoldsIt) {
    EXPECT_FALSE(entry->EnableSound());
    entry->SetEnableSound(true);
    EXPECT_TRUE(entry->EnableSound());
    entry->SetEnableSound(true);  // already playing: not restarted
    ASSERT_EQ(Plays("menu"), 1u);
    EXPECT_TRUE(backend->EventsOf(AudioEventKind::Play)[0].loop);
    // Past the clip's length it still plays: looped, stepped by the frames.
    ui.Step(90);
    EXPECT_GT(backend->now(), 1.0);
    EXPECT_TRUE(entry->EnableSound());

    SetSoundOption(1);
    EXPECT_TRUE(backend->paused());
    entry->SetEnableSound(false);
    EXPECT_FALSE(entry->EnableSound());
    EXPECT_EQ(backend->EventsOf(AudioEventKind::Stop).size(), 1u);
}

}  // namespace
