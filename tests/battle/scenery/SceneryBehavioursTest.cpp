// The radar marker, the respawn capsule, the world-entry listener and the
// animation-state sound on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "battle/scenery/SceneryBehaviours.h"
#include "client/game/ItemView.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "tests/app/RecordingAnalyticsSink.h"
#include "tests/support/engine/TestContext.h"
#include "tests/support/services/TestClient.h"

using Battle::Scenery::EnamyRadarView;
using Battle::Scenery::EnterToWorldListener;
using Battle::Scenery::IAnimSoundSources;
using Battle::Scenery::PlaySoundScript;
using Battle::Scenery::SpawnCell;
using Oradun::Engine::AudioClip;
using Oradun::Engine::AudioSource;
using Oradun::Engine::Scene;
using Oradun::Engine::SceneObject;

namespace {

// Samples the renderer after each of 1000 frames of 0.02 s, 20 s in all, and notes the time of
// each change. The waits are then checked as differences between neighbouring times, so a frame of
// delay in one phase does not add up over the later ones.
TEST(EnamyRadarView, ShowsHalfASecondOutOfEveryFiveAndAHalf) {
    RcTest::TestContext t;
    auto& scene = t.ctx.Module<Scene>();
    SceneObject& o = scene.CreateObject("Marker");
    auto& renderer = o.AddComponent<Oradun::Engine::Render::MeshRenderer>();
    o.AddComponent<EnamyRadarView>();
    // The times the renderer switched; each wait resumes in the frame that
    // passes it, so a phase may run up to two frames long.
    const float frame = 0.02f;
    std::vector<double> switches;
    // The marker starts visible, so the first recorded switch is a hiding. The odd and even
    // indices below depend on that.
    bool shown = true;
    for (int i = 0; i < 1000; ++i) {
        t.ctx.Loop().RunFor(frame, frame);
        if (renderer.Enabled() != shown) {
            shown = renderer.Enabled();
            switches.push_back(t.ctx.Clock().Time());
        }
    }
    ASSERT_GE(switches.size(), 6u);
    EXPECT_NEAR(switches[0], EnamyRadarView::kFirstWait, 2 * frame) << "first hidden";
    for (size_t i = 1; i < switches.size(); ++i) {
        // Switch 0 hides the marker, so the stretch that ends at switch 1 was hidden, the one that
        // ends at switch 2 was shown, and so on in turn.
        const double expected = i % 2 == 1 ? EnamyRadarView::kHidden : EnamyRadarView::kShown;
        EXPECT_NEAR(switches[i] - switches[i - 1], expected, 2 * frame) << (i % 2 == 1 ? "hidden" : "shown");
    }
}

// Runs 12 s, long enough for the marker to hide and show more than once, with no renderer to
// switch.
TEST(EnamyRadarView, WithoutARendererStillRuns) {
    RcTest::TestContext t;
    auto& scene = t.ctx.Module<Scene>();
    SceneObject& o = scene.CreateObject("Marker");
    o.AddComponent<EnamyRadarView>();
    t.ctx.Loop().RunFor(12.0, 0.1f);
    EXPECT_TRUE(o.ActiveSelf());
}

// The smallest controller SpawnCell can work on: a single bool named "open" and no states. Name
// and hash are filled from the same string, so both lead to the same parameter.
std::shared_ptr<Oradun::Engine::AnimatorController> OpenController() {
    auto c = std::make_shared<Oradun::Engine::AnimatorController>();
    Oradun::Engine::AnimatorControllerParameter open;
    open.name = "open";
    open.nameHash = Oradun::Engine::StringToHash("open");
    open.type = Oradun::Engine::AnimatorControllerParameterType::Bool;
    c->parameters.push_back(open);
    return c;
}

TEST(SpawnCell, OpensOnceAfterFiveSecondsAndSwitchesOffTenSecondsLater) {
    RcTest::TestContext t;
    auto& scene = t.ctx.Module<Scene>();
    SceneObject& o = scene.CreateObject("Capsule");
    // The capsule is put together while inactive and switched on last, so that the cell looks for
    // its animator when the model is already below it.
    o.SetActive(false);
    SceneObject& model = scene.CreateObject("Model");
    model.GetTransform().SetParent(&o.GetTransform());
    auto& anim = model.AddComponent<Oradun::Engine::AnimatorComponent>();
    anim.SetController(OpenController());
    auto& cell = o.AddComponent<SpawnCell>();
    o.SetActive(true);
    ASSERT_EQ(cell.m_animator, &anim) << "found below the capsule";
    auto open = [&] { return anim.GetAnimator()->GetBool("open"); };

    t.ctx.Loop().RunFor(5.0, 0.1f);  // exactly 5 s: not yet (more than 5 is needed)
    EXPECT_FALSE(cell.IsOpened());
    EXPECT_FALSE(open());
    // One more frame takes the time to 5.1 s, past the limit, and the cell opens. The ten seconds
    // until it switches off count from here.
    t.ctx.Loop().RunFor(0.1, 0.1f);
    EXPECT_TRUE(cell.IsOpened());
    EXPECT_TRUE(open());
    // Cleared by hand to show that the cell sets the flag just once: a cell that set it in each
    // frame would have it true again after the next run.
    anim.GetAnimator()->SetBool("open", false);
    // Ends near 14.9 s, before the switch-off due at about 15.1 s; the 0.3 s that follow pass it.
    t.ctx.Loop().RunFor(9.8, 0.1f);
    EXPECT_FALSE(open()) << "set once";
    EXPECT_TRUE(cell.Enabled());
    t.ctx.Loop().RunFor(0.3, 0.1f);
    EXPECT_FALSE(cell.Enabled()) << "off 10 s after opening";
    EXPECT_FALSE(open());
}

// The first 15.5 s cover a whole round, opening after 5 s and switching off 10 s later, with no
// animator to tell. Enabling the cell again must clear the opened flag and restart the time: 1.0 s
// later it is still closed, and at 5.2 s it is open.
TEST(SpawnCell, WithoutAnAnimatorStillSwitchesOffAndReenablingStartsAgain) {
    RcTest::TestContext t;
    auto& scene = t.ctx.Module<Scene>();
    SceneObject& o = scene.CreateObject("Capsule");
    auto& cell = o.AddComponent<SpawnCell>();
    t.ctx.Loop().RunFor(15.5, 0.1f);
    EXPECT_FALSE(cell.Enabled());
    cell.SetEnabled(true);
    t.ctx.Loop().RunFor(1.0, 0.1f);
    EXPECT_FALSE(cell.IsOpened()) << "the time is stamped anew";
    t.ctx.Loop().RunFor(4.2, 0.1f);
    EXPECT_TRUE(cell.IsOpened());
}

TEST(EnterToWorldListener, RecordsTheMapLoadAndRemovesItself) {
    Tests::TestClient client;
    auto sink = Tests::RecordingAnalyticsSink::Install(*client.services);
    // Asking for the module creates the game. The listener reports a loaded map only when there is
    // one, as the next test shows by leaving this line out.
    client.engine.ctx.Module<Core::Game>();
    auto& scene = client.engine.ctx.Module<Scene>();
    SceneObject& o = scene.CreateObject("Listener");
    // The listener destroys its own object, so o must not be used after the loop has run; the
    // handle still can be.
    const auto handle = o.Handle();
    o.AddComponent<EnterToWorldListener>();
    client.engine.ctx.Loop().RunFor(0.1, 0.05f);
    EXPECT_EQ(sink->Names(), std::vector<std::string>{"map_load_success"});
    EXPECT_EQ(scene.Find(handle), nullptr);
}

// Without a game the listener sends no event and logs one message, yet it still removes its
// object, so none is left waiting in the scene.
TEST(EnterToWorldListener, WithoutAGameRecordsNoSuccess) {
    Tests::TestClient client;
    auto sink = Tests::RecordingAnalyticsSink::Install(*client.services);
    auto& scene = client.engine.ctx.Module<Scene>();
    SceneObject& o = scene.CreateObject("Listener");
    const auto handle = o.Handle();
    o.AddComponent<EnterToWorldListener>();
    client.engine.ctx.Loop().RunFor(0.1, 0.05f);
    EXPECT_TRUE(sink->sent.empty());
    EXPECT_EQ(client.LogCount("no game to enter the world"), 1);
    EXPECT_EQ(scene.Find(handle), nullptr);
}

// A local player's view with two animation sound sources used in turn.
class SoundPlayerView : public MMO::Client::Vantor::Items::ItemView, public IAnimSoundSources {
public:
    // Hands out the source at next and then moves on, wrapping at the end: with two sources the
    // order is a, b, a. There must be at least one source, since the index is taken modulo their
    // number.
    AudioSource* NextFromAnimSound() override {
        AudioSource* s = sources[next];
        next = (next + 1) % sources.size();
        return s;
    }
    // A view into the vector, valid until sources is changed.
    std::span<AudioSource* const> AnimSounds() override { return sources; }
    std::vector<AudioSource*> sources;
    size_t next = 0;
};

// A player view with two sources and a rules object, not yet joined up: game.Rules is unset and
// the rules know no local player, so a test can add one link at a time. The script's callbacks are
// called directly, and no animator has to play its way into a state.
struct SoundWorld {
    SoundWorld() {
        auto backend = std::make_unique<Oradun::Engine::RecordingAudioBackend>();
        audio = std::make_unique<Oradun::Engine::AudioSystem>(std::move(backend));
        a = std::make_unique<AudioSource>(*audio);
        b = std::make_unique<AudioSource>(*audio);
        SceneObject& o = scene.CreateObject("Player");
        view = &o.AddComponent<SoundPlayerView>();
        view->sources = {a.get(), b.get()};
        rules = &scene.CreateObject("Rules").AddComponent<GameRules>();
    }
    // The state info is empty and the layer 0, so what the script does here rests on its own
    // fields and on the game.
    void Enter() { script.OnStateEnter(*animator, {}, 0); }
    void Exit() { script.OnStateExit(*animator, {}, 0); }

    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    Core::Game& game = t.ctx.Module<Core::Game>();
    std::unique_ptr<Oradun::Engine::AudioSystem> audio;
    // Declared after audio, which they are built on, so they are also destroyed before it.
    std::unique_ptr<AudioSource> a, b;
    SoundPlayerView* view = nullptr;
    GameRules* rules = nullptr;
    std::shared_ptr<AudioClip> clip = AudioClip::Create("step", 44100, 1, 44100);
    std::unique_ptr<Oradun::Engine::Animator> animator =
        std::make_unique<Oradun::Engine::Animator>(std::make_shared<Oradun::Engine::AnimatorController>());
    // Gets the same context that holds the game, and through it reaches the rules and the local
    // player's view.
    PlaySoundScript script{t.ctx};
};

// Enters the state with one more link in place each time: no rules, no local player, then both.
// The first two must stay silent without failing. After that each entry takes the next source.
TEST(PlaySoundScript, PlaysOnTheLocalPlayersSourcesInTurnAndStopsThoseHoldingItsClip) {
    SoundWorld w;
    w.script.soundClip = w.clip;
    w.script.m_stopOnExit = true;
    w.Enter();
    EXPECT_FALSE(w.a->isPlaying()) << "no battle mode yet";
    w.game.Rules = w.rules;
    w.Enter();
    EXPECT_FALSE(w.a->isPlaying()) << "no local player yet";
    w.rules->SetLocalPlayer(w.view);
    w.Enter();
    EXPECT_TRUE(w.a->isPlaying());
    EXPECT_EQ(w.a->clip(), w.clip);
    w.Enter();
    EXPECT_TRUE(w.b->isPlaying()) << "the next source";
    auto other = AudioClip::Create("other", 44100, 1, 44100);
    // b now plays a clip that is not the script's, so leaving the state must tell the sources
    // apart by clip and stop a alone.
    w.b->SetClip(other);
    w.b->Play();
    w.Exit();
    EXPECT_FALSE(w.a->isPlaying()) << "held the clip: stopped";
    EXPECT_TRUE(w.b->isPlaying()) << "another clip: left playing";
    // The game points at a component the scene owns, so the link is cut before the fixture is torn
    // down.
    w.game.Rules = nullptr;
}

// Rules and player are set from the start, so the silence on entering can come only from
// m_playOnExit.
TEST(PlaySoundScript, PlayOnExitPlaysOnlyWhenLeaving) {
    SoundWorld w;
    w.game.Rules = w.rules;
    w.rules->SetLocalPlayer(w.view);
    w.script.soundClip = w.clip;
    w.script.m_playOnExit = true;
    w.Enter();
    EXPECT_FALSE(w.a->isPlaying());
    w.Exit();
    EXPECT_TRUE(w.a->isPlaying());
    w.game.Rules = nullptr;
}

}  // namespace
