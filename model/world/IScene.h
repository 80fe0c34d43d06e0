#pragma once
// A loaded battle level: its objects and its rules object.
#include <optional>
#include <string>
#include <vector>

#include "model/world/EGameRules.h"
#include "model/world/ISceneObject.h"
#include "model/world/ISceneRules.h"
#include "model/world/SceneSerializeWrapper.h"

namespace MMO::Common::World {

class IScene {
public:
    virtual ~IScene() = default;

    virtual std::string Name() const = 0;
    virtual std::vector<ISceneObject*> Objects() const = 0;
    virtual ISceneRules* Rules() const = 0;  // nullptr when none
    // Loads a level file for the given mode.
    virtual bool Load(const std::string& strFileName, EGameRules rules) = 0;
    virtual void Update() = 0;
    // None for a level without a rules object.
    virtual std::optional<SceneSerializeWrapper> ToSerialize() = 0;
    virtual void FromSerialize(const SceneSerializeWrapper& wrapper, EGameRules rules) = 0;
};

}  // namespace MMO::Common::World
