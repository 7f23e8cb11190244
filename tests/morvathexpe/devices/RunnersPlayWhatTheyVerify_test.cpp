// Every wave fixture, and the reproducers too large to keep, through both
// runners' verifications and both players on SDL's dummy audio device:
// whatever a verification accepts, its player plays, and what it refuses is
// logged with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "MorvathFakes.h"
#include "MorvathSound.h"
#include "SdlHost.h"
#include "TestSupport.h"
#include "WaveBuilder.h"
#include "WavePlayable.h"
#include "ZandrelSound.h"

using namespace wavetest;
using waveplay::Refusal;

namespace {

// What each fixture of the signals folder is; a fixture added there without
// its line here fails the table.
const std::map<std::string, Refusal> kFixtures = {
    {"adpcm.wav", Refusal::Format},           {"align_mismatch.wav", Refusal::Layout},
    {"channels3.wav", Refusal::None},         {"channels9.wav", Refusal::Layout},
    {"extensible_float.wav", Refusal::None},  {"extensible_mulaw.wav", Refusal::Format},
    {"float64.wav", Refusal::Depth},          {"float_fact.wav", Refusal::None},
    {"mulaw.wav", Refusal::Format},           {"nested_list.wav", Refusal::Layout},
    {"no_whole_frame.wav", Refusal::Length},  {"pcm12.wav", Refusal::Depth},
    {"pcm16_stereo_info.wav", Refusal::None}, {"pcm24_stereo.wav", Refusal::None},
    {"pcm8_odd_pad.wav", Refusal::None},      {"rate_400000.wav", Refusal::Rate},
    {"rate_500.wav", Refusal::Rate},
};

std::string Script(const std::string& sound) {
    return "[INFORMATION]\n"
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
           "X10=PLAY_SOUND<" +
           sound + ">\n";
}

class RunnersPlayWhatTheyVerify : public testing::Test {
protected:
    // Both players share the one device; this program wants sound only.
    static void SetUpTestSuite() { ASSERT_TRUE(SdlHost::UseForAudioOnly()); }
};

TEST_F(RunnersPlayWhatTheyVerify, EveryWaveFixture) {
    struct File {
        std::string name;
        std::string bytes;
        Refusal refusal;
    };
    std::vector<File> files;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::FixturesDir() / "signals")) {
        if (entry.path().extension() != ".wav") continue;
        const std::string name = entry.path().filename().string();
        auto expected = kFixtures.find(name);
        ASSERT_NE(expected, kFixtures.end()) << name << " has no line in the table";
        files.push_back({name, testsupport::ReadAll(entry.path().string()), expected->second});
    }
    EXPECT_EQ(files.size(), kFixtures.size());
    // Longer than a converted sound may be: 761 s at 1000 Hz.
    files.push_back({"long.wav", Riff(Chunk("fmt ", Fmt(1, 1, 1000, 8)) + Chunk("data", std::string(761000, '\x80'))),
                     Refusal::Length});
    files.push_back(
        {"one_frame_384k.wav", Riff(Chunk("fmt ", Fmt(1, 1, 384000, 16)) + Chunk("data", Le16(1000))), Refusal::None});

    ZandrelSound mainVerification;
    ZandrelSound mainPlayer;
    ASSERT_TRUE(mainPlayer.Init(0));
    MorvathSound webPlayer;
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        morvathtest::MorvathRun web;
        web.Script(Script(file.name));
        web.StimulusFile(file.name, file.bytes);
        const std::string path = web.sandbox.stimuli + "/" + file.name;

        const waveplay::Verdict verdict = waveplay::CheckFile(path.c_str());
        EXPECT_EQ(verdict.refusal, file.refusal) << verdict.reason;
        const bool playable = verdict.Playable();

        // The main runner: its verification measures, its run plays.
        const bool mainAccepts = mainVerification.GetDuration(path.c_str(), 0, -1) >= 0;
        EXPECT_EQ(mainAccepts, playable);
        EXPECT_EQ(mainVerification.GetRefusal(), verdict.reason);
        const bool mainPlays = mainPlayer.LoadAndPlay(path.c_str(), 0, -1) >= 0;
        EXPECT_EQ(mainPlays, mainAccepts) << mainPlayer.GetRefusal();
        mainPlayer.Stop();

        // The web-page runner: its verification checks, its player plays.
        web.sandbox.prompt.AnswerRestWith(platform::IDNO);
        const bool webAccepts = web.Verify() == 0;
        EXPECT_EQ(webAccepts, playable) << web.Log();
        const bool webPlays = webPlayer.Play(path);
        EXPECT_EQ(webPlays, webAccepts) << webPlayer.GetLastError();
        webPlayer.Stop();

        // A refused file is named with its reason before any subject.
        if (!webAccepts) {
            const std::string log = web.Log();
            const std::string line =
                verdict.refusal == Refusal::Format
                    ? "!! " + web.Text("IDS_NON_STANDARD_FORMAT_WAVE") + " ("
                    : "!! " + web.Text("IDS_WAVE_NOT_PLAYABLE") + " (" + verdict.reason + ") : " + path + " !!";
            EXPECT_NE(log.find(line), std::string::npos) << log;
            if (verdict.refusal == Refusal::Format) {
                EXPECT_NE(log.find(") : " + path + " !!"), std::string::npos) << log;
            }
        }
    }
}

}  // namespace
