#pragma once
// Deep copy of a row: a new row whose present columns are new value objects
// with the same value and flag; absent columns stay absent. Rules that need
// changed values work on such a copy, never on a stored row.
#include <memory>
#include <tuple>
#include <type_traits>

namespace MMO::DbProxy::StaticData {

template <class Row>
std::shared_ptr<Row> DeepCopy(const Row& row) {
    auto copy = std::make_shared<Row>();
    std::apply(
        [&](const auto&... member) {
            auto one = [&](const auto& m) {
                const auto& src = m.Get(row);
                using Value = std::remove_const_t<typename std::remove_cvref_t<decltype(src)>::element_type>;
                if (src) m.Ref(*copy) = std::make_shared<Value>(*src);
            };
            (one(member), ...);
            (void)one;
        },
        Row::VorbMembers());
    return copy;
}

}  // namespace MMO::DbProxy::StaticData
