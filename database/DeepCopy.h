#pragma once
// Deep copy of a row: a new row with the same columns. Columns hold their
// values in place, so a copy shares nothing with its source. Rules that need
// changed values work on such a copy, never on a stored row.
#include <memory>

namespace MMO::DbProxy::StaticData {

template <class Row>
std::shared_ptr<Row> DeepCopy(const Row& row) {
    return std::make_shared<Row>(row);
}

}  // namespace MMO::DbProxy::StaticData
