#pragma once
// A random source over the standard Mersenne twister, seeded by the caller.
#include <cstdint>
#include <random>

#include "database/rules/IRandomSource.h"

namespace MMO::DbProxy::StaticData {

class StdRandomSource : public IRandomSource {
public:
    explicit StdRandomSource(uint32_t seed) : m_gen(seed) {}
    int32_t Next(int32_t minValue, int32_t maxValue) override {
        if (maxValue <= minValue) return minValue;
        return std::uniform_int_distribution<int32_t>(minValue, maxValue - 1)(m_gen);
    }

private:
    std::mt19937 m_gen;
};

}  // namespace MMO::DbProxy::StaticData
