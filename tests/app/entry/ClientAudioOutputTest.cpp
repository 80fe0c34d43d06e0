// The client's choice of sound output: the device's backend when it opens,
// else the silent recording backend with one warning; never a failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#include "app/entry/ClientAudioOutput.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClientAudio.h"
#include "engine/audio/OpenAlAudioBackend.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/LogCapture.h"
#include "tests/support/services/TestClient.h"

using namespace Oradun::Engine;

namespace {

TEST(ClientAudioOutput, AnOpenedDeviceIsUsedAndNothingIsLogged) {
    Tests::TestClient client;
    LogCapture log(client.engine.ctx.Log());
    // Keeps the address of the backend the opener makes. The fallback has the same type, so only
    // comparing pointers shows that the opened backend came back and not a replacement.
    RecordingAudioBackend* made = nullptr;
    auto backend = OpenAudioBackendOrSilence(
        [&]() -> std::unique_ptr<IAudioBackend> {
            auto b = std::make_unique<RecordingAudioBackend>();
            made = b.get();
            return b;
        },
        client.engine.ctx.Log());
    EXPECT_EQ(backend.get(), made);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(ClientAudioOutput, WithoutADeviceTheClientPlaysSilentlyAndSaysSoOnce) {
    struct Case {
        const char* name;
        AudioBackendOpener open;
        const char* reason;
    };
    // Covers the ways an opener can fail: it throws, returns null or is itself empty. A thrown
    // exception's text becomes the reason in the warning, while the null result and the empty
    // opener share "(no sound output)".
    const Case cases[] = {
        {"no device",
         []() -> std::unique_ptr<IAudioBackend> {
             throw AudioBackendError("openal: cannot open device \"\"");
         },
         "(openal: cannot open device \"\")"},
        {"other failure", []() -> std::unique_ptr<IAudioBackend> { throw std::runtime_error("no context"); },
         "(no context)"},
        {"no backend", [] { return std::unique_ptr<IAudioBackend>(); }, "(no sound output)"},
        {"no opener", AudioBackendOpener(), "(no sound output)"},
    };
    for (const Case& c : cases) {
        Tests::TestClient client;
        LogCapture log(client.engine.ctx.Log());
        auto backend = OpenAudioBackendOrSilence(c.open, client.engine.ctx.Log());
        // The raw pointer is taken before ownership moves into InstallClientAudio, because the
        // events check further down still needs to reach the backend.
        auto* silent = dynamic_cast<RecordingAudioBackend*>(backend.get());
        ASSERT_NE(silent, nullptr) << c.name;
        // A long run keeps no record of what played.
        EXPECT_FALSE(silent->recordsEvents()) << c.name;
        // An assertion, as the next checks index the first line.
        ASSERT_EQ(log.Lines().size(), 1u) << c.name;
        EXPECT_EQ(log.Lines()[0].type, ELogType::Warning) << c.name;
        EXPECT_EQ(log.Lines()[0].message,
                  std::string("audio: no sound device ") + c.reason + ", sounds are not heard")
            << c.name;

        // The client's sounds play on it as on a device, and end on the clock.
        InstallClientAudio(*client.services, std::move(backend));
        auto& audio = *client.engine.ctx.FindModule<ClientAudio>();
        AudioSource source(audio.System());
        source.SetClip(AudioClip::Create("click", 4410, 1, 44100));  // 0.1 s
        source.Play();
        EXPECT_TRUE(source.isPlaying()) << c.name;
        // Three frames of 0.05 s make 0.15 s of game time, enough to pass the end of the 0.1 s
        // clip. The source must therefore stop although no device reports that playback has
        // finished.
        client.engine.ctx.Loop().RunFrames(3, 0.05f);
        EXPECT_FALSE(source.isPlaying()) << c.name;
        // The sound did play, yet left no event, so the silent backend does not grow with each
        // sound.
        EXPECT_TRUE(silent->events().empty()) << c.name;
        // Playing adds no further warning to the one from the opening.
        EXPECT_EQ(log.Lines().size(), 1u) << c.name;
    }
}

TEST(ClientAudioOutput, OpenAlsNullOutputIsADeviceLikeAnyOther) {
    // Configured to its null driver, OpenAL opens: no fallback, no warning.
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    // The driver variable has to be set before the opener runs below. It replaces any earlier
    // value and stays set for the rest of the process.
    Tests::TestClient client;
    LogCapture log(client.engine.ctx.Log());
    auto backend = OpenAudioBackendOrSilence(OpenDeviceAudioBackend, client.engine.ctx.Log());
    // The type tells the real backend from the recording fallback, which would also be non-null.
    EXPECT_NE(dynamic_cast<OpenAlAudioBackend*>(backend.get()), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
