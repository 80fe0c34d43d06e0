// Decodes arbitrary bytes as a WAV file. A bad file must be refused with an
// error; a decoded clip must be consistent with its own header.
#include <cstdint>
#include <cstdlib>

#include "engine/audio/WavReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Oradun::Engine;
    try {
        auto clip = WavReader::Read({data, size}, "fuzz");
        if (clip->data().size() != size_t(clip->samples()) * size_t(clip->channels())) std::abort();
        if (clip->data().size() > size) std::abort();  // never more samples than the input held
    } catch (const AudioClipError&) {
    }
    return 0;
}
