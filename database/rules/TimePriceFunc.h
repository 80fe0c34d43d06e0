#pragma once
// Hard-currency price of finishing a timed action (an upgrade, a box) now,
// from the seconds left, along a fixed piecewise-linear curve.
#include <array>
#include <cstdint>

namespace MMO::DbProxy::StaticData {

class TimePriceFunc {
public:
    struct Point {
        int32_t time;   // seconds left
        int32_t price;  // hard currency at that point
    };

    // 1 min, 2 and 4 min, 30 min, 1 h, 1, 2, 3 and 7 days, 28, 112 and 336 days.
    static constexpr std::array<Point, 14> POINTS{{{0, 1},
                                                   {1, 1},
                                                   {60, 2},
                                                   {120, 3},
                                                   {240, 4},
                                                   {1800, 7},
                                                   {3600, 10},
                                                   {86400, 100},
                                                   {172800, 150},
                                                   {259200, 175},
                                                   {604800, 275},
                                                   {2419200, 700},
                                                   {9676800, 2000},
                                                   {29030400, 3600}}};

    // Price with time2End seconds left: 1 at or below 0 s, the last price at
    // or beyond the last point, linear in single precision in between.
    static int32_t CalcEndPrice(int32_t time2End);
    // The same for a timer of fullTime seconds of which timePassed have gone.
    static int32_t CalcEndPrice(int32_t fullTime, int32_t timePassed);
};

}  // namespace MMO::DbProxy::StaticData
