// The audio system stepped by the frame loop: clip-length waits in game time.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

TEST(AudioFrameLoopTest, PitchedClipEndsAfterItsLengthOverPitchInGameTime) {
    RcTest::TestContext t;
    auto backend = std::make_unique<RecordingAudioBackend>();
    // Taken before the move; the pointer afterwards belongs to audio, so rec is valid only while
    // audio lives.
    RecordingAudioBackend& rec = *backend;
    AudioSystem audio(std::move(backend));
    auto hook =
        t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] { audio.Update(t.ctx.Clock().DeltaTime()); });
    {
        AudioSource src(audio);
        src.SetClip(AudioClip::Create("step", 22050, 1, 22050));  // 1 s
        src.SetPitch(2.0f);
        src.Play();
        // A 1 s clip at pitch 2 lasts 0.5 s, or 10 frames. Nine frames reach 0.45 s and two more
        // reach 0.55 s, which leaves a frame of slack for rounding.
        t.ctx.Loop().RunFrames(9, 0.05f);
        EXPECT_TRUE(src.isPlaying());
        t.ctx.Loop().RunFrames(2, 0.05f);
        EXPECT_FALSE(src.isPlaying());
    }
    auto ended = rec.EventsOf(AudioEventKind::Ended);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NEAR(ended[0].time, 0.5, 1e-4);
}

}  // namespace
