#pragma once
// One hexagon of the grid. Built by the grid's loader and read-only after.
#include "model/world/GridSerializeWrapper.h"
#include "model/world/ICell.h"

namespace MMO::Common::World {

class Grid;

class Cell : public ICell {
public:
    // WorldPos starts as vPos (a grid at the origin); the grid moves it with its Pos.
    Cell(const Vec3& vPos, float fH, float fV, int32_t x, int32_t y, ECellType type)
        : m_fHorizontal(fH),
          m_fVertival(fV),
          m_center(vPos),
          m_worldPos(vPos),
          m_index(x, 0, y),
          m_type(type) {}

    const Vec3& Center() const override { return m_center; }
    const Vec3& WorldPos() const override { return m_worldPos; }
    const Vector& Index() const override { return m_index; }
    ECellType Type() const override { return m_type; }
    // Inside the rhombus dx / (2H) + dz / (2V) <= 1 around WorldPos; y is ignored.
    bool IsInside(const Vec3& vPoint) const override;

    CellSerializeWrapper ToSerialize() const { return {static_cast<int32_t>(m_type), m_center.y}; }

    float m_fHorizontal;  // H of the point test
    float m_fVertival;    // V of the point test

private:
    friend class Grid;
    void SetGridPos(const Vec3& gridPos) { m_worldPos = gridPos + m_center; }

    Vec3 m_center;
    Vec3 m_worldPos;
    Vector m_index;
    ECellType m_type;
};

}  // namespace MMO::Common::World
