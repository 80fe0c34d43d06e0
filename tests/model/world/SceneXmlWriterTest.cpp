// The level export: marked fields, export rules and the XML of a small level,
// compared with a document written by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "model/world/SceneExport.h"
#include "model/world/SceneObjectTypes.h"
#include "model/world/SceneXmlWriter.h"
#include "model/world/SynchPropertyAttribute.h"
#include "model/world/XmlIo.h"

using namespace MMO::Common;
using namespace MMO::Common::World;

namespace {

// A level object of the test level: common members; each class reports its
// own marked fields through Marked().
class TestObject : public ISceneObject {
public:
    std::string m_type;
    int32_t m_id = 0;
    Vec3 m_pos;
    Vec3 m_rot;
    // Not owned, so the parent must outlive this object. Null stands for no parent.
    ISceneObject* m_parent = nullptr;
    bool m_updatable = true;
    bool m_enabled = true;
    // The tests use 5 for an object that lies outside every rules object; Level sets 3 for the
    // rules object and the crate inside it.
    int32_t m_rulesType = 5;
    std::vector<int32_t> m_brothers;

    std::string Type() const override { return m_type; }
    int32_t Id() const override { return m_id; }
    Vec3 Pos() const override { return m_pos; }
    Vec3 RotEuler() const override { return m_rot; }
    ISceneObject* Parent() const override { return m_parent; }
    bool Updatable() const override { return m_updatable; }
    bool Enabled() const override { return m_enabled; }
    void Enabled(bool v) override { m_enabled = v; }
    void Init(const PropertyTable&) override {}
    void OnUpdate() override {}
    // Every class with marked fields of its own must override this, although the bodies look
    // alike: SynchProperties(*this) goes by the static type at the place of the call. An inherited
    // override would list only the base's fields.
    virtual std::vector<SOPropertyWrapper> Marked() const = 0;

    // Builds the whole list on each call and searches it by name, so fields that are not marked
    // are not found.
    bool IsHaveProperty(const std::string& n) const override {
        for (const auto& p : Marked())
            if (p.name == n) return true;
        return false;
    }
    // Property access by name is a stub here: writes are ignored and reported as failed, and reads
    // give the absent value. The tests set the members directly.
    bool SetProperty(const std::string&, const PropertyValue&) override { return false; }
    PropertyValue GetProperty(const std::string&) const override { return {}; }
    // Takes a snapshot for the export. The parent is recorded by id instead of by pointer, and the
    // marked fields are read at this moment, so later changes to the object do not show in the
    // record.
    SceneObjectSerializeWrapper ToSerialize() const override {
        SceneObjectSerializeWrapper w;
        w.id = m_id;
        w.type = m_type;
        w.rulesType = m_rulesType;
        w.pos = m_pos;
        w.rot = m_rot;
        // -1 marks a missing parent and appears in the XML as parentId="-1".
        w.parentId = m_parent ? m_parent->Id() : -1;
        w.updatable = m_updatable;
        w.enabled = m_enabled;
        w.properties = Marked();
        w.brothers = m_brothers;
        return w;
    }
    void FromSerialize(const SceneObjectSerializeWrapper&) override {
        // Throws so that a test that gets here fails instead of going on with an unfilled object.
        throw std::logic_error("not implemented");
    }
};

// The order of names in the macro is the order in the XML: spawnDelay comes before roundTime. The
// default values here also appear in the golden text, so the two must change together.
struct DominationRules : TestObject {
    float spawnDelay = 5.0f;
    int32_t roundTime = 600;
    SYNCH_PROPERTIES(DominationRules, spawnDelay, roundTime)
    std::vector<SOPropertyWrapper> Marked() const override { return SynchProperties(*this); }
};

struct Destroyable : TestObject {
    int32_t hp = 250;
    int32_t teamId = 1;
    bool isDead = false;
    // 0.1f has no exact binary form; the golden text expects it as 0.1, without extra digits.
    Vec3 bound{2.0f, 3.5f, 0.1f};
    // Left out of the macro below on purpose, to show that an unmarked field is not exported.
    int32_t notMarked = 77;
    SYNCH_PROPERTIES(Destroyable, hp, teamId, isDead, bound)
    std::vector<SOPropertyWrapper> Marked() const override { return SynchProperties(*this); }
};

struct TriggerBase : TestObject {
    // Holds characters that are special in XML. In element text the angle brackets and the
    // ampersand are escaped, while the quotes stay as they are.
    std::string label = "gate <A> & \"B\"";
    SYNCH_PROPERTIES(TriggerBase, label)
    std::vector<SOPropertyWrapper> Marked() const override { return SynchProperties(*this); }
};

struct ActivationTrigger : TriggerBase {
    // An enum is exported as its number, here 1, with the type xsd:int.
    SceneObjectTypes::ActivationTrigger::EActivationRule activationRule =
        SceneObjectTypes::ActivationTrigger::EActivationRule::PLAYERS;
    std::vector<int32_t> objects;
    // Exported as the id of the object it points to, or as id -1 when null. The pointer is not
    // owned.
    ISceneObject* target = nullptr;
    // When empty, it is exported as a SceneObjectId of -1, just like a null object pointer; when
    // filled, as a Vec3. The written type therefore depends on the value and not only on the
    // field.
    std::optional<Vec3> anchor;
    // This form also names the base class, whose fields follow the class's own, so label comes
    // last.
    SYNCH_PROPERTIES_OF(ActivationTrigger, TriggerBase, activationRule, objects, target, anchor)
    std::vector<SOPropertyWrapper> Marked() const override { return SynchProperties(*this); }
};

// Declares nothing of its own: exports its base's fields.
struct QuietTrigger : TriggerBase {};

TEST(SynchPropertiesTest, OwnFieldsThenBase) {
    ActivationTrigger t;
    t.objects = {3, 4};
    auto props = SynchProperties(t);
    ASSERT_EQ(props.size(), 5u);
    EXPECT_EQ(props[0].name, "activationRule");
    EXPECT_EQ(props[0].value, SOPropertyValue(int32_t(1)));
    EXPECT_EQ(props[1].value, SOPropertyValue(std::vector<int32_t>{3, 4}));
    EXPECT_EQ(props[2].value, SOPropertyValue(SceneObjectId{-1}));  // no object
    EXPECT_EQ(props[3].value, SOPropertyValue(SceneObjectId{-1}));  // absent value
    EXPECT_EQ(props[4].name, "label");
    EXPECT_EQ(SynchPropertyNames<ActivationTrigger>(),
              (std::vector<std::string>{"activationRule", "objects", "target", "anchor", "label"}));
    // The names come from the type alone, without an object. QuietTrigger marks nothing, so it
    // yields its base's list.
    EXPECT_EQ(SynchPropertyNames<QuietTrigger>(), (std::vector<std::string>{"label"}));

    Destroyable d;
    d.m_id = 12;
    t.target = &d;
    t.anchor = Vec3(1, 2, 3);
    // The list holds copies of the values, so it has to be built again after target and anchor
    // change.
    props = SynchProperties(t);
    EXPECT_EQ(props[2].value, SOPropertyValue(SceneObjectId{12}));
    EXPECT_EQ(props[3].value, SOPropertyValue(Vec3(1, 2, 3)));
    EXPECT_TRUE(d.IsHaveProperty("isDead"));
    EXPECT_FALSE(d.IsHaveProperty("notMarked"));
}

TEST(SceneExportTest, IdsCountOnAndRulesAreRequired) {
    int32_t a = SceneExport::NextId();
    int32_t b = SceneExport::NextId();
    // Only the difference is checked, because the counter is shared and its start depends on
    // earlier calls in the same process.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(SceneExport::LastId(), b);

    Destroyable d;
    std::vector<std::string> log;
    const ISceneObject* objs[] = {&d};
    // With no rules object, Build returns an empty result and reports one message through the
    // callback instead of throwing.
    auto none = SceneExport::Build("level", {}, objs, [&](const std::string& m) { log.push_back(m); });
    EXPECT_FALSE(none.has_value());
    EXPECT_EQ(log, (std::vector<std::string>{"Cant find rules object!"}));

    DominationRules r;
    r.m_id = 4;
    // A null entry among the rules is kept and exported as -1, so the ids stay in line with the
    // positions of the input list.
    const ISceneObject* rules[] = {nullptr, &r};
    // The log callback may be left out.
    auto w = SceneExport::Build("level", rules, objs);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->rulesObjectIds, (std::vector<int32_t>{-1, 4}));
    ASSERT_EQ(w->objects.size(), 1u);
    EXPECT_EQ(w->objects[0].rulesType, 5);  // outside every rules object
}

// The small level: a domination rules object holding a destroyable, and a
// trigger outside it that points at the destroyable.
struct Level {
    DominationRules rules;
    Destroyable crate;
    ActivationTrigger trigger;
    // Links the members by address: crate points to rules and trigger points to crate. A copied
    // Level would still point into the one it was copied from, so the tests use it in place.
    Level() {
        rules.m_type = "Domination";
        rules.m_id = 1;
        rules.m_rulesType = 3;
        rules.m_updatable = false;
        crate.m_type = "Destroyable";
        crate.m_id = 2;
        crate.m_parent = &rules;
        crate.m_rulesType = 3;
        crate.m_pos = Vec3(10.5f, 0.0f, -3.25f);
        crate.m_rot = Vec3(0.0f, 90.0f, 0.0f);
        trigger.m_type = "ActivationTrigger";
        trigger.m_id = 3;
        trigger.m_enabled = false;
        trigger.m_brothers = {4};
        trigger.objects = {2};
        trigger.target = &crate;
    }
    // Takes the result out of the optional without a check, which holds because the rules list is
    // never empty here. The rules object is passed in both lists: once for its id and once to be
    // written as an object.
    SceneSerializeWrapper Record() const {
        const ISceneObject* r[] = {&rules};
        const ISceneObject* o[] = {&rules, &crate, &trigger};
        // The two escaped bytes are the UTF-8 form of é. The golden text has the letter itself, so
        // this source has to stay in UTF-8.
        return *SceneExport::Build("Arena \xC3\xA9", r, o);
    }
};

// Compared character by character, so the two-space indent, the order of attributes, the space
// before each closing slash and the final line break all count. Empty lists collapse to one tag,
// as in the brothers of the first two objects. A change to Level or to the defaults of the test
// classes needs the same change here.
const char* kGoldenLevel = R"(<?xml version="1.0" encoding="utf-8"?>
<SceneSerializeWrapper xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">
  <name>Arena é</name>
  <rulesObjectIds>
    <int>1</int>
  </rulesObjectIds>
  <objects>
    <SceneObjectSerializeWrapper id="1" type="Domination" rulesType="3" parentId="-1" updatable="false" enabled="true">
      <pos x="0" y="0" z="0" />
      <rot x="0" y="0" z="0" />
      <properties>
        <SOPropertyWrapper>
          <name>spawnDelay</name>
          <value xsi:type="xsd:float">5</value>
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>roundTime</name>
          <value xsi:type="xsd:int">600</value>
        </SOPropertyWrapper>
      </properties>
      <brothers />
    </SceneObjectSerializeWrapper>
    <SceneObjectSerializeWrapper id="2" type="Destroyable" rulesType="3" parentId="1" updatable="true" enabled="true">
      <pos x="10.5" y="0" z="-3.25" />
      <rot x="0" y="90" z="0" />
      <properties>
        <SOPropertyWrapper>
          <name>hp</name>
          <value xsi:type="xsd:int">250</value>
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>teamId</name>
          <value xsi:type="xsd:int">1</value>
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>isDead</name>
          <value xsi:type="xsd:boolean">false</value>
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>bound</name>
          <value xsi:type="Vec3" x="2" y="3.5" z="0.1" />
        </SOPropertyWrapper>
      </properties>
      <brothers />
    </SceneObjectSerializeWrapper>
    <SceneObjectSerializeWrapper id="3" type="ActivationTrigger" rulesType="5" parentId="-1" updatable="true" enabled="false">
      <pos x="0" y="0" z="0" />
      <rot x="0" y="0" z="0" />
      <properties>
        <SOPropertyWrapper>
          <name>activationRule</name>
          <value xsi:type="xsd:int">1</value>
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>objects</name>
          <value xsi:type="ArrayOfInt">
            <int>2</int>
          </value>
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>target</name>
          <value xsi:type="SceneObjectId" id="2" />
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>anchor</name>
          <value xsi:type="SceneObjectId" id="-1" />
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>label</name>
          <value xsi:type="xsd:string">gate &lt;A&gt; &amp; "B"</value>
        </SOPropertyWrapper>
      </properties>
      <brothers>
        <int>4</int>
      </brothers>
    </SceneObjectSerializeWrapper>
  </objects>
</SceneSerializeWrapper>
)";

TEST(SceneXmlWriterTest, GoldenLevel) {
    Level level;
    EXPECT_EQ(SceneXmlWriter::ToXml(level.Record()), kGoldenLevel);
}

// Fills the record by hand instead of going through Build, which allows values that Level does not
// have. Only fragments are searched for, so the surrounding layout does not matter here.
TEST(SceneXmlWriterTest, NumberForms) {
    SceneSerializeWrapper w;
    w.name = "n";
    SceneObjectSerializeWrapper o;
    // Large values switch to an exponent with an explicit sign, and negative zero keeps its minus.
    o.pos = Vec3(1e20f, -0.0f, 0.1f);
    o.rot = Vec3(INFINITY, -INFINITY, NAN);
    o.properties.push_back({"big", int32_t(INT32_MIN)});
    // The exponent has at least two digits, so 1.5e-7 is written as 1.5E-07.
    o.properties.push_back({"tiny", 1.5e-7f});
    o.properties.push_back({"empty", std::string()});
    // An empty list still carries its type, in a tag without content.
    o.properties.push_back({"none", std::vector<int32_t>{}});
    w.objects.push_back(o);
    std::string xml = SceneXmlWriter::ToXml(w);
    EXPECT_NE(xml.find("<pos x=\"1E+20\" y=\"-0\" z=\"0.1\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<rot x=\"INF\" y=\"-INF\" z=\"NaN\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<value xsi:type=\"xsd:int\">-2147483648</value>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<value xsi:type=\"xsd:float\">1.5E-07</value>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<value xsi:type=\"xsd:string\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<value xsi:type=\"ArrayOfInt\" />"), std::string::npos) << xml;
}

TEST(SceneXmlWriterTest, SaveReplacesTheFile) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    auto dir = std::filesystem::temp_directory_path() / ("rc_level_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "level.xml").string();
    // The stream is a temporary that closes at the end of this statement, so the old text is on
    // disk before Save runs.
    std::ofstream(path) << "old content that is longer than nothing";
    Level level;
    EXPECT_TRUE(SceneXmlWriter::Save(level.Record(), path));
    std::ifstream in(path);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, kGoldenLevel);
    // Exactly one entry may remain, so Save must leave no helper file beside the level.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    // Save does not create missing directories: it throws XmlFileError instead of returning false.
    EXPECT_THROW(SceneXmlWriter::Save(level.Record(), (dir / "no" / "such" / "dir.xml").string()),
                 XmlFileError);
    std::filesystem::remove_all(dir);
}

}  // namespace
