#pragma once
// Animation on UI nodes. A clip's property curves (ClipPropertyCurve) drive,
// on the object at their path below the animated one:
//   "alpha"                    the CanvasGroup's alpha (the Graphic's colour
//                              alpha when the object has no group)
//   "position.x", "position.y" the rect's anchoredPosition (the local
//                              position without a rect)
//   "scale.x", "scale.y", "scale.z"            the local scale
//   "color.r", "color.g", "color.b", "color.a" the Graphic's colour
// Unknown names and missing objects are skipped.
//  - UiAnimator binds the AnimatorComponent on its object: its bool and
//    trigger parameters and state jumps pass through, and after each
//    animation step (LateUpdate) the property curves of every layer's
//    current clip are applied at that clip's time (later layers win).
//  - UiLegacyAnimation plays one clip by itself on the game clock: once
//    (ending on its last values) or looping.
#include <memory>
#include <string_view>

#include "engine/scene/Component.h"

namespace Oradun::Engine {

class Animator;
class SceneObject;
struct AnimationClipData;

// Applies the clip's property curves at `time` to the tree under root. [Units: s]
void ApplyUiClip(SceneObject& root, const AnimationClipData& clip, float time);

class UiAnimator : public Component {
public:
    UiAnimator() : Component(0, kPassLateUpdate) {}
    // The animator of the AnimatorComponent on this object; null without one
    // (or before its controller is set).
    Animator* GetAnimator() const;
    // Ignored without an animator (as an unknown parameter is).
    void SetBool(std::string_view name, bool value);
    void SetTrigger(std::string_view name);
    bool GetBool(std::string_view name) const;
    // Jumps to the state now and applies its clip's first values; false
    // without an animator or such a state.
    bool Play(std::string_view stateName, int layer = 0);
    // The current clips' values applied now.
    void Apply();

protected:
    void LateUpdate() override { Apply(); }
};

class UiLegacyAnimation : public Component {
public:
    UiLegacyAnimation() : Component(0, kPassLateUpdate) {}
    std::shared_ptr<const AnimationClipData> clip;
    bool playAutomatically = true;  // Play() each time it is enabled

    // From the clip's start; the first values apply at once.
    void Play();
    // Stops where it is (the values stay).
    void Stop() { m_playing = false; }
    bool isPlaying() const { return m_playing; }
    float time() const { return m_time; }  // [Units: s]

protected:
    void OnEnable() override;
    void OnDisable() override { m_playing = false; }
    void LateUpdate() override;

private:
    bool m_playing = false;
    float m_time = 0.0f;
};

}  // namespace Oradun::Engine
