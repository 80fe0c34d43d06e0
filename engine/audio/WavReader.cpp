/*
 * Turns the bytes of a WAV file into an AudioClip of 16-bit samples. Read walks the chunks, has
 * ReadFormat check the format chunk, then converts the first data chunk and returns. The format
 * has to come first because it decides how the data is cut into samples. Malformed or unsupported
 * input found on the way leaves through Fail as an AudioClipError.
 */
#include "engine/audio/WavReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Oradun::Engine {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

[[noreturn]] void Fail(const char* what) {
    throw AudioClipError(std::string("wav: ") + what);
}

// Reads low byte first, whatever the host's byte order or the alignment of p: 0x34 0x12 gives
// 0x1234. The caller must have checked that the bytes exist.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    // Each byte is widened before its shift, so a high top byte does not pass through a signed
    // int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Format {
    uint16_t code = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
};

Format ReadFormat(const uint8_t* p, uint32_t size) {
    // The fields read below end at byte 16. Read has already checked that size bytes are present.
    if (size < 16) Fail("format chunk too short");
    Format f{U16(p), U16(p + 2), U32(p + 4), U16(p + 12), U16(p + 14)};
    if (f.code == kFormatExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format GUID whose
        // first two bytes are the plain format code.
        if (size < 40 || U16(p + 16) < 22) Fail("extensible format chunk too short");
        f.code = U16(p + 24);
    }
    if (f.code != kFormatPcm && f.code != kFormatFloat) Fail("unsupported sample format");
    if (f.channels < 1 || f.channels > AudioClip::kMaxChannels) Fail("unsupported channel count");
    if (f.rate < uint32_t(AudioClip::kMinFrequency) || f.rate > uint32_t(AudioClip::kMaxFrequency))
        Fail("unsupported sample rate");
    bool ok =
        (f.code == kFormatPcm && (f.bits == 8 || f.bits == 16)) || (f.code == kFormatFloat && f.bits == 32);
    if (!ok) Fail("unsupported bits per sample");
    // For 16-bit stereo this demands 2 * 2 = 4. It also guarantees that blockAlign is not zero,
    // which Read needs because it divides by it.
    if (f.blockAlign != f.channels * (f.bits / 8)) Fail("block align does not match the format");
    return f;
}

int16_t FromFloat(float v) {
    // NaN and infinity become silence, since neither is a usable sample value.
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -1.0f, 1.0f);
    // Scaling is symmetric: 1.0 gives 32767 and -1.0 gives -32767, so the result fits 16 bits.
    return static_cast<int16_t>(std::lrint(v * 32767.0f));
}

}  // namespace

std::shared_ptr<AudioClip> WavReader::Read(std::span<const uint8_t> bytes, std::string name) {
    // The length test comes first, so the comparisons stay inside the buffer.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        Fail("not a RIFF/WAVE file");
    // The RIFF size is not trusted: chunks are walked within the bytes we have.
    size_t pos = 12;
    bool haveFormat = false;
    Format f;
    // pos never passes the end of the bytes, so this subtraction cannot wrap. Eight bytes are a
    // chunk's id and size.
    while (bytes.size() - pos >= 8) {
        const uint8_t* h = bytes.data() + pos;
        const uint32_t size = U32(h + 4);
        pos += 8;
        const size_t remaining = bytes.size() - pos;
        if (std::memcmp(h, "fmt ", 4) == 0) {
            if (size > remaining) Fail("format chunk runs past the end");
            f = ReadFormat(bytes.data() + pos, size);
            haveFormat = true;
        } else if (std::memcmp(h, "data", 4) == 0) {
            if (!haveFormat) Fail("data chunk before the format chunk");
            if (size > remaining) Fail("data chunk runs past the end");
            const size_t frames = size / f.blockAlign;  // a partial last frame is dropped
            // Ten bytes of 16-bit stereo hold 10 / 4 = 2 frames, which makes 4 samples.
            const size_t count = frames * f.channels;
            if (frames == 0) Fail("no samples");
            // Checked before the vector is allocated, so an overlong file costs no memory.
            if (count > size_t(AudioClip::kMaxSamples)) Fail("too long");
            std::vector<int16_t> out(count);
            const uint8_t* d = bytes.data() + pos;
            for (size_t i = 0; i < count; ++i) {
                if (f.bits == 8) {
                    // Centring on 128 maps 0 to -32768, 128 to 0 and 255 to 32512.
                    out[i] = static_cast<int16_t>((int(d[i]) - 128) << 8);  // 8-bit is unsigned
                } else if (f.bits == 16) {
                    out[i] = static_cast<int16_t>(U16(d + 2 * i));
                } else {
                    uint32_t u = U32(d + 4 * i);
                    float v;
                    // Copies the bits into a float without breaking the aliasing rules.
                    std::memcpy(&v, &u, 4);
                    out[i] = FromFloat(v);
                }
            }
            return AudioClip::FromSamples(std::move(name), std::move(out), f.channels,
                                          static_cast<int>(f.rate));
        }
        // Chunks are padded to an even size; a missing pad byte at the end is tolerated.
        const size_t skip = size_t(size) + (size & 1u);
        // A chunk of 5 bytes skips 6. One that reaches or passes the end finishes the walk, so pos
        // stays in range and the failure below reports what was not found.
        if (skip >= remaining) break;
        pos += skip;
    }
    Fail(haveFormat ? "no data chunk" : "no format chunk");
}

}  // namespace Oradun::Engine
