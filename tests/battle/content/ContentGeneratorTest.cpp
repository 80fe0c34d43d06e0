/*
 * Checks what GenerateContent builds from the static database rows: a catalogue, export tables,
 * animator graphs and object templates. The rows and the generated files are made once and shared
 * by the tests, which read them as text, as JSON or, through ContentWorld, as templates parsed
 * against registered component types. The earlier tests compare this output with the rows. Later
 * ones load templates from the content directory, instantiate them, draw them and run the robot's
 * state graph. Parse works on the text in memory while the asset store reads the disk, so a
 * generator change that was not written out can pass one kind of test and fail the other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/assets/Factory.h"
#include "app/assets/ObjectInPool.h"
#include "battle/content/ContentGenerator.h"
#include "battle/movement/RoboAnimationEffects.h"
#include "battle/movement/RoboIK.h"
#include "battle/player/Player.h"
#include "battle/remote/ForeignPlayer.h"
#include "battle/views/RegisterViews.h"
#include "battle/views/TankView.h"
#include "battle/weapons/RegisterWeapons.h"
#include "battle/weapons/WeaponController.h"
#include "database/ContentRows.h"
#include "database/Data.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/assets/AssetStore.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RecordingRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/support/engine/TestContext.h"

using namespace Battle::Content;
using namespace MMO::DbProxy::StaticData;
using Oradun::Engine::ObjectTemplate;
using Oradun::Engine::ObjectTemplateNode;
using Oradun::Engine::Vector3;
using json = nlohmann::json;

namespace {

// Built on the first call and shared as const by the tests. A test that needs to change rows has
// to make a Data of its own, as the last one does.
const Data& Db() {
    static const Data db = [] {
        Data d;
        d.Init();
        return d;
    }();
    return db;
}

// Generation runs once, on first use. The vector lives until the program ends, so references that
// FileText hands out stay valid across tests.
const std::vector<GeneratedFile>& Files() {
    static const std::vector<GeneratedFile> files = GenerateContent(Db());
    return files;
}

// Takes a path without root and extension: "Robots/1" finds the file whose path is kRoot +
// "/Robots/1.json". A miss records a failure without stopping the test, so some callers drop the
// result and use the call purely as an existence check.
const std::string& FileText(const std::string& rel) {
    for (const auto& f : Files())
        if (f.path == std::string(kRoot) + "/" + rel + ".json") return f.text;
    // Static because the function returns a reference; a plain local would be gone before the
    // caller could read it.
    static const std::string none;
    ADD_FAILURE() << "not generated: " << rel;
    return none;
}

// Parses again on each call and returns by value. Callers that keep a reference to an inner array,
// such as "db", must first store the document in a variable, or the reference would point into a
// destroyed temporary.
json Doc(const std::string& rel) {
    return json::parse(FileText(rel));
}

// Gives the ids in the table's own iteration order, without sorting. A caller that takes back() as
// the greatest id therefore relies on the table iterating in ascending order.
template <class Row>
std::vector<int64_t> Ids(const Table<Row>& t) {
    std::vector<int64_t> ids;
    for (const auto& [key, row] : *t) ids.push_back(row->id->Value());
    return ids;
}

// The registry the content is checked against: the engine's components,
// the pool's, the battle's views with the robot rig and the product's
// weapon controllers with their targeting and scatter components.
struct ContentWorld {
    // Parsing resolves component names through the scene's type registry, so the registrations
    // have to come before the first Parse or LoadTemplate. The members declared below are already
    // initialized when this body runs.
    ContentWorld() {
        auto& types = scene.Types();
        Battle::ObjectInPool::Register(types);
        LevelObjects::RegisterItemViews(types);
        LevelObjects::RegisterWeaponViews(types);
        LevelObjects::RegisterWeaponControllers(types);
        LevelObjects::RegisterRobotRig(types);
        LevelObjects::Player::Register(types);
        LevelObjects::ForeignPlayer::Register(types);
        Oradun::Physics::RegisterPhysicsComponents(types);
        Oradun::Engine::RegisterAnimationComponents(types);
        Oradun::Engine::RegisterEffectsComponents(types);
        LevelObjects::RoboAnimationEffects::Register(types);
        Oradun::Engine::Render::RegisterRenderComponents(types);
        store.SetContentRoot(RC_CONTENT_DIR);
    }
    // Reads the freshly generated text, not the file on disk. The template keeps pointers into
    // this world's type registry, so it must not outlive the world.
    ObjectTemplate Parse(const std::string& rel) {
        return ObjectTemplate::Parse(FileText(rel), scene.Types(), rel);
    }

    // Must stay the first member: the two references below are taken from its context, and members
    // are initialized in declaration order.
    RcTest::TestContext t;
    Oradun::Engine::Scene& scene = t.ctx.Module<Oradun::Engine::Scene>();
    Oradun::Engine::AssetStore& store = t.ctx.Module<Oradun::Engine::AssetStore>();
};

// Depth-first search that tests the node itself before its children and returns the first match,
// or null. The pointer leads into the template's own tree, so the template has to stay alive while
// it is used.
const ObjectTemplateNode* Find(const ObjectTemplateNode& n, const std::string& name) {
    if (n.name == name) return &n;
    for (const auto& c : n.children)
        if (const auto* f = Find(c, name)) return f;
    return nullptr;
}

void Walk(const ObjectTemplateNode& n, const std::function<void(const ObjectTemplateNode&)>& f) {
    f(n);
    for (const auto& c : n.children) Walk(c, f);
}

// Looks at the node's own components, not at its children, and compares the exact type name. A
// root that carries "Patriot" is not reported as having "WeaponController".
bool Has(const ObjectTemplateNode& n, const std::string& type) {
    for (const auto& c : n.components)
        if (c.type->name == type) return true;
    return false;
}

// T has to be the type the value is stored as, since std::get throws on any other; that is why
// m_shootType is read as int32_t and then compared with the enum cast to int. A missing component
// or field records a failure and yields a default value, so the test goes on but is already marked
// as failed.
template <class T>
T FieldOf(const ObjectTemplateNode& n, const std::string& type, const std::string& field) {
    for (const auto& c : n.components)
        if (c.type->name == type)
            for (const auto& [info, value] : c.fields)
                if (info->name == field) return std::get<T>(value);
    ADD_FAILURE() << n.name << ": no " << type << "." << field;
    return T{};
}

// The catalogue and the export tables are arrays indexed by row id, so gaps in the ids must still
// take up a place. With ids 1, 2 and 4, for example, a catalogue list needs five entries, and
// indexes 0 and 3 are compared with the fallback value instead of a path.
TEST(ContentGenerator, EveryRowHasItsTemplateAndRowNHasIdN) {
    const json catalogue = Doc("Catalogue");
    struct Family {
        const char* key;
        std::vector<int64_t> ids;
        const char* folder;
    };
    const Family families[] = {{"m_vehicles", Ids(Db().vehicle), "Robots"},
                               {"m_bullets", Ids(Db().bullet), "Bullets"},
                               {"m_interactors", Ids(Db().interactor), "Interactors"}};
    for (const auto& f : families) {
        ASSERT_FALSE(f.ids.empty()) << f.key;
        const json& entries = catalogue.at(f.key);
        // The set gives the greatest id through rbegin whatever order the table iterates in, and a
        // quick test for whether an index has a row.
        const std::set<int64_t> ids(f.ids.begin(), f.ids.end());
        ASSERT_EQ(entries.size(), size_t(*ids.rbegin()) + 1) << f.key;
        for (size_t n = 0; n < entries.size(); ++n) {
            const std::string want =
                ids.count(int64_t(n)) ? std::string(kRoot) + "/" + f.folder + "/" + std::to_string(n) : "";
            EXPECT_EQ(entries[n], want) << f.key << " " << n;
            // Called for its side effect: it records a failure when the file was not generated.
            // The substr drops the root and the slash, so "Generated/Robots/1" becomes "Robots/1",
            // the form FileText expects.
            if (!want.empty()) FileText(want.substr(kRoot.size() + 1));
        }
    }
    const std::vector<int64_t> weaponIds = Ids(Db().weapon);
    for (const char* table :
         {"Export/Weapons", "Export/WeaponControllers", "Export/Bullets", "Export/Robots"}) {
        const json doc = Doc(table);
        const json& rows = doc.at("db");
        ASSERT_FALSE(rows.empty()) << table;
        // Other code and tests index these rows directly by id, so a row that is missing or out of
        // place would shift the ones after it.
        for (size_t n = 0; n < rows.size(); ++n) EXPECT_EQ(rows[n].at("id"), int64_t(n)) << table;
    }
    const json weaponDoc = Doc("Export/Weapons");
    const json& weapons = weaponDoc.at("db");
    // Has to be an ASSERT: the loop below uses operator[] on a const array, which is undefined for
    // an index past its end.
    ASSERT_EQ(weapons.size(), size_t(weaponIds.back()) + 1);
    for (int64_t id : weaponIds) {
        EXPECT_EQ(weapons[size_t(id)].at("controller"),
                  "Generated/Weapons/" + std::to_string(id) + "Controller");
        EXPECT_EQ(weapons[size_t(id)].at("view"), "Generated/Weapons/" + std::to_string(id) + "View");
        FileText("Weapons/" + std::to_string(id) + "Controller");
        FileText("Weapons/" + std::to_string(id) + "View");
    }
    // Row 0 exists to keep the numbering, as checked above, but it must not name a controller.
    EXPECT_FALSE(weapons[0].contains("controller")) << "no weapon row has id 0";
}

// The weapon view's muzzle is named on the view, so rays and projectiles
// leave from it rather than from the view's origin.
TEST(ContentGenerator, EveryWeaponViewNamesItsMuzzle) {
    ContentWorld w;
    for (int64_t id : Ids(Db().weapon)) {
        const ObjectTemplate view = w.Parse("Weapons/" + std::to_string(id) + "View");
        EXPECT_EQ(FieldOf<std::string>(view.Root(), "WeaponView", "m_bulletSpawnPoint"), "Muzzle") << id;
        // The field holds just a name, so the node it refers to is checked separately; renaming
        // one without the other fails here.
        EXPECT_NE(Find(view.Root(), "Muzzle"), nullptr) << id;
    }
}

// Compares each vehicle's template with its rows in vehicle_slots. One walk over the whole tree
// collects the hit box names and counts the mounts; after that each slot row is looked up by name
// and its fields are compared with what PlaceSlot returns for that row.
TEST(ContentGenerator, AProceduralRobotHasAMountPerSlotRowLegsAndHitBoxes) {
    ContentWorld w;
    for (const auto& [vkey, vehicleRow] : *Db().vehicle) {
        const int64_t vid = vehicleRow->id->Value();
        const ObjectTemplate robot = w.Parse("Robots/" + std::to_string(vid));
        const ObjectTemplateNode& root = robot.Root();
        EXPECT_TRUE(Has(root, "TankView"));
        EXPECT_TRUE(Has(root, "AnimatorComponent"));
        EXPECT_EQ(FieldOf<std::string>(root, "RoboAnimationEffects", "m_legLandingEffectPref"),
                  "Generated/Effects/FootDust");
        EXPECT_EQ(FieldOf<std::string>(root, "RoboAnimationEffects", "m_Leg_R"), "LegR.Foot");
        EXPECT_EQ(FieldOf<std::string>(root, "RoboAnimationEffects", "m_Leg_L"), "LegL.Foot");
        const ObjectTemplateNode* tower = Find(root, "Tower");
        ASSERT_NE(tower, nullptr);
        ASSERT_NE(Find(root, "EffectBone"), nullptr);

        std::set<std::string> chunks;
        int slotCount = 0;
        Walk(root, [&](const ObjectTemplateNode& n) {
            // A prefix test: rfind with position 0 can match at the start only. The prefix has
            // seven characters, so substr(7) turns "HitBox.TOWER" into "TOWER".
            if (n.name.rfind("HitBox.", 0) == 0) {
                EXPECT_EQ(n.layer, kHitBoxLayer) << n.name;
                EXPECT_TRUE(Has(n, "BoxCollider")) << n.name;
                chunks.insert(n.name.substr(7));
            }
            if (Has(n, "WeaponSlot")) ++slotCount;
        });
        int rows = 0;
        for (const auto& [skey, slot] : *Db().vehicle_slots) {
            // The table holds the slots of all vehicles together, so rows of the others are
            // skipped before counting.
            if (slot->vehicle_id->Value() != vid) continue;
            ++rows;
            const int id = slot->id->Value();
            // Searched below the tower and not from the root, so a mount attached elsewhere on the
            // robot fails even if its name is right.
            const ObjectTemplateNode* mount = Find(*tower, "Slot" + std::to_string(id));
            ASSERT_NE(mount, nullptr) << "vehicle " << vid << " slot " << id;
            const SlotPlacement p = PlaceSlot(*slot);
            EXPECT_EQ(mount->position, Vector3(p.x, p.y, p.z)) << id;
            EXPECT_EQ(FieldOf<int32_t>(*mount, "WeaponSlot", "m_slotId"), id);
            EXPECT_EQ(FieldOf<bool>(*mount, "WeaponSlot", "m_isRight"), p.isRight) << id;
            EXPECT_EQ(FieldOf<bool>(*mount, "WeaponSlot", "m_visual"), p.visual) << id;
            // Some slots have no body part to hit, such as type 5 in the placement test below; for
            // those no hit box is expected.
            if (p.chunk != kNoChunk) {
                EXPECT_NE(Find(*mount, "HitBox." + std::string(ChunkName(p.chunk))), nullptr) << id;
            }
        }
        // The lookup by row finds missing mounts. Comparing the two counts also finds mounts in
        // the template that no row asks for.
        EXPECT_EQ(slotCount, rows) << "one mount per slot row, vehicle " << vid;
        // The weapon chunks are in the list too, so a vehicle whose slots leave one of these
        // places unused fails here. The set merges boxes of the same name, so it cannot show how
        // many there are of a chunk.
        for (const char* c :
             {"TOWER", "BODY", "WEAPON_LEFT", "WEAPON_RIGHT", "WEAPON_UP_MIDLE", "WEAPON_MODULE", "LEGS"})
            EXPECT_TRUE(chunks.count(c)) << "vehicle " << vid << " chunk " << c;
        for (const std::string side : {"L", "R"}) {
            const ObjectTemplateNode* hip = Find(root, "Leg" + side);
            ASSERT_NE(hip, nullptr);
            // Three bones, one below the other, the foot at the ground.
            const ObjectTemplateNode* thigh = Find(*hip, "Leg" + side + ".Thigh");
            ASSERT_NE(thigh, nullptr);
            const ObjectTemplateNode* shin = Find(*thigh, "Leg" + side + ".Shin");
            ASSERT_NE(shin, nullptr);
            const ObjectTemplateNode* foot = Find(*shin, "Leg" + side + ".Foot");
            ASSERT_NE(foot, nullptr);
            // Positions are local to the parent, so the four heights add up to the foot's height
            // relative to the node that holds the hip. The tolerance allows for rounding in the
            // sum.
            EXPECT_NEAR(hip->position.y + thigh->position.y + shin->position.y + foot->position.y, 0.0f,
                        1e-5f);
            const ObjectTemplateNode* ground = Find(root, "Ground" + side);
            const ObjectTemplateNode* trace = Find(root, "GroundTrace" + side);
            ASSERT_NE(ground, nullptr);
            ASSERT_NE(trace, nullptr);
            EXPECT_EQ(ground->position.x, hip->position.x);
            EXPECT_GT(trace->position.y, ground->position.y);
        }
    }
}

// The slot type selects the height, the depth and the chunk, while the name selects the side. Type
// 8 named "up" sits at x = 0, and "up_right" moves to x = 0.4 and counts as right, with the same
// chunk. Type 5 is neither visible nor hittable.
TEST(ContentGenerator, SlotPlacementBySideAndType) {
    struct Case {
        const char* name;
        int type;
        Vector3 at;
        bool right, visual;
        EChunks chunk;
    };
    const Case cases[] = {
        {"auto_left", 0, {-1.0f, 0, 0.3f}, false, true, EChunks::WEAPON_LEFT},
        {"auto_right", 0, {1.0f, 0, 0.3f}, true, true, EChunks::WEAPON_RIGHT},
        {"up", 8, {0, 0.6f, -0.1f}, false, true, EChunks::WEAPON_UP_MIDLE},
        {"up_right", 8, {0.4f, 0.6f, -0.1f}, true, true, EChunks::WEAPON_UP_MIDLE},
        {"module", 6, {0, 0.2f, -0.7f}, false, true, EChunks::WEAPON_MODULE},
        {"armor", 5, {0, -0.3f, 0}, false, false, kNoChunk},
    };
    for (const auto& c : cases) {
        vehicle_slots s;
        s.id = Zoz2Od::MakeVariant<int32_t>(1);
        s.name = Zoz2Od::MakeVariant<Oradun::Vorb::NString>(std::string(c.name));
        s.weapon_slot_type_id = Zoz2Od::MakeVariant<int32_t>(c.type);
        const SlotPlacement p = PlaceSlot(s);
        EXPECT_EQ(Vector3(p.x, p.y, p.z), c.at) << c.name;
        EXPECT_EQ(p.isRight, c.right) << c.name;
        EXPECT_EQ(p.visual, c.visual) << c.name;
        EXPECT_EQ(p.chunk, c.chunk) << c.name;
    }
    // A type without a placement, and below it a row with no type set, must throw. Falling back to
    // a default position would put a mount in the wrong place unnoticed.
    vehicle_slots unknown;
    unknown.id = Zoz2Od::MakeVariant<int32_t>(7);
    unknown.weapon_slot_type_id = Zoz2Od::MakeVariant<int32_t>(42);
    EXPECT_THROW(PlaceSlot(unknown), ContentError);
    vehicle_slots untyped;
    EXPECT_THROW(PlaceSlot(untyped), ContentError);
}

// Checks each case twice: first the row in the exported settings table, then the component in the
// weapon's template. The two are separate outputs, so a change to the mapping has to reach both.
TEST(ContentGenerator, WeaponsFollowTheMappingTable) {
    ContentWorld w;
    struct Case {
        int weaponId;
        const char* cls;
        EWeaponShootType shoot;
        const char* targeting;
        const char* scatter;
    };
    // Volcano (ray, vulcan), Rezonator (up tower, line), Cannon, SS-30
    // (homing), MLRS (grenade trajectory, up tower), Shotgun.
    const Case cases[] = {
        {1, "WeaponController", EWeaponShootType::RAY, "", "Pattern"},
        {2, "WeaponController", EWeaponShootType::BULLET, "UpTowerTargeting", "Cone"},
        {6, "WeaponController", EWeaponShootType::BULLET, "", "Cone"},
        {11, "Patriot", EWeaponShootType::GUIDED_BULLET, "SelfTargetMissile", "Cone"},
        {15, "MLRS", EWeaponShootType::BULLET, "UpTowerTargeting", "Cone"},
        {9, "WeaponController", EWeaponShootType::BULLET, "", "Cone"},
    };
    const json settingsDoc = Doc("Export/WeaponControllers");
    const json& settings = settingsDoc.at("db");
    for (const auto& c : cases) {
        const json& row = settings.at(size_t(c.weaponId));
        EXPECT_EQ(row.at("class"), c.cls) << c.weaponId;
        EXPECT_EQ(row.at("m_shootType"), int(c.shoot)) << c.weaponId;
        const std::string targeting = c.targeting[0] ? "Generated/Targeting/" + std::string(c.targeting) : "";
        EXPECT_EQ(row.at("m_targetingPref"), targeting) << c.weaponId;
        EXPECT_EQ(row.at("m_scatter"), c.scatter) << c.weaponId;
        // The template carries the class with the row's fields.
        const ObjectTemplate t = w.Parse("Weapons/" + std::to_string(c.weaponId) + "Controller");
        EXPECT_TRUE(Has(t.Root(), c.cls)) << c.weaponId;
        // Only "Pattern" brings a component of its own onto the controller; "Cone" appears just as
        // the name in the settings row.
        EXPECT_EQ(Has(t.Root(), "ScatterController"), std::string(c.scatter) == "Pattern") << c.weaponId;
        EXPECT_EQ(FieldOf<int32_t>(t.Root(), c.cls, "m_shootType"), int(c.shoot)) << c.weaponId;
        // Bit 31 is set, so the stored int32_t is negative; the cast compares the bits. 0x80060101
        // has bits 0, 8, 17, 18 and 31 set, the same five numbers that the bullet rows list in
        // m_mask.
        EXPECT_EQ(uint32_t(FieldOf<int32_t>(t.Root(), c.cls, "m_rayLayerMask")), 0x80060101u) << c.weaponId;
        if (!targeting.empty()) {
            EXPECT_EQ(FieldOf<std::string>(t.Root(), c.cls, "m_targetingPref"), targeting) << c.weaponId;
            // "Generated/Targeting/UpTowerTargeting" loses its root and becomes a key for
            // FileText. The template it names must carry the component of the same name on its
            // root.
            const ObjectTemplate m = w.Parse(targeting.substr(kRoot.size() + 1));
            EXPECT_TRUE(Has(m.Root(), c.targeting)) << c.weaponId;
        }
    }
    EXPECT_EQ(Doc("Export/Weapons").at("db").at(9).at("filterType"), 3) << "the shotgun: 8 bullets an attack";
}

TEST(ContentGenerator, ProjectilesCarryARigidBodyOnlyWhereTheTrajectoryNeedsOne) {
    ContentWorld w;
    const json bulletsDoc = Doc("Export/Bullets");
    const json& rows = bulletsDoc.at("db");
    for (const auto& [key, row] : *Db().bullet) {
        const int id = row->id->Value();
        const int trajectory = row->trajectory_id->Value();
        const ObjectTemplate t = w.Parse("Bullets/" + std::to_string(id));
        // Trajectories 1, 4 and 5 get a body moved by physics. The comparison works both ways, so
        // a Rigidbody on a projectile with another trajectory fails as well.
        const bool rigid = trajectory == 1 || trajectory == 4 || trajectory == 5;
        EXPECT_EQ(Has(t.Root(), "Rigidbody"), rigid) << id;
        EXPECT_TRUE(Has(t.Root(), "ObjectInPool")) << id;
        ASSERT_NE(Find(t.Root(), "View"), nullptr);
        ASSERT_NE(Find(t.Root(), "Trail"), nullptr);
        EXPECT_EQ(rows.at(size_t(id)).at("m_mask"), json::parse("[0, 8, 17, 18, 31]")) << id;
    }
}

TEST(ContentGenerator, TheTemplatesLoadAndTheFactoryFindsThem) {
    ContentWorld w;
    // The catalogue registers its pooled component again when made, which
    // replaces the field table that templates parsed before point into.
    Battle::Factory& f = w.t.ctx.Module<Battle::Factory>();
    // Every template against the registry, through the engine's loader.
    for (const auto& f : Files()) {
        // Drops the five characters of ".json": "Generated/Robots/1.json" becomes
        // "Generated/Robots/1", the name the store loads by.
        const std::string name = f.path.substr(0, f.path.size() - 5);
        // Export tables, state graphs and the catalogue are JSON but not object templates, so the
        // template loader must not get them. The graphs go through their own reader below.
        if (name.find("/Export/") != std::string::npos || name.find("/Animators/") != std::string::npos ||
            name.ends_with("/Catalogue"))
            continue;
        EXPECT_NE(w.store.LoadTemplate(name), nullptr) << name;
    }
    for (const char* graph : {"Animators/Robot", "Animators/Weapon"})
        EXPECT_NO_THROW(Oradun::Engine::AnimatorControllerReader::Read(FileText(graph))) << graph;
    EXPECT_EQ(w.t.log.Count(Oradun::Engine::ELogType::Error), 0u);

    // The lookups by id below depend on the catalogue, so it has to be loaded before them.
    f.Load(FileText("Catalogue"));
    for (const auto& [key, row] : *Db().vehicle) {
        const int id = row->id->Value();
        ASSERT_TRUE(f.GetVehicleResourceRef(id)) << id;
        EXPECT_EQ(f.GetVehicleResourceRef(id)->name, "Generated/Robots/" + std::to_string(id));
    }
    for (const auto& [key, row] : *Db().bullet) {
        const int id = row->id->Value();
        Oradun::Engine::Transform* b = f.InstanceBullet(id, Vector3(0, 1, 0));
        ASSERT_NE(b, nullptr) << id;
        EXPECT_EQ(b->Object().Name(), "Bullet" + std::to_string(id));
    }
    auto& parent = w.scene.CreateObject("robot").GetTransform();
    for (const auto& [key, row] : *Db().interactor) {
        const int id = row->id->Value();
        EXPECT_NE(f.InstanceInteractor(id, 1, parent), nullptr) << id;
    }
    // Asking for an id in a gap returns null, and quietly: the error count at the end of the test
    // covers this call too.
    EXPECT_EQ(f.InstanceInteractor(0, 1, parent), nullptr) << "no interactor row has id 0";
    // A robot made from its template: the loader's view finds each mount.
    Oradun::Engine::SceneObject* robot = Instantiate(w.scene, *w.store.LoadTemplate("Generated/Robots/1"));
    ASSERT_NE(robot, nullptr);
    auto* tank = robot->GetComponent<LevelObjects::TankView>();
    ASSERT_NE(tank, nullptr);
    for (int slot : {101, 102, 103, 104}) {
        ASSERT_NE(tank->GetWeaponSlot(slot), nullptr) << slot;
        EXPECT_EQ(tank->GetWeaponSlot(slot)->IsRight(), slot == 102) << slot;
    }
    // The view finds its parts by the names the template gives: the arms and
    // the up-middle mount aim, every hit box counts (both legs), and the
    // state graph is the generated one.
    const auto names = [](const std::vector<Oradun::Engine::Transform*>& parts) {
        std::vector<std::string> out;
        for (auto* t : parts) out.push_back(t ? t->Object().Name() : "<none>");
        return out;
    };
    // The vectors are compared with their order. Slot104 is a mount of this robot but not one of
    // its aiming parts.
    EXPECT_EQ(names(tank->m_aimBones), (std::vector<std::string>{"Slot101", "Slot102", "Slot103"}));
    EXPECT_EQ(names(tank->m_footBones), (std::vector<std::string>{"LegL.Foot", "LegR.Foot"}));
    // TOWER, BODY and four weapon chunks make six, and LEGS occurs once for each leg: 6 + 2 = 8.
    EXPECT_EQ(tank->m_hitBoxes.size(), 8u);
    for (auto* box : tank->m_hitBoxes) EXPECT_NE(box->Object().GetComponent<LevelObjects::HitBox>(), nullptr);
    ASSERT_NE(tank->m_body, nullptr);
    ASSERT_NE(tank->m_towerIK, nullptr);
    ASSERT_NE(tank->m_effectBone, nullptr);
    ASSERT_NE(tank->m_deathEffect, nullptr);
    ASSERT_NE(tank->m_animator, nullptr);
    ASSERT_NE(tank->m_animator->GetAnimator(), nullptr);
    // The rig: ground targets and trace points by name, each foot's chain of
    // two bones from the hip reaching for its side's ground target.
    w.t.ctx.Loop().Step(0.02f);  // the chains are built when they start
    auto* rig = robot->GetComponent<LevelObjects::RoboIK>();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->m_view, tank);
    ASSERT_TRUE(rig->m_leftGround && rig->m_rightGround && rig->m_leftGroundTracePoint &&
                rig->m_rightGroundTracePoint && rig->m_footL && rig->m_footR);
    EXPECT_EQ(rig->m_leftGround->Object().Name(), "GroundL");
    EXPECT_EQ(rig->m_rightGroundTracePoint->Object().Name(), "GroundTraceR");
    // Bits 0, 8 and 31, a subset of the weapons' ray mask: bits 17 and 18 are left out here.
    EXPECT_EQ(rig->m_traceMask, (1u << 0) | (1u << 8) | (1u << 31));
    EXPECT_FLOAT_EQ(rig->m_traceDist, 3.0f);
    for (auto* chain : {rig->m_leftFoot, rig->m_rightFoot}) {
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->ChainLength, 2);
        // Two segments join three bones, so the list is one longer than ChainLength.
        ASSERT_EQ(chain->Bones.size(), 3u);
        EXPECT_EQ(chain->Root->Object().Name(), chain == rig->m_leftFoot ? "LegL" : "LegR");
        EXPECT_EQ(chain->Target, chain == rig->m_leftFoot ? rig->m_leftGround : rig->m_rightGround);
        // Each segment spans 0.6 and 0.15 along two axes: sqrt(0.36 + 0.0225) is about 0.6185, and
        // two of them give about 1.237. Changing the leg's proportions in the generator changes
        // this number.
        EXPECT_NEAR(chain->CompleteLength, 2.0f * std::sqrt(0.6f * 0.6f + 0.15f * 0.15f), 1e-4f);
    }
    // A second robot's chains reach for their own targets, not the first's.
    Oradun::Engine::SceneObject* other = Instantiate(w.scene, *w.store.LoadTemplate("Generated/Robots/2"));
    ASSERT_NE(other, nullptr);
    auto* otherRig = other->GetComponent<LevelObjects::RoboIK>();
    ASSERT_NE(otherRig, nullptr);
    ASSERT_NE(otherRig->m_leftFoot, nullptr);
    EXPECT_EQ(otherRig->m_leftFoot->Target, otherRig->m_leftGround);
    EXPECT_NE(otherRig->m_leftFoot->Target, rig->m_leftGround);
    EXPECT_EQ(w.t.log.Count(Oradun::Engine::ELogType::Error), 0u);
}

// The generated parts draw: instantiated in a scene with a camera, a robot's
// body, tower and legs, a weapon view, each projectile and each effect are
// drawn with their built-in looks (robots lit, bullets glowing, effects as
// particle quads once they have played a step).
TEST(ContentGenerator, InstantiatedTemplatesDrawWithTheirLooks) {
    using namespace Oradun::Engine::Render;
    RecordingRenderDevice device;
    device.SetDefaultFramebufferSize(64, 64);
    ContentWorld w;
    RenderScene& rs = RenderScene::Of(w.t.ctx);
    rs.SetDevice(&device);
    rs.SetShaderDirectory(std::string(RC_CONTENT_DIR) + "/shaders");
    Oradun::Engine::SceneObject& eye = w.scene.CreateObject("Eye");
    // The camera looks along +z, so from z = -8 and height 1 it has the default spot {0, 1, 0}
    // straight ahead; anything placed out of view could be left out of the draws and spoil the
    // counts.
    eye.GetTransform().SetPosition({0, 1, -8});
    eye.AddComponent<Camera>();
    // Makes one object, runs one loop step and returns how many objects were drawn in it. The
    // recorded calls are cleared just before the step, so earlier frames do not count. A template
    // that cannot be instantiated records a failure and returns 0.
    auto drawsOf = [&](const std::string& name, Vector3 at = {0, 1, 0}) {
        Oradun::Engine::SceneObject* made = Instantiate(w.scene, *w.store.LoadTemplate("Generated/" + name));
        EXPECT_NE(made, nullptr) << name;
        if (!made) return size_t{0};
        made->GetTransform().SetPosition(at);
        device.ClearCalls();
        w.t.ctx.Loop().Step(0.05f);
        size_t n = 0;  // objects drawn: equal parts are batched into one instanced draw
        for (const RecordedCall& d : device.CallsOf(RenderCall::Draw)) n += size_t(d.draw.instances);
        // The object stays in the scene, so it is switched off; otherwise it would be drawn again
        // and counted in the next call.
        made->SetActive(false);
        return n;
    };
    for (const auto& [key, row] : *Db().vehicle) {
        const std::string name = "Robots/" + std::to_string(row->id->Value());
        // 1 + 1 + 2 * 3 = 8. An extra visible part, such as a hit box or mount that began to draw,
        // would raise the count.
        EXPECT_EQ(drawsOf(name, {0, 0, 0}), 8u) << name << ": body, tower, two legs of three parts";
    }
    EXPECT_EQ(drawsOf("Robots/Turret", {0, 0, 0}), 2u);
    EXPECT_EQ(drawsOf("Weapons/1View"), 2u) << "housing and barrel";
    for (const auto& [key, row] : *Db().bullet) {
        const std::string name = "Bullets/" + std::to_string(row->id->Value());
        EXPECT_EQ(drawsOf(name), 2u) << name << ": its body and its trail";
    }
    // The single step lasts 0.05 s, so an effect that shows its first particles later than that
    // gives 0 and fails.
    for (const char* effect : {"Death", "Explosion", "Fire", "FootDust", "Ground", "Hit", "HitBody",
                               "HitHead", "Launch", "ShootDelay", "InteractorStart"})
        EXPECT_EQ(drawsOf(std::string("Effects/") + effect), 1u) << effect;
    EXPECT_EQ(w.t.log.Count(Oradun::Engine::ELogType::Error), 0u);
    // The render scene was given a pointer to the local device, so it is detached before the
    // locals are destroyed.
    rs.SetDevice(nullptr);
}

// Drives the state graph by parameters alone, without a scene. Parameter changes take effect in
// Update, so each one is followed by a step before the state is read.
TEST(ContentGenerator, TheRobotGraphWalksDiesAndWeighsTheFeet) {
    Oradun::Engine::Animator a(Oradun::Engine::AnimatorControllerReader::Read(FileText("Animators/Robot")));
    // What the loader and the view's adapter set.
    a.SetInteger("WeaponType_int", 0);
    a.SetLayerWeight(1, 0.0f);
    EXPECT_EQ(a.layerCount(), 2);
    // Neither this value nor Grounded_b below is set by the test; both have to come from the
    // defaults in the generated graph.
    EXPECT_FLOAT_EQ(a.GetFloat("SpeedMult_f"), 1.0f);
    EXPECT_TRUE(a.GetBool("Grounded_b"));
    a.Update(0.05f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    a.SetFloat("Speed_f", 1.0f);
    a.Update(0.05f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    // The right foot takes the ground in the first part of the cycle, the
    // left one after the right footfall.
    float right = 0, left = 0;
    // Twenty steps of 0.05 s cover one second of walking. The highest weight inside each window is
    // kept, so one good sample is enough, but if no sample falls into a window its value stays 0
    // and the check fails. A shorter cycle or a longer step could cause that.
    for (int i = 0; i < 20; ++i) {
        a.Update(0.05f);
        const float t = a.GetCurrentAnimatorStateInfo(0).normalizedTime;
        // normalizedTime counts whole cycles before the point, so 2.35 is cut to 0.35, the
        // position within the current cycle.
        const float frac = t - float(int(t));
        if (frac > 0.3f && frac < 0.4f) right = std::max(right, a.GetFloat("IK_right_foot"));
        if (frac > 0.8f && frac < 0.9f) left = std::max(left, a.GetFloat("IK_left_foot"));
    }
    EXPECT_GT(right, 0.8f);
    EXPECT_GT(left, 0.8f);
    // Death is a bool and not a trigger, so it holds until it is cleared. After clearing, the test
    // only requires that the state was left, not which one follows.
    a.SetBool("Death", true);
    a.Update(0.05f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Death"));
    a.SetBool("Death", false);
    a.Update(0.05f);
    EXPECT_FALSE(a.GetCurrentAnimatorStateInfo(0).IsName("Death"));
}

// Binary mode keeps line endings as they are, which a byte comparison needs. A file that cannot be
// opened reads as empty text and does not throw.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ContentGenerator, RegeneratingGivesTheCheckedInBytes) {
    // A second run in the same process is compared with the cached first one, so output that
    // depends on leftover state or on an unstable order is caught before the disk is looked at.
    const std::vector<GeneratedFile> again = GenerateContent(Db());
    ASSERT_EQ(again.size(), Files().size());
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].path, Files()[i].path);
        EXPECT_EQ(again[i].text, Files()[i].text) << again[i].path;
    }
    // The checked-in files are exactly the generated ones (run the target
    // content_generate after a change to the rows or the generator).
    const std::filesystem::path root = RC_CONTENT_DIR;
    std::set<std::string> onDisk;
    // Paths are stored relative to the content directory and with forward slashes on every
    // platform, the form in which the generator names its files.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root / kRoot))
        if (e.is_regular_file()) onDisk.insert(std::filesystem::relative(e.path(), root).generic_string());
    for (const auto& f : Files()) {
        // Erasing does two jobs: a result of 0 shows that the file is absent on disk, and what
        // remains in the set after the loop are files that no longer have a source.
        EXPECT_EQ(onDisk.erase(f.path), 1u) << f.path << " is not checked in";
        EXPECT_EQ(ReadFile(root / f.path), f.text) << f.path << " drifted from the database";
    }
    // The message is evaluated only when the check fails, so begin() is not dereferenced on an
    // empty set.
    EXPECT_TRUE(onDisk.empty()) << *onDisk.begin() << " is not generated";
}

TEST(ContentGenerator, RowsItCannotPlaceAreRefused) {
    Data d;
    d.Init();
    // A copy of a valid row in which only the id is replaced, so the refusal must come from the
    // id. Since lists reach up to the greatest id, accepting 1000000 would call for a catalogue
    // list of 1000001 entries.
    auto bad = std::make_shared<bullet>(*d.bullet->begin()->second);
    bad->id = Zoz2Od::MakeVariant<int32_t>(1'000'000);
    d.bullet->Add(1'000'000, bad);
    EXPECT_THROW(GenerateContent(d), ContentError);
}

}  // namespace
