// Cleans arbitrary bytes as typed text from the window. The result must be
// clean already (cleaning it again changes nothing), at most three bytes per
// input byte (U+FFFD for each bad one), and Input must keep at most its
// frame's cap of it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/input/Input.h"
#include "engine/window/WindowInputMapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Oradun::Engine;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string clean = CleanTextInput(bytes);
    if (clean.size() > 3 * size) std::abort();
    if (CleanTextInput(clean) != clean) std::abort();
    Input input;
    input.InjectText(clean);
    input.InjectText(clean);
    input.Update(0.02f);
    if (input.inputString().size() > Input::kMaxFrameTextBytes) std::abort();
    if (CleanTextInput(input.inputString()) != input.inputString()) std::abort();  // cut at a code point
    return 0;
}
