// Clips from the content folder: WAV, OGG (encoded here with libvorbisenc),
// silent buffers, and paths or files that must be refused.
#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClipLoader.h"
#include "engine/audio/OggReader.h"

using namespace Oradun::Engine;
namespace fs = std::filesystem;

namespace {

// `frames` frames of a 440 Hz tone as an Ogg Vorbis file.
std::vector<uint8_t> EncodeOgg(int channels, int rate, int frames) {
    // The encoder state is layered: the dsp state is built from the info, and the block from the
    // dsp state. The clean-up at the end therefore runs in reverse order.
    vorbis_info vi;
    vorbis_info_init(&vi);
    EXPECT_EQ(vorbis_encode_init_vbr(&vi, channels, rate, 0.3f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // 7 is the stream's serial number. The file holds a single logical stream, so there is no
    // other number to clash with.
    ogg_stream_init(&os, 7);
    std::vector<uint8_t> out;
    // A page comes as two separate buffers, and the header must precede the body. Both point into
    // libogg's own memory, so they are copied out before the next call on the stream.
    auto put = [&](const ogg_page& pg) {
        out.insert(out.end(), pg.header, pg.header + pg.header_len);
        out.insert(out.end(), pg.body, pg.body + pg.body_len);
    };
    ogg_packet h, hc, hd;
    // A Vorbis stream must begin with these three packets in this order: identification, comment,
    // codebooks.
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hd);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hd);
    // Flushing, unlike ogg_stream_pageout, forces out pages that are not yet full. It ends the
    // headers on a page of their own, so audio starts on a fresh one as the format requires.
    ogg_page pg;
    while (ogg_stream_flush(&os, &pg)) put(pg);
    // The buffer is planar, one float array per channel, with samples between -1 and 1.
    float** buf = vorbis_analysis_buffer(&vd, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buf[c][i] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * i / rate);
    vorbis_analysis_wrote(&vd, frames);
    // Writing zero frames marks the end of the stream. The encoder then releases its remaining
    // blocks and records the true length, which lets the tests expect the exact frame count back.
    vorbis_analysis_wrote(&vd, 0);
    ogg_packet op;
    // Each block passes through the bitrate manager, which may hand back no packet or several,
    // hence the inner loop. Full pages are written as they form, and the flush afterwards takes
    // the last partial one.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        while (vorbis_bitrate_flushpacket(&vd, &op)) {
            ogg_stream_packetin(&os, &op);
            while (ogg_stream_pageout(&os, &pg)) put(pg);
        }
    }
    while (ogg_stream_flush(&os, &pg)) put(pg);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

class AudioClipLoaderTest : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        root = fs::temp_directory_path() / ("rc_audio_" + std::to_string(::getpid()));
        fs::create_directories(root / "sfx");
    }
    void TearDown() override { fs::remove_all(root); }
    void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
        std::ofstream(root / rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
};

TEST_F(AudioClipLoaderTest, LoadsWavAndOggByTheirBytes) {
    // RIFF size 0x28 is 40: 4 for "WAVE", 24 for the format chunk and 12 for the data chunk. The
    // format is PCM, mono, 8000 Hz, 16 bits, so the 4 data bytes are the two samples 1 and 2.
    std::vector<uint8_t> wav = {'R',  'I',  'F', 'F', 0x28, 0,    0, 0, 'W', 'A', 'V', 'E',
                                'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                                0x40, 0x1F, 0,   0,   0x80, 0x3E, 0, 0, 2,   0,   16,  0,
                                'd',  'a',  't', 'a', 4,    0,    0, 0, 1,   0,   2,   0};
    Write("sfx/shot.wav", wav);
    Write("sfx/loop.ogg", EncodeOgg(1, 22050, 22050));
    // Ogg bytes under a .wav name: the loader has to choose the decoder by content, not by
    // extension.
    Write("sfx/misnamed.wav", EncodeOgg(2, 44100, 4410));
    AudioClipLoader loader(root);
    auto w = loader.Load("sfx/shot.wav");
    // The clip is named after the file, without folder and extension.
    EXPECT_EQ(w->name(), "shot");
    EXPECT_EQ(w->samples(), 2);
    auto o = loader.Load("sfx/loop.ogg");
    EXPECT_EQ(o->name(), "loop");
    EXPECT_EQ(o->channels(), 1);
    EXPECT_EQ(o->frequency(), 22050);
    EXPECT_EQ(o->samples(), 22050);
    EXPECT_NEAR(o->length(), 1.0f, 1e-6f);
    auto m = loader.Load("sfx/misnamed.wav");
    EXPECT_EQ(m->channels(), 2);
    // samples() counts frames per channel, so stereo does not double it.
    EXPECT_EQ(m->samples(), 4410);
}

TEST_F(AudioClipLoaderTest, RefusesPathsAndFilesThatAreNotClips) {
    Write("sfx/text.wav", {'h', 'e', 'l', 'l', 'o'});
    auto ogg = EncodeOgg(1, 22050, 2205);
    // The first third still starts like an Ogg file, so the format is recognised and the refusal
    // comes from the Ogg reader, as the "ogg:" message shows.
    ogg.resize(ogg.size() / 3);
    Write("sfx/cut.ogg", ogg);
    // The target really exists, so refusing "../outside.wav" cannot be explained by a missing
    // file.
    std::ofstream(root.parent_path() / "outside.wav") << "RIFF";
    AudioClipLoader loader(root);
    // message is a fragment of the expected text, which ties each refusal to its own check. "sfx"
    // does exist, but as a folder, and is still reported as no such file.
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"", "must be relative"},
        {"/etc/passwd", "must be relative"},
        {"../outside.wav", "leaves the content folder"},
        {"sfx/../../outside.wav", "leaves the content folder"},
        {"sfx/none.wav", "no such file"},
        {"sfx", "no such file"},
        {"sfx/text.wav", "unknown format"},
        {"sfx/cut.ogg", "ogg:"},
    };
    for (const auto& c : cases) {
        try {
            loader.Load(c.path);
            // Reached only when Load did not throw. It records a failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.path << ": accepted";
        } catch (const AudioClipError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.path << ": " << e.what();
        }
    }
    fs::remove(root.parent_path() / "outside.wav");
}

TEST(AudioClipTest, SilentBuffersAndTheirLimits) {
    auto c = AudioClip::Create("gap", 22050, 2, 44100);
    EXPECT_FLOAT_EQ(c->length(), 0.5f);
    // 22050 frames of 2 channels make 44100 interleaved values, while the length counts frames:
    // 22050 / 44100 is 0.5 s.
    EXPECT_EQ(c->data().size(), 44100u);
    EXPECT_EQ(c->data()[100], 0);
    EXPECT_THROW(AudioClip::Create("x", 0, 1, 44100), AudioClipError);
    EXPECT_THROW(AudioClip::Create("x", -5, 1, 44100), AudioClipError);
    EXPECT_THROW(AudioClip::Create("x", 10, 3, 44100), AudioClipError);
    EXPECT_THROW(AudioClip::Create("x", 10, 1, 10), AudioClipError);
    // Two channels double the stored values, so kMaxSamples frames come to twice that many.
    EXPECT_THROW(AudioClip::Create("x", int(AudioClip::kMaxSamples), 2, 44100), AudioClipError);
}

TEST(OggReaderTest, RefusesGarbage) {
    // Starts with the right page marker but is shorter than the 27 bytes of a fixed Ogg page
    // header.
    std::vector<uint8_t> junk = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_THROW(OggReader::Read(junk, "j"), AudioClipError);
    EXPECT_THROW(OggReader::Read({}, "j"), AudioClipError);
}

}  // namespace
