/*
 * Keeps a list of the components that have been enabled and advances their animators in each
 * Animation phase. OnEnable adds a component and OnDestroy takes it out; disabling leaves it
 * listed, and the step passes over it. The list holds raw pointers, so the removal on destruction
 * must not be skipped.
 */
#include "engine/animation/AnimatorComponent.h"

#include <algorithm>

#include "base/ScopeExit.h"
#include "engine/scene/Scene.h"

namespace Oradun::Engine {

AnimationScene::AnimationScene(EngineContext& ctx) {
    m_hook = ctx.Loop().AddPhaseHook(
        EFramePhase::Animation, [this, &ctx] { Step(ctx.Clock().DeltaTime()); }, kHookOrder);
}

AnimationScene::~AnimationScene() = default;

void AnimationScene::Step(float deltaTime) {
    // A behaviour may enable or destroy animators: the step walks the ones
    // listed when it began, skipping those destroyed since (null).
    ++m_stepping;
    // Runs also when an Update throws. In nested steps only the outermost one compacts, since
    // erasing would shift the indices an outer loop still uses.
    Oradun::ScopeExit end([this] {
        if (--m_stepping == 0 && m_holes) {
            std::erase(m_animators, nullptr);
            m_holes = false;
        }
    });
    const size_t n = m_animators.size();
    // Indexing survives a push_back from OnEnable that reallocates the list.
    for (size_t i = 0; i < n; ++i) {
        AnimatorComponent* a = m_animators[i];
        if (a && a->IsActiveAndEnabled() && a->m_animator && a->m_animator->enabled)
            a->m_animator->Update(deltaTime);
    }
}

void AnimationScene::Remove(AnimatorComponent* a) {
    auto it = std::find(m_animators.begin(), m_animators.end(), a);
    if (it == m_animators.end()) return;
    if (m_stepping) {
        *it = nullptr;
        m_holes = true;
    } else {
        m_animators.erase(it);
    }
}

void AnimatorComponent::SetController(std::shared_ptr<const AnimatorController> controller) {
    if (controller) {
        // emplace replaces any earlier Animator, so m_owner must be set again.
        m_animator.emplace(std::move(controller));
        m_animator->m_owner = this;
    } else
        m_animator.reset();
}

void AnimatorComponent::OnEnable() {
    auto& list = GetScene().Context().Module<AnimationScene>().m_animators;
    // Enabling again keeps the first position.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void AnimatorComponent::OnDestroy() {
    if (auto* anim = GetScene().Context().FindModule<AnimationScene>()) anim->Remove(this);
}

void RegisterAnimationComponents(ComponentRegistry& types) {
    types.Register<AnimatorComponent>("AnimatorComponent");
}

}  // namespace Oradun::Engine
