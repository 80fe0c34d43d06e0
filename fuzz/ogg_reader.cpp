// Decodes arbitrary bytes as an Ogg Vorbis file. A bad file must be refused
// with an error; a decoded clip must be consistent with itself.
#include <cstdint>
#include <cstdlib>

#include "engine/audio/OggReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Oradun::Engine;
    try {
        auto clip = OggReader::Read({data, size}, "fuzz");
        if (clip->data().size() != size_t(clip->samples()) * size_t(clip->channels())) std::abort();
    } catch (const AudioClipError&) {
    }
    return 0;
}
