/*
 * Checks DataRichSignal, which carries a type code with its name and unit, information texts and
 * speaker fields besides its samples. It loads text files with a header line, two binary formats
 * with fixed headers, and RIFF files. A constructor given a path finds the format and loads it,
 * reporting failures on stderr as fixed messages that the tests capture and compare. The text
 * header is a four-letter type code and a type name, followed by tab-separated names and values;
 * saving rebuilds it from the signal, with speaker fields taken from a comment that
 * ParseSpeakerComment can split. The RichSignal fixture supplies Write and the directory m_dir.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DataRichSignal.h"
#include "LibErrorMessage.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "WaveBuilder.h"

using namespace wavetest;

namespace {

using signaltest::SamplesOf;
using RichSignal = signaltest::SignalFileTest;

// A 149-byte recorder header followed by the samples.
std::string RecorderFile(int year, int day, int month, const std::vector<std::int16_t>& samples) {
    // The offsets the tests rely on: the name at 0, the year at 80, the day and month at 82 and
    // 83, the type name at 86, and the rate in kHz at 134. Then come two integer levels at 136 and
    // 138, the physical scale as a float at 140, and the unit at 144.
    std::string h(149, '\0');
    std::memcpy(&h[0], "take", 4);
    h.replace(80, 2, Le16(static_cast<std::uint16_t>(year)));
    h[82] = static_cast<char>(day);
    h[83] = static_cast<char>(month);
    std::memcpy(&h[86], "Airflow", 7);
    h.replace(126, 2, Le16(1));
    h.replace(134, 2, Le16(10));  // kHz below 200
    h.replace(136, 2, Le16(100));
    h.replace(138, 2, Le16(1100));
    float scale = 2.5f;
    std::uint32_t bits = 0;
    // The float's bits are copied into an integer so that Le32 can write them little-endian.
    std::memcpy(&bits, &scale, 4);
    h.replace(140, 4, Le32(bits));
    std::memcpy(&h[144], "l/s", 3);
    for (std::int16_t s : samples) h += Le16(static_cast<std::uint16_t>(s));
    return h;
}

std::string TapeFile(std::uint32_t rate, const std::vector<std::int16_t>& samples) {
    // The rate as four bytes, four two-byte fields and eight zero bytes make a 20-byte header
    // before the samples.
    std::string h = Le32(rate) + Le16(1999) + Le16(12) + Le16(3) + Le16(24) + std::string(8, '\0');
    for (std::int16_t s : samples) h += Le16(static_cast<std::uint16_t>(s));
    return h;
}

// Type code, type name, then name and value pairs, all separated by tabs.
const std::string kAirflowHeader =
    "oaf \tOral Airflow\tV_UNIT\tdm3/s\tSAMPLING_RATE\t1000\tDATA_COUNT\t3\tDATA_VAR_FORMAT\tint16_intel";

}  // namespace

TEST(DataRichSignal, NewSignalIsASoundWaveWithoutTexts) {
    DataRichSignal signal;
    EXPECT_EQ(signal.GetSignalType(), MakeChunkCode("wave"));
    EXPECT_EQ(signal.GetTypeNameText(), "Sound Wave");
    EXPECT_EQ(signal.GetUnit(), "");
    for (int i = 0; i < DataRichSignal::INFO_COUNT; ++i)
        EXPECT_EQ(signal.GetInfo(static_cast<DataRichSignal::InfoText>(i)), "");
    EXPECT_EQ(signal.GetSpeakerFieldCount(), 0);
}

TEST(DataRichSignal, TypeTableAndDisplayUnits) {
    // A known code gives its name and unit, and "glo " has no unit. A code not in the table has an
    // empty name and the unit "?".
    EXPECT_EQ(DataRichSignal::GetTypeName(MakeChunkCode("zcr ")), "Zero Crossing Ratio");
    EXPECT_EQ(DataRichSignal::GetTypeUnit(MakeChunkCode("oaf ")), "dm3/s");
    EXPECT_EQ(DataRichSignal::GetTypeUnit(MakeChunkCode("glo ")), "");
    EXPECT_EQ(DataRichSignal::GetTypeName(MakeChunkCode("spec")), "");
    EXPECT_EQ(DataRichSignal::GetTypeUnit(MakeChunkCode("spec")), "?");
    struct Case {
        const char* code;
        const char* unit;
        double factor;
    };
    for (const Case& c : {Case{"f0  ", "Hz", 1}, Case{"int ", "dB", 1}, Case{"naf ", "cm3/s", 1000},
                          Case{"iop ", "Pa", 100}, Case{"eggw", "%", 100}, Case{"wave", "", 0}}) {
        DataRichSignal signal;
        signal.SetSignalType(MakeChunkCode("wave"), false);
        char code[5] = {};
        std::memcpy(code, c.code, 4);
        // Each case sets "wave" and then the code, and GetDisplayUnit overwrites both outputs:
        // "naf " shows cm3/s with factor 1000, while "wave" shows an empty unit with factor 0.
        signal.SetSignalType(MakeChunkCode(code), true);
        std::string unit = "x";
        double factor = -1;
        signal.GetDisplayUnit(unit, factor);
        EXPECT_EQ(unit, c.unit) << c.code;
        EXPECT_EQ(factor, c.factor) << c.code;
    }
}

TEST_F(RichSignal, TextWithHeaderLineLoadsAndSavesWithTheCodeInCapitals) {
    const std::string path = Write("air.txt", kAirflowHeader + "\n12\n-3\n7\n");
    DataRichSignal signal(path.c_str(), false);
    ASSERT_TRUE(signal.IsLoaded());
    EXPECT_EQ(signal.GetFormatCode(), DataSignalBase::TXTI);
    EXPECT_EQ(signal.GetRate(), 1000u);
    EXPECT_EQ(signal.GetCount(), 3u);
    EXPECT_EQ(signal.GetUnit(), "dm3/s");
    EXPECT_EQ(signal.GetSignalType(), MakeChunkCode("oaf "));
    EXPECT_EQ(signal.GetTypeNameText(), "Oral Airflow");
    EXPECT_EQ(SamplesOf(signal), (std::vector<int>{12, -3, 7}));

    const std::string out = m_dir.file("again.txt");
    // Saving writes the type code in capitals, and reading that file back keeps "OAF ".
    ASSERT_TRUE(signal.SaveByFormat(out.c_str(), DataSignalBase::TXTI));
    EXPECT_EQ(testsupport::ReadAll(out),
              "OAF \tOral Airflow\tV_UNIT\tdm3/s\tSAMPLING_RATE\t1000\tDATA_COUNT\t3\tDATA_VAR_FORMAT\tint16_intel\n"
              "12\n-3\n7\n");
    DataRichSignal back(out.c_str(), false);
    ASSERT_TRUE(back.IsLoaded());
    EXPECT_EQ(back.GetSignalType(), MakeChunkCode("OAF "));
    // The type table matches case, so "OAF " has no name.
    EXPECT_EQ(DataRichSignal::GetTypeName(back.GetSignalType()), "");
}

TEST_F(RichSignal, FloatHeaderAndAnnouncedCountAboveTheValuesPresent) {
    const std::string path = Write(
        "f.txt",
        "f0  \tFundamental frequency\tV_UNIT\tHz\tSAMPLING_RATE\t100\tDATA_COUNT\t9\tDATA_VAR_FORMAT\tfloat_intel\r\n"
        "220.0\r\n110,0\r\n");
    // DATA_COUNT says 9 but only two values follow. The load reports invalid data and still keeps
    // both, accepting CRLF line ends and reading "110,0" as 110.
    testing::internal::CaptureStderr();
    DataRichSignal signal(path.c_str(), false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nThe data is invalid. ");
    ASSERT_TRUE(signal.IsLoaded());
    EXPECT_EQ(signal.GetFormatCode(), DataSignalBase::TXTF);
    EXPECT_EQ(signal.GetCount(), 2u);
    EXPECT_DOUBLE_EQ(signal.GetValue(0), 220.0);
    // The largest value, 220, maps to 32767, and half of it, 110, maps to 16383.
    EXPECT_EQ(SamplesOf(signal), (std::vector<int>{32767, 16383}));
}

TEST_F(RichSignal, FirstFieldOfOtherLengthIsNotParsedButTheFormatIsFound) {
    // The type code must be exactly four characters: "oaf" and "oaf  " make ParseTextHeader fail.
    // Yet DetectTextFormat still finds integer text, and the rate stays 0.
    for (const char* code : {"oaf", "oaf  "}) {
        std::string header = kAirflowHeader;
        header.replace(0, 4, code);
        const std::string path = Write("h.txt", header + "\n1\n2\n3\n");
        DataRichSignal signal;
        EXPECT_FALSE(signal.ParseTextHeader(path.c_str())) << code;
        EXPECT_EQ(signal.DetectTextFormat(path.c_str()), DataSignalBase::TXTI) << code;
        EXPECT_EQ(signal.GetRate(), 0u);
    }
    DataRichSignal none;
    // Lines of numbers with no header give format 0.
    EXPECT_EQ(none.DetectTextFormat(Write("plain.txt", "1\n2\n").c_str()), 0u);
}

struct SpeakerCase {
    const char* name;
    std::string comment;
    // Whether ParseSpeakerComment accepts the comment as a speaker record.
    bool record;
    std::vector<std::string> fields;
    std::string written;  // the header's fields after the fixed part
};

class SpeakerRecord : public RichSignal, public ::testing::WithParamInterface<SpeakerCase> {};

TEST_P(SpeakerRecord, IsParsedAndWrittenIntoTheHeader) {
    const SpeakerCase& c = GetParam();
    DataRichSignal signal;
    signal.SetInfo(DataRichSignal::INFO_NAME, "take");
    // The same comment is both saved into the header and parsed afterwards.
    signal.SetInfo(DataRichSignal::INFO_COMMENT, c.comment);
    std::int16_t samples[] = {5};
    ASSERT_TRUE(signal.SetSamples(1000, 1, samples, true));
    const std::string path = m_dir.file("s.txt");
    ASSERT_TRUE(signal.SaveByFormat(path.c_str(), DataSignalBase::TXTI));
    const std::string text = testsupport::ReadAll(path);
    const std::string fixed =
        "WAVE\tSound Wave\tV_UNIT\t\tSAMPLING_RATE\t1000\tDATA_COUNT\t1\tDATA_VAR_FORMAT\tint16_intel";
    // Speaker fields come between the fixed part and NAME; a comment that is not a record is
    // written as a single COMMENT field.
    EXPECT_EQ(text, fixed + c.written + "\tNAME\ttake\n5\n");
    // The save leaves the signal's own speaker fields alone.
    EXPECT_EQ(signal.GetSpeakerFieldCount(), 0);
    EXPECT_EQ(signal.ParseSpeakerComment(c.comment), c.record);
    if (c.record) {
        std::vector<std::string> fields;
        for (int i = 0; i < signal.GetSpeakerFieldCount(); ++i) fields.push_back(signal.GetSpeakerField(i));
        // The fields are kept in the order name, first name, gender, age, content, comment,
        // keywords.
        EXPECT_EQ(fields, c.fields);
    }
}

// A bracket record holds seven trimmed fields, with gender 2 written as F. The comma form holds
// four parts: name, first name, age and gender, with gender 1 written as M and the signal's name
// "take" filling the comment. Two or five parts, six brackets, or text after the seventh bracket
// are not records. Tabs and line breaks in a written value become spaces.
INSTANTIATE_TEST_SUITE_P(
    Comments, SpeakerRecord,
    ::testing::Values(
        SpeakerCase{"Brackets",
                    "[Doe][ Jane ][2][34][vowels][none][test]",
                    true,
                    {"Doe", "Jane", "2", "34", "vowels", "none", "test"},
                    "\tSPEAKER_FIRST_NAME\tJane\tSPEAKER_NAME\tDoe\tSPEAKER_GENDER\tF\tSPEAKER_AGE\t34"
                    "\tCONTENT\tvowels\tCOMMENT\tnone\tKEYWORDS\ttest"},
        SpeakerCase{"Commas",
                    "Doe, Jane, 34, 1",
                    true,
                    {"Doe", "Jane", "1", "34", "", "take", ""},
                    "\tSPEAKER_FIRST_NAME\tJane\tSPEAKER_NAME\tDoe\tSPEAKER_GENDER\tM\tSPEAKER_AGE\t34\tCOMMENT\ttake"},
        SpeakerCase{"OneComma", "a, b", false, {}, "\tCOMMENT\ta, b"},
        SpeakerCase{"FiveParts", "a, b, c, d, e", false, {}, "\tCOMMENT\ta, b, c, d, e"},
        SpeakerCase{"SixBrackets", "[a][b][c][d][e][f]", false, {}, "\tCOMMENT\t[a][b][c][d][e][f]"},
        SpeakerCase{"BracketsThenMore", "[a][b][c][d][e][f][g] x", false, {}, "\tCOMMENT\t[a][b][c][d][e][f][g] x"},
        SpeakerCase{"LineBreakInAValue", "one\ttwo\nthree", false, {}, "\tCOMMENT\tone two three"}),
    [](const ::testing::TestParamInfo<SpeakerCase>& info) { return std::string(info.param.name); });

TEST_F(RichSignal, SpeakerFieldsReadFromAHeaderBecomeTheComment) {
    const std::string path = Write(
        "sp.txt", kAirflowHeader + "\tSPEAKER_NAME\tDoe\tSPEAKER_GENDER\tF\tCOMMENT\tnone\tKEYWORDS\tk1\n1\n2\n3\n");
    DataRichSignal signal(path.c_str(), false);
    ASSERT_TRUE(signal.IsLoaded());
    // Speaker fields from the header become a bracket record in the comment, with empty brackets
    // for fields not given. KEYWORDS goes to the speaker field rather than to GetKeywords.
    EXPECT_EQ(signal.GetComment(), "[Doe][][F][][][none][k1]");
    EXPECT_EQ(signal.GetKeywords(), "");
    EXPECT_EQ(signal.GetSpeakerField(DataRichSignal::SPEAKER_KEYWORDS), "k1");
    EXPECT_EQ(signal.BuildSpeakerComment(), "[Doe][][F][][][none][k1]");
    // Reset(true) clears the speaker fields, so the rebuilt comment is empty.
    signal.Reset(true);
    EXPECT_EQ(signal.GetSpeakerFieldCount(), 0);
    EXPECT_EQ(signal.BuildSpeakerComment(), "");
    EXPECT_EQ(SamplesOf(signal), (std::vector<int>{1, 2, 3}));  // Reset keeps the samples
}

TEST_F(RichSignal, RecorderFileIsDetectedAndLoaded) {
    const std::string path = Write("rec.phy", RecorderFile(2001, 5, 6, {100, 600, -400}));
    testing::internal::CaptureStderr();
    DataRichSignal signal(path.c_str(), false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(signal.IsLoaded());
    EXPECT_EQ(signal.GetFormatCode(), DataRichSignal::PHYS);
    // The rate field holds kHz: 10 gives 10000 Hz.
    EXPECT_EQ(signal.GetRate(), 10000u);
    EXPECT_EQ(signal.GetCount(), 3u);
    EXPECT_EQ(signal.GetName(), "take");
    // The header's day, month and year are written as day/month/year.
    EXPECT_EQ(signal.GetInfo(DataRichSignal::INFO_CREATION_DATE), "5/6/2001");
    EXPECT_EQ(signal.GetInfo(DataRichSignal::INFO_SOFTWARE), "Corvellith");
    EXPECT_EQ(signal.GetSignalType(), MakeChunkCode("oaf "));
    EXPECT_EQ(signal.GetTypeNameText(), "Airflow");
    EXPECT_EQ(signal.GetUnit(), "l/s");
    EXPECT_DOUBLE_EQ(signal.GetPhysicalFullScale(), 2.5);
    // The integer full scale is 1100 - 100 = 1000 and samples are shifted down by 100. So 600
    // becomes 500, whose value is 500 / 1000 * 2.5 = 1.25.
    EXPECT_DOUBLE_EQ(signal.GetIntegerFullScale(), 1000.0);
    EXPECT_EQ(signal.GetOffset(), 0);
    EXPECT_EQ(SamplesOf(signal), (std::vector<int>{0, 500, -500}));
    EXPECT_DOUBLE_EQ(signal.GetValue(1), 1.25);
}

TEST_F(RichSignal, RecorderProbeRejectsWithErrorThirteen) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A year of 2021, a day of 32 or a month of 13 is refused, as are an odd number of sample
    // bytes and a file shorter than the 149-byte header.
    for (const Case& c :
         {Case{"dated 2021", RecorderFile(2021, 5, 6, {1})}, Case{"day 32", RecorderFile(2001, 32, 6, {1})},
          Case{"month 13", RecorderFile(2001, 5, 13, {1})}, Case{"odd size", RecorderFile(2001, 5, 6, {1}) + "x"},
          Case{"short", std::string(100, 'a')}}) {
        DataRichSignal signal;
        unsigned count = 99;
        testing::internal::CaptureStderr();
        EXPECT_EQ(signal.ProbeRecorderFile(Write("r.phy", c.bytes).c_str(), count), 0u) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nThe data is invalid. ") << c.what;
        // A rejected probe also sets the count to 0, here from 99.
        EXPECT_EQ(count, 0u);
    }
}

TEST_F(RichSignal, TapeFileIsDetectedAndAnUnknownRateIsNotReported) {
    const std::string path = Write("t.dtp", TapeFile(22050, {1, -1, 300}));
    testing::internal::CaptureStderr();
    DataRichSignal signal(path.c_str(), false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(signal.IsLoaded());
    EXPECT_EQ(signal.GetFormatCode(), DataRichSignal::DTAP);
    EXPECT_EQ(signal.GetRate(), 22050u);
    EXPECT_EQ(SamplesOf(signal), (std::vector<int>{1, -1, 300}));
    // The tape header's date reads back as day/month/year.
    EXPECT_EQ(signal.GetInfo(DataRichSignal::INFO_CREATION_DATE), "24/12/1999");
    EXPECT_EQ(signal.GetInfo(DataRichSignal::INFO_SOFTWARE), "Quorrimet Belasko");
    EXPECT_EQ(signal.GetInfo(DataRichSignal::INFO_COPYRIGHT), "Tessavon");

    unsigned count = 0;
    testing::internal::CaptureStderr();
    // A rate the tape probe refuses, 44100 here, brings no message, while an odd byte after the
    // samples of a 25000 Hz file brings the invalid-data message.
    EXPECT_EQ(signal.ProbeTapeFile(Write("u.dtp", TapeFile(44100, {1})).c_str(), count), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(signal.ProbeTapeFile(Write("o.dtp", TapeFile(25000, {1}) + "x").c_str(), count), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nThe data is invalid. ");
}

TEST_F(RichSignal, UnreadableAndUnknownFiles) {
    testing::internal::CaptureStderr();
    // An absent file reports that it cannot be opened and leaves the signal unloaded.
    DataRichSignal missing(m_dir.file("absent.wav").c_str(), false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nThe file cannot be opened. ");
    EXPECT_FALSE(missing.IsLoaded());

    DataRichSignal signal;
    testing::internal::CaptureStderr();
    EXPECT_EQ(signal.DetectFormat(Write("words.txt", "just some words\n").c_str()), 0u);
    // Whatever DetectFormat prints is captured only to keep it off the test output.
    testing::internal::GetCapturedStderr();
}

TEST_F(RichSignal, RiffTextsAreReadFromTheInformationList) {
    // INAM ends in a NUL, ICMT has none, and IENG has bytes after its NUL.
    const std::string bytes = Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("data", "abcd") +
                                   List("INFO", Chunk("INAM", std::string("take 1\0", 7)) + Chunk("ICMT", "no NUL") +
                                                    Chunk("IENG", std::string("x\0junk", 6))));
    DataRichSignal signal;
    ASSERT_TRUE(signal.LoadRiff(Write("w.wav", bytes).c_str()));
    EXPECT_EQ(signal.GetFormatCode(), MakeChunkCode("WAVE"));
    // A trailing NUL is dropped, a text without a NUL is read whole, and reading stops at the
    // first NUL; a text with no chunk reads as empty.
    EXPECT_EQ(signal.GetName(), "take 1");
    EXPECT_EQ(signal.GetComment(), "no NUL");
    EXPECT_EQ(signal.GetInfo(DataRichSignal::INFO_ENGINEER), "x");
    EXPECT_EQ(signal.GetInfo(DataRichSignal::INFO_SUBJECT), "");
    // A file that is not RIFF fails without a report.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(signal.LoadRiff(Write("t.txt", "hello").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
