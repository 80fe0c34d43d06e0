#pragma once

#include <span>
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/effects/MaterialProperties.h"

namespace Oradun::Engine {

// A polyline that the renderer draws as a camera-facing strip: its points,
// its width and its material's values.
class LineRenderer {
public:
    static constexpr int kMaxPositions = 4096;

    int positionCount() const { return static_cast<int>(m_positions.size()); }
    // New points are at the origin. [Limit: 0..kMaxPositions] clamped
    void SetPositionCount(int count);
    // An index outside 0..positionCount-1 writes nothing and reads the origin.
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    void SetPositions(std::span<const Vector3> positions);  // count follows, up to kMaxPositions

    float widthMultiplier = 1.0f;  // scales the strip's width [Limit: >= 0]
    float startWidth = 1.0f;       // [Units: wu]
    float endWidth = 1.0f;         // [Units: wu]
    bool useWorldSpace = false;    // false: points are in the owner's local space
    bool enabled = true;
    MaterialProperties& material() { return m_material; }
    const MaterialProperties& material() const { return m_material; }

private:
    std::vector<Vector3> m_positions{Vector3{}, Vector3{0.0f, 0.0f, 1.0f}};
    MaterialProperties m_material;
};

}  // namespace Oradun::Engine
