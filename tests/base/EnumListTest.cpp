// The enum list facility and the scope guard shared by every layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "base/EnumList.h"
#include "base/ScopeExit.h"

namespace EnumListTestNs {
// The values skip 2 to 4 and include a negative one, so lookups cannot treat the value as an
// index.
#define RC_TEST_GAPPED_LIST(X) X(Zero, 0) X(One, 1) X(Five, 5) X(Negative, -2)
RC_ENUM(EGapped, int32_t, RC_TEST_GAPPED_LIST)

struct Holder {
#define RC_TEST_NESTED_LIST(X) X(A, 10) X(B, 20)
    RC_ENUM_DECLARE(ENested, uint8_t, RC_TEST_NESTED_LIST)
};
// The enum is declared inside the class, but its free functions have to be defined at namespace
// scope, hence the separate macro over the same list.
RC_ENUM_FUNCTIONS(Holder::ENested, RC_TEST_NESTED_LIST)
}  // namespace EnumListTestNs

using namespace EnumListTestNs;

TEST(EnumList, ValuesNamesAndGaps) {
    static_assert(static_cast<int32_t>(EGapped::Five) == 5);
    static_assert(EnumName(EGapped::Negative) == "Negative");
    static_assert(Oradun::Enums::Entries<EGapped>().size() == 4);
    // 3 falls into the gap, so it has an empty name and counts as undefined.
    EXPECT_EQ(EnumName(static_cast<EGapped>(3)), "");
    EXPECT_FALSE(EnumDefined(static_cast<EGapped>(3)));
    EXPECT_TRUE(EnumDefined(EGapped::Zero));
    EXPECT_EQ(Oradun::Enums::NameOr(static_cast<EGapped>(9), "?"), "?");
    EXPECT_EQ(EnumName(Holder::ENested::B), "B");
    // Entries keep the order of the list, so index 1 is B with value 20.
    EXPECT_EQ(static_cast<int>(Oradun::Enums::Entries<Holder::ENested>()[1].value), 20);
}

TEST(ScopeExit, RunsOnReturnAndThrowUnlessReleased) {
    int runs = 0;
    {
        Oradun::ScopeExit g([&] { ++runs; });
    }
    EXPECT_EQ(runs, 1);
    try {
        Oradun::ScopeExit g([&] { ++runs; });
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(runs, 2);
    {
        Oradun::ScopeExit g([&] { ++runs; });
        // A released guard does nothing at scope end, so runs stays at 2.
        g.Release();
    }
    EXPECT_EQ(runs, 2);
}

TEST(ScopeExit, ACleanupErrorPropagatesUnlessAnotherIsUnwinding) {
    auto failingCleanup = [] { throw std::logic_error("cleanup"); };
    EXPECT_THROW({ Oradun::ScopeExit g(failingCleanup); }, std::logic_error);
    try {
        Oradun::ScopeExit g(failingCleanup);
        // The cleanup throws while this error is unwinding. Letting a second exception leave the
        // destructor would call std::terminate, so the guard drops its own and "work" arrives.
        throw std::runtime_error("work");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "work");
    }
}
