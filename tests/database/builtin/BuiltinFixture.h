#pragma once
// One container filled with the built-in rows and indexed, built once for all
// tests of this folder. It is not StaticDb's live container, which other tests
// replace tables of.
#include <cstdint>
#include <string>

#include "database/Data.h"
#include "database/builtin/BuiltinRows.h"

namespace BuiltinTest {

namespace SD = MMO::DbProxy::StaticData;

inline const SD::Data& Builtin() {
    static const SD::Data* data = [] {
        auto* d = new SD::Data();
        SD::FillBuiltinRows(*d);
        d->IndexUpgradeTables();
        return d;
    }();
    return *data;
}

// Keys of a table in iteration order.
template <class Map>
std::vector<int64_t> Keys(const Map& table) {
    std::vector<int64_t> keys;
    for (const auto& entry : table) keys.push_back(entry.first);
    return keys;
}

inline std::vector<int64_t> Range(int64_t first, int64_t last) {
    std::vector<int64_t> v;
    for (int64_t i = first; i <= last; ++i) v.push_back(i);
    return v;
}

// The text of a present text column.
template <class Col>
const std::string& Text(const Col& col) {
    return col->Value().value();
}

}  // namespace BuiltinTest
