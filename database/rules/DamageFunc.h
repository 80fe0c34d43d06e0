#pragma once
// A damage fall-off curve held as data: y is the damage factor over a
// normalised argument x. Nothing evaluates it yet.
#include <array>

namespace MMO::DbProxy::StaticData {

class DamageFunc {
public:
    struct Point {
        float x;
        float y;
    };

    static constexpr std::array<Point, 7> DEFAULT_POINTS{{{0.0f, 1.0f},
                                                          {0.25f, 0.95f},
                                                          {0.4f, 0.85f},
                                                          {0.5f, 0.7f},
                                                          {0.6f, 0.4f},
                                                          {0.75f, 0.3f},
                                                          {1.0f, 0.2f}}};
};

}  // namespace MMO::DbProxy::StaticData
