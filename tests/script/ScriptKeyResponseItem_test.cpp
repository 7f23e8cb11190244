/*
 * Tests the response-item and response-status script keys against small script files written
 * through the shared log-capture fixture. Each test writes an [S] section, reads one key from it,
 * and checks both the parsed fields and the exact bytes the read appended to the experiment log.
 * TakeLog is called first to discard earlier output. Response items are read by number from
 * RESPONSE_ITEMn keys, then composed back into the <ITEM><VALUES><CORRECT> form, copied, written
 * and cleared. The status key RSTATUS_MARK_FORMAT is read into four marks, and an absent mark
 * keeps its default.
 */
#include "ScriptKeyResponseItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptKeyResponseStatus.h"
#include "ScriptLogCapture.h"

namespace {

using ScriptKeyResponseTest = ScriptLogCapture;

// Collects the values through the count and index accessors, so a comparison covers GetValueAt for
// every index from 0 to GetValueCount minus one.
std::vector<std::string> ValuesOf(const ScriptKeyResponseItem& key) {
    std::vector<std::string> out;
    for (int i = 0; i < key.GetValueCount(); ++i) out.push_back(key.GetValueAt(i));
    return out;
}

TEST_F(ScriptKeyResponseTest, ItemReadAndSummaryLine) {
    // Items 1 to 5 cover a full item, an item with no values, a value with no brackets, an unknown
    // parameter name, and texts holding percent signs; there is no RESPONSE_ITEM6.
    std::string file = Script("ri.spt",
                              "[S]\nRESPONSE_ITEM3=<ITEM Colour><VALUES red green blue><CORRECT red>\n"
                              "RESPONSE_ITEM1=<ITEM Age>\nRESPONSE_ITEM2=abc\nRESPONSE_ITEM4=<LABEL x>\n"
                              "RESPONSE_ITEM5=<ITEM %s%d><VALUES %n>\n");
    ScriptKeyResponseItem item;
    // Discards what the fixture setup logged, so the next TakeLog holds only this read's summary
    // line.
    TakeLog();
    ASSERT_TRUE(item.ReadKey(file.c_str(), "S", 3));
    EXPECT_EQ(item.GetNumber(), 3);
    EXPECT_EQ(item.GetItem(), "Colour");
    EXPECT_EQ(ValuesOf(item), (std::vector<std::string>{"red", "green", "blue"}));
    EXPECT_EQ(item.GetCorrect(), "red");
    // The summary pads with 24 blanks before the item text and ends every value with "; ", the
    // last one included.
    EXPECT_EQ(TakeLog(),
              Line(std::string("\t@IDS_RESPONSE_ITEM@ n\xB0") + "3 : " + std::string(24, ' ') +
                   "Colour \t| @IDS_RESPONSE_VALUES@ :  red; green; blue;  \t| @IDS_CORRECT_SETTINGS@ : red"));

    // Reading item 1 into the same object must drop the values and correct answer left by item 3;
    // ComposeParams then rebuilds the value with an empty VALUES block and no CORRECT block.
    ASSERT_TRUE(item.ReadKey(file.c_str(), "S", 1));
    EXPECT_TRUE(ValuesOf(item).empty());
    EXPECT_EQ(item.GetCorrect(), "");
    item.ComposeParams();
    EXPECT_EQ(item.GetValue(), "<ITEM Age><VALUES>");

    TakeLog();
    // A value without bracketed parameters still reads as true but leaves the item empty and logs
    // the parameter-count error; only the log's first CR LF line is compared.
    ASSERT_TRUE(item.ReadKey(file.c_str(), "S", 2));
    EXPECT_EQ(item.GetItem(), "");
    std::string log = TakeLog();
    EXPECT_EQ(log.substr(0, log.find("\r\n") + 2), Err("!! @IDS_INCORRECT_NUM_PARAM@ : RESPONSE_ITEM2 !!"));

    // An unknown parameter such as LABEL makes the read fail and logs two lines: the bad parameter
    // name first, then the key name.
    EXPECT_FALSE(item.ReadKey(file.c_str(), "S", 4));
    EXPECT_EQ(TakeLog(), Err("!! @IDS_WRONG_PARAM@ LABEL !!") + Err("!! RESPONSE_ITEM4 : @IDS_WRONG_PARAM@ !!"));

    // Texts of the script are never formats.
    ASSERT_TRUE(item.ReadKey(file.c_str(), "S", 5));
    // The percent sequences must reach the log unchanged, which shows the script text is not used
    // as a format string.
    EXPECT_NE(TakeLog().find("%s%d \t| @IDS_RESPONSE_VALUES@ :  %n; "), std::string::npos);

    // A key number absent from the section makes ReadKey return false.
    EXPECT_FALSE(item.ReadKey(file.c_str(), "S", 6));
}

TEST_F(ScriptKeyResponseTest, ItemComposeCopyWrite) {
    // Built in memory: the constructor's number gives the key name RESPONSE_ITEM2, and after
    // SetCorrect is called with true, GetValue already holds the full composed value.
    ScriptKeyResponseItem item(2);
    item.SetItem("Size", false);
    item.AddValue("S", false);
    item.AddValue("L", false);
    item.SetCorrect("L", true);
    EXPECT_EQ(item.GetValue(), "<ITEM Size><VALUES S L><CORRECT L>");
    ScriptKeyResponseItem copy;
    // Assignment must carry both the number behind the key name and the list of values.
    copy = item;
    EXPECT_EQ(copy.GetKeyName(), "RESPONSE_ITEM2");
    EXPECT_EQ(ValuesOf(copy), ValuesOf(item));
    std::string out = m_dir.file("out.spt");
    ASSERT_TRUE(copy.WriteKey(out.c_str(), "S"));
    // Clears the INI cache so the read-back sees the file on disk rather than an earlier cached
    // copy.
    platform::IniFile::ClearCache();
    EXPECT_EQ(platform::IniFile::GetString(out, "S", "RESPONSE_ITEM2"), "<ITEM Size><VALUES S L><CORRECT L>");
    // Clear keeps the number but empties the item, and WriteKey then refuses to write it.
    item.Clear();
    EXPECT_EQ(item.GetNumber(), 2);
    EXPECT_FALSE(item.WriteKey(out.c_str(), "S"));
}

TEST_F(ScriptKeyResponseTest, StatusMarks) {
    struct Case {
        const char* value;
        int result;
        const char *err, *ok, *xxx, *na;
        const char* composed;
    };
    // Each case gives the key value, ReadKey's result, the four marks after the read, and the
    // value a copy composes. Mark names match regardless of case and are written back in lower
    // case, in the order err, ok, xxx, na. An absent mark keeps its default (err, ok, xxx, na). An
    // unknown mark such as maybe gives -1, while the known marks are still taken. A mark equal to
    // its default is left out of the composed value, so <ok ok> composes to an empty value.
    const Case cases[] = {
        {"<OK yes><Na ->", 1, "err", "yes", "xxx", "-", "<ok yes><na ->"},
        {"<err>", 1, "", "ok", "xxx", "na", "<err>"},
        {"<ok 1><err 0><xxx -><na .>", 1, "0", "1", "-", ".", "<err 0><ok 1><xxx -><na .>"},
        {"<maybe 1><ok y>", -1, "err", "y", "xxx", "na", "<ok y>"},
        {"<ok ok>", 1, "err", "ok", "xxx", "na", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string file = Script("st.spt", std::string("[S]\nRSTATUS_MARK_FORMAT=") + c.value + "\n");
        ScriptKeyResponseStatus key;
        EXPECT_EQ(key.ReadKey(file.c_str(), "S", 0), c.result);
        EXPECT_EQ(key.GetMarkErr(), c.err);
        EXPECT_EQ(key.GetMarkOk(), c.ok);
        EXPECT_EQ(key.GetMarkXxx(), c.xxx);
        EXPECT_EQ(key.GetMarkNa(), c.na);
        // The composed value is read from a copy, so the expected text depends on the copy taking
        // over all four marks.
        ScriptKeyResponseStatus copy(key);
        EXPECT_EQ(copy.GetValue(), c.composed);
    }
}

TEST_F(ScriptKeyResponseTest, StatusLogLines) {
    std::string file = Script("st.spt", "[S]\nRSTATUS_MARK_FORMAT=<OK yes><maybe 1>\n");
    ScriptKeyResponseStatus key;
    TakeLog();
    // With level KEY_UNEXPECTED the read still logs the heading and each recognised mark, then the
    // unknown name in context and a closing key error, and returns -1.
    EXPECT_EQ(key.ReadKey(file.c_str(), "S", KEY_UNEXPECTED), -1);
    EXPECT_EQ(TakeLog(), Line("@IDS_RESPONSE_STATUS_FORMAT@ :") + Line("\t\tok => yes") +
                             Err("!! @IDS_WRONG_PARAM@ 'RSTATUS_MARK_FORMAT=...< ? maybe ?>...' !!") +
                             Err("!! RSTATUS_MARK_FORMAT : @IDS_WRONG_PARAM@ !!"));
    std::string out = m_dir.file("out.spt");
    // A status key left at its defaults writes successfully but puts nothing in the file.
    ScriptKeyResponseStatus defaults;
    EXPECT_TRUE(defaults.WriteKey(out.c_str(), "S"));
    EXPECT_EQ(testsupport::ReadAll(out), "");
}

}  // namespace
