#pragma once
// A level object as the shared model sees it: identity, placement and its
// named properties. The client's replicated world implements it.
#include <cstdint>
#include <string>

#include "model/world/PropertyValue.h"
#include "model/world/SceneSerializeWrapper.h"
#include "model/world/Vec3.h"

namespace MMO::Common::World {

class ISceneObject {
public:
    virtual ~ISceneObject() = default;

    virtual std::string Type() const = 0;  // the kind name
    virtual int32_t Id() const = 0;
    virtual Vec3 Pos() const = 0;
    virtual Vec3 RotEuler() const = 0;
    virtual ISceneObject* Parent() const = 0;  // nullptr when none
    virtual bool Updatable() const = 0;
    virtual bool Enabled() const = 0;
    virtual void Enabled(bool value) = 0;
    virtual void Init(const PropertyTable& properties) = 0;
    virtual void OnUpdate() = 0;
    virtual bool IsHaveProperty(const std::string& strName) const = 0;
    // False for a name the object does not have.
    virtual bool SetProperty(const std::string& strName, const PropertyValue& val) = 0;
    virtual PropertyValue GetProperty(const std::string& strName) const = 0;
    virtual SceneObjectSerializeWrapper ToSerialize() const = 0;
    virtual void FromSerialize(const SceneObjectSerializeWrapper& wrapper) = 0;
};

}  // namespace MMO::Common::World
