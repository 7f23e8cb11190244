/*
 * Tests ScriptKeyFeedback, which reads one of the feedback keys chosen by kind and sorts the items
 * of POSITIVE, NEGATIVE and NO_RESPONSE parameters into three lists addressed by LIST_ flags. The
 * tests cover the lists after reading, logged rejections, adding and composing items, and when
 * WriteKey writes the text as read rather than composing it from the lists.
 */
#include "ScriptKeyFeedback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScriptLogCapture.h"

namespace {

using ScriptKeyFeedbackTest = ScriptLogCapture;

// Lists the items of one list in order.
std::vector<std::string> Items(const ScriptKeyFeedback& key, int list) {
    std::vector<std::string> out;
    for (int i = 0; i < key.GetItemCount(list); ++i) out.push_back(key.GetItem(list, i));
    return out;
}

using V = std::vector<std::string>;

TEST_F(ScriptKeyFeedbackTest, ListsFromParameters) {
    struct Case {
        const char* value;
        int result;
        V positive, negative, noResponse;
    };
    // Items are the single-blank-separated words of a value; repeated names append to the same
    // list, and a double blank ends the list, so 'a  b' keeps only 'a'. Names are case-sensitive,
    // and an unknown name or a value without parameters fails the read while other parameters
    // still fill their lists.
    const Case cases[] = {
        {"<POSITIVE Good><NEGATIVE Wrong>", 1, {"Good"}, {"Wrong"}, {}},
        {"<POSITIVE a b><POSITIVE c>", 1, {"a", "b", "c"}, {}, {}},
        {"<POSITIVE a  b>", 1, {"a"}, {}, {}},
        {"<POSITIVE>", 1, {}, {}, {}},
        {"<NO_RESPONSE late.wav>", 1, {}, {}, {"late.wav"}},
        {"<GOOD a><NEGATIVE x>", -1, {}, {"x"}, {}},
        {"<positive a>", -1, {}, {}, {}},
        {"good.wav", -1, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string file = Script("fb.spt", std::string("[S]\nTEXT_FEEDBACK=") + c.value + "\n");
        ScriptKeyFeedback key;
        EXPECT_EQ(key.ReadKey(file.c_str(), "S", 0, FEEDBACK_TEXT), c.result);
        EXPECT_EQ(Items(key, LIST_POSITIVE), c.positive);
        EXPECT_EQ(Items(key, LIST_NEGATIVE), c.negative);
        EXPECT_EQ(Items(key, LIST_NO_RESPONSE), c.noResponse);
    }
}

TEST_F(ScriptKeyFeedbackTest, RejectedNamesAreLogged) {
    // A rejected name is logged with the parameter, then the summary; a value without parameters
    // logs only a zero count.
    std::string file = Script("fb.spt", "[S]\nSOUND_FEEDBACK=<GOOD a>\nDISPLAY_FEEDBACK=x\n");
    ScriptKeyFeedback key;
    TakeLog();
    EXPECT_EQ(key.ReadKey(file.c_str(), "S", 0, FEEDBACK_SOUND), -1);
    EXPECT_EQ(TakeLog(), Err("!! @IDS_WRONG_PARAM@ 'SOUND_FEEDBACK=...< ? GOOD ?>...' !!") +
                             Err("!! SOUND_FEEDBACK : @IDS_WRONG_PARAM@ !!"));
    EXPECT_EQ(key.ReadKey(file.c_str(), "S", 0, FEEDBACK_DISPLAY), -1);
    EXPECT_EQ(TakeLog(), Err("!! DISPLAY_FEEDBACK : @IDS_INCORRECT_NUM_PARAM@ (0) !!"));
}

TEST_F(ScriptKeyFeedbackTest, ItemsComposeAndCopy) {
    ScriptKeyFeedback key;
    key.SetKind(FEEDBACK_SOUND);
    // OR-ed flags add the item to several lists in one call, and composing lists POSITIVE,
    // NEGATIVE, NO_RESPONSE in that order.
    EXPECT_TRUE(key.AddItem(LIST_POSITIVE | LIST_NO_RESPONSE, "x", true));
    EXPECT_EQ(key.GetValue(), "<POSITIVE x><NO_RESPONSE x>");
    // A flag outside the three lists gives count -1 and an empty item.
    EXPECT_EQ(key.GetItemCount(8), -1);
    EXPECT_EQ(key.GetItemCount(LIST_POSITIVE | LIST_NEGATIVE), 1);
    EXPECT_EQ(key.GetItem(8, 0), "");
    key.AddItem(LIST_NEGATIVE, "a b", false);
    ScriptKeyFeedback copy(key);
    EXPECT_EQ(copy.GetValue(), "<POSITIVE x><NEGATIVE a b><NO_RESPONSE x>");
    EXPECT_EQ(copy.GetKeyName(), "SOUND_FEEDBACK");

    // An item with a blank is written as two words and reads back as two items.
    std::string out = m_dir.file("out.spt");
    ASSERT_TRUE(copy.WriteKey(out.c_str(), "S", FEEDBACK_SOUND));
    ScriptKeyFeedback back;
    ASSERT_EQ(back.ReadKey(out.c_str(), "S", 0, FEEDBACK_SOUND), 1);
    EXPECT_EQ(Items(back, LIST_NEGATIVE), (V{"a", "b"}));

    ScriptKeyFeedback empty;
    // With no items WriteKey returns false and no line is written.
    EXPECT_FALSE(empty.WriteKey(out.c_str(), "S", FEEDBACK_TEXT));
    platform::IniFile::ClearCache();
    std::string value;
    EXPECT_FALSE(platform::IniFile::ReadString(out, "S", "TEXT_FEEDBACK", value));
}

// A key whose lists name no item is written back as read while nothing
// changed it; an edit writes it from its lists again.
TEST_F(ScriptKeyFeedbackTest, AKeyNamingNoItemIsWrittenAsReadUntilChanged) {
    struct Case {
        const char* name;
        const char* value;
        std::function<void(ScriptKeyFeedback&)> edit;
        bool written;
        const char* line;  // the value written
    };
    // A value whose lists hold no item, even unclosed or with items lost after a double blank, is
    // written as read and survives copy and assignment. Clear drops it, so nothing is written and
    // HoldsNothing is true. Adding an item, or copying a key that holds items, writes from the
    // lists, so the empty NEGATIVE is not written.
    const Case cases[] = {
        {"unchanged", "<POSITIVE", [](ScriptKeyFeedback&) {}, true, "<POSITIVE"},
        {"an empty list closed", "<NEGATIVE>", [](ScriptKeyFeedback&) {}, true, "<NEGATIVE>"},
        {"copied as the editor's groups are", "<POSITIVE",
         [](ScriptKeyFeedback& key) {
             ScriptKeyFeedback copy(key);
             key = copy;
         },
         true, "<POSITIVE"},
        {"cleared", "<POSITIVE", [](ScriptKeyFeedback& key) { key.Clear(); }, false, ""},
        {"given an item", "<POSITIVE", [](ScriptKeyFeedback& key) { key.AddItem(LIST_NEGATIVE, "no.wav", true); }, true,
         "<NEGATIVE no.wav>"},
        {"two blanks end the list before its item", "<POSITIVE  a.wav >", [](ScriptKeyFeedback&) {}, true,
         "<POSITIVE  a.wav >"},
        {"a key with items, copied", "<POSITIVE a.wav><NEGATIVE>",
         [](ScriptKeyFeedback& key) {
             ScriptKeyFeedback copy(key);
             key = copy;
         },
         true, "<POSITIVE a.wav>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Script("fb.spt", std::string("[S]\nSOUND_FEEDBACK=") + c.value + "\n");
        ScriptKeyFeedback key;
        ASSERT_EQ(key.ReadKey(file.c_str(), "S", 0, FEEDBACK_SOUND), 1);
        c.edit(key);
        const std::string out = m_dir.file("out.spt");
        // The old output is removed so the read below shows whether this write made a line.
        std::filesystem::remove(out);
        EXPECT_EQ(key.HoldsNothing(), !c.written);
        EXPECT_EQ(key.WriteKey(out.c_str(), "S", FEEDBACK_SOUND), c.written);
        platform::IniFile::ClearCache();
        std::string value;
        EXPECT_EQ(platform::IniFile::ReadString(out, "S", "SOUND_FEEDBACK", value), c.written);
        EXPECT_EQ(value, c.line);
    }
}

}  // namespace
