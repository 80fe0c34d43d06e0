// The real backend on OpenAL Soft's null output: a buffer plays and ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/OpenAlAudioBackend.h"

using namespace Oradun::Engine;

namespace {

// The driver variable has to be set before Open, because OpenAL Soft reads it when it initialises.
// The null driver needs no sound hardware.
TEST(OpenAlAudioBackendTest, PlaysABufferOnTheNullDevice) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    std::unique_ptr<OpenAlAudioBackend> backend;
    // An ASSERT, since the lines below dereference backend.
    ASSERT_NO_THROW(backend = OpenAlAudioBackend::Open());
    EXPECT_FALSE(backend->deviceName().empty());
    AudioSystem audio(std::move(backend));
    auto clip = AudioClip::Create("blip", 4410, 1, 44100);  // 0.1 s
    AudioSource src(audio);
    src.SetClip(clip);
    src.SetPitch(2.0f);
    src.Play();
    EXPECT_TRUE(src.isPlaying());
    audio.listener().SetPause(true);
    // At pitch 2 the 0.1 s clip lasts 0.05 s, so 150 ms would be ample for it to end if the pause
    // did not hold it.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(src.isPlaying());  // held by the pause
    audio.listener().SetPause(false);
    // 0.05 s of playback left; the null device mixes in real time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Polls instead of sleeping for a fixed time, as the mixer runs on its own thread. The
    // deadline turns a clip that does not end into a failure, not a hang.
    while (src.isPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(src.isPlaying());
    src.PlayOneShot(clip);
    EXPECT_EQ(audio.transientCount(), 1u);
}

TEST(OpenAlAudioBackendTest, NullDeviceByName) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    std::unique_ptr<OpenAlAudioBackend> backend;
    // "No Output" is the name OpenAL Soft gives its null device.
    EXPECT_NO_THROW(backend = OpenAlAudioBackend::Open("No Output"));
}

TEST(OpenAlAudioBackendTest, UnknownDeviceIsAClearError) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    // An unknown name must throw and not fall back to the default device.
    EXPECT_THROW(OpenAlAudioBackend::Open("no such device here"), AudioBackendError);
}

}  // namespace
