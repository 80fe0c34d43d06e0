// WAV decoding from hand-written bytes, and refusal of broken files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/WavReader.h"

using namespace Oradun::Engine;

namespace {

using Bytes = std::vector<uint8_t>;

// Joins chunks in the order given, so a test can leave out, repeat or reorder them freely.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// "RIFF" <size 36 + data> "WAVE"
const Bytes kHeader16 = {'R', 'I', 'F', 'F', 0x2C, 0, 0, 0, 'W', 'A', 'V', 'E'};
// "fmt " 16: PCM, 1 channel, 8000 Hz, 16000 B/s, align 2, 16 bits
const Bytes kFmtMono16 = {'f',  'm',  't', ' ', 16,   0,    0, 0, 1, 0, 1,  0,
                          0x40, 0x1F, 0,   0,   0x80, 0x3E, 0, 0, 2, 0, 16, 0};
// "data" 8: 1, -1, 32767, -32768
const Bytes kData4 = {'d', 'a', 't', 'a', 8, 0, 0, 0, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80};

TEST(WavReaderTest, Pcm16MonoWithAnUnknownOddChunkSkipped) {
    // "LIST" of 3 bytes plus its pad byte before the data.
    Bytes list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // The RIFF size of 44 fits only the header, the format chunk and kData4 (4 + 24 + 16). With
    // the LIST chunk 56 bytes follow it, so the reader must go by the chunks and not depend on
    // that field.
    auto clip = WavReader::Read(Cat({kHeader16, kFmtMono16, list, kData4}), "beep");
    EXPECT_EQ(clip->name(), "beep");
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 8000);
    EXPECT_EQ(clip->samples(), 4);
    EXPECT_FLOAT_EQ(clip->length(), 4.0f / 8000.0f);
    // Samples are little-endian two's complement: FF FF is -1 and 00 80 is -32768.
    EXPECT_EQ(clip->data(), (std::vector<int16_t>{1, -1, 32767, -32768}));
}

TEST(WavReaderTest, Pcm8StereoAndPartialFrameDropped) {
    // PCM, 2 channels, 11025 Hz, align 2, 8 bits; 5 bytes: two frames and a stray byte.
    Bytes fmt = {'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x11, 0x2B, 0, 0, 0x22, 0x56, 0, 0, 2, 0, 8, 0};
    // The size is odd and no pad byte follows, which must be accepted at the end of the file. With
    // 2 bytes per frame, 5 bytes give two frames and 0x7F is dropped.
    Bytes data = {'d', 'a', 't', 'a', 5, 0, 0, 0, 0x80, 0x00, 0xFF, 0x81, 0x7F};
    auto clip = WavReader::Read(Cat({kHeader16, fmt, data}), "s");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->samples(), 2);
    // Unsigned 8-bit: 128 is silence; (v - 128) << 8.
    EXPECT_EQ(clip->data(), (std::vector<int16_t>{0, -32768, 32512, 256}));
}

TEST(WavReaderTest, ExtensibleFloat) {
    // 0xFFFE, 1 channel, 44100 Hz, 176400 B/s, align 4, 32 bits, cbSize 22,
    // valid bits 32, mask 4, GUID beginning 03 00 (IEEE float).
    Bytes fmt = {'f',  'm',  't', ' ', 40, 0, 0,    0, 0xFE, 0xFF, 1,  0,    0x44, 0xAC, 0,    0,
                 0x10, 0xB1, 2,   0,   4,  0, 32,   0, 22,   0,    32, 0,    4,    0,    0,    0,
                 3,    0,    0,   0,   0,  0, 0x10, 0, 0x80, 0,    0,  0xAA, 0,    0x38, 0x9B, 0x71};
    // 0.5f = 0x3F000000, -2.0f = 0xC0000000 (clamped to -1)
    Bytes data = {'d', 'a', 't', 'a', 8, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0xC0};
    auto clip = WavReader::Read(Cat({kHeader16, fmt, data}), "f");
    EXPECT_EQ(clip->frequency(), 44100);
    // Floats are scaled by 32767 and rounded: 0.5 gives 16383.5, which becomes 16384. The clamped
    // -1 gives -32767, so this path does not reach -32768.
    EXPECT_EQ(clip->data(), (std::vector<int16_t>{16384, -32767}));
}

TEST(WavReaderTest, RefusesBrokenFiles) {
    // The broken chunks below copy a good one and change one field. Offsets count from the chunk
    // id: 8 format tag, 10 channels, 12 sample rate, 20 block align, 22 bits per sample.
    Bytes fmt3ch = kFmtMono16;
    // The block align of 2 no longer fits three channels either. The expected message means the
    // channel count has to be checked before the align.
    fmt3ch[10] = 3;
    Bytes fmtRate0 = kFmtMono16;
    fmtRate0[12] = fmtRate0[13] = 0;
    Bytes fmtAlign = kFmtMono16;
    // One channel of 16 bits needs an align of 2.
    fmtAlign[20] = 4;
    Bytes fmtAdpcm = kFmtMono16;
    fmtAdpcm[8] = 2;
    Bytes fmt24 = kFmtMono16;
    // 24 bits would need an align of 3, so here too the bits must be judged before the align.
    fmt24[22] = 24;
    Bytes dataLong = kData4;
    // Claims 9 bytes where 8 follow, the smallest possible overrun.
    dataLong[4] = 9;
    Bytes dataHuge = kData4;
    // Makes the size 0xFF000008. Held in a signed 32-bit integer it would be negative and could
    // slip past a plain upper bound check.
    dataHuge[7] = 0xFF;
    // One byte is less than a 2-byte frame, so the chunk is present but yields no frames.
    Bytes dataEmpty = {'d', 'a', 't', 'a', 1, 0, 0, 0, 0};
    // 14 bytes stop just before the bits-per-sample field, which ends at 16.
    Bytes fmtShort = {'f', 'm', 't', ' ', 14, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0};
    // message is matched as a fragment, so a file refused for another reason still fails its case.
    // In the last case the chunk states 16 bytes of format but only 4 follow its 8-byte header.
    struct Case {
        const char* why;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "not a RIFF/WAVE file"},
        {"not wave", Cat({{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, kFmtMono16}),
         "not a RIFF/WAVE"},
        {"no chunks", kHeader16, "no format chunk"},
        {"data first", Cat({kHeader16, kData4, kFmtMono16}), "data chunk before the format chunk"},
        {"three channels", Cat({kHeader16, fmt3ch, kData4}), "unsupported channel count"},
        {"rate zero", Cat({kHeader16, fmtRate0, kData4}), "unsupported sample rate"},
        {"block align", Cat({kHeader16, fmtAlign, kData4}), "block align"},
        {"adpcm", Cat({kHeader16, fmtAdpcm, kData4}), "unsupported sample format"},
        {"24 bit", Cat({kHeader16, fmt24, kData4}), "unsupported bits per sample"},
        {"format too short", Cat({kHeader16, fmtShort, kData4}), "format chunk too short"},
        {"data past end", Cat({kHeader16, kFmtMono16, dataLong}), "data chunk runs past the end"},
        {"huge data size", Cat({kHeader16, kFmtMono16, dataHuge}), "data chunk runs past the end"},
        {"no whole frame", Cat({kHeader16, kFmtMono16, dataEmpty}), "no samples"},
        {"no data", Cat({kHeader16, kFmtMono16}), "no data chunk"},
        {"truncated format", Cat({kHeader16, Bytes(kFmtMono16.begin(), kFmtMono16.begin() + 12)}),
         "format chunk runs past the end"},
    };
    for (const auto& c : cases) {
        try {
            WavReader::Read(c.bytes, "x");
            ADD_FAILURE() << c.why << ": accepted";
        } catch (const AudioClipError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.why << ": " << e.what();
        }
    }
}

}  // namespace
