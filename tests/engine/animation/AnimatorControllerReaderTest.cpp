// Bad graph files are refused with a clear error, never half-read.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/AnimatorControllerReader.h"

using namespace Oradun::Engine;

namespace {

// Pastes raw JSON fragments into a graph with a single layer, so a case spells out just the part
// it breaks. The fragments go in unchecked: params and clips must be whole arrays and layer a
// whole object, or the reader stops at the JSON syntax before it reaches the rule under test.
std::string WithLayer(const std::string& params, const std::string& layer, const std::string& clips = "[]") {
    return R"({"parameters": )" + params + R"(, "clips": )" + clips + R"(, "layers": [)" + layer + "]}";
}

// One float and one bool, so a case can pick a parameter whose type does not fit: "If" on the
// float P, or a clip curve on the bool B.
const std::string kParams = R"([{"name": "P", "type": "Float"}, {"name": "B", "type": "Bool"}])";

// Each text is meant to break one rule and is otherwise well formed, so the expected message shows
// which check refused it.
TEST(AnimatorControllerReaderTest, RefusesBadGraphs) {
    struct Case {
        // Used only to label failure output; it is not matched against the error.
        const char* why;
        std::string text;
        // A fragment that has to occur somewhere in the error text, so the reader may put more
        // detail around it.
        const char* message;
    } cases[] = {
        {"not json", "{\"layers\": [", "not valid JSON"},
        {"not an object", "[1, 2]", "document is not an object"},
        {"no layers", R"({"layers": []})", "no layers"},
        {"layer without states", WithLayer(kParams, R"({"name": "L", "states": []})"),
         "layer without states"},
        {"unknown state", WithLayer(kParams, R"({"name": "L", "states": [{"name": "A"}], "transitions":
            [{"from": "A", "to": "Z", "exitTime": 1}]})"),
         "unknown state \"Z\""},
        {"unknown parameter", WithLayer(kParams, R"({"name": "L", "states": [{"name": "A"}], "anyState":
            [{"to": "A", "conditions": [{"parameter": "Q", "mode": "If"}]}]})"),
         "unknown parameter \"Q\""},
        {"mode against type", WithLayer(kParams, R"({"name": "L", "states": [{"name": "A"}], "anyState":
            [{"to": "A", "conditions": [{"parameter": "P", "mode": "If"}]}]})"),
         "condition mode does not fit"},
        {"unknown mode", WithLayer(kParams, R"({"name": "L", "states": [{"name": "A"}], "anyState":
            [{"to": "A", "conditions": [{"parameter": "P", "mode": "Around"}]}]})"),
         "unknown mode"},
        {"always firing", WithLayer(kParams, R"({"name": "L", "states": [{"name": "A"}], "transitions":
            [{"from": "A", "to": "A"}]})"),
         "transition without condition or exit time"},
        {"duplicate state", WithLayer(kParams, R"({"name": "L", "states": [{"name": "A"}, {"name": "A"}]})"),
         "duplicate state"},
        {"duplicate parameter",
         WithLayer(R"([{"name": "P", "type": "Float"}, {"name": "P", "type": "Int"}])",
                   R"({"name": "L", "states": [{"name": "A"}]})"),
         "duplicate parameter"},
        {"zero clip length",
         WithLayer(kParams, R"({"name": "L", "states": [{"name": "A"}]})", R"([{"name": "C", "length": 0}])"),
         "clip length must be positive"},
        {"overflowing float",
         WithLayer(kParams, R"({"name": "L", "states": [{"name": "A"}]})",
                   R"([{"name": "C", "length": 1e300}])"),
         "not finite"},
        {"curve on a bool",
         WithLayer(kParams, R"({"name": "L", "states": [{"name": "A"}]})",
                   R"([{"name": "C", "length": 1, "curves": [{"parameter": "B", "keys": []}]}])"),
         "float parameter only"},
        {"wrong type", WithLayer(kParams, R"({"name": "L", "states": "A"})"), "is not an array"},
        {"weight outside", WithLayer(kParams, R"({"name": "L", "weight": 2, "states": [{"name": "A"}]})"),
         "layer weight outside"},
        {"fractional int",
         WithLayer(R"([{"name": "I", "type": "Int", "default": 1.5}])",
                   R"({"name": "L", "states": [{"name": "A"}]})"),
         "bad int default"},
        {"too large", std::string(AnimatorControllerReader::kMaxTextBytes + 1, ' '), "file too large"},
    };
    // Failures here are non-fatal, so one wrong case does not hide the rest. An exception of
    // another type is not caught in the loop and ends the whole test as failed.
    for (const auto& c : cases) {
        try {
            AnimatorControllerReader::Read(c.text);
            ADD_FAILURE() << c.why << ": accepted";
        } catch (const AnimatorDataError& e) {
            // find returns npos when the fragment is absent, so a refusal for a different reason
            // fails too.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.why << ": " << e.what();
        }
    }
}

// The layer gives no default state, weight or transitions and its state no clip, which shows that
// these can be left out.
TEST(AnimatorControllerReaderTest, ReadsAMinimalGraph) {
    auto g =
        AnimatorControllerReader::Read(WithLayer(kParams, R"({"name": "L", "states": [{"name": "A"}]})"));
    // Fatal on a wrong size, because the next line indexes the first layer.
    ASSERT_EQ(g->layers.size(), 1u);
    // Clips are referred to by index, so 0 would name a real clip and -1 marks a state without
    // one.
    EXPECT_EQ(g->layers[0].states[0].clip, -1);
    // Parameters are kept even though no transition or curve uses them.
    EXPECT_EQ(g->parameters.size(), 2u);
}

}  // namespace
