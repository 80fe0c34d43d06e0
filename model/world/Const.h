#pragma once
// Named float constants of the shared math. PI is the five-decimal value the
// servers use, not float(pi): keep it so angles agree bit for bit.
#include <limits>

namespace MMO::Common {

struct Const {
    static constexpr float Deg2Rad = 0.0174533f;
    static constexpr float Rad2Deg = 57.2958f;
    static constexpr float PI = 3.14159f;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
};

// Carries nothing; kept so that the shared vocabulary has the same types on
// both ends.
class Constants {};

}  // namespace MMO::Common
