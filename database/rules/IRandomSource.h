#pragma once
// The random numbers a rule draws, passed in by its caller so that tests can
// script them and servers choose their own generator.
#include <cstdint>

namespace MMO::DbProxy::StaticData {

class IRandomSource {
public:
    virtual ~IRandomSource() = default;
    // A uniformly distributed integer in [minValue, maxValue); callers ask
    // only for non-empty ranges.
    virtual int32_t Next(int32_t minValue, int32_t maxValue) = 0;
};

}  // namespace MMO::DbProxy::StaticData
