// The twelve kinds of level objects by name: each one's synchronised fields
// (names, order, the kind each takes from the wire) and what the level
// export writes for them. The names are wire and export names.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/game/world/objects/ActivationTrigger.h"
#include "client/game/world/objects/AirDropSpawn.h"
#include "client/game/world/objects/BigRoket.h"
#include "client/game/world/objects/BonusGenerator.h"
#include "client/game/world/objects/BuffArea.h"
#include "client/game/world/objects/Destroyable.h"
#include "client/game/world/objects/DominationPoint.h"
#include "client/game/world/objects/GameZone.h"
#include "client/game/world/objects/NpcTarget.h"
#include "client/game/world/objects/PlayerSpawnPoint.h"
#include "client/game/world/objects/StaticCannon.h"
#include "client/game/world/objects/TeamFlag.h"
#include "tests/client/game/world/LevelTestSupport.h"

using namespace MMO::Client::Vantor::World::Objects;
using MMO::Common::PropertyValue;
using MMO::Common::Vec3;
using MMO::Common::World::SceneObjectId;
using MMO::Common::World::SOPropertyWrapper;
using MMO::Common::World::SynchProperties;
using MMO::Common::World::SynchPropertyNames;
using MMO::Server::World::Objects::BonusGenerator;
using MMO::Server::World::Objects::BuffArea;
using MMO::Server::World::Objects::DominationPoint;
using MMO::Server::World::Objects::GameZone;
using RcLevelTest::LevelFixture;
using RcLevelTest::W;

namespace {

// Pins down the field table of each level object kind and the values its export writes. Goldens
// holds one row per kind with the expected names and wire kinds, plus a factory that creates such
// an object in a LevelFixture. The first two tests loop over these rows: one compares names, order
// and kinds, the other writes through SetProperty and reads back through GetProperty. The last two
// set the C++ fields directly and compare the complete result of SynchProperties, so a missing,
// extra or reordered field fails there as well.
struct Golden {
    std::string type;
    std::vector<std::pair<std::string, std::string>> fields;  // name, kind taken from the wire
    // Hides the concrete type behind the common base, so one loop can create all kinds. The
    // returned object lives in the fixture passed in and must not be used after it.
    std::function<SceneObjectWrapper&(LevelFixture&)> make;
    // Fetched while the row is built, because the list needs the static type, which is no longer
    // known once the row is in the vector.
    std::vector<std::string> synchNames;
};

// T has to be given by the caller, since it does not appear in the parameters. The lambda captures
// nothing but is compiled for that T, so it creates the right kind when a test calls it later.
template <class T>
Golden Kind(std::string type, std::vector<std::pair<std::string, std::string>> fields) {
    return {std::move(type), std::move(fields),
            [](LevelFixture& f) -> SceneObjectWrapper& { return f.Add<T>("o"); }, SynchPropertyNames<T>()};
}

// The order inside a row is part of the expectation: swapping hp and hpMax in Destroyable would
// fail. The kind "none" marks lists and references, which cannot be set from the wire. An enum
// such as activationRule travels as Int32. Names are compared letter by letter, so successTriger
// has to stay spelled as it is here and in the class.
std::vector<Golden> Goldens() {
    return {
        Kind<ActivationTrigger>("ActivationTrigger",
                                {{"activationRule", "Int32"}, {"bound", "Vec3"}, {"objects", "none"}}),
        Kind<AirDropSpawn>("AirDropSpawn", {{"animationTime", "Single"}}),
        Kind<BigRoket>("BigRoket", {{"targetObject", "none"}}),
        Kind<Destroyable>("Destroyable", {{"hp", "Int32"},
                                          {"hpMax", "Int32"},
                                          {"teamId", "Int32"},
                                          {"isDead", "Boolean"},
                                          {"bound", "Vec3"}}),
        Kind<NpcTarget>(
            "NpcTarget",
            {{"type", "String"}, {"priority", "Single"}, {"radius", "Single"}, {"successTriger", "String"}}),
        Kind<PlayerSpawnPoint>("PlayerSpawnPoint", {{"teamId", "Int32"}, {"pointId", "Int32"}}),
        Kind<StaticCannon>("StaticCannon", {{"teamId", "Int32"},
                                            {"radius", "Single"},
                                            {"weaponId", "Int32"},
                                            {"vehicleId", "Int32"},
                                            {"bulletSpawnOffsetX", "Single"},
                                            {"bulletSpawnOffsetY", "Single"}}),
        Kind<TeamFlag>("TeamFlag", {{"teamId", "Int32"}, {"radius", "Single"}, {"state", "Int32"}}),
        Kind<BonusGenerator>("BonusGenerator", {{"bonusId", "Int32"},
                                                {"haveBonus", "Boolean"},
                                                {"cooldown", "Single"},
                                                {"radius", "Single"},
                                                {"fixedBonusId", "Int32"},
                                                {"bonusType", "Int32"}}),
        Kind<BuffArea>("BuffArea", {{"teamId", "Int32"},
                                    {"radius", "Single"},
                                    {"cooldown", "Single"},
                                    {"interactorId", "Int32"},
                                    {"power", "Single"}}),
        Kind<DominationPoint>("DominationPoint", {{"teamId", "Int32"},
                                                  {"captureProgress", "Single"},
                                                  {"captureTeam", "Int32"},
                                                  {"radius", "Single"},
                                                  {"captureSpeed", "Single"}}),
        Kind<GameZone>("GameZone", {{"radius", "Single"},
                                    {"centerX", "Single"},
                                    {"centerY", "Single"},
                                    {"speed", "Single"},
                                    {"startDelay", "Single"},
                                    {"targetRadius", "Single"},
                                    {"targetCenterX", "Single"},
                                    {"targetCenterY", "Single"}}),
    };
}

// A value of the kind, and one of another kind.
PropertyValue Sample(const std::string& kind) {
    if (kind == "Int32") return int32_t{7};
    if (kind == "Single") return 2.5f;
    if (kind == "Boolean") return true;
    if (kind == "String") return std::string("x");
    // Whatever is not one of the four kinds above ends here, so a caller has to sort out "none"
    // first.
    return Vec3{1, 2, 3};
}
PropertyValue Wrong(const std::string& kind) {
    // Picks a value that a lenient conversion would accept: 7.0f for an Int32 field, and the
    // integer 7 for a Single or Boolean one. Both have to be refused, which shows that numbers are
    // not converted between kinds. Naming PropertyValue in both branches gives the conditional one
    // common type.
    return kind == "Int32" ? PropertyValue{7.0f} : PropertyValue{int32_t{7}};
}

}  // namespace

TEST(LevelObjectFields, EachKindHasItsTableInDeclarationOrder) {
    // Guards the loops of this test file: a kind dropped from Goldens would otherwise just be
    // skipped without a failure.
    ASSERT_EQ(Goldens().size(), 12u);
    for (const Golden& g : Goldens()) {
        SCOPED_TRACE(g.type);
        LevelFixture f;
        SceneObjectWrapper& o = g.make(f);
        EXPECT_EQ(o.Type(), g.type);
        std::vector<std::pair<std::string, std::string>> table;
        std::vector<std::string> names;
        for (const FieldAccess& a : o.SynchFields().Fields()) {
            table.emplace_back(a.name, a.kind);
            names.push_back(a.name);
        }
        // Comparing whole vectors checks names, kinds, order and count in one step.
        EXPECT_EQ(table, g.fields);
        // The export's list and the wire's table are one list.
        EXPECT_EQ(g.synchNames, names);
    }
}

// SetProperty has three outcomes here: true when the value is taken, PropertyTypeError when the
// field exists but the kind is wrong, and false when there is no such field. A caller has to
// handle the exception apart from the false result.
TEST(LevelObjectFields, FieldsTakeTheirOwnKindOnlyAndNothingElseIsReachable) {
    for (const Golden& g : Goldens()) {
        SCOPED_TRACE(g.type);
        LevelFixture f;
        SceneObjectWrapper& o = g.make(f);
        for (const auto& [name, kind] : g.fields) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(o.IsHaveProperty(name));
            // Such a field is still a known property, so the attempt ends in the exception and not
            // in false.
            if (kind == "none") {
                // Lists and references have no wire form: never written from the wire.
                EXPECT_THROW(o.SetProperty(name, int32_t{1}), PropertyTypeError);
                continue;
            }
            EXPECT_TRUE(o.SetProperty(name, Sample(kind)));
            EXPECT_EQ(o.GetProperty(name), Sample(kind));
            EXPECT_THROW(o.SetProperty(name, Wrong(kind)), PropertyTypeError);
            // The refused write must leave the old value in place. For hp, 7 is stored, 7.0f
            // throws, and 7 is read again.
            EXPECT_EQ(o.GetProperty(name), Sample(kind));
        }
        // Level content and private state are not properties.
        for (const char* other :
             {"m_view", "m_damageEffect", "m_hpFrames", "m_dropViewPref", "explosionEffect",
              "m_sceneMaterial", "m_autoPickUp", "m_name", "m_id", "InReplication", "Hp"}) {
            EXPECT_FALSE(o.IsHaveProperty(other)) << other;
            EXPECT_FALSE(o.SetProperty(other, int32_t{1})) << other;
        }
    }
}

TEST(LevelObjectFields, ExportWritesEachKindsFieldsInOrder) {
    LevelFixture f;
    auto& target = f.Add<NpcTarget>("target");
    // A number that differs from the -1 of an empty reference, so the export of the rocket shows
    // whose id was written.
    target.m_id = 42;

    auto& trigger = f.Add<ActivationTrigger>("trigger");
    // The enum value leaves the export as the plain integer 1.
    trigger.activationRule = ActivationTrigger::EActivationRule::PLAYERS;
    trigger.bound = {4, 5, 6};
    trigger.objects = {3, 9};
    EXPECT_EQ(SynchProperties(trigger),
              (std::vector<SOPropertyWrapper>{{"activationRule", int32_t{1}},
                                              {"bound", Vec3{4, 5, 6}},
                                              {"objects", std::vector<int32_t>{3, 9}}}));

    auto& rocket = f.Add<BigRoket>("rocket");
    // An unset reference is still written, as the id -1, so the field does not vanish from the
    // list. After the assignment below, the same call gives the target's id 42.
    EXPECT_EQ(SynchProperties(rocket), (std::vector<SOPropertyWrapper>{{"targetObject", SceneObjectId{-1}}}));
    rocket.targetObject = &target;
    EXPECT_EQ(SynchProperties(rocket), (std::vector<SOPropertyWrapper>{{"targetObject", SceneObjectId{42}}}));
    // The record the export writes holds the same list.
    EXPECT_EQ(W(rocket).ToSerialize().properties, SynchProperties(rocket));
    // A destroyed target reads as none.
    f.scene.Destroy(target.Object());
    // The test does not reset targetObject itself, so the change from 42 back to -1 has to come
    // from the destruction of the target.
    EXPECT_EQ(SynchProperties(rocket), (std::vector<SOPropertyWrapper>{{"targetObject", SceneObjectId{-1}}}));

    auto& bonus = f.Add<BonusGenerator>("bonus");
    // No field was assigned, so this fixes the starting values. Note fixedBonusId, which begins at
    // -1 while the other numbers begin at 0.
    EXPECT_EQ(SynchProperties(bonus), (std::vector<SOPropertyWrapper>{{"bonusId", int32_t{0}},
                                                                      {"haveBonus", false},
                                                                      {"cooldown", 0.0f},
                                                                      {"radius", 0.0f},
                                                                      {"fixedBonusId", int32_t{-1}},
                                                                      {"bonusType", int32_t{0}}}));

    auto& d = f.Add<Destroyable>("wall");
    // The object is marked dead while hp is still 30. Both values appear unchanged in the export,
    // which writes the fields as they are and does not derive one from the other.
    d.hp = 30, d.hpMax = 40, d.teamId = 2, d.isDead = true, d.bound = {1, 1, 2};
    EXPECT_EQ(SynchProperties(d), (std::vector<SOPropertyWrapper>{{"hp", int32_t{30}},
                                                                  {"hpMax", int32_t{40}},
                                                                  {"teamId", int32_t{2}},
                                                                  {"isDead", true},
                                                                  {"bound", Vec3{1, 1, 2}}}));

    auto& npc = f.Add<NpcTarget>("npc");
    // The whole numbers are stored in float fields, so the export holds 2.0f and 8.0f and not
    // integers.
    npc.type = "base", npc.priority = 2, npc.radius = 8, npc.successTriger = "done";
    EXPECT_EQ(SynchProperties(npc), (std::vector<SOPropertyWrapper>{{"type", std::string("base")},
                                                                    {"priority", 2.0f},
                                                                    {"radius", 8.0f},
                                                                    {"successTriger", std::string("done")}}));
}

// Covers the seven kinds the test above leaves out. Values within one object differ from each
// other, so two fields written in swapped places would be noticed.
TEST(LevelObjectFields, ExportOfTheRemainingKinds) {
    LevelFixture f;
    auto& drop = f.Add<AirDropSpawn>("drop");
    drop.animationTime = 3;
    EXPECT_EQ(SynchProperties(drop), (std::vector<SOPropertyWrapper>{{"animationTime", 3.0f}}));

    auto& spawn = f.Add<PlayerSpawnPoint>("spawn");
    spawn.teamId = 1, spawn.pointId = 4;
    EXPECT_EQ(SynchProperties(spawn),
              (std::vector<SOPropertyWrapper>{{"teamId", int32_t{1}}, {"pointId", int32_t{4}}}));

    auto& cannon = f.Add<StaticCannon>("cannon");
    // The integer and float fields are mixed in the export, so each expected entry also fixes its
    // type: radius is 30.0f, while weaponId next to it is the integer 5.
    cannon.teamId = 2, cannon.radius = 30, cannon.weaponId = 5, cannon.vehicleId = 6;
    cannon.bulletSpawnOffsetX = 0.5f, cannon.bulletSpawnOffsetY = 1.5f;
    EXPECT_EQ(SynchProperties(cannon), (std::vector<SOPropertyWrapper>{{"teamId", int32_t{2}},
                                                                       {"radius", 30.0f},
                                                                       {"weaponId", int32_t{5}},
                                                                       {"vehicleId", int32_t{6}},
                                                                       {"bulletSpawnOffsetX", 0.5f},
                                                                       {"bulletSpawnOffsetY", 1.5f}}));

    auto& flag = f.Add<TeamFlag>("flag");
    // Here state takes a plain number, unlike activationRule above, and is exported as the same
    // integer.
    flag.teamId = 1, flag.radius = 3, flag.state = 2;
    EXPECT_EQ(SynchProperties(flag), (std::vector<SOPropertyWrapper>{
                                         {"teamId", int32_t{1}}, {"radius", 3.0f}, {"state", int32_t{2}}}));

    auto& buff = f.Add<BuffArea>("buff");
    buff.teamId = 1, buff.radius = 5, buff.cooldown = 2, buff.interactorId = 11, buff.power = 0.5f;
    EXPECT_EQ(SynchProperties(buff), (std::vector<SOPropertyWrapper>{{"teamId", int32_t{1}},
                                                                     {"radius", 5.0f},
                                                                     {"cooldown", 2.0f},
                                                                     {"interactorId", int32_t{11}},
                                                                     {"power", 0.5f}}));

    auto& point = f.Add<DominationPoint>("point");
    // 0.1f has no exact binary form, but the expected value uses the same float literal and the
    // export does no arithmetic on it, so testing for equality works.
    point.teamId = 2, point.captureProgress = 0.5f, point.captureTeam = 1, point.radius = 6,
    point.captureSpeed = 0.1f;
    EXPECT_EQ(SynchProperties(point), (std::vector<SOPropertyWrapper>{{"teamId", int32_t{2}},
                                                                      {"captureProgress", 0.5f},
                                                                      {"captureTeam", int32_t{1}},
                                                                      {"radius", 6.0f},
                                                                      {"captureSpeed", 0.1f}}));

    auto& zone = f.Add<GameZone>("zone");
    // The current and the target circle have fields of the same type with similar names. Their
    // values differ, 100, 1, 2 against 50, 5, 6, so a mix-up between the two would show.
    zone.radius = 100, zone.centerX = 1, zone.centerY = 2, zone.speed = 3, zone.startDelay = 4;
    zone.targetRadius = 50, zone.targetCenterX = 5, zone.targetCenterY = 6;
    EXPECT_EQ(SynchProperties(zone), (std::vector<SOPropertyWrapper>{{"radius", 100.0f},
                                                                     {"centerX", 1.0f},
                                                                     {"centerY", 2.0f},
                                                                     {"speed", 3.0f},
                                                                     {"startDelay", 4.0f},
                                                                     {"targetRadius", 50.0f},
                                                                     {"targetCenterX", 5.0f},
                                                                     {"targetCenterY", 6.0f}}));
}
