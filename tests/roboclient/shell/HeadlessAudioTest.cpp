// The headless client's sound output: the one it is given, or, where that
// cannot be made, a silent one; the client boots either way.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/ClientAudio.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "tests/roboclient/shell/ShellFixture.h"

namespace {

TEST(HeadlessAudioTest, ANoDeviceFailureLeavesTheClientSilentNotBroken) {
    int opens = 0;
    Tests::ShellFixture t({}, [&]() -> std::unique_ptr<Oradun::Engine::IAudioBackend> {
        ++opens;
        throw Oradun::Engine::AudioBackendError("openal: cannot open device \"\"");
    });
    EXPECT_EQ(opens, 1);
    auto* audio = t.client->Engine().FindModule<Oradun::Engine::ClientAudio>();
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(dynamic_cast<Oradun::Engine::RecordingAudioBackend*>(&audio->System().backend()), nullptr);
    t.Boot();
    t.Loop().RunFrames(3, 0.1f);
    EXPECT_TRUE(t.log->Contains("AppEntry init success"));
}

}  // namespace
