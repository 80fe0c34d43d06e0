/*
 * Ages a trail's points, drops expired ones from the front and then lays a new one at the head, so
 * a fresh point starts at age 0.
 */
#include "engine/effects/Trail.h"

#include <cmath>

namespace Oradun::Engine {

void Trail::Update(float deltaTime, Vector3 head) {
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime)) deltaTime = 0.0f;
    for (auto& p : m_points) p.age += deltaTime;
    while (!m_points.empty() && !(m_points.front().age < time)) m_points.pop_front();
    if (!m_enableGeneration) return;
    const float d = minVertexDistance > 0.0f ? minVertexDistance : 0.0f;
    // Compares squared lengths to spare a square root; with a distance of 0 even a still head adds
    // a point each step.
    if (m_points.empty() || (head - m_points.back().position).SqrMagnitude() >= d * d) {
        if (m_points.size() >= kMaxPoints) m_points.pop_front();
        m_points.push_back({head, 0.0f});
    }
}

}  // namespace Oradun::Engine
