#pragma once
// An Animator on a scene object, stepped in the frame's Animation phase
// (after the updates and routines, before the late updates) with the frame's
// delta time, while the component is active and enabled and the model's own
// `enabled` is on. AnimationScene (ctx.Module<AnimationScene>()) holds the
// phase hook and steps the animators in the order they were first enabled.
#include <memory>
#include <optional>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace Oradun::Engine {

class AnimatorComponent;

class AnimationScene {
public:
    static constexpr int kHookOrder = 0;

    explicit AnimationScene(EngineContext& ctx);
    ~AnimationScene();
    AnimationScene(const AnimationScene&) = delete;
    AnimationScene& operator=(const AnimationScene&) = delete;

    // One animation step of every live animator by hand. [Units: s]
    void Step(float deltaTime);

private:
    friend class AnimatorComponent;
    void Remove(AnimatorComponent* a);

    // In the order first enabled; one destroyed during a step leaves a null
    // behind until the step ends.
    std::vector<AnimatorComponent*> m_animators;
    int m_stepping = 0;
    bool m_holes = false;
    Subscription m_hook;
};

class AnimatorComponent : public Component {
public:
    AnimatorComponent() : Component(0, kPassNone) {}
    // Makes the animator on controller (its parameters at their defaults,
    // the default states entered at the next step); null removes it.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    // Null until a controller is set.
    Animator* GetAnimator() { return m_animator ? &*m_animator : nullptr; }
    const Animator* GetAnimator() const { return m_animator ? &*m_animator : nullptr; }

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    friend class AnimationScene;
    std::optional<Animator> m_animator;
};

// Registers "AnimatorComponent" (no fields: the controller is set in code).
void RegisterAnimationComponents(ComponentRegistry& types);

}  // namespace Oradun::Engine
