#pragma once
// Records of the hex-grid file.
#include <cstdint>
#include <vector>

namespace MMO::Common::World {

// One cell: attributes t (ECellType value) and h (height).
struct CellSerializeWrapper {
    int32_t t = 0;
    float h = 0.0f;
    bool operator==(const CellSerializeWrapper&) const = default;
};

// The root: attributes width, height, radius; element cells, row by row
// (item r * width + c is column c, row r).
struct GridSerializeWrapper {
    int32_t width = 0;
    int32_t height = 0;
    float radius = 0.0f;
    std::vector<CellSerializeWrapper> cells;
    bool operator==(const GridSerializeWrapper&) const = default;
};

}  // namespace MMO::Common::World
