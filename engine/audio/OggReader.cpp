/*
 * Decodes Ogg Vorbis through vorbisfile, which pulls the bytes from a memory cursor by way of
 * three callbacks. Read opens the stream, takes channels and rate from its first link, then
 * appends decoded blocks until the end and passes them to AudioClip::FromSamples. Every failure
 * leaves as an AudioClipError, and the decoder is cleared on each way out once it has been opened.
 */
#include "engine/audio/OggReader.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/ScopeExit.h"

namespace Oradun::Engine {

namespace {

[[noreturn]] void Fail(const char* what) {
    throw AudioClipError(std::string("ogg: ") + what);
}

struct Memory {
    std::span<const uint8_t> bytes;
    size_t pos = 0;
};

size_t ReadFn(void* dst, size_t size, size_t count, void* src) {
    auto* m = static_cast<Memory*>(src);
    if (size == 0) return 0;
    // Delivers whole items only, as fread does; the division keeps n * size within the bytes left.
    size_t n = std::min(count, (m->bytes.size() - m->pos) / size);
    if (n == 0) return 0;  // also keeps an empty span's null pointer out of memcpy
    std::memcpy(dst, m->bytes.data() + m->pos, n * size);
    m->pos += n * size;
    return n;
}

int SeekFn(void* src, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(src);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? ogg_int64_t(m->pos)
                                            : ogg_int64_t(m->bytes.size());
    ogg_int64_t to = base + offset;
    // The end itself is a valid target, as the library seeks there to learn the length; a refused
    // seek leaves the cursor unmoved.
    if (to < 0 || to > ogg_int64_t(m->bytes.size())) return -1;
    m->pos = size_t(to);
    return 0;
}

long TellFn(void* src) {
    return static_cast<long>(static_cast<Memory*>(src)->pos);
}

}  // namespace

std::shared_ptr<AudioClip> OggReader::Read(std::span<const uint8_t> bytes, std::string name) {
    Memory mem{bytes, 0};
    OggVorbis_File vf;
    // No close callback, since the caller owns the bytes.
    ov_callbacks cb{ReadFn, SeekFn, nullptr, TellFn};
    if (ov_open_callbacks(&mem, &vf, nullptr, 0, cb) != 0) Fail("not an Ogg Vorbis file");
    Oradun::ScopeExit close([&] { ov_clear(&vf); });
    vorbis_info* info = ov_info(&vf, -1);
    if (!info) Fail("no stream information");
    const int channels = info->channels;
    const long rate = info->rate;
    if (channels < 1 || channels > AudioClip::kMaxChannels) Fail("unsupported channel count");
    if (rate < AudioClip::kMinFrequency || rate > AudioClip::kMaxFrequency) Fail("unsupported sample rate");
    // The stated total only sizes the first reservation; decoding is bounded on its own.
    ogg_int64_t total = ov_pcm_total(&vf, -1);
    std::vector<int16_t> out;
    // A negative total means the length is unknown; decoding then goes on without a reservation.
    if (total > 0 && total * channels <= AudioClip::kMaxSamples) out.reserve(size_t(total * channels));
    char buf[8192];
    int holes = 0;
    for (;;) {
        int stream = 0;
        // Asks for little-endian, signed 16-bit samples; n is a count of bytes, so a full
        // 8192-byte buffer holds 4096 samples. The call also reports which chained stream the
        // block came from.
        long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &stream);
        if (n == 0) break;
        // A gap in the data is recoverable, so decoding goes on; the 65th one gives up.
        if (n == OV_HOLE) {
            if (++holes > 64) Fail("too many gaps in the stream");
            continue;
        }
        if (n < 0) Fail("corrupt stream");
        vorbis_info* si = ov_info(&vf, stream);
        // A clip has a single format, so a later stream that differs would play at the wrong speed
        // or with mixed-up channels.
        if (!si || si->channels != channels || si->rate != rate) Fail("chained streams differ in format");
        size_t samples = size_t(n) / 2;
        // Tested before the resize, so the output never grows past the limit whatever length the
        // file states.
        if (out.size() + samples > size_t(AudioClip::kMaxSamples)) Fail("too long");
        size_t at = out.size();
        out.resize(at + samples);
        std::memcpy(out.data() + at, buf, samples * 2);
    }
    // Drops a trailing partial frame, which FromSamples would refuse.
    out.resize(out.size() - out.size() % size_t(channels));
    if (out.empty()) Fail("no samples");
    return AudioClip::FromSamples(std::move(name), std::move(out), channels, static_cast<int>(rate));
}

}  // namespace Oradun::Engine
