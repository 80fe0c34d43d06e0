// Reads arbitrary text as an animation graph; a graph that is accepted must
// run: every index it holds stays inside its tables.
#include <cstdint>
#include <string_view>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorControllerReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Oradun::Engine;
    try {
        auto graph =
            AnimatorControllerReader::Read(std::string_view(reinterpret_cast<const char*>(data), size));
        Animator a(graph);
        for (const auto& p : graph->parameters) {
            a.SetTrigger(p.nameHash);
            a.SetBool(p.nameHash, true);
            a.SetFloat(p.nameHash, 1.0f);
        }
        for (int i = 0; i < 4; ++i) a.Update(0.25f);
    } catch (const AnimatorDataError&) {
    }
    return 0;
}
