#pragma once
// A reference to a loadable template by its content name ("Weapons/Pistol"),
// as rows of data assets hold it. Empty: no template.
#include <string>

namespace Oradun::Engine {

struct AssetRef {
    std::string name;
    bool RuntimeKeyIsValid() const { return !name.empty(); }
    bool operator==(const AssetRef&) const = default;
};

}  // namespace Oradun::Engine
