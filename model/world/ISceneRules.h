#pragma once
// The rules object of a level: its mode and the state the game server sets.
#include <cstdint>
#include <string>

#include "model/world/EGameRules.h"
#include "model/world/PropertyValue.h"

namespace MMO::Common::World {

class ISceneRules {
public:
    virtual ~ISceneRules() = default;

    virtual EGameRules GameRules() const = 0;
    virtual int32_t State() const = 0;  // a Base::EStates value
    virtual void OnRulesPropertyChanged(const std::string& strName, const PropertyValue& property) = 0;
};

}  // namespace MMO::Common::World
