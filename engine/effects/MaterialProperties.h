#pragma once

#include <map>
#include <string>

#include "engine/effects/Color.h"

namespace Oradun::Engine {

// Named shader values of one renderer's material ("_Alpha", "_EmissionColor").
// The renderer reads them when it draws; a missing name reads as 0 / black.
class MaterialProperties {
public:
    void SetFloat(const std::string& name, float value) { m_floats[name] = value; }
    float GetFloat(const std::string& name) const;
    void SetColor(const std::string& name, Color value) { m_colors[name] = value; }
    Color GetColor(const std::string& name) const;
    bool HasFloat(const std::string& name) const { return m_floats.count(name) != 0; }

private:
    std::map<std::string, float> m_floats;
    std::map<std::string, Color> m_colors;
};

}  // namespace Oradun::Engine
