/*
 * Checks the command table and the ExpeCommands helpers built on it. ExpeCommandTable has
 * MAX_EXPE_COMMANDS slots, each with an id, a name and the parameter descriptions the editor
 * shows. FindCommand, GetCommandId and GetCommandName map between ids, names and entries. An
 * ExpeCommands object parses the brace option list that may come before a command name and stores
 * the parsed items, so accessors called without a text read the last parse, while those given a
 * text parse that text first.
 */
#include "ExpeCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Slot order is not id order: NEXT_TRIAL, id 17, sits in slot 15, before NEXT_TRIAL_AUTO, id 16.
// Slots past the 21 commands must be wholly empty, and every slot keeps paramCount within 0 to
// MAX_EXPE_PARAMS.
TEST(ExpeCommandsTable, SlotsHoldTheCommandsInOrderAndTheRestIsEmpty) {
    const std::vector<std::pair<int, const char*>> expected = {
        {1, "REM"},
        {2, "BEGIN"},
        {3, "END"},
        {4, "DISPLAY_TEXT"},
        {5, "DISPLAY_FILEBMP"},
        {6, "CLEAR_SCREEN"},
        {7, "PLAY_SOUND"},
        {8, "WAIT"},
        {9, "GET_INPUT"},
        {10, "START_CHRONO"},
        {11, "INSTRUCTIONS_READ"},
        {12, "SHOW_TEMPLATE"},
        {13, "SHOW_MARK"},
        {14, "REPLACE_STRING"},
        {15, "SHOW_NEXT_TRIAL_MARK"},
        {17, "NEXT_TRIAL"},
        {16, "NEXT_TRIAL_AUTO"},
        {18, "POST_RESPONSES"},
        {19, "GET_RESPONSES"},
        {20, "RESET_SCORE"},
        {21, "FINISHED"},
    };
    for (int slot = 0; slot < MAX_EXPE_COMMANDS; ++slot) {
        SCOPED_TRACE(slot);
        const EXPE_COMMAND& c = ExpeCommandTable[slot];
        if (slot < static_cast<int>(expected.size())) {
            EXPECT_EQ(c.id, expected[static_cast<std::size_t>(slot)].first);
            EXPECT_STREQ(c.name, expected[static_cast<std::size_t>(slot)].second);
        } else {
            EXPECT_EQ(c.id, 0);
            EXPECT_STREQ(c.name, "");
            EXPECT_STREQ(c.listLabel, "");
            EXPECT_EQ(c.paramCount, 0);
        }
        EXPECT_GE(c.paramCount, 0);
        EXPECT_LE(c.paramCount, MAX_EXPE_PARAMS);
    }
}

TEST(ExpeCommandsTable, ParameterDescriptionsForTheEditor) {
    // Slots count from 0 and ids from 1, so slot 6 is PLAY_SOUND, id 7, and FindCommand(7) must
    // return this very entry. Its value parameters are told apart by keyword, and their ext is a
    // single blank, not an empty string.
    const EXPE_COMMAND& sound = ExpeCommandTable[6];
    EXPECT_STREQ(sound.listLabel, "IDS_LISTPLAYSOUND");
    ASSERT_EQ(sound.paramCount, 5);
    EXPECT_EQ(sound.params[0].type, EXPE_PARAM_FILE);
    EXPECT_STREQ(sound.params[0].label, "IDS_PLAYSOUNDNAMEFILE");
    EXPECT_STREQ(sound.params[0].dlgTitle, "IDS_OPENFILE_SOUND");
    EXPECT_STREQ(sound.params[0].ext, "wav");
    EXPECT_STREQ(sound.params[0].keyword, "");
    const char* keywords[] = {"VOLUME", "TIME_BEGIN", "TIME_END", "DURATION"};
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(sound.params[i].type, EXPE_PARAM_VALUE);
        EXPECT_STREQ(sound.params[i].keyword, keywords[i - 1]);
    }
    EXPECT_STREQ(sound.params[1].ext, " ");
    EXPECT_EQ(ExpeCommandTable[5].params[0].type, EXPE_PARAM_COLOR);
    EXPECT_STREQ(ExpeCommandTable[8].params[0].keyword, "DELAY");
    EXPECT_STREQ(ExpeCommandTable[7].params[0].keyword, "");
    EXPECT_STREQ(ExpeCommandTable[3].params[0].ext, "txt");
    EXPECT_STREQ(ExpeCommandTable[4].params[0].ext, "bmp");
    EXPECT_STREQ(ExpeCommandTable[0].listLabel, "IDS_LISTCOMMENTROW");
    EXPECT_STREQ(ExpeCommandTable[1].listLabel, "");
    EXPECT_EQ(ExpeCommands::FindCommand(7), &sound);
    EXPECT_EQ(ExpeCommands::FindCommand(0), nullptr);
    EXPECT_EQ(ExpeCommands::FindCommand(22), nullptr);
}

// GetCommandId drops everything up to the first '}' and then matches exactly, case included. So
// "x}REM" gives 1, a blank after the brace or at the end gives -1, and "{a}{b}WAIT" leaves
// "{b}WAIT", which names nothing.
TEST(ExpeCommandsLookup, NamesAndNumbers) {
    const std::pair<const char*, int> ids[] = {
        {"WAIT", 8},
        {"{ID=1}WAIT", 8},
        {"{ID=1} WAIT", -1},
        {"wait", -1},
        {"WAIT ", -1},
        {"NEXT_TRIAL", 17},
        {"NEXT_TRIAL_AUTO", 16},
        {"FINISHED", 21},
        // The empty slots of the table name nothing: no name is no command.
        {"", -1},
        {"{ID=2}", -1},
        {"UNKNOWN", -1},
        {"x}REM", 1},
        {"{a}{b}WAIT", -1},
    };
    for (const auto& [text, id] : ids) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ExpeCommands::GetCommandId(text), id);
    }
    EXPECT_EQ(ExpeCommands::GetCommandId(nullptr), -1);
    // Names go by id, not by slot, so 17 is NEXT_TRIAL even though it sits in slot 15; ids outside
    // 1 to 21 give an empty string.
    EXPECT_EQ(ExpeCommands::GetCommandName(17), "NEXT_TRIAL");
    EXPECT_EQ(ExpeCommands::GetCommandName(16), "NEXT_TRIAL_AUTO");
    EXPECT_EQ(ExpeCommands::GetCommandName(22), "");
    EXPECT_EQ(ExpeCommands::GetCommandName(0), "");
    EXPECT_EQ(ExpeCommands::GetCommandName(-1), "");
}

struct OptionCase {
    const char* command;
    std::vector<std::string> items;
    bool hasId;
    int id;
    int retriggerable;
};

// An option list needs a '{' before the first '}', so "}x{" and the unclosed "{ID=7" give no
// items, while "{}" gives one empty item. Items are trimmed at their ends, but names match
// exactly, so "ID = 3" and "id=5" set no id. GetId reads the value's leading digits ("12abc" is
// 12, "a=b" is 0), the first ID item wins, and an empty value counts as no id.
TEST(ExpeCommandsOptions, OptionListsParse) {
    const OptionCase cases[] = {
        {"WAIT", {}, false, 0, 0},
        {"}x{", {}, false, 0, 0},
        {"{ID=3,RETRIGGERABLE=1}WAIT", {"ID=3", "RETRIGGERABLE=1"}, true, 3, 1},
        {"{}", {""}, false, 0, 0},
        {"{a,,b}PLAY_SOUND", {"a", "", "b"}, false, 0, 0},
        {"{ ID = 3 }WAIT", {"ID = 3"}, false, 0, 0},
        {"{ID=}WAIT", {"ID="}, false, 0, 0},
        {"{ID=12abc}WAIT", {"ID=12abc"}, true, 12, 0},
        {"{ID=-4, RETRIGGERABLE=0 }WAIT", {"ID=-4", "RETRIGGERABLE=0"}, true, -4, 0},
        {"{RETRIGGERABLE=0}WAIT", {"RETRIGGERABLE=0"}, false, 0, 0},
        {"{id=5}WAIT", {"id=5"}, false, 0, 0},
        {"{ID=1,ID=2}WAIT", {"ID=1", "ID=2"}, true, 1, 0},
        {"{ID=a=b}", {"ID=a=b"}, true, 0, 0},
        {"{ID=7", {}, false, 0, 0},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.command);
        ExpeCommands options;
        EXPECT_EQ(options.ParseParams(c.command), static_cast<int>(c.items.size()));
        ASSERT_EQ(options.GetParamCount(), static_cast<int>(c.items.size()));
        for (int i = 0; i < options.GetParamCount(); ++i)
            EXPECT_EQ(options.GetParam(i), c.items[static_cast<std::size_t>(i)]);
        EXPECT_EQ(options.HasId(c.command), c.hasId);
        EXPECT_EQ(options.GetId(c.command), c.id);
        EXPECT_EQ(options.GetRetriggerable(c.command), c.retriggerable);
    }
}

TEST(ExpeCommandsOptions, ItemsSplitAtTheirFirstEqualsAndTheLastParseIsKept) {
    ExpeCommands options;
    // Each item splits at its first '=' and the parts are not trimmed: "ID = 3" gives the name "ID
    // " and the value " 3". An item without '=' has an empty value, and any index outside the
    // items gives empty strings.
    EXPECT_EQ(options.GetParamCount("{ID, ID = 3 ,X=a=b}WAIT"), 3);
    EXPECT_EQ(options.GetParamName(0), "ID");
    EXPECT_EQ(options.GetParamValue(0), "");
    EXPECT_EQ(options.GetParamName(1), "ID ");
    EXPECT_EQ(options.GetParamValue(1), " 3");
    EXPECT_EQ(options.GetParamName(2), "X");
    EXPECT_EQ(options.GetParamValue(2), "a=b");
    EXPECT_EQ(options.GetParamValueByName("X"), "a=b");
    EXPECT_EQ(options.GetParamValueByName("ID"), "");
    EXPECT_EQ(options.GetParamValueByName(nullptr), "");
    for (int i : {-1, 3, 50}) {
        EXPECT_EQ(options.GetParam(i), "");
        EXPECT_EQ(options.GetParamName(i), "");
        EXPECT_EQ(options.GetParamValue(i), "");
    }

    // Without a text, the items of the last parse.
    options.ParseParams("{ID=7}WAIT");
    EXPECT_EQ(options.GetId(), 7);
    EXPECT_TRUE(options.HasId());
    EXPECT_EQ(options.GetRetriggerable(), 0);
    // Given a text, GetId parses it again and replaces the stored items, so the calls after it see
    // RETRIGGERABLE=2 and no ID.
    EXPECT_EQ(options.GetId("{RETRIGGERABLE=2}WAIT"), 0);
    EXPECT_EQ(options.GetRetriggerable(), 2);
    EXPECT_FALSE(options.HasId());
    EXPECT_EQ(ExpeCommands::Trim(" \t x y \r\n"), "x y");
}

}  // namespace
