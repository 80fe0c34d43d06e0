#pragma once
#include <string>
#include <vector>

#include "model/world/Cell.h"
#include "model/world/ICell.h"

namespace MMO::Common::World {

class IGrid {
public:
    virtual ~IGrid() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual float CellSize() const = 0;
    virtual const Vec3& Pos() const = 0;
    // Column-major: the cell of column c, row r is at c * Height() + r.
    virtual const std::vector<Cell>& Cells() const = 0;
    virtual bool Save(const std::string& strFileName) const = 0;
    virtual bool Load(const std::string& strFileName) = 0;
    virtual const ICell* GetCell(const Vec3& vPoint) const = 0;
    virtual bool IsNeighboring(const ICell& first, const ICell& second) const = 0;
};

}  // namespace MMO::Common::World
