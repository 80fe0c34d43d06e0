#include "database/rules/TimePriceFunc.h"

#include "database/rules/RuleMath.h"

namespace MMO::DbProxy::StaticData {

int32_t TimePriceFunc::CalcEndPrice(int32_t time2End) {
    if (time2End <= 0) return 1;
    size_t i = 0;
    for (;; ++i) {
        if (i + 1 >= POINTS.size()) return POINTS.back().price;
        if (POINTS[i + 1].time > time2End) break;
    }
    const Point& a = POINTS[i];
    const Point& b = POINTS[i + 1];
    // Each step rounded to float, as the servers compute it; times above 2^24
    // already round before the division.
    float q = float(time2End - a.time) / float(b.time - a.time);
    float r = q * float(b.price - a.price);
    r = r + float(a.price);
    return RuleMath::TruncToInt(r);
}

int32_t TimePriceFunc::CalcEndPrice(int32_t fullTime, int32_t timePassed) {
    // The difference of two ints may leave the int range; anything past the
    // curve's end prices the same.
    int64_t left = int64_t(fullTime) - int64_t(timePassed);
    if (left <= 0) return 1;
    if (left > INT32_MAX) left = INT32_MAX;
    return CalcEndPrice(int32_t(left));
}

}  // namespace MMO::DbProxy::StaticData
