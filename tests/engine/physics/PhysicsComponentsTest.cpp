/*
 * Runs physics components through the engine loop and checks what the world reports back to their
 * objects. Each test builds its own PhysicsScene_, adds objects and components, advances with
 * Frame, then looks at transforms, collider descriptions, world queries or the journal. Listeners
 * in one test write to the same journal and Take empties it, so an expectation covers just the
 * events since the last Take. Changes to enabled state, parent body or layer are checked after a
 * Frame, which is when the tests expect them to have reached the world.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/LogType.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/ObjectTemplate.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;
using namespace Oradun::Physics;

namespace {

using Journal = std::vector<std::string>;

// Writes "<object>.<event> <other object>" for each event its object hears.
class Listener : public Component, public IPhysicsEvents {
public:
    // Holds the journal by reference, so listeners on different objects append to one list and the
    // order between objects can be checked too.
    explicit Listener(Journal& j) : Component(0, kPassNone), m_journal(j) {}
    std::vector<Collision> collisions;

    void OnCollisionEnter(const Collision& c) override {
        // The whole Collision is kept because the journal line has room for names alone, while a
        // test may need the contacts and normals later.
        collisions.push_back(c);
        Note("collision", c.collider);
    }
    void OnTriggerEnter(Collider* other) override { Note("enter", other); }
    void OnTriggerExit(Collider* other) override { Note("exit", other); }

private:
    void Note(const char* what, Collider* other) {
        // The other collider is null once it has been destroyed, so an exit can read "Zone.exit
        // (gone)".
        m_journal.push_back(Object().Name() + "." + what + " " + (other ? other->Object().Name() : "(gone)"));
    }
    Journal& m_journal;
};

struct PhysicsScene_ {
    RcTest::TestContext t;
    // These references are taken from t while the members are initialised in declaration order, so
    // t has to stay first.
    Scene& scene = t.ctx.Module<Scene>();
    PhysicsScene& physics = t.ctx.Module<PhysicsScene>();
    Journal journal;

    // One frame of one fixed step (0.02 s).
    void Frame() { t.ctx.Loop().Step(0.02f); }
    // Returns the lines so far and leaves an empty journal for the next expectation.
    Journal Take() { return std::exchange(journal, {}); }
    SceneObject& Make(const std::string& name, Vector3 position, Transform* parent = nullptr) {
        SceneObject& o = scene.CreateObject(name, parent);
        // Set after parenting, as a world position: Child at {1, 10, 0} under Root at {0, 10, 0}
        // ends up 1 away from it, not at y = 20.
        o.GetTransform().SetPosition(position);
        return o;
    }
    BoxCollider& Ground() {
        // Half of the 1 high box lies above its centre, so the top face is at y = 0 and heights in
        // the tests read as heights above ground.
        SceneObject& g = Make("Ground", {0, -0.5f, 0});
        auto& box = g.AddComponent<BoxCollider>();
        box.SetSize({40, 1, 40});
        return box;
    }
};

TEST(PhysicsComponents, TriggerEnterAndExitAcrossEnableDisableAndDestroy) {
    PhysicsScene_ w;
    SceneObject& zone = w.Make("Zone", {0, 0, 0});
    auto& zoneBox = zone.AddComponent<BoxCollider>();
    zoneBox.SetIsTrigger(true);
    // Reaches 2 to each side of the origin, so the mover is inside at x = 1 and well clear at x =
    // 10.
    zoneBox.SetSize({4, 4, 4});
    zone.AddComponent<Listener>(w.journal);

    // A kinematic body: a trigger pair needs one moving side.
    SceneObject& mover = w.Make("Mover", {0, 0, 0});
    auto& body = mover.AddComponent<Rigidbody>();
    body.SetIsKinematic(true);
    auto& ball = mover.AddComponent<SphereCollider>();
    mover.AddComponent<Listener>(w.journal);

    w.Frame();
    EXPECT_EQ(w.Take(), (Journal{"Zone.enter Mover", "Mover.enter Zone"}));
    w.Frame();
    EXPECT_TRUE(w.Take().empty()) << "enter is reported once";

    // Nothing moves here: switching the collider off must by itself count as leaving, and both
    // sides hear it.
    ball.SetEnabled(false);
    w.Frame();
    EXPECT_EQ(w.Take(), (Journal{"Zone.exit Mover", "Mover.exit Zone"}));
    ball.SetEnabled(true);
    w.Frame();
    EXPECT_EQ(w.Take(), (Journal{"Zone.enter Mover", "Mover.enter Zone"}));

    // Leaving by transform, and coming back.
    mover.GetTransform().SetPosition({10, 0, 0});
    w.Frame();
    EXPECT_EQ(w.Take(), (Journal{"Zone.exit Mover", "Mover.exit Zone"}));
    mover.GetTransform().SetPosition({1, 0, 0});
    w.Frame();
    EXPECT_EQ(w.Take(), (Journal{"Zone.enter Mover", "Mover.enter Zone"}));

    // The zone's object switched off and on.
    zone.SetActive(false);
    w.Frame();
    EXPECT_EQ(w.Take(), (Journal{"Mover.exit Zone"})) << "an inactive object's components hear nothing";
    zone.SetActive(true);
    w.Frame();
    EXPECT_EQ(w.Take(), (Journal{"Zone.enter Mover", "Mover.enter Zone"}));

    // A destroyed collider: the other side hears the exit, it hears nothing.
    w.scene.Destroy(ball);
    w.Frame();
    EXPECT_EQ(w.Take(), (Journal{"Zone.exit (gone)"}));
    w.Frame();
    EXPECT_TRUE(w.Take().empty());
    // Just the zone's box is still registered; the destroyed sphere must not linger in the list.
    EXPECT_EQ(w.physics.Colliders().size(), 1u);
    EXPECT_EQ(w.t.log.Count(ELogType::Error), 0u);
}

TEST(PhysicsComponents, BodyFallsAndItsObjectFollows) {
    PhysicsScene_ w;
    BoxCollider& ground = w.Ground();
    SceneObject& ball = w.Make("Ball", {0, 5, 0});
    auto& body = ball.AddComponent<Rigidbody>();
    ball.AddComponent<SphereCollider>();
    auto& listener = ball.AddComponent<Listener>(w.journal);

    float lastY = 5.0f;
    // Ten frames are 0.2 s, too short to fall from y = 5 to the ground, so each frame must end
    // lower than the one before.
    for (int i = 0; i < 10; ++i) {
        w.Frame();
        const float y = ball.GetTransform().Position().y;
        EXPECT_LT(y, lastY) << "frame " << i;
        lastY = y;
        // An exact comparison: the transform has to hold the body's own position, so smoothing
        // between steps would fail here.
        EXPECT_EQ(w.physics.World().GetBodyPosition(body.WorldBody())->y, y);
    }
    for (int i = 0; i < 300; ++i) w.Frame();
    // The ground's top is y = 0, so the resting height is the sphere's radius.
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.05f) << "rests on the ground";
    // One entry for six seconds of falling and resting: a lasting contact is not reported again.
    // The assert also guards the index below.
    ASSERT_EQ(listener.collisions.size(), 1u);
    const Collision& hit = listener.collisions[0];
    EXPECT_EQ(hit.collider, &ground);
    // The ground has a collider but no Rigidbody, so the collision carries no body.
    EXPECT_EQ(hit.rigidbody, nullptr);
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_GT(hit.contacts[0].normal.y, 0.9f) << "from the ground towards the ball";

    // Moved by other code: the body is teleported and falls from there.
    ball.GetTransform().SetPosition({3, 2, 0});
    w.Frame();
    EXPECT_NEAR(ball.GetTransform().Position().x, 3.0f, 1e-4f);
    EXPECT_LT(ball.GetTransform().Position().y, 2.0f);
}

TEST(PhysicsComponents, ChildColliderAttachesToTheNearestBodyAbove) {
    PhysicsScene_ w;
    SceneObject& root = w.Make("Root", {0, 10, 0});
    auto& rootBody = root.AddComponent<Rigidbody>();
    // Without gravity both bodies stay at y = 10, which the poses and the ray below rely on.
    rootBody.SetUseGravity(false);
    SceneObject& child = w.Make("Child", {1, 10, 0}, &root.GetTransform());
    auto& childBox = child.AddComponent<BoxCollider>();
    SceneObject& arm = w.Make("Arm", {2, 10, 0}, &child.GetTransform());
    auto& armBody = arm.AddComponent<Rigidbody>();
    armBody.SetUseGravity(false);
    SceneObject& hand = w.Make("Hand", {3, 10, 0}, &arm.GetTransform());
    auto& handBox = hand.AddComponent<BoxCollider>();

    w.Frame();
    EXPECT_EQ(childBox.AttachedRigidbody(), &rootBody);
    EXPECT_EQ(childBox.Describe()->body, rootBody.WorldBody());
    EXPECT_EQ(handBox.AttachedRigidbody(), &armBody) << "the nearest body, not the root's";
    // Body-relative pose.
    EXPECT_NEAR(childBox.Describe()->pose.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(handBox.Describe()->pose.position.x, 1.0f, 1e-5f);
    // The ray finds the child's collider with the root's body.
    auto hit = w.physics.World().Raycast({1, 20, 0}, {0, -1, 0}, 100, kAllLayers);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, childBox.WorldCollider());
    EXPECT_EQ(hit->body, rootBody.WorldBody());

    // The arm's body switched off: the hand moves up to the root's body.
    armBody.SetEnabled(false);
    w.Frame();
    EXPECT_EQ(handBox.AttachedRigidbody(), &rootBody);
    // The same hand, now measured from the root: 3 - 0 = 3. It has not moved in the world.
    EXPECT_NEAR(handBox.Describe()->pose.position.x, 3.0f, 1e-4f);
    // And with no body left, the colliders are free at their world poses.
    w.scene.Destroy(rootBody);
    w.Frame();
    EXPECT_EQ(childBox.AttachedRigidbody(), nullptr);
    EXPECT_TRUE(childBox.Describe()->body.IsNone());
    // Tells a world pose from a stale relative one: relative to the root, y was 0.
    EXPECT_NEAR(handBox.Describe()->pose.position.y, 10.0f, 1e-4f);
}

TEST(PhysicsComponents, ColliderFollowsMovedAndScaledObject) {
    PhysicsScene_ w;
    SceneObject& parent = w.Make("Parent", {0, 0, 0});
    SceneObject& crate = w.Make("Crate", {0, 0, 0}, &parent.GetTransform());
    auto& box = crate.AddComponent<BoxCollider>();

    crate.GetTransform().SetPosition({3, 0, 0});
    crate.GetTransform().SetLocalScale({2, 2, 2});
    // Passes the changed transforms to the world without running a step, so the bounds can be read
    // at once.
    w.physics.SyncTransforms();
    auto b = box.Bounds();
    ASSERT_TRUE(b);
    // Scale 2 makes the unit box 2 wide around x = 3, so it spans 2 to 4.
    EXPECT_NEAR(b->min.x, 2.0f, 0.05f);
    EXPECT_NEAR(b->max.x, 4.0f, 0.05f);
    EXPECT_NEAR(b->max.y, 1.0f, 0.05f);

    // A parent's scale enters too; the centre is scaled with the object.
    parent.GetTransform().SetLocalScale({1, 3, 1});
    box.SetCenter({0, 0.5f, 0});
    w.Frame();
    b = box.Bounds();
    // The y scales multiply to 2 * 3 = 6. The centre moves to 0.5 * 6 = 3 and the half height is
    // 3, giving 0 to 6.
    EXPECT_NEAR(b->min.y, 0.0f, 0.05f);
    EXPECT_NEAR(b->max.y, 6.0f, 0.05f);
    auto hit = w.physics.World().Raycast({3, 10, 0}, {0, -1, 0}, 100, kAllLayers);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 6.0f, 1e-3f);

    // Its object's layer is followed; a query off that layer misses it.
    crate.SetLayer(7);
    w.Frame();
    EXPECT_EQ(box.Describe()->layer, 7);
    // Mask 1u is the bit of layer 0, so the crate on layer 7 is left out.
    EXPECT_FALSE(w.physics.World().Raycast({3, 10, 0}, {0, -1, 0}, 100, LayerMask(1u)));
}

TEST(PhysicsComponents, CharacterControllerMovesItsObject) {
    PhysicsScene_ w;
    w.Ground();
    SceneObject& robot = w.Make("Robot", {0, 0.05f, 0});
    auto& cc = robot.AddComponent<CharacterController>();
    SceneObject& pickup = w.Make("Pickup", {3, 1, 0});
    // The pickup has no Rigidbody; the controller counts as the moving side of the trigger pair.
    auto& zone = pickup.AddComponent<BoxCollider>();
    zone.SetIsTrigger(true);
    pickup.AddComponent<Listener>(w.journal);

    // Moves are made from a fixed step, as the movement code does.
    for (int i = 0; i < 50; ++i) {
        w.Frame();
        // Fifty moves of 0.1 add up to x = 5, and the downward part keeps the controller pressed
        // to the ground. The last move has no frame after it, so the position check needs Move to
        // update the transform itself.
        cc.Move({0.1f, -0.2f, 0});
    }
    EXPECT_NEAR(robot.GetTransform().Position().x, 5.0f, 0.01f);
    EXPECT_NEAR(robot.GetTransform().Position().y, 0.0f, 0.05f);
    EXPECT_TRUE(cc.IsGrounded());
    // The walk passes right through the pickup at x = 3. The robot has no Listener, so one side is
    // heard.
    EXPECT_EQ(w.Take(), (Journal{"Pickup.enter Robot", "Pickup.exit Robot"}));

    // A teleport by other code is taken before the next move.
    robot.GetTransform().SetPosition({-5, 0.05f, 0});
    // No frame runs between the two calls, so Move must read the new transform itself or it would
    // carry on from x = 5.
    cc.Move({0, -0.1f, 0});
    EXPECT_NEAR(robot.GetTransform().Position().x, -5.0f, 1e-4f);
}

TEST(PhysicsComponents, TemplateFieldsMakeTheWorldObjects) {
    PhysicsScene_ w;
    // Must come before Parse, which looks up the component types in this same registry.
    RegisterPhysicsComponents(w.scene.Types());
    w.Ground();
    const auto tmpl = ObjectTemplate::Parse(R"({"name": "Grenade", "components": [
        {"type": "Rigidbody", "fields": {"mass": 0.5}}],
      "children": [
        {"name": "Shell", "components": [{"type": "SphereCollider", "fields": {"radius": 0.25}}]},
        {"name": "Blast", "components": [{"type": "SphereCollider",
                                          "fields": {"radius": 3.0, "isTrigger": true}}]}]})",
                                            w.scene.Types());
    InstantiateParams at;
    at.position = Vector3(0, 3, 0);
    SceneObject* g = Instantiate(w.scene, tmpl, at);
    ASSERT_NE(g, nullptr);
    auto* shell = g->GetTransform().Find("Shell")->Object().GetComponent<SphereCollider>();
    auto* blast = g->GetTransform().Find("Blast")->Object().GetComponent<SphereCollider>();
    auto* body = g->GetComponent<Rigidbody>();
    EXPECT_EQ(body->mass, 0.5f);
    // Read before the first frame: the fields already show in the description.
    EXPECT_FLOAT_EQ(shell->Describe()->radius, 0.25f);
    EXPECT_TRUE(blast->Describe()->isTrigger);
    for (int i = 0; i < 200; ++i) w.Frame();
    EXPECT_EQ(shell->AttachedRigidbody(), body);
    // The shell's radius sets the resting height. Were the blast sphere solid, its radius of 3
    // would hold the grenade up near y = 3.
    EXPECT_NEAR(g->GetTransform().Position().y, 0.25f, 0.05f)
        << "the shell lands, the trigger passes through";
}

}  // namespace
