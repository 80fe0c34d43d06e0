#pragma once
// Footfalls of the walk cycle: the walk states of the robot's state graph
// carry the behaviour "RoboAnimProxy", which hands each state update to the
// robot model's RoboAnimationEffects. At the right foot's phase a landing
// effect comes from the effects pool at the right foot (the left likewise),
// and the rig hears which foot fell.
#include <memory>
#include <string>

#include "engine/animation/StateMachineBehaviour.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine {
class ComponentRegistry;
class ObjectTemplate;
class Transform;
}  // namespace Oradun::Engine

namespace LevelObjects {

class RoboIK;

class RoboAnimationEffects : public Oradun::Engine::Component {
public:
    // How long a landing effect stays out of its pool. [Units: s]
    static constexpr float kEffectLife = 1.0f;
    // The behaviour name the walk states carry.
    static constexpr const char* kProxyName = "RoboAnimProxy";

    RoboAnimationEffects() : Component(0, Oradun::Engine::kPassNone) {}

    // "RoboAnimationEffects": the effect's template and the two feet by
    // child name, and the footfall phases.
    static void Register(Oradun::Engine::ComponentRegistry& types);

    // Template fields.
    std::string m_legLandingEffectName, m_legRName, m_legLName;

    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_legLandingEffectPref;
    Oradun::Engine::Transform* m_Leg_R = nullptr;
    Oradun::Engine::Transform* m_Leg_L = nullptr;
    // Phases of the walk cycle, 0..1.
    float m_leg_R_time = 0.6f;
    float m_leg_L_time = 0.1f;
    RoboIK* m_IK = nullptr;
    bool m_leftLanding = false;
    bool m_rightLanding = false;

    // A walk state's update: t is the fraction of its normalised time.
    void OnStateUpdate(const Oradun::Engine::AnimatorStateInfo& info);
    // Gone with the component, so a proxy never reaches a freed one.
    std::weak_ptr<RoboAnimationEffects> Weak() {
        return std::shared_ptr<RoboAnimationEffects>(m_alive, this);
    }

protected:
    void Awake() override;
    // After every Awake, so the model view has set the state graph.
    void Start() override;

private:
    void Spawn(Oradun::Engine::Transform* at);

    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// On the walk states: finds the effects component on the animated object
// when the state is entered and forwards the state's updates to it.
class RoboAnimProxy : public Oradun::Engine::StateMachineBehaviour {
public:
    std::weak_ptr<RoboAnimationEffects> m_effect;

    void OnStateEnter(Oradun::Engine::Animator& animator, const Oradun::Engine::AnimatorStateInfo& info,
                      int layer) override;
    void OnStateUpdate(Oradun::Engine::Animator& animator, const Oradun::Engine::AnimatorStateInfo& info,
                       int layer) override;
};

}  // namespace LevelObjects
