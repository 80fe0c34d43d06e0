// The hangar's weapon parameter texts over the built-in weapons and over
// hand-made rows, and under a decimal-comma locale.
#include <gtest/gtest.h>

#include <locale>
#include <stdexcept>

#include "database/StaticDb.h"
#include "database/rules/WeaponRoleParams.h"
#include "tests/database/rules/RulesFixture.h"

namespace {

using namespace RulesFixture;
using MMO::Common::EWeaponParamType;
using MMO::Common::WeaponRoleParams;
using MMO::DbProxy::StaticDb;
using P = EWeaponParamType;

// Checks the texts that describe a weapon: names, values at an upgrade level and the preview for
// an upgrade row. A value is worked out from a weapon row, its bullet row and the upgrade level;
// the params object looks up upgrade and damage type rows in its container, which is the built-in
// one by default. The built-in tests pin real rows, and Synthetic supplies a plain weapon that
// single cases bend towards one branch. Numbers follow the global locale, which the last test
// swaps and restores.
TEST(WeaponRoleParams, Names) {
    WeaponRoleParams params;
    const char* names[] = {"Power",    "Fire rate",   "Reload time", "Range",
                           "Capacity", "Damage type", "Duration"};
    // Goes through the enum by number, so the order of its members is checked together with the
    // names.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(params.GetParamName(EWeaponParamType(i)), names[i]);
    EXPECT_THROW(params.GetParamName(P::_COUNT), std::out_of_range);
    EXPECT_THROW(params.GetParamName(EWeaponParamType(-1)), std::out_of_range);
    const auto& w = *StaticDb::Instance().weapon->At(1);
    const auto& b = *StaticDb::Instance().bullet->At(1);
    // A bad type is refused for values just as for names, with valid rows passed so that nothing
    // else can be the cause.
    EXPECT_THROW(params.GetValueString(EWeaponParamType(9), w, b, 0), std::out_of_range);
}

TEST(WeaponRoleParams, BuiltinWeapons) {
    struct Case {
        int32_t weapon;
        P type;
        // A level that has taken effect, not the stored form: -3 adds nothing here, while
        // ApplyUpgrades would read it as level 2.
        int32_t level;
        // Weapon 16 shows how power is put together: 866 spread over 5 seconds is 173.2 per second
        // beside the direct 289. At level 8 the row adds 86 and 259, so the text becomes 375 and
        // 1125 / 5 = 225.
        const char* text;
    } cases[] = {
        {1, P::POWER, 0, "125"},
        {1, P::POWER, 3, "133"},
        {1, P::POWER, 18, "180"},
        {1, P::POWER, 19, "125"},  // above the maximum: nothing added
        {1, P::POWER, -3, "125"},
        // 1 / 0.3f * 60 is exactly 200 in single precision, 199.99999 in double.
        {1, P::FIRE_RATE, 0, "200 shot/min"},
        {1, P::RELOAD_TIME, 0, "4.00s"},
        {1, P::RANGE, 0, "400m"},
        {1, P::CAPACITY, 0, "50"},
        {1, P::DAMAGE_TYPE, 0, "KINETIC"},
        {1, P::DURATION, 0, "-"},
        {2, P::POWER, 4, "2250"},
        {2, P::FIRE_RATE, 0, "1.7 shot/min"},  // single shot, once per 35 s reload
        {2, P::DURATION, 0, "3.00s"},
        {4, P::FIRE_RATE, 0, "none"},
        {4, P::RANGE, 0, "to self"},
        {4, P::POWER, 0, "4972"},
        {5, P::FIRE_RATE, 0, "40 shot/min"},
        {5, P::RANGE, 0, "1015m"},
        // 1 / 0.8f * 60 is 75 in single precision, 74.999999 in double.
        {9, P::FIRE_RATE, 0, "75 shot/min"},
        {9, P::POWER, 0, "217 x8"},
        {9, P::RANGE, 0, "165m"},
        {9, P::RELOAD_TIME, 0, "1.20s"},
        {9, P::DAMAGE_TYPE, 0, "EXPLOSION"},
        {11, P::RANGE, 0, "1020m"},
        {14, P::FIRE_RATE, 0, "171 shot/min"},
        {14, P::RELOAD_TIME, 0, "5.50s"},
        {16, P::POWER, 0, "289 + (173.2/5s)"},
        {16, P::POWER, 8, "375 + (225/5s)"},
        {16, P::FIRE_RATE, 0, "240 shot/min"},
        {16, P::DURATION, 0, "5.00s"},
        {16, P::DAMAGE_TYPE, 0, "THERMAL"},
        {18, P::CAPACITY, 0, "-"},
        {18, P::FIRE_RATE, 0, "20 shot/min"},
        {19, P::POWER, 0, "-15%"},
        {19, P::POWER, 5, "-25%"},
        {19, P::FIRE_RATE, 0, "none"},
        {19, P::RELOAD_TIME, 0, "0.00s"},
        {19, P::RANGE, 0, "to self"},
        {19, P::DURATION, 0, "-"},
    };
    WeaponRoleParams params;
    const auto& db = StaticDb::Instance();
    for (const Case& c : cases) {
        const auto& w = *db.weapon->At(c.weapon);
        // The bullet is found through the weapon's own reference, so the two ids need not be
        // equal.
        const auto& b = *db.bullet->At(w.bullet_id->Value());
        EXPECT_EQ(params.GetValueString(c.type, w, b, c.level), c.text)
            << "weapon " << c.weapon << " " << params.GetParamName(c.type) << " level " << c.level;
    }
}

TEST(WeaponRoleParams, BuiltinUpgradeTexts) {
    WeaponRoleParams params;
    const auto& db = StaticDb::Instance();
    // Takes the id of the upgrade row, not a level: the preview works on whichever row it is
    // handed.
    auto text = [&](int32_t weaponId, P type, int32_t rowId) {
        const auto& w = *db.weapon->At(weaponId);
        return params.GetUpgradeAddString(type, w, *db.bullet->At(w.bullet_id->Value()),
                                          *db.weapon_upgrade->At(rowId));
    };
    EXPECT_EQ(text(1, P::POWER, 101), "128");
    // The row adds 37 to the direct 289, giving 326. The bracket holds the new total of the second
    // power, 977, and not the increase over 866.
    EXPECT_EQ(text(16, P::POWER, 1601), "326(+977)");
    // The row's power goes onto the first interactor's time, whatever the weapon's upgrade type,
    // so the same 37 appears here. The 5 seconds shown as this weapon's duration belong to the
    // second interactor and are left out.
    EXPECT_EQ(text(16, P::DURATION, 1601), "37s");
    EXPECT_EQ(text(19, P::POWER, 1901), "-17%");
    // These kinds have no upgrade preview and give an empty text, not a dash.
    for (P quiet : {P::FIRE_RATE, P::RELOAD_TIME, P::RANGE, P::CAPACITY, P::DAMAGE_TYPE})
        EXPECT_EQ(text(16, quiet, 1601), "");
}

// Weapon 5 with three upgrade levels (power 0.5 per level, power2 1 per
// level) over the rows a test fills in.
struct Synthetic {
    SD::Data d;
    SD::weapon w;
    SD::bullet b;

    // Sets up a plain magazine weapon: one ray, one bullet per attack, 100 power and no second
    // interactor. A case then changes just the columns it is about, and columns left unset stay
    // absent.
    Synthetic() {
        for (int32_t level = 1; level <= 3; ++level)
            PutWeaponUpgrade(d, 500 + level, 5, level, 0.5f * float(level), float(level), 10, 60);
        // Without the index the level lookups would find no row, and the upgraded cases would show
        // the plain values.
        d.IndexUpgradeTables();
        Put(d.damage_type, 4, [](SD::damage_type& r) { r.name = Zoz2Od::MakeString("ENERGY"); });
        w.id = I(5);
        w.damage_type_id = I(4);
        w.weapon_upgrade_type_id = I(1);
        // Gives 1 / 0.5 * 60 = 120 shots a minute, as long as the weapon holds more than one
        // bullet.
        w.cooldown = F(0.5f);
        w.reload_time = F(2.0f);
        w.bullets_count = I(30);
        w.rays_per_attack = I(1);
        w.bullets_per_attack = I(1);
        b.power = F(100.0f);
        b.interactor_id = I(1);
    }
    // The weapon and bullet are passed directly and are not in the container, so edits to them
    // need no new index.
    std::string Value(P type, int32_t level = 0) const {
        return WeaponRoleParams(d).GetValueString(type, w, b, level);
    }
};

TEST(WeaponRoleParams, SyntheticValues) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the changes come
        // in through the argument.
        void (*edit)(Synthetic&);
        P type;
        int32_t level;
        // The firing interval has a lower limit: 0.01 s still gives 6000 shots a minute, while
        // 0.009 s counts as no rate. For a magazine weapon the reload time plays no part, so
        // setting it to 0 leaves 120.
        const char* text;
    } cases[] = {
        {"cooldown 0.5", [](Synthetic&) {}, P::FIRE_RATE, 0, "120 shot/min"},
        {"cooldown 0.009", [](Synthetic& s) { s.w.cooldown = F(0.009f); }, P::FIRE_RATE, 0, "none"},
        {"cooldown 0.01", [](Synthetic& s) { s.w.cooldown = F(0.01f); }, P::FIRE_RATE, 0, "6000 shot/min"},
        {"single shot, reload 20",
         [](Synthetic& s) {
             // With a single bullet the reload sets the pace: 60 / 20 is 3.0 a minute. Low rates
             // keep one decimal; the next case, 60 / 2.5, prints as a bare 24.
             s.w.bullets_count = I(1);
             s.w.reload_time = F(20.0f);
         },
         P::FIRE_RATE, 0, "3.0 shot/min"},
        {"single shot, reload 2.5",
         [](Synthetic& s) {
             s.w.bullets_count = I(1);
             s.w.reload_time = F(2.5f);
         },
         P::FIRE_RATE, 0, "24 shot/min"},
        {"single shot, no reload time",
         [](Synthetic& s) {
             // Zero reload time must not be divided by; the rate reads none instead.
             s.w.bullets_count = I(1);
             s.w.reload_time = F(0.0f);
         },
         P::FIRE_RATE, 0, "none"},
        {"single shot, tiny reload time",
         [](Synthetic& s) {
             // 60 / 1e-30 is far beyond the int range, so the rate is held at the largest 32-bit
             // integer instead of overflowing in the conversion.
             s.w.bullets_count = I(1);
             s.w.reload_time = F(1e-30f);
         },
         P::FIRE_RATE, 0, "2147483647 shot/min"},
        {"magazine, no reload time", [](Synthetic& s) { s.w.reload_time = F(0.0f); }, P::FIRE_RATE, 0,
         "120 shot/min"},
        {"4 rays",
         [](Synthetic& s) {
             // Rays are shown as a factor behind the power of one ray and are not multiplied in.
             s.w.rays_per_attack = I(4);
             s.b.power = F(12.5f);
         },
         P::POWER, 0, "12.5 x4"},
        {"3 bullets per attack", [](Synthetic& s) { s.w.bullets_per_attack = I(3); }, P::POWER, 2, "101 x3"},
        {"reload multiplier",
         [](Synthetic& s) {
             // Interactor 12 turns the power into a percentage, so 0.25 reads as 25%.
             s.b.interactor_id = I(12);
             s.b.power = F(0.25f);
         },
         P::POWER, 0, "25%"},
        {"burning",
         [](Synthetic& s) {
             s.b.power = F(50.0f);
             // Interactor 8 in second place adds a burning part, the second power spread over its
             // time: 30 / 3 is 10 per second.
             s.b.interactor2_id = I(8);
             s.b.power2 = F(30.0f);
             s.b.interactor2_time = F(3.0f);
         },
         P::POWER, 0, "50 + (10/3s)"},
        {"burning at level 3",
         [](Synthetic& s) {
             // The row for level 3 holds 1.5 and 3, so the direct part is 51.5 and the burning
             // part (30 + 3) / 3 = 11.
             s.b.power = F(50.0f);
             s.b.interactor2_id = I(8);
             s.b.power2 = F(30.0f);
             s.b.interactor2_time = F(3.0f);
         },
         P::POWER, 3, "51.5 + (11/3s)"},
        {"burning over no time",
         [](Synthetic& s) {
             s.b.power = F(50.0f);
             s.b.interactor2_id = I(8);
             s.b.power2 = F(30.0f);
             // No rate per second exists over zero time, so that number is shown as a dash while
             // the rest of the text stays.
             s.b.interactor2_time = F(0.0f);
         },
         P::POWER, 0, "50 + (-/0s)"},
        {"second interactor not burning", [](Synthetic& s) { s.b.interactor2_id = I(9); }, P::POWER, 1,
         "100.5"},
        {"life-time upgrade: power ignores the row",
         [](Synthetic& s) {
             // Type 2 puts the row's power into the duration, so the power text stays at 100 even
             // at level 3.
             s.w.weapon_upgrade_type_id = I(2);
             s.b.interactor_time = F(2.0f);
         },
         P::POWER, 3, "100"},
        {"life-time upgrade: duration adds it",
         [](Synthetic& s) {
             // Level 3 adds 3 * 0.5 to the 2 seconds, which makes 3.50.
             s.w.weapon_upgrade_type_id = I(2);
             s.b.interactor_time = F(2.0f);
         },
         P::DURATION, 3, "3.50s"},
        {"power upgrade: duration ignores the row", [](Synthetic& s) { s.b.interactor_time = F(2.0f); },
         P::DURATION, 3, "2.00s"},
        {"radius -1", [](Synthetic& s) { s.b.explosion_radius = F(-1.0f); }, P::RANGE, 0, "to self"},
        {"radius 2, speed 30, 1.5 s",
         [](Synthetic& s) {
             // Range is the flight distance plus the explosion radius: 30 * 1.5 + 2 = 47.
             s.b.explosion_radius = F(2.0f);
             s.b.speed = F(30.0f);
             s.b.life_time = F(1.5f);
         },
         P::RANGE, 0, "47m"},
        {"no range columns", [](Synthetic&) {}, P::RANGE, 0, "0m"},
        {"capacity -1", [](Synthetic& s) { s.w.bullets_count = I(-1); }, P::CAPACITY, 0, "-"},
        {"capacity 30", [](Synthetic&) {}, P::CAPACITY, 0, "30"},
        {"duration 0.05",
         [](Synthetic& s) {
             // Both times are tiny but not zero, and they still count as no duration.
             s.b.interactor_time = F(0.05f);
             s.b.interactor2_time = F(0.05f);
         },
         P::DURATION, 0, "-"},
        {"duration 5", [](Synthetic& s) { s.b.interactor2_time = F(5.0f); }, P::DURATION, 0, "5.00s"},
        {"reload 2", [](Synthetic&) {}, P::RELOAD_TIME, 0, "2.00s"},
        {"damage type", [](Synthetic&) {}, P::DAMAGE_TYPE, 0, "ENERGY"},
    };
    for (const Case& c : cases) {
        // A fresh weapon for each case, because the edit changes it and would otherwise carry over
        // into the next one.
        Synthetic s;
        c.edit(s);
        EXPECT_EQ(s.Value(c.type, c.level), c.text) << c.what;
    }
}

TEST(WeaponRoleParams, SyntheticUpgradeTexts) {
    Synthetic s;
    WeaponRoleParams params(s.d);
    // This row is in no table, which works because the preview reads the row it is given and does
    // no lookup by level.
    auto row = [](float power, float power2) {
        SD::weapon_upgrade u;
        u.power = F(power);
        u.power2 = F(power2);
        return u;
    };
    s.b.power = F(10.0f);
    s.b.power2 = F(4.0f);
    s.b.interactor_time = F(1.5f);
    s.b.interactor2_time = F(9.0f);
    // 10 + 3 makes 13. A second power of 0 in the row adds no bracket, and the next call with 2
    // shows the new total 4 + 2 = 6.
    EXPECT_EQ(params.GetUpgradeAddString(P::POWER, s.w, s.b, row(3.0f, 0.0f)), "13");
    EXPECT_EQ(params.GetUpgradeAddString(P::POWER, s.w, s.b, row(3.0f, 2.0f)), "13(+6)");
    // A negative second power drops the bracket as well, so a decrease is not shown.
    EXPECT_EQ(params.GetUpgradeAddString(P::POWER, s.w, s.b, row(3.0f, -2.0f)), "13");
    // General format, first interactor only.
    EXPECT_EQ(params.GetUpgradeAddString(P::DURATION, s.w, s.b, row(0.25f, 5.0f)), "1.75s");
    s.b.interactor_id = I(12);
    s.b.power = F(0.25f);
    // As a percentage, 0.25 + 0.05 gives 30%. The row's second power is 2, yet no bracket follows
    // in this form.
    EXPECT_EQ(params.GetUpgradeAddString(P::POWER, s.w, s.b, row(0.05f, 2.0f)), "30%");
    for (P quiet : {P::FIRE_RATE, P::RELOAD_TIME, P::RANGE, P::CAPACITY, P::DAMAGE_TYPE})
        EXPECT_EQ(params.GetUpgradeAddString(quiet, s.w, s.b, row(3.0f, 2.0f)), "");
}

TEST(WeaponRoleParams, MissingDamageTypeRow) {
    Synthetic s;
    // The fixture holds damage type 4 alone, so the lookup of 77 fails, and its exception must
    // reach the caller instead of an empty text.
    s.w.damage_type_id = I(77);
    EXPECT_THROW(s.Value(P::DAMAGE_TYPE), Oradun::Vorb::KeyNotFoundError);
}

struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(WeaponRoleParams, DecimalCommaLocale) {
    // The new locale owns the facet. The previous global locale is kept so that it can be put back
    // below.
    std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    Synthetic s;
    s.w.rays_per_attack = I(4);
    s.b.power = F(12.5f);
    s.w.reload_time = F(2.5f);
    s.b.interactor_time = F(5.25f);
    // The texts are built while the comma is in force and compared after the restore, so no check
    // runs under the changed locale.
    std::string power = s.Value(P::POWER);
    std::string reload = s.Value(P::RELOAD_TIME);
    std::string duration = s.Value(P::DURATION);
    // Changed after the other texts are taken: a single bullet makes the rate follow the reload,
    // and 60 / 20 prints with a decimal, so the comma becomes visible.
    s.w.bullets_count = I(1);
    s.w.reload_time = F(20.0f);
    std::string rate = s.Value(P::FIRE_RATE);
    std::locale::global(old);
    EXPECT_EQ(power, "12,5 x4");
    EXPECT_EQ(reload, "2,50s");
    EXPECT_EQ(duration, "5,25s");
    EXPECT_EQ(rate, "3,0 shot/min");
}

}  // namespace
