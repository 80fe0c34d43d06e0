// The level export of a small level, compared with a document written by
// hand: ids renumbered from the run's counter, rules slots, parent links,
// the mode of each object, both wrappers of one node and references.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/world/SceneXmlWriter.h"
#include "tests/client/game/world/WorldTestSupport.h"

using namespace RcWorldTest;
using World::Objects::SceneObjectWrapper;

namespace {

// Exports a four-node level with five wrappers to XML and compares the text with the expected
// document, then checks that a registry without rules slots refuses to export or load. ExportLevel
// builds the scene, WithIds fills the expected ids into kGolden, and the registry's ToSerialize
// and Save produce the real ones. The id counter behind UniqueId::s_oldId is shared state that
// moves on by five with each successful export here, so a test must read it before exporting.
class Trigger : public SceneObjectWrapper {
public:
    std::vector<int32_t> objects{7, 8};
    SceneObjectWrapper* target = nullptr;
    bool on = true;
    // The order named here is the order of the properties in the expected document. The three
    // fields cover a list, a reference and a boolean.
    SYNCH_PROPERTIES(Trigger, objects, target, on)
    RC_SCENE_OBJECT(Trigger)
};

// {1}..{5} stand for the ids the export hands out, after the run's last one.
const char* kGolden = R"(<?xml version="1.0" encoding="utf-8"?>
<SceneSerializeWrapper xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">
  <name>Arena</name>
  <rulesObjectIds>
    <int>-1</int>
    <int>{1}</int>
  </rulesObjectIds>
  <objects>
    <SceneObjectSerializeWrapper id="{1}" type="CTF" rulesType="1" parentId="-1" updatable="true" enabled="true">
      <pos x="0" y="0" z="0" />
      <rot x="0" y="0" z="0" />
      <properties>
        <SOPropertyWrapper>
          <name>spawnDelay</name>
          <value xsi:type="xsd:float">3.5</value>
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>roundTime</name>
          <value xsi:type="xsd:int">300</value>
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>state</name>
          <value xsi:type="xsd:int">0</value>
        </SOPropertyWrapper>
      </properties>
      <brothers />
    </SceneObjectSerializeWrapper>
    <SceneObjectSerializeWrapper id="{2}" type="Probe" rulesType="1" parentId="{1}" updatable="true" enabled="true">
      <pos x="0" y="0" z="0" />
      <rot x="0" y="0" z="0" />
      <properties>
        <SOPropertyWrapper>
          <name>hp</name>
          <value xsi:type="xsd:int">100</value>
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>speed</name>
          <value xsi:type="xsd:float">1</value>
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>label</name>
          <value xsi:type="xsd:string">probe</value>
        </SOPropertyWrapper>
      </properties>
      <brothers />
    </SceneObjectSerializeWrapper>
    <SceneObjectSerializeWrapper id="{3}" type="Probe" rulesType="5" parentId="-1" updatable="true" enabled="true">
      <pos x="0" y="0" z="0" />
      <rot x="0" y="0" z="0" />
      <properties>
        <SOPropertyWrapper>
          <name>hp</name>
          <value xsi:type="xsd:int">100</value>
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>speed</name>
          <value xsi:type="xsd:float">1</value>
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>label</name>
          <value xsi:type="xsd:string">probe</value>
        </SOPropertyWrapper>
      </properties>
      <brothers>
        <int>{4}</int>
      </brothers>
    </SceneObjectSerializeWrapper>
    <SceneObjectSerializeWrapper id="{4}" type="Trigger" rulesType="5" parentId="-1" updatable="true" enabled="true">
      <pos x="0" y="0" z="0" />
      <rot x="0" y="0" z="0" />
      <properties>
        <SOPropertyWrapper>
          <name>objects</name>
          <value xsi:type="ArrayOfInt">
            <int>7</int>
            <int>8</int>
          </value>
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>target</name>
          <value xsi:type="SceneObjectId" id="{2}" />
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>on</name>
          <value xsi:type="xsd:boolean">true</value>
        </SOPropertyWrapper>
      </properties>
      <brothers>
        <int>{3}</int>
      </brothers>
    </SceneObjectSerializeWrapper>
    <SceneObjectSerializeWrapper id="{5}" type="Trigger" rulesType="5" parentId="-1" updatable="false" enabled="false">
      <pos x="10.5" y="0" z="-3.25" />
      <rot x="0" y="0" z="0" />
      <properties>
        <SOPropertyWrapper>
          <name>objects</name>
          <value xsi:type="ArrayOfInt" />
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>target</name>
          <value xsi:type="SceneObjectId" id="-1" />
        </SOPropertyWrapper>
        <SOPropertyWrapper>
          <name>on</name>
          <value xsi:type="xsd:boolean">false</value>
        </SOPropertyWrapper>
      </properties>
      <brothers />
    </SceneObjectSerializeWrapper>
  </objects>
</SceneSerializeWrapper>
)";

// Replaces each {n} with base + n, so with base 40 the mark {1} becomes 41 and {5} becomes 45. The
// inserted digits contain no brace, so searching from the start again finds the next mark and the
// loop ends.
std::string WithIds(std::string text, int32_t base) {
    for (int n = 1; n <= 5; ++n) {
        const std::string key = "{" + std::to_string(n) + "}";
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), std::to_string(base + n));
    }
    return text;
}

struct ExportLevel : LevelFixture {
    ExportLevel() {
        auto& ctf = Add<World::Rules::CTF>("ctf", 50);
        ctf.spawnDelay = 3.5f;
        ctf.roundTime = 300;
        // The empty slot 0 is written as -1 and slot 1 as the id of the CTF object. That object
        // and its child carry rulesType 1 in the export, the objects outside it 5.
        registry->m_rules = {nullptr, &ctf};
        Probe& flag = Add<Probe>("flag", 51, &ctf.Object());
        Probe& pair = Add<Probe>("pair", 52);
        // The second wrapper sits on the same node as the Probe, so each lists the other under
        // brothers. The reference to flag is written as its new id {2}.
        pair.Object().AddComponent<Trigger>().target = &flag;
        Trigger& lone = Add<Trigger>("lone", 53);
        // This object covers the other branch of each field: an empty list gives a value element
        // without children, the unset target gives -1, m_static gives updatable="false", and the
        // inactive node gives enabled="false".
        lone.objects.clear();
        lone.on = false;
        lone.m_static = true;
        lone.GetTransform().SetPosition({10.5f, 0.0f, -3.25f});
        lone.Object().SetActive(false);
    }
};

}  // namespace

TEST(LevelExport, GoldenLevelWithIdsRunningOn) {
    ExportLevel level;
    // Must be read before the export, which advances the counter.
    const int32_t base = World::Objects::UniqueId::s_oldId();
    const auto record = level.registry->ToSerialize();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(MMO::Common::World::SceneXmlWriter::ToXml(*record), WithIds(kGolden, base));
    // A second export in the same run hands out the next ids.
    const auto again = level.registry->ToSerialize();
    ASSERT_TRUE(again.has_value());
    // The first export used base + 1 to base + 5, so the CTF object, first in the list, now gets
    // base + 6.
    EXPECT_EQ(again->rulesObjectIds, (std::vector<int32_t>{-1, base + 6}));
    EXPECT_EQ(again->objects.back().id, base + 10);

    // Save writes the same document.
    const auto path =
        std::filesystem::temp_directory_path() / ("rc_level_export_" + std::to_string(::getpid()) + ".xml");
    ASSERT_TRUE(level.registry->Save(path.string()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // Removed before the comparison, so a mismatch leaves no file behind; the text has already
    // been read.
    std::filesystem::remove(path);
    // Save runs an export of its own, the third, whose ids start at base + 11.
    EXPECT_EQ(text.str(), WithIds(kGolden, base + 10));
}

// Without rules slots the two export calls report failure through their return value, while the
// two load calls throw. The unchanged counter shows that the export stops before it hands out ids.
TEST(LevelExport, ALevelWithoutRulesSlotsHasNoExport) {
    ExportLevel level;
    level.registry->m_rules.clear();
    const int32_t before = World::Objects::UniqueId::s_oldId();
    EXPECT_FALSE(level.registry->ToSerialize().has_value());
    EXPECT_FALSE(level.registry->Save("/nonexistent/never-written.xml"));
    EXPECT_EQ(World::Objects::UniqueId::s_oldId(), before);  // nothing renumbered
    EXPECT_THROW(level.registry->Load("level", EGameRules::CTF), std::logic_error);
    EXPECT_THROW(level.registry->FromSerialize({}, EGameRules::CTF), std::logic_error);
    EXPECT_TRUE(level.registry->Objects().empty());
}
