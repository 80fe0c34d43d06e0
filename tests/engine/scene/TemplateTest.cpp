/*
 * These tests parse JSON into object templates, build scene objects from them, and check the
 * component registry that links type names to C++ types and field tables. A Fixture registers two
 * component types first, because parsing looks up every named component and field in that
 * registry. From there a test either reads an error with its place and reason, or passes the
 * template to Instantiate and inspects the resulting tree. Error tests also check that the scene
 * stays empty, and lifetime tests step the frame loop to see when destroyed objects are released.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/EngineContext.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

// Carries one field of each kind the tests fill from JSON: float, 32-bit integer, bool, string,
// vector and quaternion. The fields are public so that the Fixture can take member pointers to
// them.
class Mover : public Component {
public:
    float m_speed = 0;
    int32_t m_count = 0;
    bool m_loop = false;
    std::string m_label;
    Vector3 m_offset;
    Quaternion m_turn;
    // Counts Awake calls and is not registered as a field, so JSON cannot set it. It shows whether
    // a component was woken exactly once, or not yet because its object is inactive.
    int awakes = 0;

protected:
    void Awake() override { ++awakes; }
};

// Throws from its constructor, so a template naming it parses without error and fails only when
// Instantiate creates the component.
class Fragile : public Component {
public:
    Fragile() { throw std::runtime_error("no parts"); }
};

// The context is declared before the scene reference, since members initialise in order and the
// scene is fetched from it. Registration happens in the constructor, so both types are known
// before a test can call Parse.
struct Fixture {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    Fixture() {
        scene.Types().Register<Mover>("Mover",
                                      {Field("m_speed", &Mover::m_speed), Field("m_count", &Mover::m_count),
                                       Field("m_loop", &Mover::m_loop), Field("m_label", &Mover::m_label),
                                       Field("m_offset", &Mover::m_offset), Field("m_turn", &Mover::m_turn)});
        scene.Types().Register<Fragile>("Fragile");
    }
    // The last argument labels the template in messages, which is why the malformed cases expect
    // texts that start with "Shot: ".
    ObjectTemplate Parse(const std::string& json) {
        return ObjectTemplate::Parse(json, scene.Types(), "Shot");
    }
};

// Describes four objects: Shot with the children Trail and Glow, and Spark under Glow. Shot's
// Mover sets every registered field. Trail is inactive and its Mover is disabled, so the two
// switches can be checked separately from Shot's.
const char* kShot = R"({
  "name": "Shot", "tag": "Bullet", "layer": 8,
  "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [1, 1, 1],
  "components": [{"type": "Mover", "fields": {"m_speed": 2.5, "m_count": 3, "m_loop": true,
                  "m_label": "fast", "m_offset": [0, 1, 0], "m_turn": [0, 180, 0]}}],
  "children": [{"name": "Trail", "active": false, "position": [0, 0, -1],
                "components": [{"type": "Mover", "enabled": false}]},
               {"name": "Glow", "children": [{"name": "Spark"}]}]
})";

TEST(ObjectTemplate, InstantiateBuildsTheTreeWithFields) {
    Fixture f;
    const ObjectTemplate tmpl = f.Parse(kShot);
    EXPECT_EQ(tmpl.ObjectCount(), 4u);
    SceneObject* o = Instantiate(f.scene, tmpl);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Name(), "Shot");
    EXPECT_EQ(o->Tag(), "Bullet");
    EXPECT_EQ(o->Layer(), 8);
    // The template has no parent here, so its own position is also the world position.
    EXPECT_EQ(o->GetTransform().Position(), (Vector3{1, 2, 3}));
    auto* m = o->GetComponent<Mover>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_speed, 2.5f);
    EXPECT_EQ(m->m_count, 3);
    EXPECT_TRUE(m->m_loop);
    EXPECT_EQ(m->m_label, "fast");
    EXPECT_EQ(m->m_offset, (Vector3{0, 1, 0}));
    // The rotation is given as Euler angles but stored as a quaternion, so reading it back needs a
    // tolerance.
    EXPECT_NEAR(m->m_turn.EulerAngles().y, 180.0f, 1e-3f);
    EXPECT_EQ(m->awakes, 1);
    Transform& trail = *o->GetTransform().Find("Trail");
    EXPECT_FALSE(trail.Object().ActiveInHierarchy());
    EXPECT_FALSE(trail.Object().GetComponent<Mover>()->Enabled());
    EXPECT_EQ(trail.Object().GetComponent<Mover>()->awakes, 0);  // inactive: not awake yet
    EXPECT_NE(o->GetTransform().Find("Glow")->Find("Spark"), nullptr);
    EXPECT_EQ(f.scene.LiveObjectCount(), 4u);
    // Lookups reach the tree.
    EXPECT_EQ(o->GetComponentInChildren<Mover>(), m);
    // Passing true lets the lookup accept the inactive Trail. The search begins at the object
    // itself, so it finds Trail's own Mover rather than the one on Shot.
    EXPECT_EQ(trail.Object().GetComponentInParent<Mover>(true), trail.Object().GetComponent<Mover>());
    // Neither Spark nor Glow has a Mover, so the lookup climbs two levels to Shot.
    EXPECT_EQ(o->GetTransform().Find("Glow")->Find("Spark")->Object().GetComponentInParent<Mover>(), m);
}

TEST(ObjectTemplate, InstantiateWithPoseParentAndName) {
    Fixture f;
    const ObjectTemplate tmpl = f.Parse(kShot);
    SceneObject& holder = f.scene.CreateObject("holder");
    holder.GetTransform().SetPosition({10, 0, 0});
    InstantiateParams p;
    // This pose is in world space. The holder stands at x 10 without rotation, so world (10, 0, 5)
    // becomes local (0, 0, 5), which the z check below reads.
    p.position = Vector3{10, 0, 5};
    p.rotation = Quaternion::Euler(0, 45, 0);
    p.parent = &holder.GetTransform();
    p.name = "Shot#2";
    SceneObject* o = Instantiate(f.scene, tmpl, p);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Name(), "Shot#2");
    EXPECT_EQ(o->GetTransform().Parent(), &holder.GetTransform());
    EXPECT_NEAR(o->GetTransform().LocalPosition().z, 5.0f, 1e-5f);
    EXPECT_NEAR(o->GetTransform().EulerAngles().y, 45.0f, 1e-3f);
    EXPECT_EQ(f.scene.FindByName("Shot#2"), o);
    // Without a pose: the template's own, relative to the parent.
    InstantiateParams q;
    q.parent = &holder.GetTransform();
    SceneObject* o2 = Instantiate(f.scene, tmpl, q);
    // The template's position (1, 2, 3) is taken as local to the holder at x 10, which gives world
    // x 11.
    EXPECT_NEAR(o2->GetTransform().Position().x, 11.0f, 1e-5f);
}

// One refused template. The name becomes the test's suffix, the place must match exactly, and the
// reason only has to occur somewhere in the message.
struct BadCase {
    const char* name;
    const char* json;
    const char* place;
    const char* reason;
};

class MalformedTemplate : public ::testing::TestWithParam<BadCase> {};

TEST_P(MalformedTemplate, IsRefusedNamingThePlace) {
    Fixture f;
    // The catch names only TemplateError, so an exception of an unrelated type escapes and fails
    // the test too.
    try {
        f.Parse(GetParam().json);
        FAIL() << "accepted";
    } catch (const TemplateError& e) {
        EXPECT_EQ(e.Place(), GetParam().place);
        EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a prefix check.
        EXPECT_EQ(std::string(e.what()).rfind("Shot: ", 0), 0u) << e.what();
    }
    // Parsing works on the text and the registry alone, so even a template refused at a nested
    // child has put no object in the scene.
    EXPECT_EQ(f.scene.HeldObjectCount(), 0u);
}

// Places are slash-separated paths with indexes from zero, or a byte position when the text is not
// complete JSON. In CutShort the text is 32 bytes long and the error is at byte 33, just past its
// end. Numeric rows lie outside what the field can hold: 4294967296 is 2^32, while an int32_t ends
// at 2147483647, and 1e300 fits a double but not a float. NoName puts the root's name after its
// children, so the error must point at the second child and not at the root.
const BadCase kBadCases[] = {
    {"UnknownComponent", R"({"name":"a","components":[{"type":"Laser"}]})", "/components/0/type",
     "unknown component type \"Laser\""},
    {"UnknownField",
     R"({"name":"a","children":[{"name":"b","components":[{"type":"Mover","fields":{"m_sped":1}}]}]})",
     "/children/0/components/0/fields/m_sped", "component \"Mover\" has no field \"m_sped\""},
    {"WrongFloat", R"({"name":"a","components":[{"type":"Mover","fields":{"m_speed":"fast"}}]})",
     "/components/0/fields/m_speed", "expected a number"},
    {"FractionForInt", R"({"name":"a","components":[{"type":"Mover","fields":{"m_count":1.5}}]})",
     "/components/0/fields/m_count", "expected a whole number"},
    {"IntOutOfRange", R"({"name":"a","components":[{"type":"Mover","fields":{"m_count":4294967296}}]})",
     "/components/0/fields/m_count", "outside the 32-bit range"},
    {"FloatOutOfRange", R"({"name":"a","components":[{"type":"Mover","fields":{"m_speed":1e300}}]})",
     "/components/0/fields/m_speed", "outside the float range"},
    {"ShortVector", R"({"name":"a","components":[{"type":"Mover","fields":{"m_offset":[1,2]}}]})",
     "/components/0/fields/m_offset", "expected an array of 3 numbers"},
    {"TextInVector", R"({"name":"a","position":[1,"x",3]})", "/position/1", "expected a number"},
    {"NumberForBool", R"({"name":"a","active":1})", "/active", "expected true or false"},
    {"NoName", R"({"children":[{"name":"b"},{"tag":"x"}], "name":"a"})", "/children/1",
     "object without \"name\""},
    {"NoType", R"({"name":"a","components":[{"fields":{}}]})", "/components/0", "component without \"type\""},
    {"UnknownKey", R"({"name":"a","colour":"red"})", "/colour", "unknown key \"colour\""},
    {"SingleInstanceBelowRoot", R"({"name":"a","children":[{"name":"b","singleInstance":true}]})",
     "/children/0/singleInstance", "unknown key"},
    {"LayerOutOfRange", R"({"name":"a","layer":32})", "/layer", "layer outside 0..31"},
    {"NotAnObject", R"([1,2])", "/", "expected an object"},
    {"CutShort", R"({"name":"a","children":[{"name":)", "byte 33", "not JSON or cut short"},
    {"Empty", "", "byte 1", "not JSON or cut short"},
};

// GoogleTest requires these suffixes to be unique and made of letters and digits, so a new row
// needs a fresh name of that form.
INSTANTIATE_TEST_SUITE_P(ObjectTemplate, MalformedTemplate, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectTemplate, DeepNestingIsRefused) {
    Fixture f;
    std::string json;
    // Each round opens one object and one children array, and the loop after the leaf closes both.
    // The text is therefore well-formed, with 71 objects nested in one line, and is refused for
    // its depth alone.
    for (int i = 0; i < 70; ++i) json += R"({"name":"n","children":[)";
    json += R"({"name":"leaf"})";
    for (int i = 0; i < 70; ++i) json += "]}";
    EXPECT_THROW(f.Parse(json), TemplateError);
    // Deep text that is no template at all is stopped while parsing.
    const std::string arrays = std::string(100'000, '[') + std::string(100'000, ']');
    try {
        f.Parse(arrays);
        FAIL();
    } catch (const TemplateError& e) {
        EXPECT_NE(std::string(e.what()).find("JSON nested deeper than"), std::string::npos) << e.what();
    }
}

TEST(ObjectTemplate, ErrorsQuoteOnlyAPrefixOfTheText) {
    Fixture f;
    // About a million characters, placed in turn as an unknown key, a component type, a field
    // name, a key inside a child, and a name whose string never closes.
    const std::string mega(1 << 20, 'w');
    for (const std::string& json :
         {R"({"name":"a",")" + mega + R"(":1})", R"({"name":"a","components":[{"type":")" + mega + R"("}]})",
          R"({"name":"a","components":[{"type":"Mover","fields":{")" + mega + R"(":1}}]})",
          R"({"name":"a","children":[{"name":"b",")" + mega + R"(":{"x":1}}]})", R"({"name":")" + mega}) {
        try {
            f.Parse(json);
            ADD_FAILURE() << "accepted";
        } catch (const TemplateError& e) {
            const std::string what = e.what();
            EXPECT_LT(what.size(), 300u) << what.substr(0, 300);
            // A run of 33 must not occur, so a message may quote at most 32 characters of the long
            // text in a row. The place is bounded separately because it can contain a key from the
            // text as well.
            EXPECT_EQ(what.find(std::string(33, 'w')), std::string::npos) << what.substr(0, 300);
            EXPECT_LT(e.Place().size(), 100u);
        }
    }
    // The reader would end the text at a NUL byte and take the template.
    try {
        // The explicit length of 20 keeps the NUL and the 7 bytes after it in the string; without
        // it the constructor would stop at the NUL. The object before it takes 12 bytes, which is
        // the position reported.
        f.Parse(std::string("{\"name\":\"a\"}\0garbage", 20));
        ADD_FAILURE() << "accepted";
    } catch (const TemplateError& e) {
        EXPECT_EQ(e.Place(), "byte 12");
    }
}

TEST(ComponentRegistry, ANameStandsForOneType) {
    Fixture f;
    // The same type again keeps the name and takes the new field table.
    f.scene.Types().Register<Mover>("Mover", {Field("m_count", &Mover::m_count)});
    EXPECT_NE(f.scene.Types().Find("Mover")->FindField("m_count"), nullptr);
    EXPECT_EQ(f.scene.Types().Find("Mover")->FindField("m_speed"), nullptr);
    // Another type under a taken name is refused, and the name keeps its type.
    try {
        // The Fixture has already tied this name to Mover, so the registry has to compare types
        // and not just names.
        f.scene.Types().Register<Fragile>("Mover");
        ADD_FAILURE() << "a second type under one name was accepted";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Component type name \"Mover\" is registered already for another type");
    }
    // Creating an instance shows that the refused registration did not replace the factory behind
    // the name.
    auto made = f.scene.Types().Find("Mover")->make();
    EXPECT_NE(dynamic_cast<Mover*>(made.get()), nullptr);
}

// A template parsed before its type is registered again (a module that
// registers its own components at start-up) still builds with the fields
// it was read with.
TEST(ComponentRegistry, ATemplateParsedBeforeARegistrationAgainStillBuilds) {
    Fixture f;
    const ObjectTemplate shot = f.Parse(kShot);
    f.scene.Types().Register<Mover>("Mover", {Field("m_count", &Mover::m_count)});
    SceneObject* o = Instantiate(f.scene, shot, {});
    ASSERT_NE(o, nullptr);
    const Mover* m = o->GetComponent<Mover>();
    ASSERT_NE(m, nullptr);
    // The new table has only m_count, so 2.5 can arrive only if the template still holds the field
    // data it was parsed with.
    EXPECT_EQ(m->m_speed, 2.5f);
    EXPECT_EQ(m->m_count, 3);
    EXPECT_EQ(m->m_label, "fast");
}

TEST(ObjectTemplate, ThrowingComponentLeavesNothingHalfMade) {
    Fixture f;
    const ObjectTemplate tmpl = f.Parse(
        R"({"name":"a","components":[{"type":"Mover"}],"children":[{"name":"b","components":[{"type":"Fragile"}]}]})");
    // The parent and its Mover can be built, but the child's Fragile throws. Instantiate catches
    // this, logs one exception and returns null, and the parent is taken down with the child.
    EXPECT_EQ(Instantiate(f.scene, tmpl), nullptr);
    EXPECT_EQ(f.scene.LiveObjectCount(), 0u);
    EXPECT_TRUE(f.scene.Roots().empty());
    EXPECT_EQ(f.scene.FindByName("a"), nullptr);
    EXPECT_EQ(f.t.log.Count(ELogType::Exception), 1u);
    // Live counts and name lookups drop at once, while the held count is checked only after a
    // frame has run.
    f.t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(f.scene.HeldObjectCount(), 0u);
}

TEST(ObjectTemplate, SecondSingleInstanceDestroysItself) {
    Fixture f;
    const ObjectTemplate tmpl = f.Parse(R"({"name":"Entry","singleInstance":true,"keepOnLoad":true})");
    SceneObject* first = Instantiate(f.scene, tmpl);
    ASSERT_NE(first, nullptr);
    // The second instance removes itself during Instantiate, so the caller gets null and the live
    // count stays at one.
    EXPECT_EQ(Instantiate(f.scene, tmpl), nullptr);
    EXPECT_EQ(f.scene.LiveObjectCount(), 1u);
    EXPECT_TRUE(first->KeepOnLoad());
    // Once the first is gone, a new one may live.
    f.scene.Destroy(*first);
    // No frame runs after the Destroy, so the single-instance slot is free as soon as the first
    // object is destroyed.
    EXPECT_NE(Instantiate(f.scene, tmpl), nullptr);
}

TEST(ObjectTemplate, DestroyAfterSecondsRemovesTheWholeTree) {
    Fixture f;
    const ObjectTemplate tmpl = f.Parse(kShot);
    SceneObject* o = Instantiate(f.scene, tmpl);
    f.scene.Destroy(o->Handle(), 0.05f);
    // Two frames of 0.02 s make 0.04 s, still under the 0.05 s delay, so all four objects live.
    // The next two frames reach 0.08 s and pass it.
    f.t.ctx.Loop().RunFrames(2, 0.02f);
    EXPECT_EQ(f.scene.LiveObjectCount(), 4u);
    f.t.ctx.Loop().RunFrames(2, 0.02f);
    EXPECT_EQ(f.scene.LiveObjectCount(), 0u);
    EXPECT_EQ(f.scene.HeldObjectCount(), 0u);
}

}  // namespace
