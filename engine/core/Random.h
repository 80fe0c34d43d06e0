#pragma once
// The seedable random source of one running client. The generator is our
// own (mt19937 with our own range reduction), so one seed gives the same
// numbers on every standard library.
#include <cstdint>
#include <random>

namespace Oradun::Engine {

class Random {
public:
    explicit Random(uint32_t seed = 5489u) : m_gen(seed) {}

    void InitState(uint32_t seed) { m_gen.seed(seed); }

    // Uniform in [minInclusive, maxExclusive); min when the range is empty.
    int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    // Uniform in [minInclusive, maxInclusive], both ends reachable; a
    // reversed range gives [max, min].
    float Range(float minInclusive, float maxInclusive);
    // Uniform in [0, 1], both ends reachable.
    float Value();
    uint32_t NextUInt() { return uint32_t(m_gen()); }

private:
    std::mt19937 m_gen;
};

}  // namespace Oradun::Engine
