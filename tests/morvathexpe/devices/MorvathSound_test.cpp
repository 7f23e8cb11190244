/*
 * Checks the web-page runner's sound player against the shared SDL host and the sound mixer. It
 * covers playing a long wave file, replacing and stopping it, refusing files it cannot play, a
 * missing audio device, and the player driven by the engine's commands. The suite first asks the
 * host for audio only, before any player can start it. Each test writes its files into a fresh
 * temporary folder, and the mixer's active voice count shows whether anything is really sounding.
 */
#include "MorvathSound.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "EngineMorvath.h"
#include "MorvathFakes.h"
#include "SdlHost.h"
#include "SoundMixer.h"
#include "TestSupport.h"
#include "WaveBuilder.h"

using namespace wavetest;

namespace {

// 8000 Hz 16-bit mono; half a minute, so that nothing ends on its own during a test.
std::string LongWave() {
    // The data is 8000 samples × 2 bytes × 30 s, which comes to 480000 bytes.
    return Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("data", std::string(8000 * 2 * 30, '\x01')));
}

class MorvathSoundTest : public testing::Test {
protected:
    // Before anything reaches the device host: this program, like the web-page
    // runner, wants sound only.
    static void SetUpTestSuite() { ASSERT_TRUE(SdlHost::UseForAudioOnly()); }

    // Writes the bytes into the test's temporary folder and returns the full path, so the player
    // always opens a real file.
    std::string File(const std::string& name, const std::string& bytes) {
        std::string path = dir.file(name);
        testsupport::WriteAll(path, bytes);
        return path;
    }

    testsupport::TempDir dir;
};

TEST_F(MorvathSoundTest, TheHostStartsForSoundOnly) {
    MorvathSound sound;
    ASSERT_TRUE(sound.Play(File("a.wav", LongWave()))) << sound.GetLastError();
    // A successful Play has started the host, yet video stays off.
    EXPECT_FALSE(SdlHost::Instance().VideoReady());
    // Too late once it runs.
    EXPECT_FALSE(SdlHost::UseForAudioOnly());
}

TEST_F(MorvathSoundTest, ANewSoundReplacesTheOnePlayingAndStopSilencesIt) {
    const std::string a = File("a.wav", LongWave());
    const std::string b = File("b.wav", LongWave());
    MorvathSound sound;
    ASSERT_TRUE(sound.Play(a)) << sound.GetLastError();
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_EQ(SoundMixer::Instance().ActiveVoices(), 1);
    ASSERT_TRUE(sound.Play(b));
    // Replacing the sound keeps one voice, and playing the same file again does not add a second.
    EXPECT_EQ(SoundMixer::Instance().ActiveVoices(), 1);
    ASSERT_TRUE(sound.Play(b));
    EXPECT_EQ(SoundMixer::Instance().ActiveVoices(), 1);
    sound.Stop();
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(SoundMixer::Instance().ActiveVoices(), 0);
    // A second Stop on a silent player changes nothing.
    sound.Stop();
    EXPECT_EQ(SoundMixer::Instance().ActiveVoices(), 0);
}

TEST_F(MorvathSoundTest, AFileThatCannotPlayFailsAndSilencesThePreviousSound) {
    const std::string good = File("good.wav", LongWave());
    struct Case {
        const char* name;
        std::string bytes;  // none: the file does not exist
        bool exists;
    };
    // The missing case has exists false, so its path names a file that is never written.
    const Case cases[] = {
        {"missing.wav", "", false},
        {"text.wav", "not a wave file", true},
        {"adpcm.wav", Riff(Chunk("fmt ", Fmt(2, 1, 8000, 4, 16, 256)) + Chunk("data", std::string(2048, 'x'))), true},
        {"nodata.wav", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16))), true},
        {"empty-data.wav", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("data", "")), true},
    };
    MorvathSound sound;
    for (const Case& c : cases) {
        // Each case starts with the good sound playing, so the failing Play must also silence it.
        ASSERT_TRUE(sound.Play(good)) << c.name;
        const std::string path = c.exists ? File(c.name, c.bytes) : dir.file(c.name);
        EXPECT_FALSE(sound.Play(path)) << c.name;
        EXPECT_FALSE(sound.GetLastError().empty()) << c.name;
        EXPECT_FALSE(sound.IsPlaying()) << c.name;
        EXPECT_EQ(SoundMixer::Instance().ActiveVoices(), 0) << c.name;
    }
    // The player is still usable afterwards.
    EXPECT_TRUE(sound.Play(good));
    // A successful Play clears the error left by the last failure.
    EXPECT_TRUE(sound.GetLastError().empty());
}

TEST_F(MorvathSoundTest, WithoutAnAudioDeviceNothingPlaysUntilOneIsThere) {
    const std::string good = File("good.wav", LongWave());
    // The earlier value is kept so the variable can be restored, or removed if it was unset. An
    // unknown driver name makes opening the device fail.
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string kept = before ? before : "";
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    MorvathSound sound;
    EXPECT_FALSE(sound.Play(good));
    EXPECT_FALSE(sound.GetLastError().empty());
    EXPECT_FALSE(sound.IsPlaying());
    // Stop on a player that never started must be harmless.
    sound.Stop();
    // The driver is restored before the last Play, which opens the device anew.
    if (before)
        ::setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
    else
        ::unsetenv("SDL_AUDIODRIVER");
    // Asked again at the next sound.
    EXPECT_TRUE(sound.Play(good)) << sound.GetLastError();
}

// The real player under the engine: a sound the device refuses is the
// command's error and the trial goes on; Space silences what plays.
TEST_F(MorvathSoundTest, TheEngineReportsASoundThatCannotPlayAndSpaceStopsTheOneThatDoes) {
    morvathtest::MorvathRun run;
    auto owned = std::make_unique<MorvathSound>();
    // Ownership moves into the run, so the raw pointer is kept to query the player afterwards. It
    // stays valid while the run lives.
    MorvathSound* sound = owned.get();
    run.Script(
        "[INFORMATION]\n"
        "TITLE=Sounds\n"
        "[TRIAL_DATA]\n"
        "FIELDS=<WORD>\n"
        "TRIAL1=<table>\n"
        "[SETTINGS_GROUP1]\n"
        "TITLE=First\n"
        "INSTRUCTION_FORMAT=<intro.htm>\n"
        "TRIAL_ORDER=<1>\n"
        "RESPONSE_FORMAT=<$TRIAL><$RESPONSE1>\n"
        "RESPONSE_ITEM1=<ITEM answer>\n"
        "[TRIAL_TEMPLATE]\n"
        "X10=SHOW_TEMPLATE<page.htm>\n"
        "X20=GET_RESPONSES\n",
        std::move(owned));
    run.Page("page.htm", "<p>x</p>");
    run.StimulusFile("tone.wav", LongWave());
    run.StimulusFile("adpcm.wav",
                     Riff(Chunk("fmt ", Fmt(2, 1, 8000, 4, 16, 256)) + Chunk("data", std::string(2048, 'x'))));
    ASSERT_EQ(run.Start(), 0) << run.Log();
    run.Click("COMMAND::INSTRUCTIONS_READ");
    run.Click("COMMAND::NEXT_TRIAL");
    // Clears any boxes shown before the trial, so later checks see only those the sound commands
    // raise.
    run.TakeBoxes();

    run.Click("COMMAND::PLAY_SOUND<tone.wav>");
    EXPECT_TRUE(run.TakeBoxes().empty());
    EXPECT_TRUE(sound->IsPlaying());
    // Space goes through the engine's event queue, and Pump lets the engine handle it.
    run.engine->GetEvents().PostKey(PAGE_KEY_SPACE);
    run.Pump();
    EXPECT_FALSE(sound->IsPlaying());

    run.Click("COMMAND::PLAY_SOUND<adpcm.wav>");
    // The refusal is a single error box naming the file by its full stimulus path.
    EXPECT_EQ(run.TakeBoxes(), (std::vector<std::string>{"|!! " + run.Text("IDS_CANNOT_PLAY_FILE") + " " +
                                                         run.sandbox.stimuli + "/adpcm.wav !!"}));
    run.Click("COMMAND::POST_RESPONSES", "answer=yes");
    run.Click("COMMAND::NEXT_TRIAL");
    // The response line shows that the trial went on after the refused sound.
    EXPECT_EQ(run.ResponseFile(), "1\tyes\t\r\n");
}

}  // namespace
