#pragma once
// The constant form of the built-in rows: each row is its columns' cells in
// record order, and FillTable turns a table's cells into shared rows. Keeping
// the rows as data (not one statement per column) keeps the generated source
// quick to compile.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "base/OrderedMap.h"
#include "database/ContentRows.h"

namespace MMO::DbProxy::StaticData::Builtin {

// One column of one row: absent, or a value of the column's type.
struct Cell {
    enum Kind : uint8_t { Absent, Int, UInt, Float, Text };
    Kind kind = Absent;
    int64_t i = 0;  // Int and UInt values
    float f = 0.0f;
    const char* s = nullptr;
};

constexpr Cell N() {
    return {};
}
constexpr Cell I(int32_t v) {
    return {Cell::Int, v, 0.0f, nullptr};
}
constexpr Cell U(uint32_t v) {
    return {Cell::UInt, v, 0.0f, nullptr};
}
constexpr Cell F(float v) {
    return {Cell::Float, 0, v, nullptr};
}
constexpr Cell S(const char* v) {
    return {Cell::Text, 0, 0.0f, v};
}

// The generator checks every cell's kind against its column; a mismatch here
// means the generated source and the records went out of step.
[[noreturn]] inline void WrongCell() {
    throw std::logic_error("built-in cell does not match its column");
}

// A present cell becomes a new value object (value, not null); an absent one
// leaves the column absent.
inline void SetColumn(VInt& col, const Cell& c) {
    if (c.kind == Cell::Absent) return;
    if (c.kind != Cell::Int) WrongCell();
    col = Zoz2Od::MakeInt(static_cast<int32_t>(c.i));
}
inline void SetColumn(VUInt& col, const Cell& c) {
    if (c.kind == Cell::Absent) return;
    if (c.kind != Cell::UInt) WrongCell();
    col = Zoz2Od::MakeUInt(static_cast<uint32_t>(c.i));
}
inline void SetColumn(VFloat& col, const Cell& c) {
    if (c.kind == Cell::Absent) return;
    if (c.kind != Cell::Float) WrongCell();
    col = Zoz2Od::MakeFloat(c.f);
}
inline void SetColumn(VString& col, const Cell& c) {
    if (c.kind == Cell::Absent) return;
    if (c.kind != Cell::Text) WrongCell();
    col = Zoz2Od::MakeString(c.s);
}

// Inserts the rows of cells (row after row, each the record's column count)
// under their first column, in order.
template <class Row, std::size_t Count>
void FillTable(Oradun::Vorb::OrderedMap<int64_t, std::shared_ptr<const Row>>& table,
               const Cell (&cells)[Count]) {
    constexpr std::size_t columns = std::tuple_size_v<decltype(Row::VorbMembers())>;
    static_assert(columns > 0 && Count % columns == 0, "cells must make whole rows");
    for (std::size_t first = 0; first < Count; first += columns) {
        auto row = std::make_shared<Row>();
        std::size_t at = first;
        std::apply([&](const auto&... m) { (SetColumn(m.Ref(*row), cells[at++]), ...); }, Row::VorbMembers());
        table.Add(cells[first].i, std::move(row));
    }
}

}  // namespace MMO::DbProxy::StaticData::Builtin
