// What the level objects do on the client when their fields change or the
// server sends them an event: destroyable frames, effects and wrecks, the
// flag's carrier, domination colours, the zone's ring and shading, the big
// rocket's flight, the air drop and the bonus pickup.
#include <gtest/gtest.h>

#include <set>

#include "client/game/world/objects/AirDropSpawn.h"
#include "client/game/world/objects/BigRoket.h"
#include "client/game/world/objects/BonusGenerator.h"
#include "client/game/world/objects/Destroyable.h"
#include "client/game/world/objects/DominationPoint.h"
#include "client/game/world/objects/GameZone.h"
#include "client/game/world/objects/LevelMaterial.h"
#include "client/game/world/objects/ObjectParams.h"
#include "client/game/world/objects/TeamFlag.h"
#include "database/rules/BonusDb.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/core/Mathf.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "tests/client/game/world/LevelTestSupport.h"

using namespace MMO::Client::Vantor::World::Objects;
using MMO::Client::Vantor::Item;
using MMO::Client::Vantor::MyItem;
using MMO::Common::PropertyTable;
using MMO::Common::Vec3;
using MMO::Common::Vec4;
using MMO::Server::World::Objects::BonusGenerator;
using MMO::Server::World::Objects::DominationPoint;
using MMO::Server::World::Objects::GameZone;
using Oradun::Engine::Color;
using Oradun::Engine::ObjectHandle;
using Oradun::Engine::ParticleSystemComponent;
using Oradun::Engine::Quaternion;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Vector3;
using RcLevelTest::LevelFixture;
using RcLevelTest::W;

namespace {

// Compares component by component with a tolerance of 1e-4, because positions that went through
// lerps and transforms need not match to the last bit. The checks don't abort, so one failure
// still reports the other two axes.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Sets name as the scene registry does: inside the first seconds of the
// level with InReplication on.
template <class V>
void Replicate(SceneObjectWrapper& o, const std::string& name, V value, bool initial) {
    // The flag is cleared afterwards, not restored to its earlier value, so each SetProperty made
    // outside this helper counts as a live change. A test that needs the flag around an event must
    // set and clear it itself.
    o.InReplication = initial;
    o.SetProperty(name, value);
    o.InReplication = false;
}

// Builds an event's parameter table. The C++ type of each value becomes part of the message, so
// callers write int32_t{7} or Vec3{...} explicitly; 1.0f in place of an integer makes a different,
// malformed message.
PropertyTable Params(std::initializer_list<std::pair<std::string, MMO::Common::PropertyValue>> kv) {
    PropertyTable t;
    for (const auto& [k, v] : kv) t.Add(k, v);
    return t;
}

// Which of the frames are active, as a string of 0 and 1.
std::string Frames(LevelFixture& f, const std::vector<ObjectHandle>& frames) {
    // One character per handle, in the order of the vector. It reads the object's own active flag,
    // not its parents', and dereferences Find directly, so the frames must still exist.
    std::string s;
    for (ObjectHandle h : frames) s += f.scene.Find(h)->ActiveSelf() ? '1' : '0';
    return s;
}

// A wall with three frames and its effect templates. The fixture has to stay the first member:
// members are initialised in declaration order, and the ones below are made from it. The templates
// are kept here so that tests can compare the pool's pointers with them.
struct DestroyableLevel {
    LevelFixture f;
    Destroyable& d = f.Add<Destroyable>("wall");
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> damage = f.Template(R"({"name": "Sparks"})");
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> destroy = f.Template(R"({"name": "Blast"})");
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> wreck = f.Template(R"({"name": "Wreck"})");

    DestroyableLevel() {
        d.GetTransform().SetPosition({10, 2, 5});
        d.GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
        for (int i = 0; i < 3; ++i)
            d.m_hpFrames.push_back(f.Node("frame" + std::to_string(i), &d.Object()).Handle());
        d.m_damageEffect = damage;
        d.m_destroyEffect = destroy;
        d.m_replaceObject = wreck;
        // Runs one frame only after the frames, effects and transform are in place, so that
        // nothing at start-up sees a half-built wall.
        f.Frame();
    }
};

}  // namespace

TEST(Destroyable, FramesFollowHpAndOnlyLiveChangesPlayTheDamageEffect) {
    DestroyableLevel l;
    auto& d = l.d;
    auto& spawned = l.f.pool.spawned;
    d.m_eDamageAnimMode = EDamageAnimMode::FRAMES;

    // The initial state switches frames without any effect.
    Replicate(d, "hp", int32_t{1}, true);
    // In FRAMES mode hp is used directly as an index into m_hpFrames: 1 switches on the middle one
    // of three and switches the others off.
    EXPECT_EQ(Frames(l.f, d.m_hpFrames), "010");
    EXPECT_TRUE(spawned.empty());

    Replicate(d, "hp", int32_t{2}, false);
    EXPECT_EQ(Frames(l.f, d.m_hpFrames), "001");
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].tmpl, l.damage.get());
    ExpectNear(spawned[0].pos, {10, 2, 5});
    EXPECT_EQ(spawned[0].rot, d.GetTransform().Rotation());
    EXPECT_EQ(spawned[0].seconds, 4.0f);

    // Frame numbers outside the array change no frame; live, the effect still plays.
    for (int32_t hp : {3, 100, -1}) Replicate(d, "hp", hp, false);
    // With three frames the valid indexes are 0 to 2, so 3, 100 and -1 all leave frame 2 showing.
    // Each still adds a damage effect, which takes the count from 1 to 4.
    EXPECT_EQ(Frames(l.f, d.m_hpFrames), "001");
    EXPECT_EQ(spawned.size(), 4u);
    // An hp of 0 is just index 0 here and plays the fifth damage effect. Destruction comes from a
    // separate event, not from hp reaching zero.
    Replicate(d, "hp", int32_t{0}, false);
    EXPECT_EQ(Frames(l.f, d.m_hpFrames), "100");

    // Other fields play nothing.
    Replicate(d, "hpMax", int32_t{9}, false);
    Replicate(d, "teamId", int32_t{1}, false);
    EXPECT_EQ(spawned.size(), 5u);
}

TEST(Destroyable, UndergroundSinksEachChangeAndWithoutDamageEffectNothingReacts) {
    {
        DestroyableLevel l;
        l.d.m_eDamageAnimMode = EDamageAnimMode::UNDERGROUND;
        Replicate(l.d, "hp", int32_t{5}, true);
        // Each hp change lowers the wall by a fixed 1.3, whatever the size of the change: 2
        // becomes 0.7, then -0.6. The initial state sinks it as well and differs only in playing
        // no effect.
        ExpectNear(l.d.GetTransform().Position(), {10, 0.7f, 5});
        EXPECT_TRUE(l.f.pool.spawned.empty());
        Replicate(l.d, "hp", int32_t{4}, false);
        ExpectNear(l.d.GetTransform().Position(), {10, -0.6f, 5});
        EXPECT_EQ(l.f.pool.spawned.size(), 1u);
    }
    // The damage effect acts as the switch for the whole reaction in all three modes. Without it
    // hp is still stored, but the wall doesn't move and the frames keep the state they were
    // created in, all active.
    for (EDamageAnimMode mode :
         {EDamageAnimMode::UNDERGROUND, EDamageAnimMode::FRAMES, EDamageAnimMode::NONE}) {
        SCOPED_TRACE(static_cast<int>(mode));
        DestroyableLevel l;
        l.d.m_eDamageAnimMode = mode;
        l.d.m_damageEffect = nullptr;
        Replicate(l.d, "hp", int32_t{1}, true);
        Replicate(l.d, "hp", int32_t{2}, false);
        EXPECT_EQ(l.d.hp, 2);
        ExpectNear(l.d.GetTransform().Position(), {10, 2, 5});
        EXPECT_EQ(Frames(l.f, l.d.m_hpFrames), "111");
        EXPECT_TRUE(l.f.pool.spawned.empty());
    }
}

TEST(Destroyable, DeathPlaysTheDestroyEffectAndLeavesAStaticWreckUntilSwitchedOn) {
    DestroyableLevel l;
    auto& d = l.d;
    // Events never count as initial state: the effect plays in the first seconds too.
    d.InReplication = true;
    // Event 0 is the destruction: it switches the object off, plays the destroy effect and puts
    // the wreck in place. Event 1, sent further down, is the revive.
    W(d).HandleEvent(0, {});
    d.InReplication = false;
    EXPECT_FALSE(d.Enabled());
    ASSERT_EQ(l.f.pool.spawned.size(), 1u);
    EXPECT_EQ(l.f.pool.spawned[0].tmpl, l.destroy.get());
    ExpectNear(l.f.pool.spawned[0].pos, {10, 2, 5});
    EXPECT_EQ(l.f.pool.spawned[0].seconds, 4.0f);

    // The wreck is reached through the handle the wall keeps. It takes over the wall's position
    // and its 90 degree turn, as the template sets neither.
    SceneObject* wreck = l.f.scene.Find(d.ReplaceInstance());
    ASSERT_NE(wreck, nullptr);
    EXPECT_EQ(wreck->Name(), "Wreck");
    ExpectNear(wreck->GetTransform().Position(), {10, 2, 5});
    ExpectNear(wreck->GetTransform().EulerAngles(), {0, 90, 0});

    // Revive does nothing; switching the object on removes the wreck.
    W(d).HandleEvent(1, {});
    EXPECT_FALSE(d.Enabled());
    // This is the path by which the server brings the wall back. It clears the stored handle
    // together with the wreck, and the effect count stays at 1 because switching on plays nothing.
    EXPECT_TRUE(d.SetProperty("$enabled", true));
    EXPECT_TRUE(d.Enabled());
    EXPECT_FALSE(l.f.scene.IsAlive(wreck->Handle()));
    EXPECT_TRUE(d.ReplaceInstance().Empty());
    EXPECT_EQ(l.f.pool.spawned.size(), 1u);
}

TEST(Destroyable, SwitchedOffInTheInitialStateShowsTheWreckWithoutEffect) {
    DestroyableLevel l;
    l.d.m_replaceObject = l.f.Template(R"({"name": "Wreck", "children": [{"name": "Part"}]})");
    // No destruction event is sent here. The replicated switch-off alone must produce the wreck,
    // so that a client that joins late sees walls destroyed earlier without hearing them blow up.
    Replicate(l.d, "$enabled", false, true);
    EXPECT_FALSE(l.d.Enabled());
    EXPECT_TRUE(l.f.pool.spawned.empty());
    ASSERT_TRUE(l.f.scene.IsAlive(l.d.ReplaceInstance()));
    // The same state again: no second wreck.
    const ObjectHandle first = l.d.ReplaceInstance();
    // Sent as a live change this time, so the check also shows that it is the existing wreck, not
    // the initial-state flag, that prevents a second one.
    Replicate(l.d, "$enabled", false, false);
    EXPECT_EQ(l.d.ReplaceInstance(), first);
}

TEST(TeamFlag, PositionEventMovesTheViewAndNamesTheCarrier) {
    LevelFixture f;
    auto& flag = f.Add<TeamFlag>("flag");
    SceneObject& view = f.Node("view");
    flag.m_view = view.Handle();
    auto carrier = f.Avatar(7, 1);

    std::vector<std::shared_ptr<Item>> attached;
    auto sub =
        flag.onAttachToItem.AddListener([&](const std::shared_ptr<Item>& i) { attached.push_back(i); });
    int states = 0;
    auto sub2 = flag.onChangeState.AddListener([&] { ++states; });

    // An itemid of -1 means nobody carries the flag. The view moves all the same, and listeners
    // are told with a null item.
    W(flag).HandleEvent(0, Params({{"pos", Vec3{1, 2, 3}}, {"itemid", int32_t{-1}}}));
    ExpectNear(view.GetTransform().Position(), {1, 2, 3});
    // An id that matches no item on this client is not an error: it is announced as null, exactly
    // like -1, so listeners must accept null in both cases.
    W(flag).HandleEvent(0, Params({{"pos", Vec3{4, 5, 6}}, {"itemid", int32_t{99}}}));  // not known here
    W(flag).HandleEvent(0, Params({{"pos", Vec3{7, 8, 9}}, {"itemid", int32_t{7}}}));
    ExpectNear(view.GetTransform().Position(), {7, 8, 9});
    ASSERT_EQ(attached.size(), 3u);
    EXPECT_EQ(attached[0], nullptr);
    EXPECT_EQ(attached[1], nullptr);
    EXPECT_EQ(attached[2], carrier);

    // Other events do nothing; "state" raises the state change, other fields do not.
    W(flag).HandleEvent(1, {});
    EXPECT_TRUE(flag.SetProperty("state", int32_t{2}));
    EXPECT_TRUE(flag.SetProperty("teamId", int32_t{1}));
    EXPECT_EQ(states, 1);
    EXPECT_EQ(attached.size(), 3u);
}

TEST(TeamFlag, MalformedPositionEventIsAnErrorThatChangesNothing) {
    LevelFixture f;
    auto& flag = f.Add<TeamFlag>("flag");
    SceneObject& view = f.Node("view");
    flag.m_view = view.Handle();
    int raised = 0;
    auto sub = flag.onAttachToItem.AddListener([&](const std::shared_ptr<Item>&) { ++raised; });
    // In order: no position, no carrier id, a position of the wrong type, a float id and a null
    // id. Both keys are required and their types must match exactly; 1.0f is not taken as 1.
    const std::vector<PropertyTable> bad = {
        Params({{"itemid", int32_t{1}}}),
        Params({{"pos", Vec3{1, 1, 1}}}),
        Params({{"pos", int32_t{1}}, {"itemid", int32_t{1}}}),
        Params({{"pos", Vec3{1, 1, 1}}, {"itemid", 1.0f}}),
        Params({{"pos", Vec3{1, 1, 1}}, {"itemid", std::monostate{}}}),
    };
    for (const PropertyTable& p : bad) EXPECT_THROW(W(flag).HandleEvent(0, p), ObjectMessageError);
    EXPECT_EQ(raised, 0);
    // Three of the bad tables hold a valid position, yet the view is still at the origin. Both
    // values must therefore be read and checked before either is applied.
    ExpectNear(view.GetTransform().Position(), {0, 0, 0});
}

namespace {

// A point with its four marker nodes, meshes at two levels and particle systems, plus a record of
// what its events announce. The listeners capture this, so the struct must not be copied or moved.
// The subscriptions come after the vectors and the fixture, and so are destroyed before them.
struct DominationLevel {
    LevelFixture f;
    DominationPoint& p = f.Add<DominationPoint>("point");
    SceneObject& friendly = f.Node("friend", &p.Object());
    SceneObject& enemy = f.Node("enemy", &p.Object());
    SceneObject& neutral = f.Node("neutral", &p.Object());
    SceneObject& capture = f.Node("capture", &p.Object());
    SceneObject& mesh = f.Node("mesh", &p.Object());
    SceneObject& decor = f.Node("decor", &mesh);
    SceneObject& stray = f.Node("stray", &p.Object());  // a particle system under no mesh
    std::vector<float> progress;
    std::vector<int32_t> teams;
    Oradun::Engine::Subscription s1 =
        p.onChangeCaptureProgress.AddListener([this](float v) { progress.push_back(v); });
    Oradun::Engine::Subscription s2 = p.onChangeTeam.AddListener([this](int32_t v) { teams.push_back(v); });

    DominationLevel() {
        p.m_frendPoint = friendly.Handle();
        p.m_enamyPoint = enemy.Handle();
        p.m_initPoint = neutral.Handle();
        p.m_captureState = capture.Handle();
        p.Object().AddComponent<RenderedMesh>();
        mesh.AddComponent<RenderedMesh>();
        decor.AddComponent<ParticleSystemComponent>();
        stray.AddComponent<ParticleSystemComponent>();
        // The meshes, particle systems and marker handles must all be set before this frame, since
        // it runs the start-up that collects and colours them.
        f.Frame();
    }
    // Shows the owner markers at a glance: "F--" is friendly only, "-E-" enemy only and "--N"
    // neutral only, so a test also sees when two are on at once.
    std::string Markers() const {
        return std::string(friendly.ActiveSelf() ? "F" : "-") + (enemy.ActiveSelf() ? "E" : "-") +
               (neutral.ActiveSelf() ? "N" : "-");
    }
    Color First() const { return p.ColorizeMaterial()->values.GetColor("_FirstColor"); }
    Color Decor() { return decor.GetComponent<ParticleSystemComponent>()->System().main.startColor; }
};

}  // namespace

TEST(DominationPoint, StartColoursItsMeshesWhiteWithOneSharedMaterial) {
    DominationLevel l;
    ASSERT_NE(l.p.ColorizeMaterial(), nullptr);
    EXPECT_EQ(l.p.ColorizeMaterial()->shader, "VC_Standard");
    EXPECT_EQ(l.First(), (Color{1, 1, 1, 1}));
    // These compare pointers, not colours: both meshes must hold the very same material object,
    // because a later owner change recolours that one object and has to reach every mesh.
    EXPECT_EQ(l.p.Object().GetComponent<RenderedMesh>()->material, l.p.ColorizeMaterial());
    EXPECT_EQ(l.mesh.GetComponent<RenderedMesh>()->material, l.p.ColorizeMaterial());
    EXPECT_EQ(l.Decor(), (Color{1, 1, 1, 0.15f}));
    // Every particle system below a mesh (the point's own mesh holds them all), once each.
    EXPECT_EQ(l.p.DecorParticles(), (std::vector<ObjectHandle>{l.decor.Handle(), l.stray.Handle()}));
}

TEST(DominationPoint, ValuesBeforeTheLocalAvatarAreShownWhenItSpawns) {
    DominationLevel l;
    // Remembers whatever start-up left instead of expecting a fixed state; the point here is only
    // that the values set next change nothing visible.
    const std::string before = l.Markers();
    // Without a local avatar there is no own team to compare with, so the point can't tell friend
    // from enemy. It stores the values and neither shows nor announces them.
    EXPECT_TRUE(l.p.SetProperty("teamId", int32_t{2}));
    EXPECT_TRUE(l.p.SetProperty("captureProgress", 0.5f));
    EXPECT_TRUE(l.teams.empty());
    EXPECT_TRUE(l.progress.empty());
    EXPECT_EQ(l.Markers(), before);
    EXPECT_EQ(l.First(), (Color{1, 1, 1, 1}));

    auto me = l.f.Avatar<MyItem>(1, 2);
    // Replays both stored values, each announced once. The avatar is in team 2 like the owner, so
    // the friend marker and green appear, and a progress of 0.5 switches the capture indicator on.
    W(l.p).OnSpawnLocalPlayer(*me);
    EXPECT_EQ(l.teams, (std::vector<int32_t>{2}));
    EXPECT_EQ(l.progress, (std::vector<float>{0.5f}));
    EXPECT_EQ(l.Markers(), "F--");
    EXPECT_EQ(l.First(), (Color{0, 1, 0, 1}));
    EXPECT_EQ(l.Decor(), (Color{0, 1, 0, 0.15f}));
    EXPECT_TRUE(l.capture.ActiveSelf());
}

TEST(DominationPoint, OwnerColoursAndTheCaptureIndicator) {
    DominationLevel l;
    // Here the local avatar exists before the fields change, so each change is shown at once and
    // no spawn call is needed.
    l.f.Avatar<MyItem>(1, 2);
    struct Case {
        int32_t team;
        std::string markers;
        Color first, decor;
    };
    // Seen from team 2, owner 0 is nobody, 3 an enemy and 2 the own team. Neutral is the odd case:
    // the mesh colour also gets alpha 0.15, while owned points keep 1 there and use 0.15 only for
    // the particles.
    for (const Case& c :
         {Case{0, "--N", {1, 1, 1, 0.15f}, {1, 1, 1, 0.15f}}, Case{3, "-E-", {1, 0, 0, 1}, {1, 0, 0, 0.15f}},
          Case{2, "F--", {0, 1, 0, 1}, {0, 1, 0, 0.15f}}}) {
        SCOPED_TRACE(c.team);
        EXPECT_TRUE(l.p.SetProperty("teamId", c.team));
        EXPECT_EQ(l.teams.back(), c.team);
        EXPECT_EQ(l.Markers(), c.markers);
        EXPECT_EQ(l.First(), c.first);
        EXPECT_EQ(l.Decor(), c.decor);
    }
    // The indicator needs a progress strictly above 0.1: exactly 0.1f leaves it off and 0.11f
    // turns it on. The values alternate so that a stuck indicator can't pass, and listeners
    // receive each value unchanged.
    for (auto [v, on] : {std::pair{0.1f, false}, {0.11f, true}, {0.0f, false}, {1.0f, true}}) {
        l.p.SetProperty("captureProgress", v);
        EXPECT_EQ(l.capture.ActiveSelf(), on) << v;
        EXPECT_EQ(l.progress.back(), v);
    }
}

namespace {

struct ZoneLevel {
    LevelFixture f;
    GameZone& z = f.Add<GameZone>("zone");
    SceneObject& ring = f.Node("ring");
    std::shared_ptr<LevelMaterial> material = std::make_shared<LevelMaterial>();

    ZoneLevel() {
        z.m_view = ring.Handle();
        ring.AddComponent<ParticleSystemComponent>();
        // Starts hidden, so that the radius test can prove that the zone itself switches the ring
        // on.
        ring.SetActive(false);
        z.m_sceneMaterial = material;
        f.Frame();
    }
    Vec4 DeadZone() const { return material->GetVector("_DeadZoneParams"); }
};

}  // namespace

TEST(GameZone, SwitchingOnOrOffOpensTheShadingOverEverything) {
    ZoneLevel l;
    l.material->SetVector("_DeadZoneParams", {1, 2, 3, 4});
    l.z.Enabled(false);
    EXPECT_EQ(l.DeadZone(), (Vec4{0, 0, 0, 10000}));
    // Spoils the value again; otherwise the second check would pass on what switching off had left
    // behind. The expected vector is a circle of radius 10000 around the origin, wide enough to
    // count as no zone.
    l.material->SetVector("_DeadZoneParams", {1, 2, 3, 4});
    l.z.Enabled(true);
    EXPECT_EQ(l.DeadZone(), (Vec4{0, 0, 0, 10000}));
}

TEST(GameZone, RingJumpsWhileTheShadingClosesInAndAChangeRestartsFromTheShownCircle) {
    ZoneLevel l;
    const float dt = 0.25f;
    EXPECT_EQ(l.z.ShownRadius(), 1000.0f);

    // Centre and radius arrive; the routine runs its first step at once.
    l.z.SetProperty("centerX", 40.0f);
    l.z.SetProperty("centerY", -20.0f);
    l.z.SetProperty("radius", 100.0f);
    EXPECT_TRUE(l.ring.ActiveSelf());
    // The zone's centre is two-dimensional: centerY goes to the world's z axis, while the ring
    // hangs at a fixed height of 3. The ring takes the new circle at once; only the shading moves
    // gradually.
    ExpectNear(l.ring.GetTransform().Position(), {40, 3, -20});
    EXPECT_EQ(l.z.RingRadius(), 100.0f);
    EXPECT_TRUE(l.z.RadiusRoutineRunning());

    // Three changes, each started the routine again with one step of the
    // last frame's duration.
    float r = 1000, cx = 0, cy = 0;
    // Repeats the routine's arithmetic: each step covers the fraction dt of the remaining way.
    // With 0.25 the first three steps take the radius from 1000 to 750, 562.5 and 446.875. This
    // only matches if the frame in ZoneLevel's constructor also lasted 0.25 s.
    auto step = [&](float target, float tx, float ty) {
        using Oradun::Engine::Mathf;
        r = Mathf::Lerp(r, target, dt);
        cx = Mathf::Lerp(cx, tx, dt);
        cy = Mathf::Lerp(cy, ty, dt);
    };
    step(0, 40, 0);      // centerX: the radius was still 0
    step(0, 40, -20);    // centerY
    step(100, 40, -20);  // radius
    EXPECT_FLOAT_EQ(l.z.ShownRadius(), r);
    for (int i = 0; i < 3; ++i) {
        l.f.Frame(dt);
        step(100, 40, -20);
    }
    EXPECT_FLOAT_EQ(l.z.ShownRadius(), r);
    EXPECT_FLOAT_EQ(l.z.ShownCenter().x, cx);
    EXPECT_FLOAT_EQ(l.z.ShownCenter().y, cy);
    // The shader vector holds centre x, 0, centre y and radius, taken from the shown circle and
    // not from the target that the ring already displays.
    EXPECT_EQ(l.DeadZone(), (Vec4{l.z.ShownCenter().x, 0, l.z.ShownCenter().y, l.z.ShownRadius()}));

    // A new radius mid-way goes on from the shown circle, not from 1000.
    l.z.SetProperty("radius", 50.0f);
    step(50, 40, -20);
    EXPECT_FLOAT_EQ(l.z.ShownRadius(), r);
    // Makes sure the numbers can tell the two behaviours apart: going on from about 246 gives
    // about 197, whereas a restart from 1000 would give 762.5.
    EXPECT_LT(r, 400.0f);
    l.f.Frame(dt);
    step(50, 40, -20);
    EXPECT_FLOAT_EQ(l.z.ShownRadius(), r);
    EXPECT_EQ(l.z.RingRadius(), 50.0f);

    // Target and timing fields move nothing.
    const float shown = r;
    for (const char* name : {"targetRadius", "targetCenterX", "targetCenterY", "speed", "startDelay"})
        l.z.SetProperty(name, 7.0f);
    // If one of these fields restarted the routine, it would take an extra step at once and the
    // radius would shift. An unchanged value shows that none does.
    EXPECT_FLOAT_EQ(l.z.ShownRadius(), shown);
    EXPECT_EQ(l.z.RingRadius(), 50.0f);

    // Off: the routine ends and the shading opens.
    l.z.Enabled(false);
    EXPECT_FALSE(l.z.RadiusRoutineRunning());
    EXPECT_EQ(l.DeadZone(), (Vec4{0, 0, 0, 10000}));
    // One more frame shows that no leftover step writes the closing circle over the opened
    // shading.
    l.f.Frame(dt);
    EXPECT_EQ(l.DeadZone(), (Vec4{0, 0, 0, 10000}));
}

TEST(BigRoket, FlightArcsToTheTargetInTenSeconds) {
    const Vector3 start{0, 10, 0}, target{100, 0, 50};
    ExpectNear(BigRoket::FlightPosition(start, target, 0), start);
    // The rocket moves from its start towards an aim point above the target that sinks 5 units a
    // second here. After 5 s that point is at height 35, and halfway between 10 and 35 is 22.5.
    ExpectNear(BigRoket::FlightPosition(start, target, 5), {50, 22.5f, 25});
    ExpectNear(BigRoket::FlightPosition(start, target, 10), {100, 10, 50});
    // After the flight the aim point keeps sinking by 5 start heights every 10 s.
    ExpectNear(BigRoket::FlightPosition(start, target, 12), {100, 0, 50});
}

TEST(BigRoket, LaunchFliesWithTheEngineClockAndSwitchingOffExplodesAndResets) {
    LevelFixture f;
    auto& target = f.Add<DominationPoint>("target");
    target.GetTransform().SetPosition({100, 0, 50});
    auto& rocket = f.Add<BigRoket>("rocket");
    rocket.GetTransform().SetPosition({0, 10, 0});
    rocket.targetObject = &target;
    rocket.explosionEffect = f.Template(R"({"name": "Boom", "rotation": [0, 45, 0]})");
    // The rocket waits switched off, so that the flight clock starts with the launch below and not
    // with the frame that sets up the level.
    rocket.Object().SetActive(false);
    f.Frame();

    rocket.Enabled(true);  // the server's "$enabled"
    // Twenty frames of 0.25 s make 5 s, the middle of the flight. A quarter is exact in binary, so
    // the summed time carries no rounding error.
    for (int i = 0; i < 20; ++i) f.Frame(0.25f);
    ExpectNear(rocket.GetTransform().Position(), {50, 22.5f, 25});
    for (int i = 0; i < 20; ++i) f.Frame(0.25f);
    ExpectNear(rocket.GetTransform().Position(), {100, 10, 50});
    // The target moves: the rocket follows it.
    target.GetTransform().SetPosition({80, 0, 50});
    f.Frame(0.25f);
    // At 10.25 s the sideways flight is complete, so x jumps straight to the target's new 80,
    // while the height has sunk from 10 by 0.25 times 5 to 8.75.
    ExpectNear(rocket.GetTransform().Position(), {80, 8.75f, 50});

    rocket.Enabled(false);
    EXPECT_FALSE(rocket.Object().ActiveSelf());
    ExpectNear(rocket.GetTransform().Position(), {0, 10, 0});
    SceneObject* boom = f.scene.FindByName("Boom");
    ASSERT_NE(boom, nullptr);
    // The explosion stands where the rocket was last seen, although the rocket is already back at
    // its start, so the effect has to be placed before the position is reset. The template's own
    // 45 degree turn is dropped.
    ExpectNear(boom->GetTransform().Position(), {80, 8.75f, 50});
    ExpectNear(boom->GetTransform().EulerAngles(), {0, 0, 0});
    const ObjectHandle h = boom->Handle();
    // Brackets the effect's lifetime of 10 s: still alive after 9.75 s, gone after 10.25 s.
    f.ctx.Loop().RunFor(9.75f, 0.25f);
    EXPECT_TRUE(f.scene.IsAlive(h));
    f.ctx.Loop().RunFor(0.5f, 0.25f);
    EXPECT_FALSE(f.scene.IsAlive(h));

    // A second launch starts from the start again.
    rocket.Enabled(true);
    f.Frame(0.25f);
    ExpectNear(rocket.GetTransform().Position(), BigRoket::FlightPosition({0, 10, 0}, {80, 0, 50}, 0.25f));
}

TEST(BigRoket, WithoutTargetItSaysSoOnceAndStays) {
    LevelFixture f;
    auto& rocket = f.Add<BigRoket>("rocket");
    rocket.GetTransform().SetPosition({0, 10, 0});
    // The rocket is active from the start and runs four frames without a target, so a message
    // written on every frame would be counted four times below.
    f.ctx.Loop().RunFrames(4, 0.25f);
    ExpectNear(rocket.GetTransform().Position(), {0, 10, 0});
    int lines = 0;
    for (const auto& line : f.log.Lines())
        if (line.message.find("BigRoket rocket: no target object") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

TEST(AirDropSpawn, EachDropPlaysANewViewBelowTheSpot) {
    LevelFixture f;
    // The trigger leads from any state into the state of the same name. Because Idle is the
    // default, finding the animator in airdrop proves that the drop fired the trigger. The text is
    // static because a local class can't use automatic variables of its function.
    static const char* kGraph = R"({
      "parameters": [{"name": "airdrop", "type": "Trigger"}],
      "layers": [{"name": "Base", "defaultState": "Idle",
                  "states": [{"name": "Idle"}, {"name": "airdrop"}],
                  "anyState": [{"to": "airdrop", "conditions": [{"parameter": "airdrop", "mode": "If"}]}]}]})";
    struct DropAnimator : Oradun::Engine::AnimatorComponent {
        void Awake() override { SetController(Oradun::Engine::AnimatorControllerReader::Read(kGraph)); }
    };
    // The template below names this component by its type string, so the type must be registered
    // before a view is created from it.
    f.scene.Types().Register<DropAnimator>("DropAnimator");
    auto& spot = f.Add<AirDropSpawn>("spot");
    spot.GetTransform().SetPosition({5, 0, 5});
    spot.m_dropViewPref = f.Template(
        R"({"name": "Crate", "position": [1, 2, 3], "rotation": [0, 30, 0], "scale": [2, 2, 2],
            "components": [{"type": "DropAnimator"}]})");
    f.Frame();

    W(spot).HandleEvent(1, {});
    EXPECT_TRUE(spot.DropView().Empty());
    W(spot).HandleEvent(0, {});
    const ObjectHandle first = spot.DropView();
    W(spot).HandleEvent(0, {});
    ASSERT_NE(spot.DropView(), first);
    EXPECT_TRUE(f.scene.IsAlive(first));  // earlier views stay
    SceneObject* view = f.scene.Find(spot.DropView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTransform().Parent(), &spot.GetTransform());
    // The template brings its own offset, turn and scale on purpose: all three must be reset, so
    // that the view sits exactly on the spot it is parented to.
    ExpectNear(view->GetTransform().LocalPosition(), {0, 0, 0});
    EXPECT_EQ(view->GetTransform().LocalRotation(), Quaternion::Identity());
    ExpectNear(view->GetTransform().LocalScale(), {1, 1, 1});

    f.ctx.Loop().RunFrames(2, 0.25f);
    auto* animator = view->GetComponent<DropAnimator>()->GetAnimator();
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("airdrop"));
}

TEST(BonusGenerator, HaveBonusShowsThePickupAndBonusIdIsAnnounced) {
    LevelFixture f;
    auto& spot = f.Add<BonusGenerator>("bonus");
    std::vector<int32_t> announced;
    auto sub = spot.onChangeBonus.AddListener([&](int32_t id) { announced.push_back(id); });
    // Without a view nothing reacts.
    spot.SetProperty("bonusId", int32_t{4});
    // The id is not kept for later either: the final list holds only 9, so the 4 set before the
    // view existed is never announced.
    EXPECT_TRUE(announced.empty());

    SceneObject& view = f.Node("pickup", &spot.Object());
    spot.m_view = view.Handle();
    spot.SetProperty("haveBonus", false);
    EXPECT_FALSE(view.ActiveSelf());
    spot.SetProperty("haveBonus", true);
    EXPECT_TRUE(view.ActiveSelf());
    spot.SetProperty("bonusId", int32_t{9});
    spot.SetProperty("cooldown", 3.0f);
    EXPECT_EQ(announced, (std::vector<int32_t>{9}));
}

TEST(BonusGenerator, RandomBonusDrawsFromItsPoolAndTheHighPoolIsEmptyHalfTheTime) {
    using MMO::DbProxy::StaticData::Data;
    using MMO::DbProxy::StaticData::Bonuses::BonusDb;
    using MMO::DbProxy::StaticData::Bonuses::EBonusType;
    LevelFixture f;
    auto& spot = f.Add<BonusGenerator>("bonus");
    BonusDb pools{Data{}};
    pools.m_type2bouse.At(EBonusType::HIGHT) = {11, 12, 13, 14};
    pools.m_type2bouse.At(EBonusType::LOW) = {21, 22};

    // HIGHT: r from [-4, 4); a negative draw keeps the bonus.
    spot.bonusType = 3;
    // Two generators with the same seed give the same sequence, so mirror predicts each draw. This
    // holds only while GenRandomBonus takes exactly one number per call from the same range; a
    // further draw would put the two out of step.
    Oradun::Engine::Random rand(7), mirror(7);
    std::set<int32_t> draws;
    for (int i = 0; i < 400; ++i) {
        spot.bonusId = -5;
        spot.GenRandomBonus(pools, rand);
        const int32_t r = mirror.Range(-4, 4);
        draws.insert(r);
        // The range runs from minus the pool's size up to, but not including, the size, so four of
        // the eight results are negative and leave -5 in place. A draw of 2 picks the third entry,
        // 13. The value -5 is in no pool, so a kept bonus is easy to tell.
        EXPECT_EQ(spot.bonusId, r < 0 ? -5 : 11 + r);
    }
    EXPECT_EQ(draws, (std::set<int32_t>{-4, -3, -2, -1, 0, 1, 2, 3}));

    spot.bonusType = 1;
    for (int i = 0; i < 50; ++i) {
        spot.bonusId = -5;
        spot.GenRandomBonus(pools, rand);
        // The low pool has no empty draws: -5 must be replaced on each of the 50 calls.
        EXPECT_TRUE(spot.bonusId == 21 || spot.bonusId == 22);
    }
    // An empty pool changes nothing; a type without a pool is the table's error.
    spot.bonusType = 2;
    spot.bonusId = -5;
    spot.GenRandomBonus(pools, rand);
    EXPECT_EQ(spot.bonusId, -5);
    spot.bonusType = 9;
    // The lookup error passes through GenRandomBonus to the caller, so bonusType must name an
    // existing pool before it is called.
    EXPECT_THROW(spot.GenRandomBonus(pools, rand), Oradun::Vorb::KeyNotFoundError);
}
