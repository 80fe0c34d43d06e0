#pragma once
#include "model/world/ECellType.h"
#include "model/world/Vec3.h"
#include "model/world/Vector.h"

namespace MMO::Common::World {

class ICell {
public:
    virtual ~ICell() = default;
    virtual const Vec3& Center() const = 0;    // relative to the grid's Pos; y is the height
    virtual const Vec3& WorldPos() const = 0;  // the grid's Pos + Center
    virtual const Vector& Index() const = 0;   // (column, 0, row)
    virtual ECellType Type() const = 0;
    virtual bool IsInside(const Vec3& vPoint) const = 0;
};

}  // namespace MMO::Common::World
