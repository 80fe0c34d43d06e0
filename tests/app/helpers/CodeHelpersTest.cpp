/*
 * Checks small helper functions and types: callback wrappers, collection helpers, enum parsing,
 * day and time calculation, stream reading, an observable value and a weak pointer. Tests on the
 * Helpers fixture run with a test context made current for their whole length, so what a helper
 * logs can be read back from t.log and the clock it reads can be set through t.wall. The day
 * number tests take their cases from a table and build the same pair of context and scope for each
 * case. Failures are mostly checked by exact message, so a changed wording breaks a test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/helpers/CallSafeAction.h"
#include "app/helpers/GeneralExtensions.h"
#include "app/helpers/PropValue.h"
#include "app/helpers/WPtr.h"
#include "engine/core/EngineContext.h"
#include "engine/core/FramePhase.h"
#include "tests/support/engine/TestContext.h"

using namespace Utils;
using Oradun::Engine::CurrentContextScope;
using Oradun::Engine::EFramePhase;
using Oradun::Engine::ELogType;

namespace {

struct Helpers : ::testing::Test {
    RcTest::TestContext t;
    // The scope is built from t.ctx, so t must stay declared first; it is then also destroyed
    // last, after the scope has ended.
    CurrentContextScope scope{t.ctx};
};

TEST_F(Helpers, SafeInvokeCallsEveryHandlerAndLogsTheThrow) {
    CallSafeAction<int> loaded;
    std::vector<int> seen;
    loaded.Add([&](int v) { seen.push_back(v); }, "Loader", "OnFirst");
    // The throwing handler stands between two working ones, so seen being {4, 40} proves that the
    // throw stopped neither the handler before it nor the one after. The two strings given to Add
    // come back in the log as "HangarScreen.OnLoaded".
    loaded.Add([](int) { throw std::runtime_error("asset missing"); }, "HangarScreen", "OnLoaded");
    loaded.Add([&](int v) { seen.push_back(v * 10); }, "Loader", "OnThird");
    loaded.SafeInvoke(4);
    EXPECT_EQ(seen, (std::vector<int>{4, 40}));
    // ASSERT rather than EXPECT, because the next check indexes the first log line.
    ASSERT_EQ(t.log.Count(ELogType::Error), 1u);
    EXPECT_EQ(t.log.Lines()[0].message, "CallSafeAction exception proc:HangarScreen.OnLoaded :asset missing");
    CallSafeAction<int> none;
    none.SafeInvoke(1);  // no handlers: nothing
}

TEST_F(Helpers, SafeCallFamily) {
    std::function<void()> missing;
    GeneralExtensions::SafeCall(missing);
    GeneralExtensions::SafeCallMethod(missing);
    std::function<void(int)> missing1;
    GeneralExtensions::SafeCall(missing1, 1);
    GeneralExtensions::SafeCall(std::function<void()>([] { throw std::runtime_error("bad hit"); }));
    // The two-argument call sets sum to 2 + 3 = 5 and Call then adds 10, giving 15. Call with the
    // empty function must leave it alone.
    int sum = 0;
    GeneralExtensions::SafeCall(std::function<void(int, int)>([&](int a, int b) { sum = a + b; }), 2, 3);
    GeneralExtensions::Call(std::function<void(int)>([&](int a) { sum += a; }), 10);
    GeneralExtensions::Call(missing1, 10);
    EXPECT_EQ(sum, 15);
    // Four calls above get an empty function, yet a single warning is expected. It precedes the
    // error from the throwing callback, so it comes from one of the three calls made before the
    // throw, and Call with an empty function stays silent.
    ASSERT_EQ(t.log.Lines().size(), 2u);
    EXPECT_EQ(t.log.Lines()[0].type, ELogType::Warning);
    EXPECT_EQ(t.log.Lines()[0].message, "Null callback");
    EXPECT_EQ(t.log.Lines()[1].type, ELogType::Error);
    EXPECT_EQ(t.log.Lines()[1].message, "Exception in callback: bad hit");
}

TEST_F(Helpers, CollectionHelpers) {
    const std::vector<int> v{1, 2, 3};
    EXPECT_TRUE(GeneralExtensions::HasAny(v, [](int x) { return x > 2; }));
    EXPECT_FALSE(GeneralExtensions::HasAny(v, [](int x) { return x > 3; }));
    EXPECT_EQ(GeneralExtensions::Map(v, [](int x) { return std::to_string(x); }),
              (std::vector<std::string>{"1", "2", "3"}));
    // The callback takes the element first and the accumulator second, and the fold runs from the
    // front: ">" becomes ">1", ">12", then ">123".
    EXPECT_EQ(GeneralExtensions::Reduce(v, std::string(">"),
                                        [](int x, std::string acc) { return acc + std::to_string(x); }),
              ">123");
    // Typed std::function objects are needed here, since a lambda cannot be empty. The try blocks
    // catch by hand instead of using EXPECT_THROW because the parameter name inside the exception
    // is checked too.
    std::function<bool(int)> noFunc;
    std::function<int(int)> noProvider;
    try {
        GeneralExtensions::HasAny(v, noFunc);
        FAIL();
    } catch (const ArgumentNullError& e) {
        EXPECT_EQ(e.ParamName(), "func");
    }
    try {
        GeneralExtensions::Map(v, noProvider);
        FAIL();
    } catch (const ArgumentNullError& e) {
        EXPECT_EQ(e.ParamName(), "provider");
    }
    std::function<int(int, int)> noReduce;
    EXPECT_THROW(GeneralExtensions::Reduce(v, 0, noReduce), ArgumentNullError);

    std::vector<int> list{7, 8};
    // Last leaves the element in place, so the first PopLast still returns 8. Once 8 and 7 are
    // gone, both report an empty list as nullopt instead of throwing.
    EXPECT_EQ(GeneralExtensions::Last(list), 8);
    EXPECT_EQ(GeneralExtensions::PopLast(list), 8);
    EXPECT_EQ(GeneralExtensions::PopLast(list), 7);
    EXPECT_EQ(GeneralExtensions::PopLast(list), std::nullopt);
    EXPECT_EQ(GeneralExtensions::Last(list), std::nullopt);

    struct Robot {
        int hp = 5;
    };
    Robot robot;
    const Robot* none = nullptr;
    EXPECT_EQ(GeneralExtensions::With(&robot, [](const Robot* r) { return r->hp; }), 5);
    // The lambda would dereference the null pointer, so With must skip it and return 0, not the
    // member's default of 5.
    EXPECT_EQ(GeneralExtensions::With(none, [](const Robot* r) { return r->hp; }), 0);
}

TEST_F(Helpers, TryParseEnum) {
    EXPECT_EQ(GeneralExtensions::TryParseEnum("Render", EFramePhase::None), EFramePhase::Render);
    // Names match by exact case. An unknown or empty name quietly gives the fallback; the log
    // stays empty up to this point.
    EXPECT_EQ(GeneralExtensions::TryParseEnum("render", EFramePhase::None), EFramePhase::None);
    EXPECT_EQ(GeneralExtensions::TryParseEnum("", EFramePhase::Timers), EFramePhase::Timers);
    EXPECT_EQ(t.log.Lines().size(), 0u);
    // A type that is not an enum also returns the fallback, but this case is logged with the
    // type's name.
    EXPECT_EQ(GeneralExtensions::TryParseEnum("Render", 7), 7);
    ASSERT_EQ(t.log.Lines().size(), 1u);
    EXPECT_EQ(t.log.Lines()[0].message, "Trying to parse enum to NOT a enum type int");
}

struct DayCase {
    const char* name;
    int year, month, day, hour;
    Oradun::Vorb::DateTime::Kind kind;
    // Offset of local time from UTC that the test clock reports. It matters for Local dates; the
    // Unspecified case sets it to show that it is ignored there.
    int32_t offsetSeconds;
    int32_t expected;
};

class DayNumber : public ::testing::TestWithParam<DayCase> {};

TEST_P(DayNumber, CountsFromFiveOClockUtc) {
    const DayCase& c = GetParam();
    RcTest::TestContext t;
    CurrentContextScope scope(t.ctx);
    // Must be set before the day number is computed, because a Local date is converted with this
    // offset.
    t.wall->SetLocalOffsetSeconds(c.offsetSeconds);
    Oradun::Vorb::DateTime d = Oradun::Vorb::DateTime::FromDate(c.year, c.month, c.day, c.kind);
    // FromDate gives midnight of the day, so the hour is added in ticks.
    d.ticks += int64_t(c.hour) * 3600 * Oradun::Vorb::DateTime::TicksPerSecond;
    EXPECT_EQ(GeneralExtensions::GetMultiplayerDayNumber(d), c.expected);
}

using K = Oradun::Vorb::DateTime::Kind;
// Day 0 begins on 2015-01-01 at 05:00 UTC and the number is the count of whole 24-hour spans since
// then. At UTC-5, local midnight on January 2 is 05:00 UTC, so it is already day 1. Midnight UTC
// on January 1 lies 5 hours before the start, and -5/24 truncates to 0, not -1; two full days
// before gives -2.
const DayCase kDayCases[] = {
    {"DayZero", 2015, 1, 1, 5, K::Utc, 0, 0},
    {"JustBeforeTheTurn", 2015, 1, 2, 4, K::Utc, 0, 0},
    {"AtTheTurn", 2015, 1, 2, 5, K::Utc, 0, 1},
    {"AYearLater", 2016, 1, 1, 5, K::Utc, 0, 365},
    {"UnspecifiedCountsAsUtc", 2015, 1, 2, 5, K::Unspecified, 3 * 3600, 1},
    // 08:00 local at UTC+3 is 05:00 UTC: the same day number as in London.
    {"LocalEastOfUtc", 2015, 1, 2, 8, K::Local, 3 * 3600, 1},
    {"LocalEastBeforeTheTurn", 2015, 1, 2, 7, K::Local, 3 * 3600, 0},
    {"LocalWestOfUtc", 2015, 1, 2, 0, K::Local, -5 * 3600, 1},
    {"BeforeDayZeroTruncatesTowardZero", 2015, 1, 1, 0, K::Utc, 0, 0},
    {"LongBefore", 2014, 12, 30, 5, K::Utc, 0, -2},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(GeneralExtensions, DayNumber, ::testing::ValuesIn(kDayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Helpers, MakeTimeIsLocalSecondsFromNow) {
    t.wall->SetUtc(Oradun::Vorb::DateTime::FromDate(2020, 5, 1).ticks);
    t.wall->SetLocalOffsetSeconds(2 * 3600);
    // With UTC at midnight and an offset of two hours, 90 seconds from now is 02:01:30 local time,
    // that is 7290 seconds past the UTC ticks.
    const Oradun::Vorb::DateTime d = GeneralExtensions::MakeTime(90);
    EXPECT_EQ(d.kind, Oradun::Vorb::DateTime::Kind::Local);
    EXPECT_EQ(d.ticks, Oradun::Vorb::DateTime::FromDate(2020, 5, 1).ticks +
                           (2 * 3600 + 90) * Oradun::Vorb::DateTime::TicksPerSecond);
}

TEST_F(Helpers, StreamReads) {
    EXPECT_TRUE(GeneralExtensions::ReadFully(nullptr).empty());
    std::istringstream in(std::string("abc"));
    in.get();  // the whole content, wherever the stream stands
    EXPECT_EQ(GeneralExtensions::ReadFully(&in), (std::vector<uint8_t>{'a', 'b', 'c'}));
    // Same string buffer, but the stream object is a plain std::istream. ReadFully goes by the
    // stream's type and throws here.
    std::istream other(in.rdbuf());
    try {
        GeneralExtensions::ReadFully(&other);
        FAIL();
    } catch (const HelperError& e) {
        EXPECT_STREQ(e.what(), "You can remove this exception, but BEWARE: this code branch was not tested");
    }

    std::istringstream six(std::string(6000, 'x'));
    try {
        // The message reports what really arrived, 6000 bytes, next to the 10000 asked for.
        GeneralExtensions::ForcedReadBytes(&six, 10000);
        FAIL();
    } catch (const HelperError& e) {
        EXPECT_STREQ(e.what(), "Not enough data in stream to read. Required 10000, available 6000");
    }
    std::istringstream exact(std::string(5000, 'y'));
    EXPECT_EQ(GeneralExtensions::ForcedReadBytes(&exact, 5000).size(), 5000u);
    // A count of zero or less gives an empty result even for a null stream, while a positive count
    // on a null stream throws.
    EXPECT_TRUE(GeneralExtensions::ForcedReadBytes(nullptr, 0).empty());
    EXPECT_TRUE(GeneralExtensions::ForcedReadBytes(&exact, -3).empty());
    try {
        GeneralExtensions::ForcedReadBytes(nullptr, 12);
        FAIL();
    } catch (const HelperError& e) {
        EXPECT_STREQ(e.what(), "Null stream to read 12 bytes from");
    }
    // A hostile count allocates only what arrives.
    std::istringstream tiny(std::string("zz"));
    // The cast comes before the shift because shifting a 32-bit int by 40 is undefined.
    EXPECT_THROW(GeneralExtensions::ForcedReadBytes(&tiny, int64_t(1) << 40), HelperError);
}

TEST_F(Helpers, PropValueCallsListenersOnEverySet) {
    PropValue<int> hp(3);
    std::vector<int> seen;
    // The final true makes the listener receive the current value at once, which is where the
    // leading 3 in seen comes from.
    auto sub = hp.AddListener([&](const int& v) { seen.push_back(v); }, true);
    hp.SetValue(5);
    hp.SetValue(5);  // unchanged: still raised
    hp.RemoveListener(sub);
    hp.SetValue(6);
    EXPECT_EQ(seen, (std::vector<int>{3, 5, 5}));
    EXPECT_EQ(hp.Value(), 6);
}

// The virtual destructor makes Pool polymorphic, which a run-time checked downcast to a derived
// pool requires.
struct Pool {
    virtual ~Pool() = default;
};
struct BulletPool : Pool {};
struct EffectPool : Pool {};

TEST_F(Helpers, WeakPointerDoesNotKeepTheTarget) {
    auto pool = std::make_shared<BulletPool>();
    // The shared pointer from the cast is a temporary that dies with this statement, so pool stays
    // the sole owner and its reset ends the object.
    WPtr<Pool> weak(std::static_pointer_cast<Pool>(pool));
    EXPECT_EQ(weak.Obj().get(), pool.get());
    EXPECT_EQ(weak.Cast<BulletPool>().Obj().get(), pool.get());
    // A live target of the wrong type throws; after the target is gone, the same cast gives an
    // empty pointer instead.
    EXPECT_THROW(weak.Cast<EffectPool>(), std::bad_cast);
    pool.reset();
    EXPECT_EQ(weak.Obj(), nullptr);
    EXPECT_EQ(weak.Cast<EffectPool>().Obj(), nullptr);
}

TEST_F(Helpers, MemberwiseCloneCopies) {
    struct Row {
        int a = 1;
        std::string b = "x";
    };
    auto row = std::make_shared<Row>();
    // Changed from the default so that the check tells a copy of the current values from a freshly
    // constructed Row.
    row->a = 9;
    auto copy = GeneralExtensions::MemberwiseClone(row);
    EXPECT_NE(copy, row);
    EXPECT_EQ(copy->a, 9);
    EXPECT_EQ(GeneralExtensions::MemberwiseClone(std::shared_ptr<Row>()), nullptr);
}

}  // namespace
