#pragma once
// A looper that keeps replaying randomly chosen clips on one audio source:
// a timed loop (every m_loopTime seconds, started when enabled with m_loop)
// and a clip-length loop (StartLoop). Weapon fire effects call PlayOnce per
// shot and Stop at the end of fire. Waits run on the engine clock.
#include <memory>
#include <vector>

#include "engine/core/OwnerToken.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine {
class AudioClip;
class AudioSource;
class ComponentRegistry;
}  // namespace Oradun::Engine

namespace Scripts::Sound {

class SoundLooper : public Oradun::Engine::Component {
public:
    SoundLooper();
    ~SoundLooper() override;

    // "SoundLooper": m_loop, m_loopTime, m_forceStop, m_externalControl.
    static void Register(Oradun::Engine::ComponentRegistry& types);

    bool m_loop = true;
    float m_loopTime = 1.0f;  // [Units: s]
    std::vector<std::shared_ptr<Oradun::Engine::AudioClip>> m_randomClips;
    bool m_forceStop = false;
    // Set by the owner (the engine has no source component to find on the
    // object); without one the looper plays nothing.
    Oradun::Engine::AudioSource* m_source = nullptr;
    bool m_externalControl = false;
    bool m_looping = false;
    float m_oldPlayOnceTime = -1e9f;  // [Units: s] clock time
    int m_randomIndex = 0;

    Oradun::Engine::AudioSource* Audio() const { return m_source; }
    int RandomIndex() const { return m_randomIndex; }
    // A different value restarts a running clip-length loop with its clip.
    void SetRandomIndex(int index);
    void StartLoop();
    void StopLoop();
    // Stops the routines, the source's own loop and, with m_forceStop, the
    // sound; the looping mark stays.
    void Stop();
    void PlayOnce(bool restartIfPlay, float minDelay);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // The next clip onto the source; false without clips or source.
    bool SetNextClip();
    Oradun::Engine::Routine TimedLoop();
    Oradun::Engine::Routine ClipLengthLoop();
    void StartClipLengthLoop();

    Oradun::Engine::OwnerToken m_routines;
    Oradun::Engine::RoutineHandle m_clipLoop;
};

}  // namespace Scripts::Sound
