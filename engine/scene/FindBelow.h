#pragma once
// The views' look-up of a part by name anywhere under their own object.
#include <string_view>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Oradun::Engine {

// The first descendant of root of that name, depth first (a child's subtree
// before its next sibling), never root itself; null for an empty name.
inline Transform* FindBelow(const Transform& root, std::string_view name) {
    if (name.empty()) return nullptr;
    for (Transform* child : root.Children()) {
        if (child->Object().Name() == name) return child;
        if (Transform* t = FindBelow(*child, name)) return t;
    }
    return nullptr;
}

}  // namespace Oradun::Engine
