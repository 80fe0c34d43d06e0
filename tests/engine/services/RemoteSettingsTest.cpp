/*
 * Checks a set of named values filled from JSON text, from a file or by a source that answers
 * later. Each typed read takes a default, which it returns when the key is missing or the value
 * doesn't fit the type asked for. A load that fails leaves the earlier values in place, so callers
 * can go on reading at any time.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/services/RemoteSettings.h"
#include "tests/support/services/SinkCapture.h"
#include "tests/support/services/TempFolder.h"

namespace {

using Oradun::Engine::Services::RemoteSettings;

TEST(RemoteSettingsTest, TypedReadsFallBackToTheDefault) {
    RemoteSettings r;
    // Big is above 2,147,483,647, the largest 32-bit int, and Huge is far above the largest float,
    // about 3.4e38.
    ASSERT_TRUE(r.LoadJson(R"({"DefaultCameraSens": 62.5, "DefaultQuality": 0, "LowDevices_Width": "wide",
        "Big": 4000000000, "Neg": -3, "Frac": 1.5, "Name": "srv", "On": true, "Huge": 1e300})"));
    EXPECT_EQ(r.GetFloat("DefaultCameraSens", 50.0f), 62.5f);
    EXPECT_EQ(r.GetInt("DefaultQuality", 1), 0);
    EXPECT_EQ(r.GetFloat("DefaultQuality", 7.0f), 0.0f);  // an integer serves as a float
    EXPECT_EQ(r.GetInt("LowDevices_Width", 1280), 1280);  // wrong type
    EXPECT_EQ(r.GetInt("Big", 5), 5);                     // out of range
    EXPECT_EQ(r.GetInt("Neg", 5), -3);
    EXPECT_EQ(r.GetInt("Frac", 5), 5);  // not a whole number
    EXPECT_EQ(r.GetFloat("Huge", 2.0f), 2.0f);
    EXPECT_EQ(r.GetString("Name", ""), "srv");
    EXPECT_EQ(r.GetString("On", "x"), "x");
    EXPECT_TRUE(r.GetBool("On", false));
    EXPECT_EQ(r.GetInt("Unknown", 17), 17);
    // The read just before returned its default without storing it under the key.
    EXPECT_FALSE(r.HasKey("Unknown"));
}

TEST(RemoteSettingsTest, ARefusedAnswerKeepsTheValuesHeld) {
    Tests::SinkCapture log;
    RemoteSettings r(log.Sink());
    ASSERT_TRUE(r.LoadJson(R"({"DefaultQuality": 0})"));
    // An array at the top, a cut object, nesting 5000 deep, bytes that are not UTF-8, and a text
    // one byte over the size limit.
    for (const std::string& bad : {std::string("[1, 2]"), std::string("{\"DefaultQuality\": "),
                                   std::string(5000, '[') + std::string(5000, ']'), std::string("\xff\xfe"),
                                   std::string(RemoteSettings::kMaxBytes + 1, ' ')}) {
        EXPECT_FALSE(r.LoadJson(bad));
        EXPECT_EQ(r.GetInt("DefaultQuality", 1), 0);
    }
    // One line for each refused answer.
    EXPECT_EQ(log.Lines().size(), 5u);
}

TEST(RemoteSettingsTest, FillsFromAFile) {
    Tests::TempFolder tmp;
    auto path = tmp.Path() / "remote.json";
    std::ofstream(path) << R"({"DefaultQuality_LowDevices": 1})";
    RemoteSettings r;
    ASSERT_TRUE(r.LoadFile(path));
    EXPECT_EQ(r.GetInt("DefaultQuality_LowDevices", 2), 1);
    EXPECT_FALSE(r.LoadFile(tmp.Path() / "missing.json"));
    // The missing file changed nothing: the value from the first load is still there.
    EXPECT_EQ(r.GetInt("DefaultQuality_LowDevices", 2), 1);
}

// A forced refresh asks the source, which answers when it can; without one
// the values held stay.
TEST(RemoteSettingsTest, AForcedUpdateAsksTheSourceWhoseAnswerComesLater) {
    RemoteSettings r;
    ASSERT_TRUE(r.LoadJson(R"({"Message": "old"})"));
    // With no source set there is nobody to ask, and the result says so.
    EXPECT_FALSE(r.ForceUpdate());
    EXPECT_EQ(r.GetString("Message", "!"), "old");
    int asked = 0;
    RemoteSettings* asker = nullptr;
    // The source only notes who asked. ForceUpdate returning true therefore means that the request
    // was made, not that new values are in.
    r.SetSource([&](RemoteSettings& self) {
        ++asked;
        asker = &self;
    });
    EXPECT_TRUE(r.ForceUpdate());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r.GetString("Message", "!"), "old");  // nothing until the answer
    ASSERT_EQ(asker, &r);
    // The late answer goes in by the ordinary load on the object handed to the source.
    asker->LoadJson(R"({"Message": "new"})");
    EXPECT_EQ(r.GetString("Message", "!"), "new");
}

}  // namespace
