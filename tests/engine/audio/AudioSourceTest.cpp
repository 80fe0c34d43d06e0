// Sources, one-shots, sounds at a point and the listener on the recording
// backend, stepped on a hand-driven clock.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"

using namespace Oradun::Engine;

namespace {

class AudioSourceTest : public ::testing::Test {
protected:
    // Not owned: the backend belongs to audio, and the pointer is valid only as long as audio is.
    RecordingAudioBackend* rec = nullptr;
    std::unique_ptr<AudioSystem> audio;
    std::shared_ptr<AudioClip> step = AudioClip::Create("step", 44100, 1, 44100);  // 1 s
    std::shared_ptr<AudioClip> shot = AudioClip::Create("shot", 11025, 1, 44100);  // 0.25 s

    void SetUp() override {
        auto b = std::make_unique<RecordingAudioBackend>();
        rec = b.get();
        audio = std::make_unique<AudioSystem>(std::move(b));
    }
    // Frames of 0.05 s until `seconds` have passed.
    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest frame count. Without it a quotient just under a whole
        // number, such as 2.9999 for 0.15 s, would lose a frame.
        for (int i = 0, n = int(seconds / 0.05f + 0.5f); i < n; ++i) audio->Update(0.05f);
    }
};

TEST_F(AudioSourceTest, ClipEndsAfterItsLengthOverPitch) {
    // endsAt is the 1 s length divided by the pitch. Pitch 0 becomes 0.01, which gives 100 s.
    struct Case {
        float pitch, endsAt;
    } cases[] = {{1.0f, 1.0f}, {2.0f, 0.5f}, {0.5f, 2.0f}, {0.0f, 100.0f} /* clamped to 0.01 */};
    for (const auto& c : cases) {
        AudioSource src(*audio);
        src.SetClip(step);
        src.SetPitch(c.pitch);
        // Backend and clock are shared by all cases, so old events are cleared and times are
        // measured from start.
        rec->ClearEvents();
        const double start = rec->now();
        src.Play();
        // Stops two frames short of the end, and the next Run goes one frame past it. At pitch 1
        // that is 0.9 s, still playing, and then 1.05 s, ended.
        Run(c.endsAt - 0.1f);
        EXPECT_TRUE(src.isPlaying()) << "pitch " << c.pitch;
        Run(0.15f);
        EXPECT_FALSE(src.isPlaying()) << "pitch " << c.pitch;
        auto ended = rec->EventsOf(AudioEventKind::Ended);
        ASSERT_EQ(ended.size(), 1u);
        // The cursor is single precision: allow its rounding over many frames.
        EXPECT_NEAR(ended[0].time - start, c.endsAt, 1e-3 + 1e-4 * c.endsAt) << "pitch " << c.pitch;
        EXPECT_EQ(ended[0].clip, "step");
    }
}

TEST_F(AudioSourceTest, LoopKeepsPlayingAndWraps) {
    AudioSource src(*audio);
    src.SetClip(step);
    src.SetLoop(true);
    src.Play();
    // Two and a half passes over a 1 s clip. The wraps must show neither as Ended events nor as
    // further Play events.
    Run(2.5f);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_TRUE(rec->EventsOf(AudioEventKind::Ended).empty());
    ASSERT_EQ(rec->EventsOf(AudioEventKind::Play).size(), 1u);
    EXPECT_TRUE(rec->EventsOf(AudioEventKind::Play)[0].loop);
    src.Stop();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(rec->EventsOf(AudioEventKind::Stop).size(), 1u);
}

TEST_F(AudioSourceTest, OneShotsLayerOverTheClipAndAreFreedWhenDone) {
    AudioSource src(*audio);
    src.SetVolume(0.8f);
    src.PlayOneShot(shot, 0.5f);
    src.PlayOneShot(shot);
    EXPECT_FALSE(src.isPlaying());  // one-shots are not the source's clip
    auto plays = rec->EventsOf(AudioEventKind::Play);
    ASSERT_EQ(plays.size(), 2u);
    // Gain is the source volume times the one-shot's own scale: 0.8 * 0.5 is 0.4, and without a
    // scale it stays 0.8.
    EXPECT_FLOAT_EQ(plays[0].gain, 0.4f);
    EXPECT_FLOAT_EQ(plays[1].gain, 0.8f);
    EXPECT_FALSE(plays[0].loop);
    EXPECT_NE(plays[0].voice, plays[1].voice);
    EXPECT_EQ(audio->transientCount(), 2u);
    // Six frames, just past the 0.25 s length of the shot, after which both voices are given back.
    Run(0.3f);
    EXPECT_EQ(audio->transientCount(), 0u);
    EXPECT_EQ(rec->EventsOf(AudioEventKind::Ended).size(), 2u);
}

TEST_F(AudioSourceTest, StopEndsClipAndOneShots) {
    AudioSource src(*audio);
    src.SetClip(step);
    src.Play();
    src.PlayOneShot(shot);
    src.Stop();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(audio->transientCount(), 0u);
    // One Stop event for the clip and one for the one-shot.
    EXPECT_EQ(rec->EventsOf(AudioEventKind::Stop).size(), 2u);
}

TEST_F(AudioSourceTest, OneShotsPerSourceAreBounded) {
    AudioSource src(*audio);
    // Asks for five more than the limit with no Update in between, so no voice can end on its own
    // and make room.
    for (size_t i = 0; i < AudioSystem::kMaxOneShotsPerSource + 5; ++i) src.PlayOneShot(shot);
    EXPECT_EQ(audio->transientCount(), AudioSystem::kMaxOneShotsPerSource);
}

TEST_F(AudioSourceTest, PlayRestartsAndANewClipStopsTheOldOne) {
    AudioSource src(*audio);
    src.Play();  // no clip: nothing
    EXPECT_TRUE(rec->events().empty());
    src.SetClip(step);
    src.Play();
    Run(0.5f);
    src.Play();  // from the start again
    // The last event is the second Play, so its voice is the one whose cursor must be back at zero
    // after half a second of playback.
    EXPECT_NEAR(rec->Cursor(rec->events().back().voice), 0.0f, 1e-6f);
    // Setting another clip ends the playback of the old one but does not start the new one; that
    // takes another Play.
    src.SetClip(shot);
    EXPECT_FALSE(src.isPlaying());
    src.Play();
    EXPECT_EQ(rec->events().back().clip, "shot");
}

TEST_F(AudioSourceTest, ClipAtPointPlaysThereOnce) {
    audio->PlayClipAtPoint(shot, {1.0f, 2.0f, 3.0f}, 2.0f);
    auto plays = rec->EventsOf(AudioEventKind::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].position, (Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_FALSE(plays[0].relative);
    EXPECT_FLOAT_EQ(plays[0].gain, 1.0f);  // clamped
    Run(0.3f);
    EXPECT_EQ(audio->transientCount(), 0u);
    // No source object exists here, so the system itself must give the voice back once the shot
    // has ended.
    EXPECT_EQ(rec->liveVoices(), 0u);
}

TEST_F(AudioSourceTest, ListenerPauseHoldsEveryVoice) {
    AudioSource src(*audio);
    src.SetClip(shot);
    src.Play();
    audio->listener().SetPause(true);
    // A negative volume is clamped to 0.
    audio->listener().SetVolume(-1.0f);
    EXPECT_EQ(rec->listenerGain(), 0.0f);
    // Four times the length of the clip, so only the pause can keep it playing.
    Run(1.0f);
    EXPECT_TRUE(src.isPlaying());
    audio->listener().SetPause(false);
    // The pause used up none of the clip: its full 0.25 s still has to fit into these 0.3 s.
    Run(0.3f);
    EXPECT_FALSE(src.isPlaying());
}

TEST_F(AudioSourceTest, BuffersOfClipsGoneAreDropped) {
    {
        auto temp = AudioClip::Create("temp", 100, 1, 44100);
        AudioSource src(*audio);
        src.SetClip(temp);
        src.Play();
        EXPECT_EQ(rec->liveBuffers(), 1u);
    }
    // A step of zero moves no time forward but still lets the system drop buffers whose clip is
    // gone. The source and the clip both ended with the block above.
    audio->Update(0.0f);
    EXPECT_EQ(rec->liveBuffers(), 0u);
    EXPECT_EQ(rec->liveVoices(), 0u);
}

}  // namespace
