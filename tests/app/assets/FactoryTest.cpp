/*
 * Checks the factory that serves prefabs, sprites, colours, skins and names from the content
 * catalogue and spawns pooled objects. Most tests share a fixture with a small world whose asset
 * store points at the content folder; some then call Load to replace the catalogue with JSON
 * written in the test. Lookups that fail are expected to return null or an empty value, and the
 * log tells which failures count as errors. Effects are released by time, so those tests run the
 * world forward and look at the pool counters. The end covers names read from the static database
 * and how long a resource keeps its owner alive.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/assets/AssetTables.h"
#include "app/assets/Factory.h"
#include "database/StaticDb.h"
#include "database/Variant.h"
#include "tests/app/assets/PoolFixture.h"
#include "tests/app/assets/TableSwap.h"

using namespace Oradun::Engine;
using namespace ResourceManagment;
using Battle::Factory;
using Battle::ObjectInPool;

namespace {

struct FactoryTest : ::testing::Test {
    // The folder is set before factory() is first called, because the factory reads its catalogue
    // from there.
    FactoryTest() { w.store.SetContentRoot(RC_CONTENT_DIR); }
    Factory& factory() { return w.t.ctx.Module<Factory>(); }
    RcTest::PoolWorld w;
};

// Checks that an id can be used as a row number. An ASSERT here returns from this helper only, so
// the calling test goes on to the next table.
template <class Table>
void ExpectRowNHasIdN(EngineContext& ctx, const char* name) {
    const auto table = Table::Instance(ctx);
    ASSERT_NE(table, nullptr) << name;
    ASSERT_FALSE(table->db.empty()) << name;
    for (size_t n = 0; n < table->db.size(); ++n) EXPECT_EQ(table->db[n].id, int(n)) << name << " row " << n;
    EXPECT_EQ(Table::Instance(ctx), table) << name << ": loaded once";
}

TEST_F(FactoryTest, EachTableOfTheContentFolderHasIdNAtRowN) {
    ExpectRowNHasIdN<BoxInfoDb>(w.t.ctx, "BoxInfo");
    ExpectRowNHasIdN<VehicleImagesDb>(w.t.ctx, "VehicleImages");
    ExpectRowNHasIdN<WeaponsDb>(w.t.ctx, "Weapons");
    ExpectRowNHasIdN<WeaponSkinsDb>(w.t.ctx, "WeaponSkins");
    EXPECT_EQ(WeaponsDb::Instance(w.t.ctx)->db[1].filterType, EWeaponFilterType::RIFLE);
}

TEST_F(FactoryTest, TheCatalogueComesFromTheContentFolder) {
    Factory& f = factory();
    EXPECT_EQ(f.Objects().size(), 3u);
    Transform* player = f.InstanceObject("Player_Module", Vector3(1, 0, 0));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Position(), Vector3(1, 0, 0));
    EXPECT_EQ(f.GetVehicleResourceRef(1)->name, "Robots/Guard");
    EXPECT_EQ(f.GetWeaponViewResourceRef(0)->name, "Weapons/PistolView");
    EXPECT_EQ(f.GetWeaponControllerResourceRef(1)->name, "Weapons/RifleController");
    EXPECT_EQ(f.GetWeaponSprite(1), "Weapons/RifleIcon");
    EXPECT_EQ(f.GetWeaponSkinIcon(100), "Skins/PistolGold");
    EXPECT_EQ(f.GetWeaponDefaultSkinIcon(1), "Skins/RifleDefault");
    EXPECT_EQ(f.GetWeaponSkinsAll(0).size(), 2u);
    EXPECT_NE(f.GetWeaponSkin(100), f.GetWeaponSkin(100));  // loaded again each time
    EXPECT_EQ(f.FindBoxOpenSprite(1), "Boxes/SteelOpen");
    EXPECT_EQ(f.FindVehicleHands(0), "Vehicles/ScoutHands");
    EXPECT_EQ(f.GetPriceSprite(true), "Icons/Hard");
    EXPECT_EQ(f.GetLevelIcon(1), "Icons/Level1");
    // A level past the table gets the Level2 icon rather than an error.
    EXPECT_EQ(f.GetLevelIcon(99), "Icons/Level2");
    // This lookup gives an empty name without logging, as the error count of 0 below confirms;
    // FindVehicleSprite, tested further down, logs the same kind of miss.
    EXPECT_EQ(f.GetWeaponSprite(-1), "");
    EXPECT_TRUE(f.FindEmoji(":)").has_value());
    EXPECT_EQ(w.t.log.Count(ELogType::Error), 0u);
}

TEST_F(FactoryTest, ADuplicateNameKeepsTheFirstAndIsLogged) {
    Factory& f = factory();
    // Load replaces what was there: the catalogue from the folder had three objects, and one is
    // left.
    f.Load(R"({"m_arObjects": [{"m_strName": "A", "m_prefab": "Objects/ForeignPlayer"},
                               {"m_strName": "A", "m_prefab": "Objects/AiForeignPlayer"}]})");
    EXPECT_TRUE(w.t.log.Contains("Dublicate object name! - A"));
    ASSERT_EQ(f.Objects().size(), 1u);
    EXPECT_EQ(f.Objects().at("A").m_prefab->Name(), "ForeignPlayer");
}

struct OutOfRange {
    const char* name;
    // Returns true when the lookup gives null or an empty text, so both kinds of result fit one
    // table.
    std::function<bool(Factory&)> givesNone;
    const char* error;
};

TEST_F(FactoryTest, IdsOutOfRangeLogAndGiveNone) {
    // The log keeps the messages of earlier cases, so each row needs a text that no other row
    // produces, or it could pass on an old entry.
    const OutOfRange cases[] = {
        {"vehicle -1", [](Factory& f) { return !f.GetVehicleResourceRef(-1); }, "Invalid vehicle ID! - -1"},
        {"vehicle 2", [](Factory& f) { return !f.GetVehicleResourceRef(2); }, "Invalid vehicle ID! - 2"},
        {"weapon view 7", [](Factory& f) { return !f.GetWeaponViewResourceRef(7); },
         "Invalid weapon ID! - 7"},
        {"controller -3", [](Factory& f) { return !f.GetWeaponControllerResourceRef(-3); },
         "Invalid weapon ID! - -3"},
        {"weapon row 2", [](Factory& f) { return !f.GetWeaponInfoAsset(2); }, "Invalid weapon ID! - 2"},
        {"grade 5", [](Factory& f) { return !f.GetGradeColor(5); }, "Invalid grade ID! - 5"},
        {"bullet 1", [](Factory& f) { return !f.InstanceBullet(1, Vector3()); }, "Invalid bullet ID! - 1"},
        {"vehicle image 9", [](Factory& f) { return f.FindVehicleSprite(9).empty(); },
         "Invalid vehicle ID! - 9"},
        {"box 9", [](Factory& f) { return f.FindBoxSprite(9).empty(); }, "Invalid box ID! - 9"},
        {"object name", [](Factory& f) { return !f.InstanceObject("Nobody", Vector3()); },
         "Invalid object name! - Nobody"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.givesNone(factory())) << c.name;
        EXPECT_TRUE(w.t.log.Contains(c.error)) << c.name;
    }
    EXPECT_EQ(factory().InstanceInteractor(0, 1, w.scene.CreateObject("p").GetTransform()), nullptr);
}

struct SpawnCase {
    const char* name;
    float notUseTime;
    const char* effect;    // Spark: auto-release 2 s; Smoke: none
    double releasedAfter;  // < 0: stays in use
};

class SpawnEffectTable : public ::testing::TestWithParam<SpawnCase> {};

TEST_P(SpawnEffectTable, ReleasedAfterTheLargerOfBothTimes) {
    const SpawnCase& c = GetParam();
    RcTest::PoolWorld w;
    w.store.SetContentRoot(RC_CONTENT_DIR);
    Factory& f = w.t.ctx.Module<Factory>();
    ObjectInPool* p =
        f.SpawnEffect(f.EffectsPool().FindPrefab(c.effect), Vector3(), Quaternion::Identity(), c.notUseTime);
    ASSERT_NE(p, nullptr);
    if (c.releasedAfter < 0) {
        w.RunFor(20.0);
        EXPECT_TRUE(p->Used());
        return;
    }
    // Checks both sides of the expected moment, for example used at 1.875 s and free at 2.125 s
    // for an expected 2 s. When an effect has both times the earlier one ends it: Spark goes after
    // its own 2 s although the delay is 5 s.
    w.RunFor(c.releasedAfter - 0.125);
    EXPECT_TRUE(p->Used());
    w.RunFor(0.25);
    EXPECT_FALSE(p->Used());
    EXPECT_EQ(f.EffectsPool().ObjectsUsed(), 0);
}

// The last argument turns the case name into the test name, where gtest takes letters, digits and
// underscores, so new names must keep to those.
INSTANTIATE_TEST_SUITE_P(Times, SpawnEffectTable,
                         ::testing::Values(SpawnCase{"autoReleaseOnly", 0.0f, "Effects/Spark", 2.0},
                                           SpawnCase{"delayOnly", 5.0f, "Effects/Smoke", 5.0},
                                           SpawnCase{"delayOverAutoRelease", 5.0f, "Effects/Spark", 2.0},
                                           SpawnCase{"neither", 0.0f, "Effects/Smoke", -1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FactoryTest, AStaleDelayedReleaseLeavesTheNextUserAlone) {
    Factory& f = factory();
    auto spark = f.EffectsPool().FindPrefab("Effects/Spark");
    ObjectInPool* first = f.SpawnEffect(spark, Vector3(), Quaternion::Identity(), 5.0f);
    w.RunFor(3.0);  // auto-released after 2 s
    ASSERT_FALSE(first->Used());
    SceneObject& where = w.scene.CreateObject("where");
    ObjectInPool* again = f.SpawnEffect(spark, where.GetTransform());
    // The pool must hand out the same object again, otherwise the stale call would have nobody to
    // disturb and the test would prove nothing.
    ASSERT_EQ(again, first);
    // The call was set at 0 s for 5 s; 3 + 2 = 5 brings the clock there, while the object now
    // belongs to the second spawn.
    w.RunFor(2.0);  // the first user's call fires at 5 s
    EXPECT_TRUE(again->Used());
    EXPECT_EQ(f.EffectsPool().ObjectsUsed(), 1);
}

TEST_F(FactoryTest, CleanupLeavesThreeEmptyPools) {
    Factory& f = factory();
    ObjectInPool* fx =
        f.SpawnEffect(f.EffectsPool().FindPrefab("Effects/Smoke"), Vector3(), Quaternion::Identity(), 0);
    ASSERT_NE(f.InstanceBullet(0, Vector3()), nullptr);
    // The handle is taken before Cleanup because fx must not be followed afterwards; the scene
    // finding nothing for it shows that the object is gone, not just returned to the pool.
    const ObjectHandle h = fx->Object().Handle();
    f.Cleanup();
    EXPECT_EQ(w.scene.Find(h), nullptr);
    EXPECT_EQ(f.EffectsPool().ObjectsUsed(), 0);
    EXPECT_EQ(f.BulletsPool().ObjectsUsed(), 0);
    EXPECT_EQ(f.UiPool().ObjectsUsed(), 0);
    EXPECT_TRUE(f.BulletsPool().Pool("Rocket").empty());
}

TEST_F(FactoryTest, ValidPathGivesTheResourceName) {
    // Everything up to the Resources folder and the extension are cut off; a path outside such a
    // folder comes back unchanged and is logged.
    EXPECT_EQ(ValidPath(w.t.ctx, "Assets/Resources/Export/Weapons.asset"), "Export/Weapons");
    EXPECT_EQ(ValidPath(w.t.ctx, "Assets/Other/Weapons.asset"), "Assets/Other/Weapons.asset");
    EXPECT_TRUE(w.t.log.Contains("Not an object in a resources folder."));
    EXPECT_EQ(w.t.log.Count(ELogType::Error), 2u);
}

}  // namespace

namespace {

namespace SD = MMO::DbProxy::StaticData;
using Battle::WeaponUpgradeTypeInfo;

TEST_F(FactoryTest, TheContentCatalogueHasColoursViewsHatsSoundsAndUpgrades) {
    Factory& f = factory();
    EXPECT_EQ(f.m_myTeamColor, (std::vector<float>{0.2f, 0.6f, 1, 1}));
    EXPECT_EQ(f.m_enemyTeamColor, (std::vector<float>{1, 0.25f, 0.2f, 1}));
    ASSERT_NE(f.m_weaponInLevelView, nullptr);
    EXPECT_EQ(f.m_weaponInLevelView->Name(), "WeaponInLevel");
    ASSERT_NE(f.m_hitEffectBody, nullptr);
    ASSERT_NE(f.m_hitEffectHead, nullptr);
    // Spawned with a delay of 0, so its own delete time, checked below, is what ends the effect.
    ObjectInPool* hit = f.SpawnEffect(f.m_hitEffectHead, Vector3(), Quaternion::Identity(), 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_GT(hit->m_fAvtoDeleteTime, 0.0f);
    EXPECT_EQ(f.m_hats.size(), 3u);
    EXPECT_EQ(f.m_missingHitsSound.size(), 2u);
    ASSERT_EQ(f.m_squadColors.size(), 4u);
    EXPECT_EQ(f.m_squadColors[1], (std::vector<float>{0, 1, 0.5f, 1}));
    EXPECT_EQ(f.GetWeaponUpgradeTypeInfo(SD::EWeaponUpgradeType::ADD_INTERACTOR_LIFE_TIME).name, "Life time");
    EXPECT_EQ(w.t.log.Count(ELogType::Error), 0u);
}

struct HatCase {
    const char* name;
    int id;
    const char* hat;    // null: none
    const char* error;  // null: nothing logged
};

TEST_F(FactoryTest, HatsByCustomItemId) {
    // The table has three entries. Id 0 is in range but empty, so it gives null without an error,
    // whereas 3 and -1 lie outside and are logged.
    const HatCase cases[] = {
        {"in range", 1, "Cap", nullptr},
        {"last", 2, "Mask", nullptr},
        {"empty entry", 0, nullptr, nullptr},
        {"past the table", 3, nullptr, "Invalid hat ID! - 3"},
        {"negative", -1, nullptr, "Invalid hat ID! - -1"},
    };
    for (const auto& c : cases) {
        const size_t errors = w.t.log.Count(ELogType::Error);
        const auto hat = factory().GetHat(c.id);
        if (c.hat) {
            ASSERT_NE(hat, nullptr) << c.name;
            EXPECT_EQ(hat->Name(), c.hat) << c.name;
        } else {
            EXPECT_EQ(hat, nullptr) << c.name;
        }
        if (c.error)
            EXPECT_TRUE(w.t.log.Contains(c.error)) << c.name;
        else
            EXPECT_EQ(w.t.log.Count(ELogType::Error), errors) << c.name;
    }
}

TEST_F(FactoryTest, UpgradeTypeInfoIsTheFirstOfItsTypeOrEmpty) {
    Factory& f = factory();
    f.Load(R"({"m_weaponUpgradesInfo": [{"id": 2, "sprite": "A", "name": "first"},
                                        {"id": 2, "sprite": "B", "name": "second"}]})");
    const struct {
        const char* name;
        int type;
        const char* sprite;
        const char* text;
    } cases[] = {
        {"first of two", 2, "A", "first"},
        {"missing type", 1, "", ""},
        {"unknown type", 7, "", ""},
    };
    for (const auto& c : cases) {
        const WeaponUpgradeTypeInfo info = f.GetWeaponUpgradeTypeInfo(SD::EWeaponUpgradeType(c.type));
        EXPECT_EQ(info.sprite, c.sprite) << c.name;
        EXPECT_EQ(info.name, c.text) << c.name;
        // The expression *c.sprite is the first character, zero for an empty text, so rows that
        // expect no sprite expect id 0 as well, while the found row expects its own type.
        EXPECT_EQ(int(info.id), *c.sprite ? c.type : 0) << c.name;
    }
}

TEST_F(FactoryTest, AnEmptyCatalogueHasNoNewEntries) {
    Factory& f = factory();
    f.Load("{}");
    EXPECT_TRUE(f.m_myTeamColor.empty());
    EXPECT_EQ(f.m_weaponInLevelView, nullptr);
    EXPECT_EQ(f.m_hitEffectBody, nullptr);
    EXPECT_TRUE(f.m_hats.empty());
    EXPECT_TRUE(f.m_missingHitsSound.empty());
    EXPECT_TRUE(f.m_squadColors.empty());
    EXPECT_EQ(f.GetHat(0), nullptr);
    // Without entries id 0 is out of range and logged, while in the content catalogue it is an
    // empty entry and stays silent.
    EXPECT_TRUE(w.t.log.Contains("Invalid hat ID! - 0"));
}

// Swaps the live weapon and custom item tables for a few rows and restores them.
struct WeaponNameTest : FactoryTest {
    // The replacement tables are filled completely before the swap. Key and id field carry the
    // same number, 3 for the rifle and 100 for the gold item.
    WeaponNameTest() {
        auto weapons = std::make_shared<SD::TableMap<SD::weapon>>();
        auto rifle = std::make_shared<SD::weapon>();
        rifle->id = Zoz2Od::MakeInt(3);
        rifle->name = Zoz2Od::MakeString("Rifle");
        weapons->Add(3, rifle);
        auto items = std::make_shared<SD::TableMap<SD::custom_item>>();
        auto gold = std::make_shared<SD::custom_item>();
        gold->id = Zoz2Od::MakeInt(100);
        gold->name = Zoz2Od::MakeString("Gold");
        items->Add(100, gold);
        auto& db = MMO::DbProxy::StaticDb::Instance();
        m_weapons.emplace(db.weapon, weapons);
        m_items.emplace(db.custom_item, items);
    }
    // Optional because the tables have to be built first. As members of the derived fixture they
    // end before the world in the base, so the live tables are back by then.
    std::optional<RcTest::TableSwap<SD::Table<SD::weapon>>> m_weapons;
    std::optional<RcTest::TableSwap<SD::Table<SD::custom_item>>> m_items;
};

TEST_F(WeaponNameTest, NamesComeFromTheWeaponAndCustomItemTables) {
    // A customItem of -1 asks for the weapon name alone. The weapon is checked first: -2 with item
    // 100 reports the weapon, though the item exists. An unknown item gives an empty text rather
    // than falling back to the weapon name.
    const struct {
        const char* name;
        int weapon, customItem;
        const char* text;
        const char* error;
    } cases[] = {
        {"weapon", 3, -1, "<b>Rifle</b>", nullptr},
        {"custom item", 3, 100, "<b>Rifle | </b>Gold", nullptr},
        {"unknown weapon", 4, -1, "", "Invalid weapon ID! - 4"},
        {"unknown weapon with skin", -2, 100, "", "Invalid weapon ID! - -2"},
        {"unknown custom item", 3, 101, "", "Invalid custom item ID! - 101"},
    };
    for (const auto& c : cases) {
        const size_t errors = w.t.log.Count(ELogType::Error);
        EXPECT_EQ(factory().GetWeaponName(c.weapon, c.customItem), c.text) << c.name;
        if (c.error)
            EXPECT_TRUE(w.t.log.Contains(c.error)) << c.name;
        else
            EXPECT_EQ(w.t.log.Count(ELogType::Error), errors) << c.name;
    }
}

}  // namespace

namespace {

TEST(BaseResourceTest, ALoadedSkinHoldsNoOwnerAndDisposingLetsAnOwnerGo) {
    RcTest::PoolWorld w;
    w.store.SetContentRoot(RC_CONTENT_DIR);
    const auto skin = w.t.ctx.Module<Factory>().GetWeaponSkin(100);
    ASSERT_NE(skin, nullptr);
    EXPECT_FALSE(skin->HasOwner());

    auto owner = std::make_shared<int>(1);
    const std::weak_ptr<int> seen = owner;
    {
        WeaponSkinInfo held;
        held.SetOwner(owner);
        // Now the resource is the sole holder, so the weak pointer tells whether it still keeps
        // the owner.
        owner.reset();
        EXPECT_FALSE(seen.expired());
        held.Dispose();
        EXPECT_TRUE(seen.expired());
        held.Dispose();  // twice is harmless
        owner = std::make_shared<int>(2);
        // The second round leaves out Dispose: the use count rises here and is back at 1 once held
        // is destroyed at the end of the block.
        held.SetOwner(owner);
    }
    EXPECT_EQ(owner.use_count(), 1) << "the end of the resource lets its owner go";
}

}  // namespace
