#pragma once
// Hexagonal grid over a level's x/z plane, navigation data of the servers.
// Columns lie 1.5 R apart along x, rows 2h apart along z (h = 0.8660253 R),
// odd columns shifted by +h. Loads build the new grid aside and replace the
// old one only when the whole file was good.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/world/Cell.h"
#include "model/world/GridSerializeWrapper.h"
#include "model/world/IGrid.h"

namespace MMO::Common::World {

// A grid record or file that describes no valid grid.
class GridFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Grid : public IGrid {
public:
    using CellPredicate = std::function<bool(const Cell&)>;

    // Largest grid a file may describe, in cells, and largest file read.
    static constexpr int64_t kMaxCells = 4 * 1024 * 1024;
    static constexpr size_t kMaxFileBytes = 256u * 1024u * 1024u;

    Grid() = default;

    int32_t Width() const override { return m_width; }
    int32_t Height() const override { return m_height; }
    float CellSize() const override { return m_cellSize; }
    const Vec3& Pos() const override { return m_pos; }
    // Places the grid's origin in the world; every cell's WorldPos follows.
    void SetPos(const Vec3& pos);
    const std::vector<Cell>& Cells() const override { return m_arCells; }
    // The cell of column c, row r; nullptr outside the grid.
    const Cell* CellAt(int32_t c, int32_t r) const;

    // Indices (column, 0, row) around column x, row y inside a grid of
    // iWidth x iHeight, at most six, column by column.
    static std::vector<Vector> GetNeighboringCellsIndex(int32_t x, int32_t y, int32_t iWidth,
                                                        int32_t iHeight);
    // Those cells of this grid, minus the ones isValidCell rejects.
    std::vector<const Cell*> GetNeighboringCells(int32_t x, int32_t y,
                                                 const CellPredicate& isValidCell = {}) const;
    // The accepted neighbour of (x, y) whose centre is nearest vPoint; ties keep the earlier.
    const Cell* GetNearNeighboringCell(const Vec3& vPoint, int32_t x, int32_t y,
                                       const CellPredicate& isValidCell = {}) const;
    // The neighbour of source nearest the point one CellSize away along vDir (not normalised).
    const Cell* GetDirectedNeighboringCell(const Cell& source, const Vec3& vDir) const;
    const ICell* GetCell(const Vec3& vPoint) const override;
    // Whether second is one of first's neighbours (never first itself).
    bool IsNeighboring(const ICell& first, const ICell& second) const override;

    GridSerializeWrapper ToSerialize() const;
    // Rebuilds the grid from a file record. Negative sizes, a short cell
    // list, more than kMaxCells cells or a radius that is negative or not
    // finite throw GridFormatError and leave the grid as it was.
    void FromSerialize(const GridSerializeWrapper& wrapper);

    // Failures throw (XmlFileError, GridFormatError); the grid is unchanged.
    // Save refuses a file over kMaxFileBytes, which Load would refuse.
    bool Save(const std::string& strFileName) const override;
    bool Load(const std::string& strFileName) override;

    // The grid file's record from XML text.
    static GridSerializeWrapper ParseXml(const std::string& text);

private:
    void Swap(Grid& other) noexcept;

    std::vector<Cell> m_arCells;  // column-major, see Cells()
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_cellSize = 0.0f;
    Vec3 m_pos;
};

}  // namespace MMO::Common::World
