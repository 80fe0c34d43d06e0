#pragma once

#include <deque>

#include "engine/core/Vector3.h"

namespace Oradun::Engine {

// One point of a trail and how long ago it was laid. [Units: wu, s]
struct TrailPoint {
    Vector3 position;
    float age = 0.0f;
};

// The points a moving object leaves behind: while generation is on, a new
// point each time the head has moved minVertexDistance from the last one;
// points older than `time` fade out and go. The renderer draws the strip.
class Trail {
public:
    static constexpr size_t kMaxPoints = 1024;  // the oldest go first past this

    bool m_enableGeneration = true;
    float time = 1.0f;               // how long a point lives [Units: s] [Limit: >= 0]
    float minVertexDistance = 0.1f;  // [Units: wu] [Limit: >= 0]
    float widthMultiplier = 1.0f;

    // One step with the head's current position. [Units: s]
    void Update(float deltaTime, Vector3 head);
    void Clear() { m_points.clear(); }
    const std::deque<TrailPoint>& points() const { return m_points; }

private:
    std::deque<TrailPoint> m_points;  // oldest first
};

}  // namespace Oradun::Engine
