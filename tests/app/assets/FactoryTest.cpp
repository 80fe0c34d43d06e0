#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/assets/AssetTables.h"
#include "app/assets/Factory.h"
#include "tests/app/assets/PoolFixture.h"

using namespace Oradun::Engine;
using namespace ResourceManagment;
using Battle::Factory;
using Battle::ObjectInPool;

namespace {

struct FactoryTest : ::testing::Test {
    FactoryTest() { w.store.SetContentRoot(RC_CONTENT_DIR); }
    Factory& factory() { return w.t.ctx.Module<Factory>(); }
    RcTest::PoolWorld w;
};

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
    EXPECT_EQ(f.GetLevelIcon(99), "Icons/Level2");
    EXPECT_EQ(f.GetWeaponSprite(-1), "");
    EXPECT_TRUE(f.FindEmoji(":)").has_value());
    EXPECT_EQ(w.t.log.Count(ELogType::Error), 0u);
}

TEST_F(FactoryTest, ADuplicateNameKeepsTheFirstAndIsLogged) {
    Factory& f = factory();
    f.Load(R"({"m_arObjects": [{"m_strName": "A", "m_prefab": "Objects/ForeignPlayer"},
                               {"m_strName": "A", "m_prefab": "Objects/AiForeignPlayer"}]})");
    EXPECT_TRUE(w.t.log.Contains("Dublicate object name! - A"));
    ASSERT_EQ(f.Objects().size(), 1u);
    EXPECT_EQ(f.Objects().at("A").m_prefab->Name(), "ForeignPlayer");
}

struct OutOfRange {
    const char* name;
    std::function<bool(Factory&)> givesNone;
    const char* error;
};

TEST_F(FactoryTest, IdsOutOfRangeLogAndGiveNone) {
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
    w.RunFor(c.releasedAfter - 0.125);
    EXPECT_TRUE(p->Used());
    w.RunFor(0.25);
    EXPECT_FALSE(p->Used());
    EXPECT_EQ(f.EffectsPool().ObjectsUsed(), 0);
}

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
    ASSERT_EQ(again, first);
    w.RunFor(2.0);  // the first user's call fires at 5 s
    EXPECT_TRUE(again->Used());
    EXPECT_EQ(f.EffectsPool().ObjectsUsed(), 1);
}

TEST_F(FactoryTest, CleanupLeavesThreeEmptyPools) {
    Factory& f = factory();
    ObjectInPool* fx =
        f.SpawnEffect(f.EffectsPool().FindPrefab("Effects/Smoke"), Vector3(), Quaternion::Identity(), 0);
    ASSERT_NE(f.InstanceBullet(0, Vector3()), nullptr);
    const ObjectHandle h = fx->Object().Handle();
    f.Cleanup();
    EXPECT_EQ(w.scene.Find(h), nullptr);
    EXPECT_EQ(f.EffectsPool().ObjectsUsed(), 0);
    EXPECT_EQ(f.BulletsPool().ObjectsUsed(), 0);
    EXPECT_EQ(f.UiPool().ObjectsUsed(), 0);
    EXPECT_TRUE(f.BulletsPool().Pool("Rocket").empty());
}

TEST_F(FactoryTest, ValidPathGivesTheResourceName) {
    EXPECT_EQ(ValidPath(w.t.ctx, "Assets/Resources/Export/Weapons.asset"), "Export/Weapons");
    EXPECT_EQ(ValidPath(w.t.ctx, "Assets/Other/Weapons.asset"), "Assets/Other/Weapons.asset");
    EXPECT_TRUE(w.t.log.Contains("Not an object in a resources folder."));
    EXPECT_EQ(w.t.log.Count(ELogType::Error), 2u);
}

}  // namespace
