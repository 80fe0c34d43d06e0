#include "model/operations/catalog/OperationCatalogue.h"

#include <exception>

namespace MMO::Common::Operations {

namespace {

// A default record written, read back as its own type and written again
// gives the same bytes.
bool RoundTrips(const OperationData& record) {
    const std::vector<uint8_t> once = record.To();
    return record.ReadSameType(once, 0)->To() == once;
}

}  // namespace

std::vector<std::string> CheckOperationCatalogue() {
    std::vector<std::string> problems;
    for (const auto& e : kOperationTable) {
        if (!e.HasOperation()) continue;
        const std::string name(e.name);
        try {
            const EType reported = e.create()->OpType();
            if (reported != e.code)
                problems.push_back(name + " reports code " + std::to_string(static_cast<int>(reported)) +
                                   ", filed under " + std::to_string(static_cast<int>(e.code)));
            if (!RoundTrips(*e.newRequest())) problems.push_back(name + ".Request does not round-trip");
            if (!RoundTrips(*e.newResponse())) problems.push_back(name + ".Response does not round-trip");
        } catch (const std::exception& ex) {
            problems.push_back(name + ": " + ex.what());
        }
    }
    return problems;
}

}  // namespace MMO::Common::Operations
