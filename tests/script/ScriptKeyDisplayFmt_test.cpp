/*
 * Tests ScriptKeyDisplayFmt, which reads one of four format keys chosen by a display kind and
 * fills file, font, size, colour and position fields from its parameters. The Fields helper
 * records every getter at once, with a flag per colour because the key reports whether a colour
 * was set at all. Further tests cover the static helpers that parse and format positions and
 * colours, composing the value from fields after a source is set, writing colours in file byte
 * order, and copying.
 */
#include "ScriptKeyDisplayFmt.h"

#include <gtest/gtest.h>

#include <string>

#include "ScriptLogCapture.h"

namespace {

using ScriptKeyDisplayFmtTest = ScriptLogCapture;

// Defaults match what the getters leave behind when a field was never set, since they leave their
// outputs untouched then.
struct Fields {
    std::string file, font;
    int size = 0;
    bool bkSet = false;
    COLORREF bk = 0;
    bool txtSet = false;
    COLORREF txt = 0;
    int position = 0;
};

Fields FieldsOf(const ScriptKeyDisplayFmt& key) {
    Fields f;
    key.GetFile(f.file);
    key.GetFont(f.font);
    key.GetSize(f.size);
    f.bkSet = key.GetBkColor(f.bk);
    f.txtSet = key.GetTxtColor(f.txt);
    key.GetPosition(f.position);
    return f;
}

TEST_F(ScriptKeyDisplayFmtTest, ParametersFillTheFields) {
    struct Case {
        int kind;
        const char* value;
        int result;
        Fields fields;
    };
    // A bare file name is accepted only for instruction and final message kinds; the image kind
    // accepts FONT but keeps no font. Colours come out swapped (0x0000ff gives 0xff0000), position
    // words combine by '|' or blank ('Left|Top' is 17, 'Top Bottom' 48), a later FONT wins and an
    // unparsable size stays 0. Unknown names, a bare file for text, a FONT without value or no
    // parameters give -1, and fields read before the bad parameter (SIZE 12) stay.
    const Case cases[] = {
        {DISPLAY_INSTRUCTION, "<intro.txt><FONT Arial>", 1, {"intro.txt", "Arial"}},
        {DISPLAY_INSTRUCTION, "<FONT Arial><SIZE 18>", 1, {"", "Arial", 18}},
        {DISPLAY_IMAGE,
         "<FONT Arial><BKCOLOR 0x0000ff><POSITION Left|Top>",
         1,
         {"", "", 0, true, 0xff0000, false, 0, 17}},
        {DISPLAY_TEXT, "<POSITION right>", 1, {"", "", 0, false, 0, false, 0, POS_RIGHT}},
        {DISPLAY_TEXT, "<POSITION Top Bottom>", 1, {"", "", 0, false, 0, false, 0, 48}},
        {DISPLAY_TEXT, "<TXTCOLOR 0x112233><SIZE abc>", 1, {"", "", 0, false, 0, true, 0x332211, 0}},
        {DISPLAY_FINAL_MESSAGE, "<bye.txt><FONT A><FONT B>", 1, {"bye.txt", "B"}},
        {DISPLAY_TEXT, "<intro.txt><FONT Arial>", -1, {}},
        {DISPLAY_TEXT, "<COLOR 0xffffff>", -1, {}},
        {DISPLAY_TEXT, "<SIZE 12><FONT>", -1, {"", "", 12}},
        {DISPLAY_TEXT, "head only", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Every kind's key gets the same value, so the kind alone decides which line is read.
        std::string file =
            Script("fmt.spt", std::string("[S]\nINSTRUCTION_FORMAT=") + c.value + "\nFINAL_MESSAGE_FORMAT=" + c.value +
                                  "\nTEXT_FORMAT=" + c.value + "\nIMAGE_FORMAT=" + c.value + "\n");
        ScriptKeyDisplayFmt key;
        EXPECT_EQ(key.ReadKey(file.c_str(), "S", 0, c.kind), c.result);
        Fields f = FieldsOf(key);
        EXPECT_EQ(f.file, c.fields.file);
        EXPECT_EQ(f.font, c.fields.font);
        EXPECT_EQ(f.size, c.fields.size);
        EXPECT_EQ(f.bkSet, c.fields.bkSet);
        EXPECT_EQ(f.bk, c.fields.bk);
        EXPECT_EQ(f.txtSet, c.fields.txtSet);
        EXPECT_EQ(f.txt, c.fields.txt);
        EXPECT_EQ(f.position, c.fields.position);
    }
}

// A good read logs a heading and one tabbed line per field, size in points and position as words
// with its number. Failures log the offending parameter and then a wrong-parameter summary, or
// only a zero-count line when the value has no parameter.
TEST_F(ScriptKeyDisplayFmtTest, LogLines) {
    std::string file = Script("fmt.spt",
                              "[S]\nINSTRUCTION_FORMAT=<intro.txt><FONT Arial><SIZE 20><BKCOLOR 0x000000>"
                              "<TXTCOLOR 0xffffff><POSITION HCenter|VCenter>\n"
                              "TEXT_FORMAT=<intro.txt><FONT Arial>\nIMAGE_FORMAT=<COLOR 0xffffff>\n"
                              "FINAL_MESSAGE_FORMAT=x\n");
    ScriptKeyDisplayFmt key;
    TakeLog();
    ASSERT_EQ(key.ReadKey(file.c_str(), "S", 0, DISPLAY_INSTRUCTION), 1);
    EXPECT_EQ(TakeLog(), Line("@IDS_SUBJECT_INSTRUCTION@ :") + Line("\t\t@IDS_FILE@ : intro.txt") +
                             Line("\t\t@IDS_FONT@ : Arial") + Line("\t\t@IDS_FONT@ : 20 pt") +
                             Line("\t\t@IDS_BKCOLOR@ : 0x000000") + Line("\t\t@IDS_TXTCOLOR@ : 0xffffff") +
                             Line("\t\t@IDS_TXTPOSITION@ : HCenter|VCenter (68)"));
    ASSERT_EQ(key.ReadKey(file.c_str(), "S", 0, DISPLAY_TEXT), -1);
    EXPECT_EQ(TakeLog(), Line("@IDS_TEXT_FORMAT@ :") +
                             Err("!! @IDS_EMPTY_PARAM@ 'TEXT_FORMAT=...<intro.txt ?>...' !!") +
                             Err("!! TEXT_FORMAT : @IDS_WRONG_PARAM@ !!"));
    ASSERT_EQ(key.ReadKey(file.c_str(), "S", 0, DISPLAY_IMAGE), -1);
    EXPECT_EQ(TakeLog(), Line("@IDS_IMAGE_FORMAT@ :") +
                             Err("!! @IDS_WRONG_PARAM@ 'IMAGE_FORMAT=...<COLOR 0xffffff>...' !!") +
                             Err("!! IMAGE_FORMAT : @IDS_WRONG_PARAM@ !!"));
    ASSERT_EQ(key.ReadKey(file.c_str(), "S", 0, DISPLAY_FINAL_MESSAGE), -1);
    EXPECT_EQ(TakeLog(),
              Line("@IDS_FINAL_MESSAGE@ :") + Err("!! FINAL_MESSAGE_FORMAT : @IDS_INCORRECT_NUM_PARAM@ (0) !!"));
}

// A second ReadKey forgets fields from the first, so the colour read in A is unset after B. A
// getter for an unset field returns false and leaves its argument untouched, and size 0 counts as
// unset.
TEST_F(ScriptKeyDisplayFmtTest, ReadingAgainForgetsEarlierFields) {
    std::string file = Script("fmt.spt", "[A]\nTEXT_FORMAT=<BKCOLOR 0x00ff00>\n[B]\nTEXT_FORMAT=<SIZE 10>\n");
    ScriptKeyDisplayFmt key;
    ASSERT_EQ(key.ReadKey(file.c_str(), "A", 0, DISPLAY_TEXT), 1);
    ASSERT_EQ(key.ReadKey(file.c_str(), "B", 0, DISPLAY_TEXT), 1);
    COLORREF color = 7;
    EXPECT_FALSE(key.GetBkColor(color));
    EXPECT_EQ(color, 7u);
    int size = 99;
    key.SetSize(0);
    EXPECT_FALSE(key.GetSize(size));
    EXPECT_EQ(size, 99);
}

// 'TopLeft' matches both words with no separator, and in 'left right' only POS_LEFT is kept.
// FormatPosition writes the horizontal word, '|' and the vertical word, leaving a side empty when
// that part is zero. ParseColor swaps bytes the way FormatColor does, and text without a number
// gives 0.
TEST_F(ScriptKeyDisplayFmtTest, PositionWordsAndColours) {
    EXPECT_EQ(ScriptKeyDisplayFmt::ParsePosition("Right|Top"), 18);
    EXPECT_EQ(ScriptKeyDisplayFmt::ParsePosition("TopLeft"), 17);
    EXPECT_EQ(ScriptKeyDisplayFmt::ParsePosition("left right"), POS_LEFT);
    EXPECT_EQ(ScriptKeyDisplayFmt::ParsePosition("nowhere"), 0);
    EXPECT_EQ(ScriptKeyDisplayFmt::FormatPosition(68), "HCenter|VCenter");
    EXPECT_EQ(ScriptKeyDisplayFmt::FormatPosition(1), "Left|");
    EXPECT_EQ(ScriptKeyDisplayFmt::FormatPosition(48), "|Top");
    EXPECT_EQ(ScriptKeyDisplayFmt::ParseColor("0x0000ff"), 0xff0000u);
    EXPECT_EQ(ScriptKeyDisplayFmt::ParseColor("0x123456"), 0x563412u);
    EXPECT_EQ(ScriptKeyDisplayFmt::ParseColor("255"), 0xff0000u);
    EXPECT_EQ(ScriptKeyDisplayFmt::ParseColor("none"), 0u);
}

TEST_F(ScriptKeyDisplayFmtTest, ComposeWritesOnlyWhatWasSet) {
    ScriptKeyDisplayFmt key;
    key.SetKind(DISPLAY_TEXT);
    key.SetFont("Arial");
    key.SetPosition(68);
    // Without a source neither colours nor the position are composed.
    EXPECT_EQ(key.GetValue(), "<FONT Arial>");
    key.SetSource(SOURCE_COMMON);
    key.ComposeParams();
    // No colour was ever given: none is invented.
    EXPECT_EQ(key.GetValue(), "<FONT Arial><POSITION HCenter|VCenter>");
    // Setting a colour recomposes the value at once and keeps the colour as given; the byte swap
    // happens only on writing.
    key.SetTxtColor(0x0000ff);
    EXPECT_EQ(key.GetValue(), "<FONT Arial><TXTCOLOR 0x0000ff><POSITION HCenter|VCenter>");
}

// WriteKey swaps colours into file byte order, so 0x0000ff is stored as 0xff0000, and reading back
// swaps again to the values set. Both kinds go to one file under their own key names.
TEST_F(ScriptKeyDisplayFmtTest, WriteTurnsColoursToFileOrder) {
    std::string out = m_dir.file("out.spt");
    ScriptKeyDisplayFmt image;
    image.SetKind(DISPLAY_IMAGE);
    image.SetSource(SOURCE_GROUP);
    image.SetBkColor(0x0000ff);
    image.SetPosition(68);
    ASSERT_TRUE(image.WriteKey(out.c_str(), "S", DISPLAY_IMAGE));

    ScriptKeyDisplayFmt text;
    text.SetKind(DISPLAY_TEXT);
    text.SetSource(SOURCE_GROUP);
    text.SetBkColor(0x123456);
    text.SetTxtColor(0xabcdef);
    ASSERT_TRUE(text.WriteKey(out.c_str(), "S", DISPLAY_TEXT));
    platform::IniFile::ClearCache();
    EXPECT_EQ(platform::IniFile::GetString(out, "S", "IMAGE_FORMAT"), "<BKCOLOR 0xff0000><POSITION HCenter|VCenter>");
    EXPECT_EQ(platform::IniFile::GetString(out, "S", "TEXT_FORMAT"), "<BKCOLOR 0x563412><TXTCOLOR 0xefcdab>");

    // Read back, the colours are the ones set.
    ScriptKeyDisplayFmt back;
    ASSERT_EQ(back.ReadKey(out.c_str(), "S", 0, DISPLAY_TEXT), 1);
    COLORREF bk = 0, txt = 0;
    ASSERT_TRUE(back.GetBkColor(bk));
    ASSERT_TRUE(back.GetTxtColor(txt));
    EXPECT_EQ(bk, 0x123456u);
    EXPECT_EQ(txt, 0xabcdefu);
}

// Copy and assignment keep the kind, the source and the fields read; colours never set stay unset
// and so are not composed.
TEST_F(ScriptKeyDisplayFmtTest, CopyKeepsSetFieldsAndUnsetColours) {
    std::string file = Script("fmt.spt", "[S]\nFINAL_MESSAGE_FORMAT=<final.txt><SIZE 24>\n");
    ScriptKeyDisplayFmt key;
    ASSERT_EQ(key.ReadKey(file.c_str(), "S", 0, DISPLAY_FINAL_MESSAGE), 1);
    key.SetSource(SOURCE_GROUP);
    ScriptKeyDisplayFmt copy(key);
    EXPECT_EQ(copy.GetKind(), DISPLAY_FINAL_MESSAGE);
    EXPECT_TRUE(copy.IsBkColorUnset());
    EXPECT_TRUE(copy.IsTxtColorUnset());
    EXPECT_EQ(copy.GetValue(), "<final.txt><SIZE 24>");
    ScriptKeyDisplayFmt assigned;
    assigned = key;
    EXPECT_EQ(assigned.GetValue(), "<final.txt><SIZE 24>");
    int source = 0;
    ASSERT_TRUE(assigned.GetSource(source));
    EXPECT_EQ(source, SOURCE_GROUP);
}

}  // namespace
