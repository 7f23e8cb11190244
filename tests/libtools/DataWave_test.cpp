/*
 * Tests DataWave's reading and writing of chunked wave files built byte by byte with the
 * WaveBuilder helpers. A load with false reads only the header, and with true it also decodes the
 * samples. The tests check counts, rates, format names, the split of stereo into two channels, and
 * the 8-bit expansion question asked through a recording prompt. A refused file must leave an
 * earlier load intact, and a failed save must leave the signal and the folder unchanged. Saving
 * covers exact mono bytes, optional information lists, stereo split into two mono files, and the
 * raw and text codes.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DataWave.h"
#include "LibErrorMessage.h"
#include "Prompt.h"
#include "RecordingPrompt.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "WaveBuilder.h"

using namespace wavetest;

namespace {

using signaltest::SamplesOf;

class WaveFiles : public signaltest::SignalFileTest {
protected:
    // Records each question box the wave asks. Until AnswerRestWith changes it, the answer given
    // is No.
    testsupport::RecordingPrompt m_prompt;
};

// A small file that the tests read as rate 8000 holding the four samples 1, 2, 3 and 4.
const std::string kSmallWave =
    Hex("52494646 2C000000 57415645 | 666D7420 10000000 0100 0100 401F0000 803E0000 0200 1000 |"
        " 64617461 08000000 0100 0200 0300 0400");

}  // namespace

TEST_F(WaveFiles, HeaderOnlyLoadDescribesTheFile) {
    DataWave wave;
    // A header-only load still gives the count and the duration (4 samples at 8000 Hz is 0.5 ms),
    // but no sample buffer.
    ASSERT_TRUE(wave.Load(Write("a.wav", kSmallWave).c_str(), false));
    EXPECT_EQ(wave.GetFormatTag(), 1);
    EXPECT_EQ(wave.GetFormatName(), "Ms Windows PCM");
    EXPECT_EQ(wave.GetRate(), 8000u);
    EXPECT_EQ(wave.GetCount(), 4u);
    EXPECT_DOUBLE_EQ(wave.GetDurationMs(), 0.5);
    EXPECT_EQ(wave.GetSamples(), nullptr);
    EXPECT_TRUE(wave.IsValid(false));

    ASSERT_TRUE(wave.Load(Write("a.wav", kSmallWave).c_str(), true));
    EXPECT_EQ(SamplesOf(wave), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(WaveFiles, StereoSecondOfSixteenBits) {
    DataWave wave;
    // The count is in frames, so 44100 stereo frames at 44100 Hz give a count of 44100 and last
    // 1000 ms.
    const std::string bytes = Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16)) + Chunk("data", Constant16(7, 44100, 2)));
    ASSERT_TRUE(wave.Load(Write("s.wav", bytes).c_str(), false));
    EXPECT_EQ(wave.GetCount(), 44100u);
    EXPECT_DOUBLE_EQ(wave.GetDurationMs(), 1000.0);
    EXPECT_EQ(wave.GetChannels(), 2);
}

TEST_F(WaveFiles, OddDataPadByteAndInformationList) {
    // Three 8-bit bytes make an odd data length. The INFO list that follows must still be found,
    // which it is through its INAM name.
    const std::string bytes = Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8)) + Chunk("data", std::string("\x80\xFF\x00", 3)) +
                                   List("INFO", Chunk("INAM", std::string("abc\0", 4))));
    DataWave wave;
    ASSERT_TRUE(wave.Load(Write("o.wav", bytes).c_str(), true));
    EXPECT_EQ(wave.GetCount(), 3u);
    EXPECT_EQ(wave.GetName(), "abc");
    // The 8-bit question, answered No: values stay in -128..127.
    ASSERT_EQ(m_prompt.Count(), 1u);
    EXPECT_EQ(m_prompt.Boxes()[0].text, "8 bits data. Do you want to expand to 16 bits ?");
    EXPECT_EQ(m_prompt.Boxes()[0].buttons, platform::PromptButtons::YesNo);
    EXPECT_EQ(m_prompt.Boxes()[0].icon, platform::PromptIcon::Question);
    // Answered No, each byte has 128 subtracted: 0x80 gives 0, 0xFF gives 127 and 0x00 gives -128.
    EXPECT_EQ(SamplesOf(wave), (std::vector<int>{0, 127, -128}));
    // The header now describes the 16-bit samples held.
    EXPECT_EQ(wave.GetHeader().bitsPerSample, 16);
    EXPECT_EQ(wave.GetHeader().blockAlign, 2);

    m_prompt.AnswerRestWith(platform::IDYES);
    ASSERT_TRUE(wave.Load(Write("o.wav", bytes).c_str(), true));
    // Answered Yes, the values are also shifted up by 8 bits: 127 gives 32512 and -128 gives
    // -32768.
    EXPECT_EQ(SamplesOf(wave), (std::vector<int>{0, 32512, -32768}));
}

TEST_F(WaveFiles, EightBitStereoSplitsTheChannels) {
    const std::string bytes = Riff(Chunk("fmt ", Fmt(1, 2, 8000, 8)) + Chunk("data", "\x81\x7F\x90\x70"));
    DataWave wave;
    ASSERT_TRUE(wave.Load(Write("e.wav", bytes).c_str(), true));
    // The bytes interleave the two channels. Minus 128, the first channel gets 0x81 and 0x90,
    // which give 1 and 16, and the second gets -1 and -16.
    EXPECT_EQ(SamplesOf(wave), (std::vector<int>{1, 16}));
    EXPECT_EQ(SamplesOf(wave.GetSecondChannel(), wave.GetCount()), (std::vector<int>{-1, -16}));
}

TEST_F(WaveFiles, ChunksInsideAListAreFoundFirstInFileOrder) {
    const std::string bytes = Riff(List("wavl", Chunk("fmt ", Fmt(1, 1, 16000, 16)) + Chunk("data", Constant16(3, 2))) +
                                   Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("data", Constant16(4, 8)));
    DataWave wave;
    ASSERT_TRUE(wave.Load(Write("l.wav", bytes).c_str(), true));
    // The fmt and data chunks inside the list come first in the file, so they win over the later
    // top-level ones.
    EXPECT_EQ(wave.GetRate(), 16000u);
    EXPECT_EQ(SamplesOf(wave), (std::vector<int>{3, 3}));
}

TEST_F(WaveFiles, OtherFormatTagsAreNamedAndTheirSamplesRefused) {
    const std::string path = Write("f.wav", Riff(Chunk("fmt ", Fmt(3, 1, 8000, 32)) + Chunk("data", "abcdefgh")));
    DataWave wave;
    ASSERT_TRUE(wave.Load(path.c_str(), false));
    EXPECT_EQ(wave.GetFormatName(), "IEEE float");
    // The header-only load still counts frames: 8 bytes at 32 bits mono give 2.
    EXPECT_EQ(wave.GetCount(), 2u);
    testing::internal::CaptureStderr();
    // Samples are decoded only for the PCM tag, so this load is refused with the invalid-data
    // report and leaves no buffer.
    EXPECT_FALSE(wave.Load(path.c_str(), true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nThe data is invalid. ");
    EXPECT_EQ(wave.GetSamples(), nullptr);

    ASSERT_TRUE(
        wave.Load(Write("g.wav", Riff(Chunk("fmt ", Fmt(0x161, 1, 8000, 16)) + Chunk("data", "abcd"))).c_str(), false));
    // A tag with no known name gives an empty name.
    EXPECT_EQ(wave.GetFormatName(), "");
    ASSERT_TRUE(wave.Load(
        Write("h.wav", Riff(Chunk("fmt ", Fmt(2, 1, 8000, 4, 16, 256)) + Chunk("data", std::string(512, 'a')))).c_str(),
        false));
    EXPECT_EQ(wave.GetFormatName(), "Ms Windows ADPCM");
    // The 512 data bytes over a block alignment of 256 give 2 frames.
    EXPECT_EQ(wave.GetCount(), 2u);

    // Only mono and stereo samples are read.
    const std::string three =
        Write("3.wav", Riff(Chunk("fmt ", Fmt(1, 3, 8000, 16)) + Chunk("data", Constant16(1, 3, 3))));
    ASSERT_TRUE(wave.Load(three.c_str(), false));
    EXPECT_EQ(wave.GetCount(), 3u);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(wave.Load(three.c_str(), true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nThe data is invalid. ");
    EXPECT_EQ(wave.GetSamples(), nullptr);
}

struct BadWave {
    const char* name;
    std::string bytes;
    std::string report;
};

// Each refused file is loaded over a good earlier load.
class WaveRefused : public WaveFiles, public ::testing::WithParamInterface<BadWave> {};

// After the failure, the rate, the samples and the tag must still be those of the good file.
TEST_P(WaveRefused, FailsWithItsReportAndKeepsTheEarlierLoad) {
    DataWave wave;
    ASSERT_TRUE(wave.Load(Write("good.wav", kSmallWave).c_str(), true));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(wave.Load(Write("bad.wav", GetParam().bytes).c_str(), true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().report);
    EXPECT_EQ(wave.GetRate(), 8000u);
    EXPECT_EQ(SamplesOf(wave), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(wave.GetFormatTag(), 1);
}

// The report text for data that is read but refused.
const char* const kInvalid = "\nThe data is invalid. ";

// Input that is not a chunk file at all, or is cut short, fails without any report. Every other
// case fails with the invalid-data report.
INSTANTIATE_TEST_SUITE_P(
    Files, WaveRefused,
    ::testing::Values(
        BadWave{"PlainText", "just text, no chunks", ""}, BadWave{"Truncated", kSmallWave.substr(0, 40), ""},
        BadWave{"OtherFormType", Riff(Chunk("data", "abcd"), -1, "AVI "), kInvalid},
        BadWave{"NoFmt", Riff(Chunk("data", "abcd")), kInvalid},
        BadWave{"NoData", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16))), kInvalid},
        BadWave{"ShortFmt", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16, 14)) + Chunk("data", "abcd")), kInvalid},
        BadWave{"NoChannels", Riff(Chunk("fmt ", Fmt(1, 0, 8000, 16, 16, 2)) + Chunk("data", "abcd")), kInvalid},
        BadWave{"AlignBelowChannels", Riff(Chunk("fmt ", Fmt(1, 2, 8000, 16, 16, 1)) + Chunk("data", "abcd")),
                kInvalid},
        BadWave{"NoRate", Riff(Chunk("fmt ", Fmt(1, 1, 0, 16)) + Chunk("data", "abcd")), kInvalid},
        BadWave{"NoFrames", Riff(Chunk("fmt ", Fmt(1, 2, 8000, 16)) + Chunk("data", "ab")), kInvalid},
        BadWave{"FmtIsAList", Riff(List("fmt ", Chunk("abcd", "abcd")) + Chunk("data", "abcd")), kInvalid}),
    [](const ::testing::TestParamInfo<BadWave>& info) { return std::string(info.param.name); });

TEST_F(WaveFiles, MissingFileReportsTheSystemsText) {
    DataWave wave;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(wave.Load(m_dir.file("absent.wav").c_str(), false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("\n") + std::strerror(ENOENT) + " ");
}

TEST_F(WaveFiles, HeaderClaimingMoreThanTheDataReadsOnlyWhatIsThere) {
    // Block alignment 4 for 16-bit mono: two frames counted, but the reading
    // stays inside the data chunk.
    const std::string bytes =
        Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16, 16, 4)) + Chunk("data", Le16(5) + Le16(6) + Le16(7)));
    DataWave wave;
    ASSERT_TRUE(wave.Load(Write("c.wav", bytes).c_str(), true));
    // The 6 data bytes over a block alignment of 4 give 1 frame, so only the first value, 5, is
    // read.
    EXPECT_EQ(wave.GetCount(), 1u);
    EXPECT_EQ(SamplesOf(wave), (std::vector<int>{5}));
}

TEST_F(WaveFiles, SavesExactlyTheMonoPcmBytes) {
    DataWave wave;
    std::int16_t samples[] = {1, 2, 3};
    ASSERT_TRUE(wave.SetSamples(8000, 3, samples, true));
    const std::string path = m_dir.file("three.wav");
    ASSERT_TRUE(wave.Save(path.c_str(), DataWave::WAVE, false));
    EXPECT_EQ(testsupport::ReadAll(path),
              Hex("52494646 2A000000 57415645 666D7420 10000000 0100 0100 401F0000 803E0000 0200 1000"
                  " 64617461 06000000 0100 0200 0300"));
    DataWave back;
    ASSERT_TRUE(back.Load(path.c_str(), true));
    EXPECT_EQ(SamplesOf(back), (std::vector<int>{1, 2, 3}));

    // With information: only the texts that are set; none gives no list at all.
    ASSERT_TRUE(wave.Save(path.c_str(), DataWave::WAVE, true));
    // With the information flag set but no texts, the file is the same 50 bytes as without it.
    EXPECT_EQ(testsupport::ReadAll(path).size(), 50u);
    wave.SetInfo(DataRichSignal::INFO_NAME, "abc");
    wave.SetInfo(DataRichSignal::INFO_ENGINEER, "me");
    ASSERT_TRUE(wave.Save(path.c_str(), DataWave::WAVE, true));
    // Only the name and engineer entries appear in the list, in this order.
    EXPECT_EQ(testsupport::ReadAll(path).substr(50),
              List("INFO", Chunk("INAM", std::string("abc\0", 4)) + Chunk("IENG", std::string("me\0", 3))));
    ASSERT_TRUE(back.Load(path.c_str(), false));
    EXPECT_EQ(back.GetName(), "abc");
    EXPECT_EQ(back.GetInfo(DataRichSignal::INFO_ENGINEER), "me");
}

TEST_F(WaveFiles, StereoIsSavedAsTwoMonoFiles) {
    const std::string bytes =
        Riff(Chunk("fmt ", Fmt(1, 2, 8000, 16)) + Chunk("data", Le16(1) + Le16(10) + Le16(2) + Le16(20)));
    DataWave wave;
    ASSERT_TRUE(wave.Load(Write("in.wav", bytes).c_str(), true));
    const WAVE_HEADER before = wave.GetHeader();
    // Saving stereo to x.wav writes x1.wav and x2.wav instead, and no x.wav at all.
    ASSERT_TRUE(wave.Save(m_dir.file("x.wav").c_str(), DataWave::WAVE, false));
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("x.wav")));
    const std::vector<std::pair<const char*, std::vector<int>>> expected = {{"x1.wav", {1, 2}}, {"x2.wav", {10, 20}}};
    for (const auto& [name, samples] : expected) {
        DataWave part;
        ASSERT_TRUE(part.Load(m_dir.file(name).c_str(), true)) << name;
        EXPECT_EQ(part.GetChannels(), 1) << name;
        EXPECT_EQ(part.GetHeader().bitsPerSample, 16) << name;
        EXPECT_EQ(SamplesOf(part), samples) << name;
    }
    // The signal's own header is as it was.
    EXPECT_EQ(wave.GetChannels(), 2);
    // The split write must not change the stereo header's alignment or byte rate.
    EXPECT_EQ(wave.GetHeader().blockAlign, before.blockAlign);
    EXPECT_EQ(wave.GetHeader().avgBytesPerSec, before.avgBytesPerSec);
}

TEST_F(WaveFiles, FailedSaveChangesNothing) {
    DataWave wave;
    std::int16_t samples[] = {1, 2, 3};
    ASSERT_TRUE(wave.SetSamples(8000, 3, samples, true));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(wave.Save(m_dir.file("none/x.wav").c_str(), DataWave::WAVE, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("\n") + std::strerror(ENOENT) + " ");
    EXPECT_EQ(SamplesOf(wave), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(wave.GetPath(), "");

    // Nothing to write: refused, and no file is left behind.
    DataWave empty;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(empty.Save(m_dir.file("empty.wav").c_str(), DataWave::WAVE, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nThe data is invalid. ");
    // The empty wave is refused before any file is opened, so the folder stays empty.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.path()));
}

TEST_F(WaveFiles, OtherCodesAreSavedByTheRichSignal) {
    DataWave wave;
    std::int16_t samples[] = {300, -2};
    ASSERT_TRUE(wave.SetSamples(8000, 2, samples, true));
    const std::string path = m_dir.file("x.raw");
    ASSERT_TRUE(wave.Save(path.c_str(), DataSignalBase::RAW8, false));
    // RAW8 keeps the low bytes: 300 gives 2C and -2 gives FE.
    EXPECT_EQ(testsupport::ReadAll(path), "\x2C\xFE");
    ASSERT_TRUE(wave.Save(path.c_str(), DataSignalBase::TXTI, false));
    // Text output starts with a header line, so the file begins with these words rather than the
    // first value.
    EXPECT_EQ(testsupport::ReadAll(path).substr(0, 10), "WAVE\tSound");
}

TEST(DataWave, FormatFollowsRateAndChannels) {
    DataWave wave;
    // A default wave is 22050 Hz mono with 16-bit samples, so its byte rate is 22050 * 2 = 44100.
    EXPECT_EQ(wave.GetRate(), 22050u);
    EXPECT_EQ(wave.GetFormatCode(), DataWave::WAVE);
    EXPECT_EQ(wave.GetHeader().avgBytesPerSec, 44100u);
    wave.SetStereo(true);
    // Stereo doubles the frame to 4 bytes, so at 8000 Hz the byte rate becomes 32000.
    EXPECT_EQ(wave.GetHeader().blockAlign, 4);
    wave.SetRate(8000);
    EXPECT_EQ(wave.GetHeader().samplesPerSec, 8000u);
    EXPECT_EQ(wave.GetHeader().avgBytesPerSec, 32000u);
    DataWave stereo(11025, 2);
    EXPECT_EQ(stereo.GetHeader().avgBytesPerSec, 44100u);
    std::int16_t one[] = {1};
    stereo.SetSamples(11025, 1, one, true);
    // SetSamples makes the wave mono even though it was built as stereo.
    EXPECT_EQ(stereo.GetChannels(), 1);
}

TEST_F(WaveFiles, PathConstructorDetectsAndDecodes) {
    // The path constructor loads the file straight away, with samples since the flag is true.
    DataWave wave(Write("p.wav", kSmallWave).c_str(), true);
    EXPECT_TRUE(wave.IsLoaded());
    EXPECT_EQ(SamplesOf(wave), (std::vector<int>{1, 2, 3, 4}));
    testing::internal::CaptureStderr();
    // A chunk file of another form type is reported as invalid, and the wave is left unloaded.
    DataWave other(Write("q.avi", Riff(Chunk("data", "abcd"), -1, "AVI ")).c_str(), true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nThe data is invalid. ");
    EXPECT_FALSE(other.IsLoaded());
}
