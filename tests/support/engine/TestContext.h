/*
 * Builds an engine context around a manual time source and wall clock that the test keeps handles
 * to, then attaches a log capture and an owner token to it.
 */
#pragma once
// One engine context on virtual time with its log captured, in one line:
//   RcTest::TestContext t;  t.ctx.Loop().RunFrames(3, 0.25f);
#include <memory>

#include "engine/core/EngineContext.h"
#include "engine/core/LogCapture.h"

namespace RcTest {

struct TestContext {
    explicit TestContext(uint32_t seed = 1) : ctx(Options(seed, time, wall)) {}

    // Members initialize in declaration order: both clocks must exist before ctx receives them
    // through Options, and log and owner need a finished ctx, which outlives them on destruction.
    std::shared_ptr<Oradun::Engine::ManualTimeSource> time =
        std::make_shared<Oradun::Engine::ManualTimeSource>();
    std::shared_ptr<Oradun::Engine::ManualWallClock> wall =
        std::make_shared<Oradun::Engine::ManualWallClock>();
    Oradun::Engine::EngineContext ctx;
    Oradun::Engine::LogCapture log{ctx.Log()};
    Oradun::Engine::OwnerToken owner{ctx};

private:
    static Oradun::Engine::EngineContext::Options Options(
        uint32_t seed, std::shared_ptr<Oradun::Engine::ManualTimeSource> t,
        std::shared_ptr<Oradun::Engine::ManualWallClock> w) {
        Oradun::Engine::EngineContext::Options o;
        o.time = std::move(t);
        o.wall = std::move(w);
        o.seed = seed;
        return o;
    }
};

}  // namespace RcTest
