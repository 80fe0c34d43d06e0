#pragma once
// Column reads and float-to-int conversions shared by the economy rules.
// Rows that arrive from a server may lack columns, so every read says what an
// absent column means instead of dereferencing it.
#include <cstdint>

#include "database/ContentRows.h"

namespace MMO::DbProxy::StaticData::RuleMath {

// The column's value (whatever its null flag says), or `absent` when the
// column is missing.
inline int32_t Int(const VInt& c, int32_t absent = 0) {
    return c ? c->Value() : absent;
}
inline float Float(const VFloat& c, float absent = 0.0f) {
    return c ? c->Value() : absent;
}

// Truncation toward zero that saturates at the int32 range; NaN gives 0.
// A plain cast of an out-of-range float is undefined.
inline int32_t TruncToInt(float v) {
    if (v != v) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace MMO::DbProxy::StaticData::RuleMath
