// Animation and sound on UI nodes: a page's animator shown and hidden by a
// bool, pulsed by a trigger and jumped to a state by name, its clips
// driving alpha, position, scale and colour; a one-clip legacy animation
// played once and looping; an audio source on a node on the recording
// backend, silent without the UI's audio.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/ui/UiAnimation.h"
#include "engine/ui/UiAudioSource.h"
#include "tests/engine/ui/UiFixture.h"

using namespace Oradun::Engine;

namespace RcTest {
namespace {

// Hide (at rest) -> Show on Active, back on !Active; Pulse on the trigger
// Ping from any state, back to Show at its end.
constexpr const char* kPage = R"({
  "parameters": [{"name": "Active", "type": "Bool"}, {"name": "Ping", "type": "Trigger"}],
  "clips": [{"name": "Show", "length": 1.0}, {"name": "Hide", "length": 1.0},
            {"name": "Pulse", "length": 0.5}],
  "layers": [{"name": "Base", "defaultState": "Hide",
    "states": [{"name": "Hide", "clip": "Hide"}, {"name": "Show", "clip": "Show"},
               {"name": "Pulse", "clip": "Pulse"}],
    "anyState": [{"to": "Pulse", "conditions": [{"parameter": "Ping", "mode": "If"}]}],
    "transitions": [
      {"from": "Hide", "to": "Show", "conditions": [{"parameter": "Active", "mode": "If"}]},
      {"from": "Show", "to": "Hide", "conditions": [{"parameter": "Active", "mode": "IfNot"}]},
      {"from": "Pulse", "to": "Show", "exitTime": 1.0}]}]
})";

// A straight line from (0, a) to (length, b).
AnimationCurve Line(float length, float a, float b) {
    const float slope = (b - a) / length;
    return AnimationCurve({{0.0f, a, slope, slope}, {length, b, slope, slope}});
}

std::shared_ptr<const AnimatorController> PageGraph() {
    auto c = std::make_shared<AnimatorController>(*AnimatorControllerReader::Read(kPage));
    for (AnimationClipData& clip : c->clips) {
        if (clip.name == "Show") {
            clip.properties = {{"", "alpha", Line(1, 0, 1)}, {"", "position.x", Line(1, -100, 0)}};
        } else if (clip.name == "Hide") {
            clip.properties = {{"", "alpha", Line(1, 1, 0)}};
        } else {
            clip.properties = {{"Icon", "scale.x", Line(0.5f, 1, 2)},
                               {"Icon", "scale.y", Line(0.5f, 1, 2)},
                               {"Icon", "color.g", Line(0.5f, 1, 0)}};
        }
    }
    return c;
}

class UiAnimationTest : public UiFixture {
protected:
    void SetUp() override {
        page = &Box("Page", 0, 0, 200, 200).Object();
        group = &page->AddComponent<CanvasGroup>();
        icon = &Box("Icon", 10, 10, 50, 50, page).Object().AddComponent<Image>();
        page->AddComponent<AnimatorComponent>().SetController(PageGraph());
        anim = &page->AddComponent<UiAnimator>();
    }
    SceneObject* page = nullptr;
    CanvasGroup* group = nullptr;
    Image* icon = nullptr;
    UiAnimator* anim = nullptr;
};

TEST_F(UiAnimationTest, BoolTriggerAndStateJumpDriveTheClips) {
    ui.Step(1, 0.25f);  // enters Hide at time 0
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    ui.Step(1, 0.25f);
    EXPECT_FLOAT_EQ(group->alpha, 0.75f);

    anim->SetBool("Active", true);
    ui.Step(1, 0.25f);  // the transition fires: Show at 0
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    EXPECT_FLOAT_EQ(page->GetComponent<RectTransform>()->anchoredPosition().x, -100.0f);
    ui.Step(1, 0.25f);
    EXPECT_FLOAT_EQ(group->alpha, 0.25f);
    EXPECT_FLOAT_EQ(page->GetComponent<RectTransform>()->anchoredPosition().x, -75.0f);
    ui.Step(4, 0.25f);  // past its end: held at the last values
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_FLOAT_EQ(page->GetComponent<RectTransform>()->anchoredPosition().x, 0.0f);

    // The trigger pulses the icon (child path) and returns to Show.
    anim->SetTrigger("Ping");
    ui.Step(1, 0.25f);
    ui.Step(1, 0.25f);
    EXPECT_FLOAT_EQ(icon->GetTransform().LocalScale().x, 1.5f);
    EXPECT_FLOAT_EQ(icon->color().g, 0.5f);
    ui.Step(2, 0.25f);
    EXPECT_EQ(anim->GetAnimator()->GetCurrentAnimatorStateInfo(0).shortNameHash,
              Animator::StringToHash("Show"));

    // A jump by name applies at once, without waiting for a step.
    EXPECT_TRUE(anim->Play("Hide"));
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_FALSE(anim->Play("Nowhere"));
    anim->SetBool("Active", false);
    ui.Step(1, 0.25f);
    EXPECT_FLOAT_EQ(group->alpha, 0.75f);
}

TEST_F(UiAnimationTest, LegacyAnimationPlaysOnceOrLoops) {
    page->GetComponent<UiAnimator>()->SetEnabled(false);
    auto clip = std::make_shared<AnimationClipData>();
    clip->length = 1.0f;
    clip->properties = {{"Icon", "color.a", Line(1, 0, 1)}};
    auto& legacy = page->AddComponent<UiLegacyAnimation>();
    legacy.playAutomatically = false;
    legacy.clip = clip;
    legacy.Play();
    EXPECT_FLOAT_EQ(icon->color().a, 0.0f);
    ui.Step(1, 0.25f);
    EXPECT_FLOAT_EQ(icon->color().a, 0.25f);
    ui.Step(4, 0.25f);
    EXPECT_FLOAT_EQ(icon->color().a, 1.0f);  // ended on its last value
    EXPECT_FALSE(legacy.isPlaying());

    clip->loop = true;
    legacy.Play();
    ui.Step(5, 0.25f);  // 1.25 s: a quarter into the second loop
    EXPECT_FLOAT_EQ(icon->color().a, 0.25f);
    EXPECT_TRUE(legacy.isPlaying());
    page->SetActive(false);
    EXPECT_FALSE(legacy.isPlaying());
}

TEST_F(UiAnimationTest, AudioSourceOnANodePlaysThroughTheUisAudio) {
    auto& node = Box("Speaker", 0, 0, 10, 10).Object();
    auto& source = node.AddComponent<UiAudioSource>();
    source.clip = AudioClip::Create("click", 4410, 1, 44100);
    source.volume = 0.5f;
    source.Play();  // no audio yet: silent, no source
    EXPECT_EQ(source.Source(), nullptr);
    EXPECT_FALSE(source.isPlaying());

    auto backend = std::make_unique<RecordingAudioBackend>();
    RecordingAudioBackend& rec = *backend;
    AudioSystem audio(std::move(backend));
    ui.Ui().SetAudio(&audio);
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    const auto plays = rec.EventsOf(AudioEventKind::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, "click");
    EXPECT_FLOAT_EQ(plays[0].gain, 0.5f);
    EXPECT_TRUE(plays[0].relative);  // heard at the listener

    node.SetActive(false);  // disabled: stopped
    EXPECT_FALSE(source.isPlaying());
    node.SetActive(true);
    source.playOnAwake = true;
    node.SetActive(false);
    node.SetActive(true);
    EXPECT_TRUE(source.isPlaying());
    ui.Ui().SetAudio(nullptr);  // the voices go before the audio does
    EXPECT_EQ(rec.liveVoices(), 0u);
    EXPECT_FALSE(source.isPlaying());
}

}  // namespace
}  // namespace RcTest
