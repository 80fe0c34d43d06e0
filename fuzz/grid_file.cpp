// Parses arbitrary text as a hex-grid file and builds a grid from it. A bad
// file must be refused with an error and leave the grid as it was.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "model/world/Grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace MMO::Common::World;
    static Grid grid = [] {
        Grid g;
        g.FromSerialize(Grid::ParseXml(
            "<GridSerializeWrapper width=\"1\" height=\"1\" radius=\"1\"><cells>"
            "<CellSerializeWrapper t=\"0\" h=\"0\" /></cells></GridSerializeWrapper>"));
        return g;
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    auto before = grid.ToSerialize();
    try {
        grid.FromSerialize(Grid::ParseXml(text));
    } catch (const std::runtime_error&) {
        if (!(grid.ToSerialize() == before)) std::abort();  // a failed load changed the grid
    }
    return 0;
}
