// The sound helpers on the recording audio backend and the test clock: the
// looper's once-per-delay play, its clip-length loop paced by the pitch, its
// external clip choice; the random sound asset and the collision sound.
#include <gtest/gtest.h>

#include <memory>

#include "app/sound/PhysHitSound.h"
#include "app/sound/SoundHelpers.h"
#include "app/sound/SoundLooper.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;
using Scripts::Sound::SoundLooper;

namespace {

// Shared setup: a looper object, one audio source and three clips over a backend that records
// events, so tests count plays instead of hearing them.
struct SoundWorld {
    SoundWorld() {
        auto made = std::make_unique<RecordingAudioBackend>();
        // The raw pointer is taken before the move, because the audio system owns the backend from
        // then on.
        backend = made.get();
        audio = std::make_unique<AudioSystem>(std::move(made));
        source = std::make_unique<AudioSource>(*audio);
        // 44100 samples at 44100 Hz make each clip one second long, the length that the loop tests
        // count on.
        for (const char* name : {"a", "b", "c"}) clips.push_back(AudioClip::Create(name, 44100, 1, 44100));
    }
    ~SoundWorld() {
        // Members are destroyed after this body, so the object goes and one zero-length frame runs
        // while the source, which the looper holds by raw pointer, still exists.
        scene.Destroy(object);
        t.ctx.Loop().Step(0.0f);
    }
    // A looper on its own object, not yet enabled.
    SoundLooper& Looper(bool timedLoop = false) {
        // Deactivated before the component is added, so that enabling it later finds every field
        // set; a timed loop starts at that moment.
        object.SetActive(false);
        auto& looper = object.AddComponent<SoundLooper>();
        looper.m_loop = timedLoop;
        looper.m_source = source.get();
        looper.m_randomClips = clips;
        return looper;
    }
    size_t Plays() const { return backend->EventsOf(AudioEventKind::Play).size(); }
    void RunFor(double seconds) {
        // Steps of 0.125 s add up exactly in binary, so 1.75 s is 14 steps; the small margin
        // guards against an extra one for other lengths.
        for (double done = 0; done < seconds - 1e-9; done += 0.125) {
            t.ctx.Loop().Step(0.125f);
            audio->Update(0.125f);
        }
    }

    RcTest::TestContext t;
    // Initialisers run in declaration order: the scene needs t, and the object further down needs
    // the scene.
    Scene& scene = t.ctx.Module<Scene>();
    RecordingAudioBackend* backend = nullptr;
    std::unique_ptr<AudioSystem> audio;
    std::unique_ptr<AudioSource> source;
    std::vector<std::shared_ptr<AudioClip>> clips;
    SceneObject& object = scene.CreateObject("looper");
};

TEST(SoundLooperTest, PlayOnceWithinTheDelayPlaysOnceAndOnlyARestartCutsAPlayingSound) {
    SoundWorld s;
    auto& looper = s.Looper();
    s.object.SetActive(true);
    looper.PlayOnce(false, 0.1f);
    looper.PlayOnce(false, 0.1f);
    EXPECT_EQ(s.Plays(), 1u);
    // 0.125 s is past the 0.1 s delay, so from here the still playing one-second clip is what
    // holds back a call without restart.
    s.RunFor(0.125);
    looper.PlayOnce(false, 0.1f);
    EXPECT_EQ(s.Plays(), 1u) << "still playing, no restart asked";
    looper.PlayOnce(true, 0.1f);
    EXPECT_EQ(s.Plays(), 2u) << "restarted after the delay";
    looper.PlayOnce(true, 0.1f);
    EXPECT_EQ(s.Plays(), 2u) << "within the delay again";
}

TEST(SoundLooperTest, APitchOfTwoHalvesTheWaitOfTheClipLengthLoop) {
    for (float pitch : {1.0f, 2.0f}) {
        SoundWorld s;
        s.source->SetPitch(pitch);
        auto& looper = s.Looper();
        s.object.SetActive(true);
        looper.StartLoop();
        EXPECT_TRUE(looper.m_looping);
        s.RunFor(1.75);  // clips of 1 s
        // At pitch 1 the plays fall at 0 and 1 s. At pitch 2 the wait is 0.5 s, so they fall at 0,
        // 0.5, 1 and 1.5 s.
        EXPECT_EQ(s.Plays(), pitch == 1.0f ? 2u : 4u) << pitch;
        looper.StopLoop();
        s.RunFor(2.0);
        EXPECT_EQ(s.Plays(), pitch == 1.0f ? 2u : 4u) << "stopped " << pitch;
    }
}

TEST(SoundLooperTest, TheExternalIndexPicksTheClipAndOnlyAChangeRestartsTheLoop) {
    SoundWorld s;
    auto& looper = s.Looper();
    looper.m_externalControl = true;
    looper.m_randomIndex = 1;
    s.object.SetActive(true);
    looper.StartLoop();
    ASSERT_EQ(s.Plays(), 1u);
    EXPECT_EQ(s.backend->events().back().clip, "b");
    s.RunFor(0.5);
    looper.SetRandomIndex(1);
    EXPECT_EQ(s.Plays(), 1u) << "the same value changes nothing";
    s.RunFor(0.5);
    EXPECT_EQ(s.Plays(), 2u) << "the loop kept its pace";
    s.RunFor(0.25);
    // This happens at 1.25 s. The old pace would play again at 2.0 s, but the new clip moves the
    // next play to 2.25 s: none has come by 2.125 s, and one has by 2.375 s.
    looper.SetRandomIndex(2);
    EXPECT_EQ(s.Plays(), 3u) << "a new value plays at once";
    EXPECT_EQ(s.backend->EventsOf(AudioEventKind::Play).back().clip, "c");
    s.RunFor(0.875);
    EXPECT_EQ(s.Plays(), 3u) << "the wait starts again from the new clip";
    s.RunFor(0.25);
    EXPECT_EQ(s.Plays(), 4u);
}

TEST(SoundLooperTest, TheTimedLoopRunsWhileEnabledAndStopCutsOnlyWithForceStop) {
    SoundWorld s;
    auto& looper = s.Looper(true);
    looper.m_loopTime = 0.5f;
    // Enabling the object is enough to start the timed loop; StartLoop is not called.
    s.object.SetActive(true);
    s.RunFor(1.0);
    EXPECT_EQ(s.Plays(), 2u);
    looper.Stop();
    EXPECT_TRUE(s.source->isPlaying()) << "without m_forceStop the sound plays on";
    s.RunFor(1.0);
    EXPECT_EQ(s.Plays(), 2u);
    looper.m_forceStop = true;
    // The earlier one-second clip has run out by now, so a new play is needed for Stop to have
    // something to cut.
    looper.PlayOnce(true, 0.0f);
    looper.Stop();
    EXPECT_FALSE(s.source->isPlaying());
    EXPECT_FALSE(s.source->loop());
}

TEST(SoundHelpersTest, TheRandomSoundSetsClipVolumeAndPitchFromItsRangesOrDoesNothing) {
    SoundWorld s;
    Scripts::Sound::SimpleAudioEvent sound(s.t.ctx.Rand());
    sound.Play(*s.source);
    EXPECT_EQ(s.Plays(), 0u) << "no clips";
    sound.m_clips = s.clips;
    sound.m_volume = {0.25f, 0.5f};
    // Equal bounds fix the pitch, so it can be compared directly, while the volume is checked
    // against its range over 20 random draws.
    sound.m_pitch = {1.5f, 1.5f};
    for (int i = 0; i < 20; ++i) {
        sound.Play(*s.source);
        EXPECT_GE(s.source->volume(), 0.25f);
        EXPECT_LE(s.source->volume(), 0.5f);
        EXPECT_FLOAT_EQ(s.source->pitch(), 1.5f);
    }
    EXPECT_EQ(s.Plays(), 20u);
    Scripts::Sound::RangedFloat fixed{2.0f, 2.0f};
    EXPECT_FLOAT_EQ(fixed.GetRandom(s.t.ctx.Rand()), 2.0f);
}

TEST(SoundHelpersTest, TheCollisionSoundPlaysOnlyForLayersOfItsMask) {
    SoundWorld s;
    auto& hit = s.object.AddComponent<Scripts::Sound::PhysHitSound>();
    hit.m_player = s.source.get();
    hit.m_sound = s.clips[0];
    hit.m_collisionMask = 1 << 8;
    Oradun::Physics::Collision col;
    col.otherLayer = 3;
    hit.OnCollisionEnter(col);
    // 40 modulo 32 is 8, so a shift that wraps round would match the mask's bit 8. Layers beyond
    // the mask's 32 bits must be rejected instead.
    col.otherLayer = 40;
    hit.OnCollisionEnter(col);
    EXPECT_EQ(s.Plays(), 0u);
    col.otherLayer = 8;
    hit.OnCollisionEnter(col);
    EXPECT_EQ(s.Plays(), 1u);
}

}  // namespace
