/*
 * Edits a polyline's points while keeping their number within 0..kMaxPositions. The two bulk
 * setters decide the length, and single-point access never grows the list, so SetPositionCount
 * must make room before SetPosition can fill it.
 */
#include "engine/effects/LineRenderer.h"

#include <algorithm>

namespace Oradun::Engine {

void LineRenderer::SetPositionCount(int count) {
    m_positions.resize(size_t(std::clamp(count, 0, kMaxPositions)));
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index < 0 || index >= positionCount()) return;
    m_positions[size_t(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return {};
    return m_positions[size_t(index)];
}

void LineRenderer::SetPositions(std::span<const Vector3> positions) {
    size_t n = std::min(positions.size(), size_t(kMaxPositions));
    m_positions.assign(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace Oradun::Engine
