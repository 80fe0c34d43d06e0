/*
 * Tests points against a cell's rhombus without dividing.
 */
#include "model/world/Cell.h"

#include <cmath>

namespace MMO::Common::World {

bool Cell::IsInside(const Vec3& vPoint) const {
    float dx = std::fabs(vPoint.x - m_worldPos.x);
    float dz = std::fabs(vPoint.z - m_worldPos.z);
    float v2 = 2.0f * m_fVertival;
    if (dz > v2) return false;
    float area = v2 * m_fHorizontal;
    // With H = 2, V = 1, dx = 2, dz = 1: 4 - 2 - 2 = 0, inside.
    area = area - dx * m_fVertival;
    area = area - dz * m_fHorizontal;
    return area >= 0.0f;
}

}  // namespace MMO::Common::World
