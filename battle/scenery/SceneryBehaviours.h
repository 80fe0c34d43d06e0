#pragma once
// Small behaviours of the battle level: the blinking radar marker, the
// respawn capsule, the listener that enters the world once the level is
// loaded, and the sound of an animation state (docs/scenery.md).
#include <memory>
#include <span>

#include "engine/animation/StateMachineBehaviour.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace Oradun::Engine {
class AnimatorComponent;
class AudioClip;
class AudioSource;
class EngineContext;
namespace Render {
class MeshRenderer;
}
}  // namespace Oradun::Engine

namespace Battle::Scenery {

// The radar marker: its mesh renderer shows for 0.5 s out of every 5.5 s.
class EnamyRadarView : public Oradun::Engine::Component {
public:
    // [Units: s]
    static constexpr float kFirstWait = 0.5f;
    static constexpr float kHidden = 5.0f;
    static constexpr float kShown = 0.5f;

    EnamyRadarView() : Component(0, Oradun::Engine::kPassNone) {}

    void Start() override;
    void OnDestroy() override;

    static void Register(Oradun::Engine::ComponentRegistry& types);

private:
    Oradun::Engine::Routine Blink();
    Oradun::Engine::RoutineHandle m_blink;
};

// The respawn capsule: opens ("open" of its animator) in the first frame
// more than 5 s after it is enabled, and switches itself off 10 s later.
class SpawnCell : public Oradun::Engine::Component {
public:
    // [Units: s]
    static constexpr float kOpenDelay = 5.0f;
    static constexpr float kDisableDelay = 10.0f;

    SpawnCell() : Component(0, Oradun::Engine::kPassUpdate) {}

    float m_startTime = 0.0f;
    // The capsule's state machine; found on the object or below it when not set.
    Oradun::Engine::AnimatorComponent* m_animator = nullptr;

    bool IsOpened() const { return m_opened; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

    static void Register(Oradun::Engine::ComponentRegistry& types);

private:
    Oradun::Engine::Routine DisableLater();
    bool m_opened = false;
    Oradun::Engine::RoutineHandle m_disable;
};

// In the battle level: at start it tells the game that the world is loaded
// (the game enters it), records "map_load_success" on the client's
// analytics, and destroys its own object.
class EnterToWorldListener : public Oradun::Engine::Component {
public:
    EnterToWorldListener() : Component(0, Oradun::Engine::kPassNone) {}
    void Start() override;
    static void Register(Oradun::Engine::ComponentRegistry& types);
};

// The animation sound sources a local player's view offers, used in turn.
class IAnimSoundSources {
public:
    virtual ~IAnimSoundSources() = default;
    // The next source in turn (none: the view has none).
    virtual Oradun::Engine::AudioSource* NextFromAnimSound() = 0;
    virtual std::span<Oradun::Engine::AudioSource* const> AnimSounds() = 0;
};

// A state's sound: played on entering the state (or on leaving it with
// m_playOnExit) on the local player's next animation sound source;
// m_stopOnExit stops every one of them holding the clip when leaving.
class PlaySoundScript : public Oradun::Engine::StateMachineBehaviour {
public:
    explicit PlaySoundScript(Oradun::Engine::EngineContext& ctx) : m_ctx(ctx) {}

    bool m_stopOnExit = false;
    bool m_playOnExit = false;
    std::shared_ptr<Oradun::Engine::AudioClip> soundClip;

    void OnStateEnter(Oradun::Engine::Animator& animator, const Oradun::Engine::AnimatorStateInfo& info,
                      int layer) override;
    void OnStateExit(Oradun::Engine::Animator& animator, const Oradun::Engine::AnimatorStateInfo& info,
                     int layer) override;

private:
    // The local player's sources; none while the battle mode or its local
    // player is missing, or the view offers none.
    IAnimSoundSources* Sources() const;
    void Play();

    Oradun::Engine::EngineContext& m_ctx;
};

}  // namespace Battle::Scenery
