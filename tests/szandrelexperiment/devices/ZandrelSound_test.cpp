#include "ZandrelSound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "../libdev/SdlTestEnv.h"
#include "WaveBuilder.h"
#include "TestSupport.h"

using namespace wavetest;

namespace {

// One constant level, 16-bit mono at the device rate, so the mixed output
// holds the level itself.
std::string ConstantWave(std::int16_t value, std::size_t frames) {
    return Riff(Chunk("fmt ", Fmt(1, 1, 44100, 16)) + Chunk("data", Constant16(value, frames)));
}

bool WaitUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs of equal non-zero level in the device output (float samples).
struct Burst {
    float level;
    std::size_t samples;
};

std::vector<Burst> Bursts(const std::string& raw) {
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    std::vector<Burst> bursts;
    bool silent = true;
    for (float s : samples) {
        bool wasSilent = silent;
        silent = std::fabs(s) < 1e-6f;
        if (silent) continue;
        if (!wasSilent && std::fabs(bursts.back().level - s) < 1e-4f)
            ++bursts.back().samples;
        else
            bursts.push_back({s, 1});
    }
    return bursts;
}

// The audio device writes what it plays into a file.
class DiskAudio : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", m_dir.file("out.raw").c_str(), 1);
    }
    void TearDown() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
    std::string Output() { return testsupport::ReadAll(m_dir.file("out.raw")); }
    std::string Wave(const char* name, std::int16_t value, std::size_t frames) {
        std::string path = m_dir.file(name);
        testsupport::WriteAll(path, ConstantWave(value, frames));
        return path;
    }
    testsupport::TempDir m_dir;
};

TEST_F(DiskAudio, VolumeIsHeardAtItsLevel) {
    std::string half = Wave("half.wav", 16384, 4410);  // 0.5 for 100 ms
    {
        ZandrelSound sound;
        ASSERT_TRUE(sound.Init(0));
        // Before any sound: no buffer to set, but the volume is kept, and
        // nothing is said about it (no device refused anything).
        testing::internal::CaptureStderr();
        EXPECT_FALSE(sound.SetVolume(-20));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(sound.GetVolume(), -2000);
        EXPECT_FLOAT_EQ(sound.LoadAndPlay(half.c_str(), 0, -1), 100.0f);
        ASSERT_TRUE(WaitUntil([&] { return !sound.IsPlaying(); }));

        EXPECT_TRUE(sound.SetVolume(0));
        EXPECT_FLOAT_EQ(sound.LoadAndPlay(half.c_str(), 0, -1), 100.0f);
        ASSERT_TRUE(WaitUntil([&] { return !sound.IsPlaying(); }));

        // Far below the lowest level: kept at the lowest, and sounds still play.
        EXPECT_TRUE(sound.SetVolume(-200));
        EXPECT_EQ(sound.GetVolume(), DSBVOLUME_MIN);
        EXPECT_FLOAT_EQ(sound.LoadAndPlay(half.c_str(), 0, -1), 100.0f);
        ASSERT_TRUE(WaitUntil([&] { return !sound.IsPlaying(); }));
        EXPECT_TRUE(sound.SetVolume(6));
        EXPECT_EQ(sound.GetVolume(), 0);
        EXPECT_FLOAT_EQ(sound.LoadAndPlay(half.c_str(), 50, -1), 50.0f);
        ASSERT_TRUE(WaitUntil([&] { return !sound.IsPlaying(); }));
    }
    std::vector<Burst> bursts = Bursts(Output());
    ASSERT_EQ(bursts.size(), 3u);
    EXPECT_NEAR(bursts[0].level, 0.05f, 1e-4f);  // 20 dB softer
    EXPECT_EQ(bursts[0].samples, 4410u * 2);
    EXPECT_NEAR(bursts[1].level, 0.5f, 1e-4f);
    EXPECT_EQ(bursts[1].samples, 4410u * 2);
    // (the silent one leaves no trace)
    EXPECT_NEAR(bursts[2].level, 0.5f, 1e-4f);
    EXPECT_EQ(bursts[2].samples, 2205u * 2);
}

TEST_F(DiskAudio, OverlappingVoicesAndStopOfTheNewest) {
    std::string longer = Wave("long.wav", 8192, 44100);    // 0.25 for 1 s
    std::string shorter = Wave("short.wav", 8192, 22050);  // 0.25 for 0.5 s
    {
        ZandrelSound sound;
        ASSERT_TRUE(sound.Init(0));
        EXPECT_FLOAT_EQ(sound.LoadAndPlay(longer.c_str(), 0, -1), 1000.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FLOAT_EQ(sound.LoadAndPlay(shorter.c_str(), 0, -1), 500.0f);
        EXPECT_EQ(SoundMixer::Instance().ActiveVoices(), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Stop silences the current sound only; the first one plays on.
        EXPECT_TRUE(sound.Stop());
        EXPECT_FALSE(sound.IsPlaying());
        EXPECT_EQ(SoundMixer::Instance().ActiveVoices(), 1);
        ASSERT_TRUE(WaitUntil([] { return SoundMixer::Instance().ActiveVoices() == 0; }));
    }
    std::size_t single = 0, both = 0;
    for (const Burst& b : Bursts(Output())) {
        if (std::fabs(b.level - 0.25f) < 1e-4f)
            single += b.samples;
        else if (std::fabs(b.level - 0.5f) < 1e-4f)
            both += b.samples;
        else
            ADD_FAILURE() << "level " << b.level;
    }
    EXPECT_GT(both, 0u);
    // The long sound is heard whole: alone or together with the short one.
    EXPECT_EQ(single + both, 44100u * 2);
}

// Whatever segment of PLAY_SOUND the verification measures, the run plays;
// what the run could not play, the verification refuses, with the same
// reason: a script never passes its verification to end the run at a sound.
TEST_F(DiskAudio, TheVerificationPassesTheSegmentsThePlayerPlays) {
    const std::string path = Wave("tone.wav", 1000, 88200);  // 2 s at 44,100 Hz
    ZandrelSound verification;
    ZandrelSound player;
    ASSERT_TRUE(player.Init(0));
    struct Case {
        float begin;
        float end;
        float length;  // -1: refused
        const char* reason;
    };
    const Case cases[] = {
        {500, 1500, 1000, ""},
        {0, -1, 2000, ""},
        {500, 500, -1, "segment: 500 ms to 500 ms holds no whole frame of sound"},
        {800, 500, -1, "segment: 800 ms to 500 ms holds no whole frame of sound"},
        {2000, -1, -1, "segment: begins at 2000 ms, at or after the end of the sound (2000 ms)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.begin) + " to " + std::to_string(c.end));
        EXPECT_FLOAT_EQ(verification.GetDuration(path.c_str(), c.begin, c.end), c.length);
        EXPECT_EQ(verification.GetRefusal(), c.reason);
        EXPECT_FLOAT_EQ(player.LoadAndPlay(path.c_str(), c.begin, c.end), c.length);
        EXPECT_EQ(player.GetRefusal(), c.reason);
        player.Stop();
    }
}

TEST(ZandrelSound, DurationWithoutDevice) {
    testsupport::TempDir dir;
    std::string path = dir.file("stereo.wav");
    // 16-bit stereo, 8000 Hz, 10000 bytes: 312.5 ms.
    testsupport::WriteAll(path, Riff(Chunk("fmt ", Fmt(1, 2, 8000, 16)) + Chunk("data", std::string(10000, '\0'))));
    ZandrelSound sound;
    // The verification's volume before its measures: kept, and no trace.
    testing::internal::CaptureStderr();
    sound.SetVolume(-10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(sound.GetVolume(), -1000);
    EXPECT_FLOAT_EQ(sound.GetDuration(path.c_str(), 0, 0), 312.5f);
    EXPECT_FLOAT_EQ(sound.GetDuration(path.c_str(), 100, 0), 212.5f);
    EXPECT_FLOAT_EQ(sound.GetDuration(path.c_str(), 100, -1), 212.5f);
    EXPECT_FLOAT_EQ(sound.GetDuration(dir.file("none.wav").c_str(), 0, 0), -1.0f);
    EXPECT_FLOAT_EQ(sound.GetDuration(path.c_str(), 400, 0), -1.0f);
    // An end past the data is cut at the end of the data.
    EXPECT_FLOAT_EQ(sound.GetDuration(path.c_str(), 100, 5000), 212.5f);
    // A header that declares 1 Hz would play 2 KB for over a quarter of an
    // hour: refused.
    std::string slow = dir.file("slow.wav");
    testsupport::WriteAll(slow, Riff(Chunk("fmt ", Fmt(1, 1, 1, 16)) + Chunk("data", std::string(2048, '\0'))));
    EXPECT_FLOAT_EQ(sound.GetDuration(slow.c_str(), 0, 0), -1.0f);
    // Without Init nothing plays.
    EXPECT_FLOAT_EQ(sound.LoadAndPlay(path.c_str(), 0, 0), -1.0f);
    EXPECT_FALSE(sound.IsPlaying());
}

// A segment measured once is not read again for the next trial, yet a file
// changed, replaced or removed since is measured anew.
TEST(ZandrelSound, DurationFollowsTheFileItWasMeasuredOn) {
    testsupport::TempDir dir;
    std::string path = dir.file("tone.wav");
    auto wave = [](std::size_t bytes) {
        return Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8)) + Chunk("data", std::string(bytes, '\x80')));
    };
    testsupport::WriteAll(path, wave(8000));
    ZandrelSound sound;
    EXPECT_FLOAT_EQ(sound.GetDuration(path.c_str(), 0, 0), 1000.0f);
    EXPECT_FLOAT_EQ(sound.GetDuration(path.c_str(), 0, 0), 1000.0f);
    EXPECT_FLOAT_EQ(sound.GetDuration(path.c_str(), 200, 0), 800.0f);

    // Rewritten in place with a shorter sound.
    testsupport::WriteAll(path, wave(4000));
    EXPECT_FLOAT_EQ(sound.GetDuration(path.c_str(), 0, 0), 500.0f);
    // Replaced by another file of the same length but broken.
    std::string broken = wave(4000);
    broken.replace(8, 4, "JUNK");
    testsupport::WriteAll(dir.file("other.wav"), broken);
    std::filesystem::rename(dir.file("other.wav"), path);
    EXPECT_FLOAT_EQ(sound.GetDuration(path.c_str(), 0, 0), -1.0f);
    std::filesystem::remove(path);
    EXPECT_FLOAT_EQ(sound.GetDuration(path.c_str(), 0, 0), -1.0f);
    testsupport::WriteAll(path, wave(8000));
    EXPECT_FLOAT_EQ(sound.GetDuration(path.c_str(), 0, 0), 1000.0f);
}

}  // namespace
