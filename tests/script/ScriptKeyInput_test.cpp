/*
 * Tests ScriptKeyInput, which reads the INPUT key into records pairing a category, the first word
 * of a parameter, with each key name after it. Key names must start with upper-case CK_, VK_ or
 * BK_. Cases compare (category, key name) pairs in reading order and the lines logged while
 * reading.
 */
#include "ScriptKeyInput.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ScriptLogCapture.h"

namespace {

using ScriptKeyInputTest = ScriptLogCapture;
using Records = std::vector<std::pair<std::string, std::string>>;

Records RecordsOf(const ScriptKeyInput& key) {
    Records out;
    for (int i = 0; i < key.GetChoiceKeyCount(); ++i)
        out.emplace_back(key.GetChoiceCategory(i), key.GetChoiceKeyName(i));
    return out;
}

TEST_F(ScriptKeyInputTest, RecordsFromParameters) {
    struct Case {
        const char* value;
        int result;
        Records records;
    };
    // A double blank ends the key names, one key may appear under two categories, and a bad prefix
    // or a category without keys fails with -1 while valid parameters keep their records.
    const Case cases[] = {
        {"<LEFT VK_LSHIFT BK_01><RIGHT VK_RSHIFT BK_02>",
         1,
         {{"LEFT", "VK_LSHIFT"}, {"LEFT", "BK_01"}, {"RIGHT", "VK_RSHIFT"}, {"RIGHT", "BK_02"}}},
        {"<LEFT CK_1  CK_2>", 1, {{"LEFT", "CK_1"}}},
        {"<YES CK_Y><NO CK_N CK_Y>", 1, {{"YES", "CK_Y"}, {"NO", "CK_N"}, {"NO", "CK_Y"}}},
        {"<LEFT vk_lshift>", -1, {}},
        {"<LEFT BX_1><RIGHT CK_R>", -1, {{"RIGHT", "CK_R"}}},
        {"<LEFT>", -1, {}},
        {"LEFT", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string file = Script("in.spt", std::string("[S]\nINPUT=") + c.value + "\n");
        ScriptKeyInput key;
        EXPECT_EQ(key.ReadKey(file.c_str(), "S", 0), c.result);
        EXPECT_EQ(RecordsOf(key), c.records);
    }
}

// The log echoes the raw value and the category count, then each category with its key names, each
// followed by a tab. Errors name the bad key or the empty parameter, and a wrong-parameter summary
// follows.
TEST_F(ScriptKeyInputTest, LogLines) {
    std::string file = Script("in.spt",
                              "[A]\nINPUT=<LEFT VK_LSHIFT BK_01><RIGHT CK_R>\n[B]\nINPUT=<LEFT vk_x>\n"
                              "[C]\nINPUT=<LEFT>\n");
    ScriptKeyInput key;
    TakeLog();
    ASSERT_EQ(key.ReadKey(file.c_str(), "A", 0), 1);
    EXPECT_EQ(TakeLog(), Line("@IDS_INPUT_SETTINGS@ : <LEFT VK_LSHIFT BK_01><RIGHT CK_R>") +
                             Line("\t@IDS_CATEGORY_COUNT@ : 2") + Line("\tLEFT => VK_LSHIFT\tBK_01\t") +
                             Line("\tRIGHT => CK_R\t"));
    ASSERT_EQ(key.ReadKey(file.c_str(), "B", 0), -1);
    EXPECT_EQ(TakeLog(),
              Line("@IDS_INPUT_SETTINGS@ : <LEFT vk_x>") + Line("\t@IDS_CATEGORY_COUNT@ : 1") +
                  Err("!! INPUT : @IDS_UNKNOWN_INPUT_KEY@ 'vk_x' (@IDS_INPUT_KEY_FORMAT@ CK_..., VK_..., BK_...) !!") +
                  Err("!! INPUT : @IDS_WRONG_PARAM@ !!"));
    ASSERT_EQ(key.ReadKey(file.c_str(), "C", 0), -1);
    EXPECT_EQ(TakeLog(), Line("@IDS_INPUT_SETTINGS@ : <LEFT>") + Line("\t@IDS_CATEGORY_COUNT@ : 1") +
                             Err("!! @IDS_EMPTY_PARAM@ 'INPUT=...<LEFT ?>...' !!") +
                             Err("!! INPUT : @IDS_WRONG_PARAM@ !!"));
}

TEST_F(ScriptKeyInputTest, AddComposeLookUp) {
    ScriptKeyInput key;
    // AddChoiceKey removes blanks, so 'A B' becomes 'AB'; later keys for the same category join
    // its parameter when composing; a key without a known prefix is refused. Lookup by key name is
    // case-sensitive, and an index outside the records gives empty text.
    EXPECT_TRUE(key.AddChoiceKey("A B", "CK_ x", true));
    EXPECT_EQ(RecordsOf(key), (Records{{"AB", "CK_x"}}));
    key.Clear();
    key.AddChoiceKey("A", "CK_1", false);
    key.AddChoiceKey("B", "CK_2", false);
    key.AddChoiceKey("A", "CK_3", true);
    EXPECT_FALSE(key.AddChoiceKey("A", "XK_3", true));
    EXPECT_EQ(key.GetValue(), "<A CK_1 CK_3><B CK_2>");
    EXPECT_EQ(key.GetCategoryOfKey("CK_3"), "A");
    EXPECT_EQ(key.GetCategoryOfKey("ck_3"), "");
    EXPECT_EQ(key.GetCategoryOfKey("VK_SPACE"), "");
    EXPECT_EQ(key.GetChoiceKeyName(9), "");

    // Texts too long for the record are cut to fit.
    key.AddChoiceKey(std::string(80, 'c').c_str(), ("VK_" + std::string(40, 'k')).c_str(), false);
    EXPECT_EQ(key.GetChoiceCategory(3).size(), 63u);
    EXPECT_EQ(key.GetChoiceKeyName(3).size(), 31u);

    ScriptKeyInput copy;
    copy = key;
    EXPECT_EQ(RecordsOf(copy), RecordsOf(key));

    std::string out = m_dir.file("out.spt");
    ScriptKeyInput empty;
    // An empty key writes nothing: WriteKey returns false and the file holds no text.
    EXPECT_FALSE(empty.WriteKey(out.c_str(), "S"));
    EXPECT_EQ(testsupport::ReadAll(out), "");
}

}  // namespace
