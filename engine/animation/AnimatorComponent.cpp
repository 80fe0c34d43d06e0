#include "engine/animation/AnimatorComponent.h"

#include <algorithm>

#include "engine/scene/Scene.h"

namespace Oradun::Engine {

AnimationScene::AnimationScene(EngineContext& ctx) {
    m_hook = ctx.Loop().AddPhaseHook(
        EFramePhase::Animation, [this, &ctx] { Step(ctx.Clock().DeltaTime()); }, kHookOrder);
}

AnimationScene::~AnimationScene() = default;

void AnimationScene::Step(float deltaTime) {
    // A behaviour may enable or destroy animators: walk a snapshot and check each.
    for (AnimatorComponent* a : std::vector<AnimatorComponent*>(m_animators)) {
        if (std::find(m_animators.begin(), m_animators.end(), a) == m_animators.end()) continue;
        if (a->IsActiveAndEnabled() && a->m_animator && a->m_animator->enabled)
            a->m_animator->Update(deltaTime);
    }
}

void AnimatorComponent::SetController(std::shared_ptr<const AnimatorController> controller) {
    if (controller)
        m_animator.emplace(std::move(controller));
    else
        m_animator.reset();
}

void AnimatorComponent::OnEnable() {
    auto& list = GetScene().Context().Module<AnimationScene>().m_animators;
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void AnimatorComponent::OnDestroy() {
    if (auto* anim = GetScene().Context().FindModule<AnimationScene>())
        anim->m_animators.erase(std::remove(anim->m_animators.begin(), anim->m_animators.end(), this),
                                anim->m_animators.end());
}

void RegisterAnimationComponents(ComponentRegistry& types) {
    types.Register<AnimatorComponent>("AnimatorComponent");
}

}  // namespace Oradun::Engine
