/*
 * Reads shader values with find instead of operator[], so asking for a missing name does not
 * insert an entry that HasFloat would then report.
 */
#include "engine/effects/MaterialProperties.h"

namespace Oradun::Engine {

float MaterialProperties::GetFloat(const std::string& name) const {
    auto it = m_floats.find(name);
    return it == m_floats.end() ? 0.0f : it->second;
}

Color MaterialProperties::GetColor(const std::string& name) const {
    auto it = m_colors.find(name);
    return it == m_colors.end() ? Color{0.0f, 0.0f, 0.0f, 0.0f} : it->second;
}

}  // namespace Oradun::Engine
