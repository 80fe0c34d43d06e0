#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/EngineContext.h"

using namespace Oradun::Engine;

namespace {

struct Counted {
    explicit Counted(int v) : value(v) { ++made; }
    int value;
    static inline int made = 0;
};

}  // namespace

// A module made from arguments is made once: a second one is refused before
// it is built, and the first stays.
TEST(ContextModules, EmplaceRefusesASecondModuleOfTheType) {
    EngineContext ctx;
    Counted::made = 0;
    EXPECT_EQ(ctx.FindModule<Counted>(), nullptr);
    Counted& first = ctx.Emplace<Counted>(1);
    EXPECT_THROW(ctx.Emplace<Counted>(2), std::logic_error);
    EXPECT_EQ(Counted::made, 1);
    EXPECT_EQ(ctx.FindModule<Counted>(), &first);
    EXPECT_EQ(ctx.FindModule<Counted>()->value, 1);
}
