#pragma once
// The effects pool through which replicated level objects spawn effects.
// The game singleton sets the asset catalogue on the battle's connection.
#include <memory>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace Oradun::Engine {
class Component;
class ObjectTemplate;
}  // namespace Oradun::Engine

namespace MMO::Client::Vantor::World {

class IPoolObjectsFactory {
public:
    virtual ~IPoolObjectsFactory() = default;
    // The pooled object's pool component, placed at vPos with qRol; it may be
    // reused fNotUseTime seconds later. Null when the template is missing.
    virtual Oradun::Engine::Component* SpawnEffect(
        const std::shared_ptr<const Oradun::Engine::ObjectTemplate>& tmpl,
        const Oradun::Engine::Vector3& vPos, const Oradun::Engine::Quaternion& qRol, float fNotUseTime) = 0;
};

}  // namespace MMO::Client::Vantor::World
