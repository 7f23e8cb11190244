#include "DirectSound.h"

#include <gtest/gtest.h>

#include <thread>

#include "SdlTestEnv.h"
#include "TestSupport.h"
#include "WaveBuilder.h"

using namespace wavetest;

namespace {

// 8000 Hz, 16-bit mono: 800 frames = 100 ms.
const std::string kFmt = Chunk("fmt ", Fmt(1, 1, 8000, 16));
const std::string kData = Chunk("data", std::string(1600, '\x01'));

struct WaveCase {
    const char* name;
    std::string bytes;
    HRESULT result;
    float length;  // ms of the whole data when the result is 0
};

TEST(DirectSound, WaveFilesTable) {
    const WaveCase cases[] = {
        {"plain", Riff(kFmt + kData), S_OK, 100.0f},
        {"list chunk between", Riff(kFmt + Chunk("LIST", std::string(26, 'x')) + kData), S_OK, 100.0f},
        {"odd chunk and its pad byte", Riff(kFmt + Chunk("junk", "abc") + kData), S_OK, 100.0f},
        {"data before fmt", Riff(kData + kFmt), S_OK, 100.0f},
        {"fmt of 14 bytes", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16, 14)) + kData), S_OK, 100.0f},
        {"fmt with extra bytes", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16) + Le16(0)) + kData), S_OK, 100.0f},
        {"odd data size", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8)) + Chunk("data", std::string(801, 'x'))), S_OK,
         100.125f},
        {"data size past the end of the file",
         Riff(kFmt + Chunk("data", std::string(1600, 'x'), 10000), 4 + 24 + 8 + 10000), S_OK, 100.0f},
        {"empty data then real data", Riff(Chunk("data", "") + kData + kFmt), S_OK, 100.0f},
        {"empty data after fmt", Riff(kFmt + Chunk("data", "") + kData), DSERR_INVALIDPARAM, 0},
        {"second data ignored", Riff(kFmt + kData + Chunk("data", std::string(3200, 'x'))), S_OK, 100.0f},
        {"fmt of 12 bytes", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16, 12)) + kData), DSERR_BADFORMAT, 0},
        {"fmt cut by the end of the file", Riff(kData + "fmt " + Le32(16) + "abcd"), DSERR_BADFORMAT, 0},
        {"block alignment 0", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16, 16, 0)) + kData), DSERR_BADFORMAT, 0},
        {"no channel", Riff(Chunk("fmt ", Fmt(1, 0, 8000, 16, 16, 2)) + kData), DSERR_BADFORMAT, 0},
        {"no data", Riff(kFmt + Chunk("LIST", "abcd")), DSERR_BADFORMAT, 0},
        {"no fmt", Riff(kData), DSERR_BADFORMAT, 0},
        {"not riff", "RIFX" + Riff(kFmt + kData).substr(4), DSERR_BADFORMAT, 0},
        {"not wave", Riff(kFmt + kData).replace(8, 4, "AVI "), DSERR_BADFORMAT, 0},
        {"data outside the riff size", Riff(kFmt + kData, 4 + 24), DSERR_BADFORMAT, 0},
        {"huge chunk size before data", Riff(kFmt + "LIST" + Le32(0xFFFFFFF0u) + kData), DSERR_BADFORMAT, 0},
        {"empty file", "", DSERR_BADFORMAT, 0},
        {"header only", "RIFF", DSERR_BADFORMAT, 0},
        // Rates no device plays: a small file at 1 Hz would convert to
        // hundreds of megabytes.
        {"rate of 1 Hz", Riff(Chunk("fmt ", Fmt(1, 1, 1, 16)) + Chunk("data", std::string(2048, '\0'))),
         DSERR_BADFORMAT, 0},
        {"rate of 999 Hz", Riff(Chunk("fmt ", Fmt(1, 1, 999, 16)) + kData), DSERR_BADFORMAT, 0},
        {"rate of 1000 Hz", Riff(Chunk("fmt ", Fmt(1, 1, 1000, 16)) + kData), S_OK, 800.0f},
        {"rate of 384000 Hz", Riff(Chunk("fmt ", Fmt(1, 1, 384000, 16)) + Chunk("data", std::string(768, '\0'))), S_OK,
         1.0f},
        {"rate of 384001 Hz", Riff(Chunk("fmt ", Fmt(1, 1, 384001, 16)) + kData), DSERR_BADFORMAT, 0},
    };
    testsupport::TempDir dir;
    for (const WaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("case.wav");
        testsupport::WriteAll(path, c.bytes);
        DirectSound sound;
        float begin = 0, end = -1;
        EXPECT_EQ(sound.LoadSegment(path.c_str(), &begin, &end), c.result);
        if (c.result == S_OK) {
            EXPECT_FLOAT_EQ(end - begin, c.length);
        }

        // The parser alone on the same bytes never reads outside them.
        WaveChunks chunks;
        bool parsed =
            DirectSound::ParseWave(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), &chunks);
        if (parsed) {
            EXPECT_LE(chunks.dataOffset + chunks.dataSize, c.bytes.size());
        }
    }
}

TEST(DirectSound, FilesThatCannotBeOpenedOrRead) {
    testsupport::TempDir dir;
    DirectSound sound;
    float begin = 0, end = -1;
    EXPECT_EQ(sound.LoadSegment(dir.file("missing.wav").c_str(), &begin, &end), DSERR_CANNOTOPENFILE);
    EXPECT_EQ(sound.LoadSegment(nullptr, &begin, &end), DSERR_CANNOTOPENFILE);
    EXPECT_EQ(sound.LoadSegment(dir.path().c_str(), &begin, &end), DSERR_CANNOTREADFILE);
}

struct SegmentCase {
    int rate;
    int channels;
    std::size_t dataBytes;
    float begin;
    float end;
    HRESULT result;
    float correctedEnd;
    float length;
    const char* refusal = "";  // the reason given, for a refused segment
};

TEST(DirectSound, SegmentArithmetic) {
    const SegmentCase cases[] = {
        // 16-bit stereo at 8000 Hz, 10000 bytes: 2500 frames, 312.5 ms.
        {8000, 2, 10000, 0, -1, S_OK, 312.5f, 312.5f},
        {8000, 2, 10000, 100, -1, S_OK, 312.5f, 212.5f},
        {8000, 2, 10000, 100, 0, S_OK, 312.5f, 212.5f},
        {8000, 2, 10000, 0, 99999, S_OK, 312.5f, 312.5f},  // an end past the data is clipped
        // Segments no player can make a sound of: refused in the
        // verification's measure as in the run's load.
        {8000, 2, 10000, 200, 100, DSERR_INVALIDPARAM, 0, 0, "segment: 200 ms to 100 ms holds no whole frame"},
        {8000, 2, 10000, 312.5f, -1, DSERR_INVALIDPARAM, 0, 0,
         "segment: begins at 312.5 ms, at or after the end of the sound (312.5 ms)"},
        {8000, 2, 10000, 5000, 6000, DSERR_INVALIDPARAM, 0, 0, "segment: begins at 5000 ms, at or after"},
        {8000, 2, 10000, -10, -1, DSERR_INVALIDPARAM, 0, 0, "segment: begins at -10 ms, before the sound"},
        {8000, 2, 10000, 1e30f, -1, DSERR_INVALIDPARAM, 0, 0, "segment: begins at 1e+30 ms, at or after"},
        {8000, 2, 10000, 0, 1e30f, S_OK, 312.5f, 312.5f},
        // 16-bit mono at 44100 Hz, 2 s: 500 to 1500 ms is frames 22050 to 66150.
        {44100, 1, 176400, 500, 1500, S_OK, 1500.0f, 1000.0f},
        // 500 to 500 ms is frame 22050 to frame 22050: no sound at all.
        {44100, 1, 176400, 500, 500, DSERR_INVALIDPARAM, 0, 0, "segment: 500 ms to 500 ms holds no whole frame"},
        // Less than a frame is no frame either; one frame is a sound.
        {8000, 1, 1600, 50, 50.1f, DSERR_INVALIDPARAM, 0, 0, "segment: 50 ms to 50.1 ms holds no whole frame"},
        {8000, 1, 1600, 50, 50.125f, S_OK, 50.125f, 0.125f},
        // The end is written back as whole frames.
        {8000, 1, 1600, 0, 50.07f, S_OK, 50.0f, 50.0f},
        // 800 s at 1000 Hz would take more than 256 MB once converted for the
        // device; 100 s of the same file would not.
        {1000, 1, 1600000, 0, -1, E_OUTOFMEMORY, 0, 0, "length: 800 s, at most"},
        {1000, 1, 1600000, 0, 100000, S_OK, 100000.0f, 100000.0f},
    };
    testsupport::TempDir dir;
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.begin) + " " + std::to_string(c.end));
        std::string path = dir.file("segment.wav");
        testsupport::WriteAll(
            path,
            Riff(Chunk("fmt ", Fmt(1, static_cast<std::uint16_t>(c.channels), static_cast<std::uint32_t>(c.rate), 16)) +
                 Chunk("data", std::string(c.dataBytes, '\0'))));
        DirectSound sound;
        float begin = c.begin, end = c.end;
        ASSERT_EQ(sound.LoadSegment(path.c_str(), &begin, &end), c.result);
        EXPECT_EQ(sound.GetRefusal().rfind(c.refusal, 0), 0u) << sound.GetRefusal();
        EXPECT_EQ(sound.GetRefusal().empty(), c.result == S_OK) << sound.GetRefusal();
        if (c.result != S_OK) continue;
        EXPECT_FLOAT_EQ(begin, c.begin);
        EXPECT_FLOAT_EQ(end, c.correctedEnd);
        EXPECT_FLOAT_EQ(end - begin, c.length);
    }
}

TEST(DirectSound, PlayingNeedsADeviceAndABuffer) {
    testsupport::TempDir dir;
    std::string path = dir.file("tone.wav");
    testsupport::WriteAll(path, Riff(kFmt + Chunk("data", Constant16(1000, 8000))));  // 1 s

    DirectSound sound;
    EXPECT_EQ(sound.Play(0), E_FAIL);
    EXPECT_EQ(sound.SetVolume(-100), DSERR_NOBUFFER);
    EXPECT_EQ(sound.Stop(), S_OK);
    EXPECT_FALSE(sound.IsPlaying());
    // Measured without a device: nothing to play.
    float begin = 0, end = -1;
    ASSERT_EQ(sound.LoadSegment(path.c_str(), &begin, &end), S_OK);
    EXPECT_EQ(sound.Play(0), E_FAIL);

    ASSERT_EQ(sound.Init(0), S_OK);
    begin = 0, end = -1;
    ASSERT_EQ(sound.LoadSegment(path.c_str(), &begin, &end), S_OK);
    ASSERT_EQ(sound.Play(0), S_OK);
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_EQ(sound.SetVolume(-2000), S_OK);
    EXPECT_EQ(sound.Stop(), S_OK);
    EXPECT_FALSE(sound.IsPlaying());

    // In the run an empty segment cannot become a buffer, and the failed
    // load leaves nothing to play.
    begin = 500, end = 500;
    EXPECT_EQ(sound.LoadSegment(path.c_str(), &begin, &end), DSERR_INVALIDPARAM);
    EXPECT_EQ(sound.Play(0), E_FAIL);

    // A format the device cannot play is refused when the buffer is made.
    std::string adpcm = dir.file("adpcm.wav");
    testsupport::WriteAll(adpcm,
                          Riff(Chunk("fmt ", Fmt(2, 1, 8000, 4, 16, 256)) + Chunk("data", std::string(2048, 'x'))));
    begin = 0, end = -1;
    EXPECT_EQ(sound.LoadSegment(adpcm.c_str(), &begin, &end), DSERR_BADFORMAT);
    EXPECT_EQ(sound.ReleaseAll(), S_OK);
}

TEST(DirectSound, ErrorTexts) {
    DirectSound sound;
    const std::pair<HRESULT, const char*> fixed[] = {
        {DSERR_CANNOTREADFILE, "Cannot read wave file."},
        {DSERR_CANNOTOPENFILE, "Cannot open wave file."},
        {DSERR_NOBUFFER, "Direct Sound Buffer not initialised."},
    };
    for (const auto& [code, text] : fixed) EXPECT_STREQ(sound.GetErrorText(code), text);
    std::string badFormat = sound.GetErrorText(DSERR_BADFORMAT);
    EXPECT_NE(badFormat, DEV_UNKNOWN_ERROR_TEXT);
    // An unknown code never repeats the previous text.
    EXPECT_STREQ(sound.GetErrorText(DevResult(0x88781234)), "An undetermined error occurred.");
}

}  // namespace
