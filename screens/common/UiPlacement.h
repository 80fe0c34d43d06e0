#pragma once
// Moving UI nodes from code. The UI layout writes a rect transform's local
// x and y from its anchored position each frame, so a node with one moves
// through that position (a plain transform is moved directly).
#include "engine/core/Vector3.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

namespace Utils::UiAnim {

inline void MoveLocal(Oradun::Engine::Transform& t, const Oradun::Engine::Vector3& delta) {
    using namespace Oradun::Engine;
    if (auto* rt = t.Object().GetComponent<RectTransform>()) {
        const Vector2 a = rt->anchoredPosition();
        rt->SetAnchoredPosition({a.x + delta.x, a.y + delta.y});
        const Vector3 lp = t.LocalPosition();
        t.SetLocalPosition({lp.x, lp.y, lp.z + delta.z});
        return;
    }
    t.SetLocalPosition(t.LocalPosition() + delta);
}

inline void SetWorldPosition(Oradun::Engine::Transform& t, const Oradun::Engine::Vector3& world) {
    using namespace Oradun::Engine;
    if (!t.Object().GetComponent<RectTransform>()) {
        t.SetPosition(world);
        return;
    }
    const Vector3 local = t.Parent() ? t.Parent()->InverseTransformPoint(world) : world;
    MoveLocal(t, local - t.LocalPosition());
}

}  // namespace Utils::UiAnim
