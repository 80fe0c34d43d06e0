#pragma once
// A field that names another level object. It holds the object's handle and
// the wrapper component's id, so it reads null once that object is gone
// (the level export then writes id -1, as for an empty reference).
#include <cstdint>

#include "engine/scene/ObjectHandle.h"

namespace Oradun::Engine {
class Scene;
}

namespace MMO::Client::Vantor::World::Objects {

class SceneObjectWrapper;

class WrapperRef {
public:
    using element_type = SceneObjectWrapper;

    WrapperRef() = default;
    // Null: an empty reference.
    explicit WrapperRef(SceneObjectWrapper* target);
    WrapperRef& operator=(SceneObjectWrapper* target) { return *this = WrapperRef(target); }

    // The referenced wrapper while it lives, else null.
    SceneObjectWrapper* get() const;
    explicit operator bool() const { return get() != nullptr; }

private:
    Oradun::Engine::Scene* m_scene = nullptr;
    Oradun::Engine::ObjectHandle m_object;
    uint64_t m_component = 0;
};

}  // namespace MMO::Client::Vantor::World::Objects
