// Parses arbitrary text as a hex-grid file and builds a grid from it. A bad
// file must be refused with an error and leave the grid as it was.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "model/world/Grid.h"

namespace {

// Bit-for-bit, so that a NaN height (a valid XML float) equals itself.
bool Same(const MMO::Common::World::GridSerializeWrapper& a,
          const MMO::Common::World::GridSerializeWrapper& b) {
    if (a.width != b.width || a.height != b.height || a.cells.size() != b.cells.size() ||
        std::bit_cast<uint32_t>(a.radius) != std::bit_cast<uint32_t>(b.radius))
        return false;
    for (size_t i = 0; i < a.cells.size(); ++i)
        if (a.cells[i].t != b.cells[i].t ||
            std::bit_cast<uint32_t>(a.cells[i].h) != std::bit_cast<uint32_t>(b.cells[i].h))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace MMO::Common::World;
    static Grid grid = [] {
        Grid g;
        g.FromSerialize(
            Grid::ParseXml("<GridSerializeWrapper width=\"1\" height=\"1\" radius=\"1\"><cells>"
                           "<CellSerializeWrapper t=\"0\" h=\"0\" /></cells></GridSerializeWrapper>"));
        return g;
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    auto before = grid.ToSerialize();
    try {
        grid.FromSerialize(Grid::ParseXml(text));
    } catch (const std::runtime_error&) {
        if (!Same(grid.ToSerialize(), before)) std::abort();  // a failed load changed the grid
    }
    return 0;
}
