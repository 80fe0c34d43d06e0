// UI animations on the virtual clock: the fade's and the slide's end-of-run
// semantics (completed, cut short, back and forth), the price widget's
// re-layout and fade, the text ramps and the effects player, and the small
// effects' routines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/ClientAudio.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiAudioSource.h"
#include "screens/common/Buttons.h"
#include "screens/common/Price.h"
#include "screens/common/TextEffects.h"
#include "screens/common/UiAnim.h"
#include "tests/engine/ui/UiFixture.h"

using namespace Oradun::Engine;
using namespace Utils::UiAnim;

namespace RcTest {
namespace {

constexpr float kDt = 0.1f;

class UiAnimTest : public UiFixture {
protected:
    void Step(int frames = 1) { ui.Step(frames, kDt); }
    // An inactive node to configure before it wakes, the canvas laid out
    // over the screen (world positions are screen pixels from then on).
    SceneObject& Idle(const std::string& name, float x = 0, float y = 0) {
        SceneObject& o = Box(name, x, y, 100, 100).Object();
        o.SetActive(false);
        ui.Step();
        return o;
    }
};

TEST_F(UiAnimTest, AFadeEndsExactlyOnItsEndValueOncePastItsTime) {
    SceneObject& o = Idle("Panel");
    auto& group = o.AddComponent<CanvasGroup>();
    auto& fade = o.AddComponent<AnimFade>();
    fade.m_playOnAwake = true;
    fade.m_animTime = 0.35f;
    int ends = 0;
    auto sub = fade.m_onEnd.AddListener([&] { ++ends; });
    o.SetActive(true);
    EXPECT_EQ(fade.CanvasGroup(), &group);
    EXPECT_EQ(group.alpha, 0.0f);
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        Step();
        seen.push_back(group.alpha);
    }
    // 0.1, 0.2, 0.3 of 0.35 s, then past it: 1 in that frame, and it stays.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_NEAR(seen[0], 0.1f / 0.35f, 1e-5f);
    EXPECT_NEAR(seen[2], 0.3f / 0.35f, 1e-5f);
    EXPECT_EQ(seen[3], 1.0f);
    EXPECT_EQ(seen[4], 1.0f);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(fade.InAnim());
}

TEST_F(UiAnimTest, APingPongFadeRaisesOncePerDirection) {
    SceneObject& o = Idle("Panel");
    auto& group = o.AddComponent<CanvasGroup>();
    auto& fade = o.AddComponent<AnimFade>();
    fade.m_playOnAwake = true;
    fade.m_pinpong = true;
    fade.m_animTime = 0.25f;
    int ends = 0;
    auto sub = fade.m_onEnd.AddListener([&] { ++ends; });
    o.SetActive(true);
    Step(3);  // 0.3 s: past the first run, the second (out) starts from 1
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(fade.m_reverse);
    EXPECT_EQ(group.alpha, 1.0f);
    Step(3);
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(fade.m_reverse);
    EXPECT_EQ(group.alpha, 0.0f);
    Step(9);
    EXPECT_EQ(ends, 5);

    // No length (or a negative one): one run per frame, never a loop within one.
    o.SetActive(false);
    ends = 0;
    fade.m_animTime = -1.0f;
    o.SetActive(true);
    Step(4);
    EXPECT_EQ(ends, 4);
}

TEST_F(UiAnimTest, AFadeDisabledMidRunJumpsToTheEndAndIdleRaisesNothing) {
    SceneObject& o = Idle("Panel");
    auto& group = o.AddComponent<CanvasGroup>();
    auto& fade = o.AddComponent<AnimFade>();
    fade.m_reverse = true;
    int ends = 0;
    auto sub = fade.m_onEnd.AddListener([&] { ++ends; });
    o.SetActive(true);
    // Idle: disabling still sets the end value of the direction.
    o.SetActive(false);
    EXPECT_EQ(group.alpha, 0.0f);
    EXPECT_EQ(ends, 0);
    o.SetActive(true);
    group.alpha = 0.5f;
    fade.Play();
    EXPECT_EQ(group.alpha, 1.0f);
    Step(3);
    EXPECT_NEAR(group.alpha, 0.7f, 1e-5f);
    o.SetActive(false);
    EXPECT_EQ(group.alpha, 0.0f);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(fade.InAnim());
}

TEST_F(UiAnimTest, ASlideReachesItsMovingTargetOrReturnsWhereItBeganWhenCutShort) {
    Box("Target", 500, 100, 10, 10);
    SceneObject& o = Idle("Chip", 100, 100);
    auto& slide = o.AddComponent<AnimPos>();
    slide.m_target = &ui.Get("Target").GetTransform();
    slide.m_animTime = 0.4f;
    int ends = 0;
    auto sub = slide.m_onEnd.AddListener([&] { ++ends; });
    o.SetActive(true);
    const Vector3 start = slide.StartPos();
    slide.Play();
    Step(2);
    EXPECT_NEAR(o.GetTransform().Position().x, start.x + 400.0f * 0.5f, 1e-3f);
    // The target moves: the slide follows where it is now.
    ui.Get("Target").GetComponent<RectTransform>()->SetAnchoredPosition({600, 100});
    Step(3);
    EXPECT_NEAR(o.GetTransform().Position().x, ui.Get("Target").GetTransform().Position().x, 1e-3f);
    EXPECT_EQ(ends, 1);
    // It stays there through layout passes (moved through its anchored position).
    Step();
    EXPECT_NEAR(o.GetTransform().Position().x, ui.Get("Target").GetTransform().Position().x, 1e-3f);

    // A reversed run cut short goes back to where it began: the target.
    slide.m_reverse = true;
    slide.Play();
    Step(2);
    EXPECT_LT(o.GetTransform().Position().x, ui.Get("Target").GetTransform().Position().x - 1.0f);
    o.SetActive(false);
    EXPECT_NEAR(o.GetTransform().Position().x, ui.Get("Target").GetTransform().Position().x, 1e-3f);
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(slide.InAnim());
}

TEST_F(UiAnimTest, ABlinkSweepsPastItsDistanceThenWaitsAtHome) {
    SceneObject& o = Idle("Card");
    RectTransform& shine = Box("Shine", 10, 10, 5, 50, &o);
    auto& blink = o.AddComponent<AnimBlink>();
    blink.m_blink = &shine.GetTransform();
    blink.m_delay = 0.15f;
    blink.m_speed = 100.0f;
    blink.m_dist = 25.0f;
    blink.m_playOnStart = true;
    o.SetActive(true);
    const float home = shine.GetTransform().Position().x;
    std::vector<float> dx;
    for (int i = 0; i < 8; ++i) {
        Step();
        dx.push_back(shine.GetTransform().Position().x - home);
    }
    // 0.15 s of delay (resumed in the second frame), a frame's wait, then 10
    // a frame; past 25 it is home again and sweeps once the delay is over.
    EXPECT_EQ(dx, (std::vector<float>{0, 0, 10, 20, 0, 0, 10, 20}));
    o.SetActive(false);  // mid-sweep: home
    EXPECT_EQ(shine.GetTransform().Position().x, home);
}

TEST_F(UiAnimTest, PriceShowsTheAmountThenRelaysOutAndFadesInOverTwelveFrames) {
    SceneObject& o = Idle("Price");
    auto& price = o.AddComponent<UI2::Price>();
    SceneObject& amount = ui.GetScene().CreateObject("Amount", &o.GetTransform());
    amount.AddComponent<RectTransform>();
    price.m_price = &amount.AddComponent<Text>();
    price.m_price->SetColor({1, 0, 0, 1});
    SceneObject& icon = ui.GetScene().CreateObject("Icon", &o.GetTransform());
    icon.AddComponent<RectTransform>();
    price.m_icon = &icon.AddComponent<Image>();
    auto& layout = o.AddComponent<HorizontalLayoutGroup>();
    price.m_priceSprite = [](bool hard) {
        auto s = std::make_shared<UiSprite>();
        s->name = hard ? "gold" : "silver";
        return s;
    };
    EXPECT_EQ(price.CurrValue(), -1);
    price.Set(0, false);  // inactive: the fade waits for the enabling
    EXPECT_EQ(price.CurrValue(), 0);
    EXPECT_EQ(price.m_price->text(), "0");
    EXPECT_EQ(price.m_icon->sprite()->name, "silver");
    EXPECT_EQ(price.m_price->color(), (Color{1, 0, 0, 1}));

    o.SetActive(true);
    EXPECT_EQ(price.m_price->color(), (Color{0, 0, 0, 0}));
    EXPECT_EQ(price.m_layoutGroup, &layout);  // the group of its own object
    std::vector<float> alpha;
    std::vector<bool> group;
    for (int i = 0; i < 13; ++i) {
        Step();
        alpha.push_back(price.m_icon->color().a);
        group.push_back(layout.Enabled());
    }
    EXPECT_FALSE(group[0]);
    EXPECT_TRUE(group[1]);
    EXPECT_EQ(alpha[0], 0.0f);
    EXPECT_EQ(alpha[1], 0.0f);  // i = 0
    EXPECT_FLOAT_EQ(alpha[2], 0.1f);
    EXPECT_FLOAT_EQ(alpha[10], 0.9f);
    EXPECT_EQ(price.m_price->color(), (Color{1, 1, 1, 1}));  // white, whatever it was
    EXPECT_EQ(alpha[11], 1.0f);

    price.Set(-1250, true);
    EXPECT_EQ(price.m_price->text(), "-1250");
    EXPECT_EQ(price.m_icon->sprite()->name, "gold");
    EXPECT_EQ(price.m_icon->color().a, 0.0f);  // shown: the fade runs again
}

TEST_F(UiAnimTest, PricePlacesItsIconAfterTheAmountOfEachSet) {
    // A row: the amount (20 units a code point high, 10 wide) and a 30-wide
    // icon, 4 apart, from the left edge of a 300-wide widget.
    SceneObject& o = Idle("Price");
    o.GetComponent<RectTransform>()->SetSizeDelta({300, 40});
    auto& row = o.AddComponent<HorizontalLayoutGroup>();
    row.spacing = 4;
    row.childForceExpandWidth = false;
    auto& price = o.AddComponent<UI2::Price>();
    price.m_priceSprite = [](bool) { return std::make_shared<UiSprite>(); };
    RectTransform& amount = Box("Amount", 0, 0, 1, 1, &o);
    price.m_price = &amount.Object().AddComponent<Text>();
    price.m_price->fontSize = 20;
    RectTransform& icon = Box("Icon", 0, 0, 1, 1, &o);
    price.m_icon = &icon.Object().AddComponent<Image>();
    icon.Object().AddComponent<LayoutElement>().m_preferredWidth = 30;
    o.SetActive(true);
    auto left = [&](RectTransform& r) {
        return r.WorldRect().x - o.GetComponent<RectTransform>()->WorldRect().x;
    };
    struct Case {
        int price;
        float amountWidth, iconLeft;
    };
    for (const Case c : {Case{1250, 40, 44}, Case{7, 10, 14}, Case{-300000, 70, 74}}) {
        price.Set(c.price, false);
        Step(13);  // the re-layout and the fade are over
        EXPECT_EQ(amount.WorldRect().width, c.amountWidth) << c.price;
        EXPECT_EQ(left(amount), 0.0f) << c.price;
        EXPECT_EQ(left(icon), c.iconLeft) << c.price;
        EXPECT_EQ(icon.WorldRect().width, 30.0f) << c.price;
        EXPECT_TRUE(row.Enabled());
    }
}

TEST_F(UiAnimTest, ColourAndSizeRampsEndOnTheirEndValuesPastTheirTime) {
    SceneObject& a = Box("A", 0, 0, 100, 20).Object();
    Text& text = a.AddComponent<Text>();
    auto colour = std::make_shared<TextColorEffect>();
    colour->m_startColor = {1, 0, 0, 1};
    colour->m_endColor = {0, 0, 1, 1};
    colour->m_effectTime = 0.25f;
    auto size = std::make_shared<TextSizeEffect>();
    size->m_startSize = 40;
    size->m_endSize = 20;
    size->m_effectTime = 0.25f;
    colour->Play(text);
    size->Play(text);
    EXPECT_EQ(text.color(), colour->m_startColor);
    EXPECT_EQ(text.fontSize, 40.0f);
    Step();
    EXPECT_NEAR(text.color().r, 0.6f, 1e-5f);
    EXPECT_EQ(text.fontSize, 32.0f);  // 40 - 20 x 0.4
    Step();
    EXPECT_EQ(text.fontSize, 24.0f);
    Step();  // t = 1.2: the end values, and the ramps are over
    EXPECT_EQ(text.color(), colour->m_endColor);
    EXPECT_EQ(text.fontSize, 20.0f);
    EXPECT_FALSE(t.ctx.Routines().IsRunning(colour->m_corutine));
    EXPECT_FALSE(t.ctx.Routines().IsRunning(size->m_corutine));

    // A ramp of no length ends at once on its end value.
    colour->m_effectTime = 0.0f;
    colour->Play(text);
    Step();
    EXPECT_EQ(text.color(), colour->m_endColor);
}

TEST_F(UiAnimTest, OneColourAssetOnTwoTextsKeepsBothRampsAndRestartsOnTheSameText) {
    Text& first = Box("A", 0, 0, 100, 20).Object().AddComponent<Text>();
    Text& second = Box("B", 0, 40, 100, 20).Object().AddComponent<Text>();
    SceneObject& hidden = Idle("C");
    Text& inactive = hidden.AddComponent<Text>();
    inactive.SetColor({0, 1, 0, 1});
    auto colour = std::make_shared<TextColorEffect>();
    colour->m_startColor = {0, 0, 0, 1};
    colour->m_endColor = {1, 1, 1, 1};
    colour->m_effectTime = 1.0f;
    colour->Play(first);
    const RoutineHandle firstRamp = colour->m_corutine;
    Step(2);
    colour->Play(second);
    EXPECT_TRUE(t.ctx.Routines().IsRunning(firstRamp));
    Step();
    EXPECT_NEAR(first.color().r, 0.3f, 1e-5f);
    EXPECT_NEAR(second.color().r, 0.1f, 1e-5f);
    // Again on the second text: its ramp restarts from the start colour.
    colour->Play(second);
    EXPECT_EQ(second.color().r, 0.0f);
    Step();
    EXPECT_NEAR(first.color().r, 0.4f, 1e-5f);
    EXPECT_NEAR(second.color().r, 0.1f, 1e-5f);
    // An inactive text gets nothing.
    colour->Play(inactive);
    EXPECT_EQ(inactive.color(), (Color{0, 1, 0, 1}));
}

TEST_F(UiAnimTest, ASoundEffectPlaysAlsoOnAnInactiveTextWhereASizeEffectDoesNothing) {
    auto made = std::make_unique<RecordingAudioBackend>();
    RecordingAudioBackend& backend = *made;
    t.ctx.Emplace<ClientAudio>(t.ctx, std::move(made));
    SceneObject& hidden = Idle("Score");
    Text& text = hidden.AddComponent<Text>();
    text.fontSize = 12;
    auto size = std::make_shared<TextSizeEffect>();
    size->m_startSize = 40;
    size->m_endSize = 20;
    size->m_effectTime = 1.0f;
    size->Play(text);
    EXPECT_EQ(text.fontSize, 12.0f);
    EXPECT_FALSE(size->m_corutine.Valid());

    auto sound = std::make_shared<TextSoundEffect>();
    sound->Play(text);  // no clips: nothing, not even a source
    EXPECT_EQ(hidden.GetComponent<UiAudioSource>(), nullptr);
    sound->m_clips = {AudioClip::Create("tick", 4410, 1, 44100)};
    sound->m_volume = {0.5f, 0.5f};
    sound->m_pitch = {1.25f, 1.25f};
    sound->Play(text);
    ASSERT_NE(hidden.GetComponent<UiAudioSource>(), nullptr);
    const auto plays = backend.EventsOf(AudioEventKind::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, "tick");
    EXPECT_EQ(plays[0].gain, 0.5f);
    EXPECT_EQ(plays[0].pitch, 1.25f);
    sound->Play(text);  // the same source again
    EXPECT_EQ(hidden.GetComponents<UiAudioSource>().size(), 1u);
    EXPECT_EQ(backend.EventsOf(AudioEventKind::Play).size(), 2u);
}

TEST_F(UiAnimTest, ThePlayerPlaysOnlyOnAChangeAndAgainAfterReEnabling) {
    SceneObject& o = Idle("Counter");
    Text& text = o.AddComponent<Text>();
    auto& player = o.AddComponent<TextEffectsPlayer>();
    auto size = std::make_shared<TextSizeEffect>();
    size->m_startSize = 30;
    size->m_endSize = 10;
    size->m_effectTime = 0.5f;
    auto tilt = std::make_shared<TextRotateRandom>();
    tilt->m_pitch = {-10.0f, 10.0f};
    player.m_effects = {size, tilt};
    o.SetActive(true);
    player.ChangeText("12");
    EXPECT_EQ(text.text(), "12");
    EXPECT_EQ(text.fontSize, 30.0f);
    Step(6);
    EXPECT_EQ(text.fontSize, 10.0f);
    player.ChangeText("12");
    EXPECT_EQ(text.fontSize, 10.0f);  // unchanged: nothing played
    o.SetActive(false);
    EXPECT_EQ(text.text(), "");
    EXPECT_FALSE(size->m_corutine.Valid());
    o.SetActive(true);
    player.ChangeText("12");
    EXPECT_EQ(text.fontSize, 30.0f);
    const float tiltZ = o.GetTransform().Rotation().EulerAngles().z;
    EXPECT_TRUE(tiltZ <= 10.01f || tiltZ >= 349.99f) << tiltZ;
}

TEST_F(UiAnimTest, AHoldButtonRaisesFourTimesOnATapAndOncePerHeldFrameWithTicks) {
    SceneObject& o = Idle("Fire", 100, 100);
    o.AddComponent<Image>();
    auto& hold = o.AddComponent<UI::Buttons::HoldButton>();
    int raises = 0, clicks = 0;
    auto a = hold.m_onHold.AddListener([&] { ++raises; });
    auto b = hold.onClick.AddListener([&] { ++clicks; });
    o.SetActive(true);
    ui.Click("Fire");
    EXPECT_EQ(raises, 4);  // down, up and twice for the click
    EXPECT_EQ(clicks, 0);

    raises = 0;
    hold.m_tickSend = true;
    ui.Down("Fire");
    EXPECT_EQ(raises, 2);  // the down, and the frame of the down is held
    EXPECT_TRUE(hold.m_onHoldActive);
    ui.Step(5);
    EXPECT_EQ(raises, 7);
    ui.Up();
    EXPECT_FALSE(hold.m_onHoldActive);
    const int afterUp = raises;
    EXPECT_EQ(afterUp, 10);  // the up and the click's two
    ui.Step(3);
    EXPECT_EQ(raises, afterUp);  // no ticks once released
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiAnimTest, TheContentAnimatorPushesTheContentNineDownWhileHeldInside) {
    SceneObject& o = Idle("Buy", 100, 100);
    o.AddComponent<Image>();
    auto& button = o.AddComponent<UI::ButtonContentAnimator>();
    button.transition = Selectable::Transition::SpriteSwap;
    RectTransform& label = Box("Label", 10, 20, 50, 20, &o);
    SceneObject& plain = ui.GetScene().CreateObject("Plain", &o.GetTransform());
    plain.GetTransform().SetLocalPosition({5, 5, 0});
    o.SetActive(true);
    const float y = label.anchoredPosition().y;
    ui.Down("Buy");
    EXPECT_EQ(label.anchoredPosition().y, y - 9.0f);
    EXPECT_EQ(plain.GetTransform().LocalPosition().y, 5.0f);  // not a rect transform
    ui.MoveTo({700, 500});                                    // off the button: back up
    EXPECT_EQ(label.anchoredPosition().y, y);
    ui.MoveTo(ui.CentreOf("Buy"));  // on again while held: down
    EXPECT_EQ(label.anchoredPosition().y, y - 9.0f);
    ui.Up();
    EXPECT_EQ(label.anchoredPosition().y, y);
    EXPECT_FALSE(button.m_bPressed || button.m_bInAnim);

    // A colour-tint button leaves its content alone.
    button.transition = Selectable::Transition::ColorTint;
    ui.Down("Buy");
    EXPECT_EQ(label.anchoredPosition().y, y);
    ui.Up();
}

TEST_F(UiAnimTest, SmallEffectsChaseAlternateAndSweep) {
    // One image of a chase stays lit.
    SceneObject& hex = Idle("Hex");
    auto& chase = hex.AddComponent<LoadingHex>();
    Image& only = hex.AddComponent<Image>();
    chase.m_images = {&only};
    chase.m_active = {1, 1, 0, 1};
    chase.m_idle = {0.2f, 0.2f, 0.2f, 1};
    hex.SetActive(true);
    ui.Step(40, 0.05f);
    EXPECT_EQ(only.color(), chase.m_active);

    // The sprite alternates every 0.5 s; disabled on the other sprite, it
    // keeps it and takes it as its default on the next enabling.
    SceneObject& btn = Idle("Gift");
    Image& img = btn.AddComponent<Image>();
    auto normal = std::make_shared<UiSprite>(), other = std::make_shared<UiSprite>();
    normal->name = "normal";
    other->name = "other";
    img.SetSprite(normal);
    btn.AddComponent<UI::AnimateBtn>().m_animSprite = other;
    btn.SetActive(true);
    ui.Step(4, 0.1f);
    EXPECT_EQ(ui.Sprite("Gift"), "normal");
    ui.Step(2, 0.1f);
    EXPECT_EQ(ui.Sprite("Gift"), "other");
    ui.Step(5, 0.1f);
    EXPECT_EQ(ui.Sprite("Gift"), "normal");
    ui.Step(5, 0.1f);
    EXPECT_EQ(ui.Sprite("Gift"), "other");
    btn.SetActive(false);
    btn.SetActive(true);
    EXPECT_EQ(ui.Sprite("Gift"), "other");  // kept while disabled
    ui.Step(6, 0.1f);
    EXPECT_EQ(ui.Sprite("Gift"), "other");  // its default now, and "other" again after 0.5 s
    ui.Step(5, 0.1f);
    EXPECT_EQ(ui.Sprite("Gift"), "other");  // back to the default: still "other"

    // The highlight runs "_BlinkPos" over the image's own material copy.
    SceneObject& shine = Idle("Shine");
    Image& shineImage = shine.AddComponent<Image>();
    auto& blink = shine.AddComponent<UI::Effects::UiBlinkShader>();
    blink.m_image = &shineImage;
    blink.m_size = 1.0f;
    blink.m_speed = 2.0f;
    blink.m_timeDelay = 1.0f;
    shine.SetActive(true);
    ASSERT_NE(blink.m_material, nullptr);
    EXPECT_EQ(shineImage.material().get(), blink.m_material);
    ui.Step(2, 0.1f);
    EXPECT_EQ(blink.m_material->GetFloat("_BlinkSize"), 1.0f);
    EXPECT_NEAR(blink.m_material->GetFloat("_BlinkPos"), 0.2f, 1e-5f);
    ui.Step(5, 0.1f);
    EXPECT_EQ(blink.m_material->GetFloat("_BlinkPos"), -10000.0f);
}

}  // namespace
}  // namespace RcTest
