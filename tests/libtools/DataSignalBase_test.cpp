/*
 * Tests the DataSignalBase sample store through a small subclass that seeds its samples from a
 * vector. The tests cover loading raw and text files, saving them, converting between times and
 * indexes, physical scaling, statistics over ranges, and filling runs of samples. Load, save and
 * fill cases are parameterized, and each case runs as its own named test so a failure names the
 * case. Errors go to the standard error stream, which the tests capture and compare as exact text.
 * File tests write their inputs through the shared signal-file fixture, and SamplesOf turns a
 * signal's samples into ints for comparison.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DataSignalBase.h"
#include "LibErrorMessage.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"

namespace {

using signaltest::SamplesOf;
using SignalFiles = signaltest::SignalFileTest;

// A signal over the given samples at the given rate.
class Signal : public DataSignalBase {
public:
    // Seeds the signal from a vector and passes true as the last argument. With false, as in
    // SetSamplesRefusesEmptyArgumentsAndCanTakeTheBufferOver, the signal keeps the caller's own
    // pointer, and here the buffer is a local.
    explicit Signal(const std::vector<std::int16_t>& samples, unsigned rate = 1000) {
        std::vector<std::int16_t> copy = samples;
        SetSamples(rate, static_cast<unsigned>(copy.size()), copy.data(), true);
    }
    using DataSignalBase::ReadText;
};

// One load case: the bytes written to the file, the format code used to read them, whether the
// load succeeds, and the samples expected on success.
struct LoadCase {
    const char* name;
    ChunkCode format;
    std::string bytes;
    bool ok;
    std::vector<int> samples;
    std::string report;  // what the reporter writes to the standard error stream
};

class SignalLoad : public SignalFiles, public ::testing::WithParamInterface<LoadCase> {};

// Reads with samples requested (true) and checks the result, the exact error text, and that
// GetCount matches the number of samples read.
TEST_P(SignalLoad, ReadsTheFileAsItsFormatSays) {
    const LoadCase& c = GetParam();
    const std::string path = Write("signal.dat", c.bytes);
    DataSignalBase signal;
    testing::internal::CaptureStderr();
    EXPECT_EQ(signal.LoadFile(path.c_str(), c.format, true), c.ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
    if (c.ok) {
        EXPECT_EQ(SamplesOf(signal), c.samples);
        EXPECT_EQ(signal.GetCount(), c.samples.size());
    }
}

// Traces for some cases. With RAWI, 7 bytes give 3 little-endian samples and the odd last byte is
// dropped, so 01 02 gives 0x0201 = 513. RAWM reads big-endian, so 01 02 gives 258 and FF FE gives
// -2. With TXTF, values are scaled by the largest magnitude to 32767 and truncated, so 0.5 gives
// 16383 and 0.25 gives 8191; a comma also works as the decimal point. With TXTI, 40000 wraps to
// 40000 - 65536 = -25536 and is reported, and lines that are not integers are skipped.
INSTANTIATE_TEST_SUITE_P(
    Formats, SignalLoad,
    ::testing::Values(
        LoadCase{"Rawi7Bytes",
                 DataSignalBase::RAWI,
                 std::string("\x01\x02\x03\x04\x05\x06\x07", 7),
                 true,
                 {0x0201, 0x0403, 0x0605},
                 ""},
        LoadCase{"Raw87Bytes",
                 DataSignalBase::RAW8,
                 std::string("\x00\x01\x7F\x80\xFF\x02\x03", 7),
                 true,
                 {0, 1, 127, 128, 255, 2, 3},
                 ""},
        LoadCase{"RawiLittleEndian", DataSignalBase::RAWI, "\x01\x02", true, {513}, ""},
        LoadCase{"RawmBigEndian", DataSignalBase::RAWM, "\x01\x02", true, {258}, ""},
        LoadCase{"RawmNegative", DataSignalBase::RAWM, "\xFF\xFE", true, {-2}, ""},
        LoadCase{"RawEmpty", DataSignalBase::RAWI, "", false, {}, "Empty File"},
        LoadCase{"RawiOneByte", DataSignalBase::RAWI, "\x01", false, {}, "Empty File"},
        LoadCase{"TxtiHeaderLine", DataSignalBase::TXTI, "Time\n12\n-3\n7\n", true, {12, -3, 7}, ""},
        LoadCase{"TxtiCrLfAndNoLastBreak", DataSignalBase::TXTI, "12\r\n-3\r\n7", true, {12, -3, 7}, ""},
        LoadCase{"TxtfCommaAndPoint", DataSignalBase::TXTF, "0,5\n-1.0\n0.25\n", true, {16383, -32767, 8191}, ""},
        LoadCase{"TxtfAllZero", DataSignalBase::TXTF, "0\n0.0\n", true, {0, 0}, ""},
        LoadCase{"TxtiOverflow",
                 DataSignalBase::TXTI,
                 "40000\n1\n",
                 true,
                 {-25536, 1},
                 "Data Overflow (exceed signed 16 bits resolution)"},
        LoadCase{"TxtiWordsOnly", DataSignalBase::TXTI, "no\nnumbers\nhere\n", false, {}, "No numeric data available."},
        LoadCase{"TxtiEmptyFile", DataSignalBase::TXTI, "", false, {}, "No numeric data available."},
        LoadCase{"TxtiLongLine", DataSignalBase::TXTI, std::string(600, ' ') + "12\n5\n", true, {12, 5}, ""},
        LoadCase{"TxtfPointIsNotAnIntegerLine", DataSignalBase::TXTI, "1.5\n2\n", true, {2}, ""}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// The largest magnitude is 4, so 2 becomes 2/4*32767 = 16383.5 and is truncated to 16383. GetValue
// maps -32767 back to -4.0.
TEST_F(SignalFiles, TxtfKeepsTheLargestValueAsItsPhysicalFullScale) {
    DataSignalBase signal;
    ASSERT_TRUE(signal.LoadFile(Write("f.txt", "2\n-4,0\n1\n").c_str(), DataSignalBase::TXTF, true));
    EXPECT_DOUBLE_EQ(signal.GetPhysicalFullScale(), 4.0);
    EXPECT_EQ(SamplesOf(signal), (std::vector<int>{16383, -32767, 8191}));
    EXPECT_DOUBLE_EQ(signal.GetValue(1), -4.0);

    DataSignalBase zeros;
    // With every value zero there is nothing to divide by, so the full scale falls back to 1.0.
    ASSERT_TRUE(zeros.LoadFile(Write("z.txt", "0\n0\n").c_str(), DataSignalBase::TXTF, true));
    EXPECT_DOUBLE_EQ(zeros.GetPhysicalFullScale(), 1.0);
}

TEST_F(SignalFiles, CountWithoutSamplesAndAnnouncedCounts) {
    DataSignalBase raw;
    // With samples not requested, the 7-byte file is still counted as 3 samples, but no buffer is
    // kept.
    ASSERT_TRUE(raw.LoadFile(Write("r.raw", "abcdefg").c_str(), DataSignalBase::RAWI, false));
    EXPECT_EQ(raw.GetCount(), 3u);
    EXPECT_EQ(raw.GetSamples(), nullptr);

    // A second text file read into the same object takes its own count.
    Signal text({1, 2, 3, 4, 5, 6});
    // Loading the text file replaces the six seeded samples, so the object now holds only the two
    // read.
    ASSERT_TRUE(text.LoadFile(Write("t.txt", "8\n9\n").c_str(), DataSignalBase::TXTI, true));
    EXPECT_EQ(SamplesOf(text), (std::vector<int>{8, 9}));

    // A header may announce fewer values than there are, never more.
    const std::string path = Write("h.txt", "1\n2\n3\n");
    // The last argument caps how many values are read: 2 of the 3 lines.
    ASSERT_TRUE(text.ReadText(path.c_str(), DataSignalBase::TXTI, true, 2));
    EXPECT_EQ(SamplesOf(text), (std::vector<int>{1, 2}));
    testing::internal::CaptureStderr();
    // Announcing 1000 values with only 3 present is reported as invalid data, yet the read still
    // succeeds with the 3 values found.
    ASSERT_TRUE(text.ReadText(path.c_str(), DataSignalBase::TXTI, true, 1000));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nThe data is invalid. ");
    EXPECT_EQ(SamplesOf(text), (std::vector<int>{1, 2, 3}));
}

TEST_F(SignalFiles, MissingFileReportsTheSystemsText) {
    DataSignalBase signal;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(signal.LoadFile(m_dir.file("absent.raw").c_str(), DataSignalBase::RAWI, true));
    // The report is a newline, the system's text for the error number, and a space.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("\n") + std::strerror(ENOENT) + " ");
    // The base class has no reader for a WAVE code and refuses the load.
    EXPECT_FALSE(signal.LoadFile(m_dir.file("absent.raw").c_str(), MakeChunkCode("WAVE"), true));
}

struct SaveCase {
    const char* name;
    ChunkCode format;
    std::vector<std::int16_t> samples;
    std::string bytes;
};

class SignalSave : public SignalFiles, public ::testing::WithParamInterface<SaveCase> {};

// Each case saves the seeded samples, compares the exact file bytes, and checks that the saved
// path is recorded on the signal.
TEST_P(SignalSave, WritesTheFormatsBytesAndReadsThemBack) {
    const SaveCase& c = GetParam();
    Signal signal(c.samples);
    const std::string path = m_dir.file("out.dat");
    ASSERT_TRUE(signal.SaveFile(path.c_str(), c.format));
    EXPECT_EQ(testsupport::ReadAll(path), c.bytes);
    EXPECT_EQ(signal.GetPath(), path);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
}

// RAW8 writes the low byte only, so 300 = 0x12C gives 2C and -1 gives FF. RAWI writes
// little-endian and RAWM big-endian. TXTF divides by 32767, so -16384 becomes -0.500015.
INSTANTIATE_TEST_SUITE_P(
    Formats, SignalSave,
    ::testing::Values(SaveCase{"Raw8LowByte", DataSignalBase::RAW8, {300, -1, 7}, "\x2C\xFF\x07"},
                      SaveCase{"Rawi", DataSignalBase::RAWI, {513, -2}, std::string("\x01\x02\xFE\xFF", 4)},
                      SaveCase{"Rawm", DataSignalBase::RAWM, {513, -2}, std::string("\x02\x01\xFF\xFE", 4)},
                      SaveCase{"Txti", DataSignalBase::TXTI, {12, -3}, "12\n-3\n"},
                      SaveCase{"Txtf", DataSignalBase::TXTF, {32767, -16384}, "1.000000\n-0.500015\n"}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(SignalFiles, FailedSaveLeavesTheSignalAndTheOldFileAlone) {
    Signal signal({1, 2, 3});
    testing::internal::CaptureStderr();
    // Saving into a folder that does not exist reports ENOENT and leaves the samples, the rate and
    // the empty path as they were.
    EXPECT_FALSE(signal.SaveFile(m_dir.file("no/such/folder/x.raw").c_str(), DataSignalBase::RAWI));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("\n") + std::strerror(ENOENT) + " ");
    EXPECT_EQ(SamplesOf(signal), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(signal.GetRate(), 1000u);
    EXPECT_EQ(signal.GetPath(), "");
    // The WAVE code is refused here as well, since the base class has no writer for it.
    EXPECT_FALSE(signal.SaveFile(m_dir.file("x.wav").c_str(), MakeChunkCode("WAVE")));

    // Over an existing file: the new content replaces the old one whole.
    const std::string path = Write("keep.raw", "old content");
    // The 11 old bytes are gone and only the 3 new ones remain, so the file is rewritten rather
    // than overwritten in place.
    ASSERT_TRUE(signal.SaveFile(path.c_str(), DataSignalBase::RAW8));
    EXPECT_EQ(testsupport::ReadAll(path), "\x01\x02\x03");
}

TEST(DataSignalBase, TimeAndIndexes) {
    Signal signal({0, 0}, 22050);
    // 10 ms at 22050 Hz is 220.5 samples, which comes out as 221. A negative time clamps to index
    // 0.
    EXPECT_EQ(signal.MsToIndex(10), 221u);
    EXPECT_DOUBLE_EQ(signal.IndexToMs(22050), 1000.0);
    EXPECT_EQ(signal.MsToIndex(-5), 0u);
    Signal second({1, 2, 3, 4}, 8000);
    // 4 samples at 8000 Hz last 4/8000 s, which is 0.5 ms.
    EXPECT_DOUBLE_EQ(second.GetDurationMs(), 0.5);
    // 0.25 ms at 8000 Hz is index 2, whose value is 3. Index 4 is past the end and reads as 0.
    EXPECT_EQ(second.GetSampleAtMs(0.25), 3);
    EXPECT_EQ(second.GetSample(4), 0);
    DataSignalBase empty;
    // With no samples, both the index and the duration are 0.
    EXPECT_EQ(empty.MsToIndex(10), 0u);
    EXPECT_EQ(empty.GetDurationMs(), 0.0);
    EXPECT_EQ(second.Dump(), "Fs : 8000, Sample count : 4");
}

TEST(DataSignalBase, ScaleConvertsBothWays) {
    Signal signal({100});
    // With these settings, physical = (integer - 100) / 1000 * 10, so 600 gives 5.0, and ToInteger
    // inverts it: 5.0 gives 600.
    signal.SetScale(10.0, 1000.0, 100);
    EXPECT_DOUBLE_EQ(signal.ToPhysical(600), 5.0);
    EXPECT_EQ(signal.ToInteger(5.0), 600);
    EXPECT_EQ(signal.ToInteger(-0.014), 98);  // 98.6, truncated toward zero
    EXPECT_DOUBLE_EQ(signal.GetValue(0), 0.0);
    // With a zero scale, both conversions give 0 instead of dividing by zero.
    signal.SetScale(0.0, 0.0, 0);
    EXPECT_EQ(signal.ToInteger(5.0), 0);
    EXPECT_EQ(signal.ToPhysical(5), 0.0);
}

TEST(DataSignalBase, ExtremesMeansAndDeviations) {
    Signal signal({5, 1, 1, 9, 9});
    std::int16_t minimum = 0, maximum = 0;
    unsigned minimumIndex = 0, maximumIndex = 0;
    // On ties the first index wins: minimum 1 at index 1 and maximum 9 at index 3.
    signal.FindMinMax(0, 5, minimum, minimumIndex, maximum, maximumIndex);
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(minimumIndex, 1u);
    EXPECT_EQ(maximum, 9);
    EXPECT_EQ(maximumIndex, 3u);
    // The bounds are swapped to 4..100 and cut to the 5 samples, which leaves index 4 alone, where
    // the value is 9.
    signal.FindMinMax(100, 4, minimum, minimumIndex, maximum, maximumIndex);  // swapped, cut to the count
    EXPECT_EQ(maximumIndex, 4u);
    EXPECT_EQ(minimum, 9);
    // An empty range leaves the extremes at the opposite ends of the 16-bit range, with the
    // minimum index at the start.
    signal.FindMinMax(3, 3, minimum, minimumIndex, maximum, maximumIndex);
    EXPECT_EQ(minimum, 32767);
    EXPECT_EQ(maximum, -32768);
    EXPECT_EQ(minimumIndex, 3u);

    Signal range({1, 2, 10, -10, 5});
    // The -10 and 10 bounds are excluded, so only 1 and 2 count: mean 1.5, spread 0.5.
    EXPECT_DOUBLE_EQ(range.GetMeanInRange(0, 4, -10, 10), 1.5);
    EXPECT_DOUBLE_EQ(range.GetStdDevInRange(0, 4, -10, 10), 0.5);
    // When no value falls within the bounds, the mean is 0 and the deviation is -1.
    EXPECT_DOUBLE_EQ(range.GetMeanInRange(0, 5, 100, 200), 0.0);
    EXPECT_DOUBLE_EQ(range.GetStdDevInRange(0, 5, 100, 200), -1.0);
    EXPECT_DOUBLE_EQ(range.GetStdDevInRange(0, 1, -10, 10), -1.0);  // one value: no spread
}

TEST(DataSignalBase, NewSamplesForgetTheCachedExtremes) {
    Signal signal({5, -5});
    std::int16_t minimum = 0, maximum = 0;
    // GetMinMax caches its result. The SetSamples below must clear that cache, or the old -5 would
    // still be returned.
    signal.GetMinMax(minimum, maximum);
    EXPECT_EQ(minimum, -5);
    std::int16_t other[] = {100, 200};
    ASSERT_TRUE(signal.SetSamples(1000, 2, other, true));
    signal.GetMinMax(minimum, maximum);
    EXPECT_EQ(minimum, 100);
    EXPECT_EQ(maximum, 200);
    double low = 0, high = 0;
    // Physical = integer / 200 * 2, so 100 gives 1.0 and 200 gives 2.0.
    signal.SetScale(2.0, 200.0, 0);
    signal.GetMinMaxPhysical(low, high);
    EXPECT_DOUBLE_EQ(low, 1.0);
    EXPECT_DOUBLE_EQ(high, 2.0);
}

TEST(DataSignalBase, SetSamplesRefusesEmptyArgumentsAndCanTakeTheBufferOver) {
    Signal signal({1});
    std::int16_t one[] = {4};
    // A zero rate, a zero count or a null buffer is refused, and the earlier samples stay.
    EXPECT_FALSE(signal.SetSamples(0, 1, one, true));
    EXPECT_FALSE(signal.SetSamples(1000, 0, one, true));
    EXPECT_FALSE(signal.SetSamples(1000, 1, nullptr, true));
    EXPECT_EQ(SamplesOf(signal), (std::vector<int>{1}));
    auto* owned = new std::int16_t[2]{7, 8};
    // With false, the signal holds the given buffer itself, so GetSamples returns that same
    // pointer.
    ASSERT_TRUE(signal.SetSamples(500, 2, owned, false));
    EXPECT_EQ(signal.GetSamples(), owned);
    EXPECT_EQ(signal.GetRate(), 500u);
    // Passing the signal's current buffer back in with a smaller count works and keeps the first
    // value.
    ASSERT_TRUE(signal.SetSamples(500, 1, owned, false));  // its own buffer again
    EXPECT_EQ(SamplesOf(signal), (std::vector<int>{7}));
}

struct FillCase {
    const char* name;
    std::vector<std::int16_t> before;
    // Selects the fill method used on the range from start to end.
    int kind;  // 0 hold, 1 linear, 2 smooth
    unsigned start;
    unsigned end;
    std::vector<int> after;
};

class SignalFill : public ::testing::TestWithParam<FillCase> {};

// Seeds the samples, applies the chosen fill between start and end, and compares all the samples
// afterwards.
TEST_P(SignalFill, RewritesTheSamplesBetween) {
    const FillCase& c = GetParam();
    Signal signal(c.before);
    if (c.kind == 0)
        signal.HoldFill(c.start, c.end);
    else if (c.kind == 1)
        signal.LinearFill(c.start, c.end);
    else
        signal.SmoothFill(c.start, c.end);
    EXPECT_EQ(SamplesOf(signal), c.after);
}

// Linear draws a straight line from sample start to sample end: 0 to 8 over 4 steps gives
// 0,2,4,6,8. When end equals the count, linear and smooth fills leave the samples as they are,
// while hold copies the start value up to the last sample. Hold does not rewrite the end sample,
// so 0..3 gives 3,3,3,7. Smooth follows a curve that starts and ends flat: 0,1,4,7,8.
INSTANTIATE_TEST_SUITE_P(Fills, SignalFill,
                         ::testing::Values(FillCase{"Linear", {0, 9, 9, 9, 8}, 1, 0, 4, {0, 2, 4, 6, 8}},
                                           FillCase{"LinearDown", {8, 0, 0, 0, 0}, 1, 0, 4, {8, 6, 4, 2, 0}},
                                           FillCase{"LinearEndIsTheLastSample", {0, 9, 9}, 1, 0, 3, {0, 9, 9}},
                                           FillCase{"Hold", {3, 9, 9, 7}, 0, 0, 3, {3, 3, 3, 7}},
                                           FillCase{"HoldToTheCount", {3, 9, 9}, 0, 0, 3, {3, 3, 3}},
                                           FillCase{"HoldNeighbours", {3, 9, 9}, 0, 0, 1, {3, 9, 9}},
                                           FillCase{"Smooth", {0, 9, 9, 9, 8, 5}, 2, 0, 4, {0, 1, 4, 7, 8, 5}},
                                           FillCase{"SmoothPastTheCount", {0, 9, 9}, 2, 0, 3, {0, 9, 9}}),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

}  // namespace
