/*
 * Tests the trial-events section, which keeps an ordered list of command lines read from its keys.
 * Read walks the keys in file order and stores TITLE and REM in their own fields. It logs each
 * command whose name is unknown or malformed and then returns 0, yet still keeps such lines in the
 * list. Write renumbers commands X10, X20 and on by position, and empty entries leave gaps in the
 * numbering. Commands are edited by position. Each one also has a taken-apart TrialCommand form,
 * and every kind of change must keep that form matching the line text. Copy construction and
 * assignment differ in which of name, title and remark they carry.
 */
#include "ScriptSectionCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibProfile.h"
#include "ScriptLogCapture.h"
#include "TrialCommand.h"

namespace {

// Clears the INI cache first, so the names come from the file as it is now written.
std::vector<std::string> KeyNames(const std::string& file, const char* section) {
    platform::IniFile::ClearCache();
    LibProfile profile(file.c_str(), LibProfile::MODE_READ);
    profile.ReadKeyNames(section);
    std::vector<std::string> names;
    for (int i = 0; i < profile.GetKeyCount(); ++i) names.push_back(profile.GetKeyName(i));
    return names;
}

// Reads a single value back from disk, again past a cleared cache.
std::string ValueInFile(const std::string& file, const char* section, const char* key) {
    platform::IniFile::ClearCache();
    LibProfile profile(file.c_str(), LibProfile::MODE_READ);
    return profile.ReadString(section, key);
}

// Gives the text of each command, empty entries included.
std::vector<std::string> Texts(const ScriptSectionCommands& commands) {
    std::vector<std::string> out;
    for (int i = 0; i < commands.GetCommandCount(); ++i) out.push_back(commands.GetCommandText(i));
    return out;
}

// A command as a runner takes it: number, first parameter, named ones.
std::string Parts(const TrialCommand& command) {
    // Renders the id, the first parameter's text and each named parameter, as in "9 [DELAY 900]
    // DELAY=[900]".
    std::string out = std::to_string(command.id) + " [" + command.first.text + "]";
    for (const auto& [name, text] : command.named) out += " " + name + "=[" + text.text + "]";
    return out;
}

// Every command's taken-apart form against its line as it stands now.
std::vector<std::string> TakenApart(const ScriptSectionCommands& commands) {
    // Uses the form the section keeps for each command.
    std::vector<std::string> out;
    for (int i = 0; i < commands.GetCommandCount(); ++i) out.push_back(Parts(commands.GetTrialCommand(i)));
    return out;
}
// Takes each line apart afresh from its current text, for comparison with the kept form.
std::vector<std::string> FromTheLines(const ScriptSectionCommands& commands) {
    std::vector<std::string> out;
    for (int i = 0; i < commands.GetCommandCount(); ++i) {
        ScriptKeyBase line;
        commands.GetCommand(line, i);
        out.push_back(Parts(TrialCommand::Of(line)));
    }
    return out;
}

// The heading starts the log of every read of the section; kCorrect follows only when no line
// failed.
const std::string kHeading = Line("\n--- @IDS_READING_SECTION@ [TRIAL_EVENTS] ---");
const std::string kCorrect = Line("[TRIAL_EVENTS] : @IDS_CORRECT@");

using CommandsTest = ScriptLogCapture;

// One Read case: a label, the section body, the expected result, the exact log, and the command
// texts that remain.
struct ReadCase {
    const char* name;
    const char* content;
    int result;
    std::string log;
    std::vector<std::string> commands;
};

TEST_F(CommandsTest, ReadChecksEveryCommandName) {
    // X20 written before X10 keeps that order, so keys are not sorted. A lowercase name, or a name
    // followed by a blank, fails the read but stays listed. An empty value is logged as missing
    // and dropped without failing. A key name with a blank is logged as written, then each of its
    // pieces is logged as missing, and the line is dropped. Parameters without a name are logged
    // with the line's head up to the first bracket. Stray text after the name fails the same way.
    const ReadCase cases[] = {
        {"file order, not key order",
         "X20=WAIT<500>\nX10=CLEAR_SCREEN<0x000000>\nX30={ID=3}PLAY_SOUND<#SOUND><VOLUME 80>\n",
         1,
         kHeading + kCorrect,
         {"WAIT<500>", "CLEAR_SCREEN<0x000000>", "{ID=3}PLAY_SOUND<#SOUND><VOLUME 80>"}},
        {"unknown names stay in place",
         "X10=WAIT<1>\nX20=wait<2>\nX30=FINISHED\nX40={ID=1} WAIT\n",
         0,
         kHeading + Err("!! @IDS_SYNTAX_ERROR@ : @IDS_SECTION@ [TRIAL_EVENTS] @IDS_KEY@ X20=wait !!") +
             Err("!! @IDS_SYNTAX_ERROR@ : @IDS_SECTION@ [TRIAL_EVENTS] @IDS_KEY@ X40={ID=1} WAIT !!"),
         {"WAIT<1>", "wait<2>", "FINISHED", "{ID=1} WAIT"}},
        {"empty line skipped",
         "X10=WAIT<1>\nX20=\nX30=END\n",
         1,
         kHeading + Err("!! @IDS_KEY@ X20 @IDS_MISSING@ !!") + kCorrect,
         {"WAIT<1>", "END"}},
        // Its pieces name no key: the line is reported as written and fails
        // the section rather than vanishing.
        {"key name with a blank",
         "X 10=WAIT<1>\nX20=END\n",
         0,
         kHeading + Err("!! @IDS_SYNTAX_ERROR@ : @IDS_SECTION@ [TRIAL_EVENTS] @IDS_KEY@ X 10=WAIT<1> !!") +
             Err("!! @IDS_KEY@ X @IDS_MISSING@ !!") + Err("!! @IDS_KEY@ 10 @IDS_MISSING@ !!"),
         {"END"}},
        {"parameters without a command name",
         "X10=<#WORD>\nX20={ID=2}<DELAY 100>\nX30=END\n",
         0,
         kHeading + Err("!! @IDS_SYNTAX_ERROR@ : @IDS_SECTION@ [TRIAL_EVENTS] @IDS_KEY@ X10= !!") +
             Err("!! @IDS_SYNTAX_ERROR@ : @IDS_SECTION@ [TRIAL_EVENTS] @IDS_KEY@ X20={ID=2} !!"),
         {"<#WORD>", "{ID=2}<DELAY 100>", "END"}},
        {"title and remark are not commands",
         "TITLE=Events\nREM=a note\nX10=WAIT<1>\n",
         1,
         kHeading + Line("@IDS_TITLE@ : Events") + kCorrect,
         {"WAIT<1>"}},
        {"a head with stray text",
         "X10=WAIT 500<1>\n",
         0,
         kHeading + Err("!! @IDS_SYNTAX_ERROR@ : @IDS_SECTION@ [TRIAL_EVENTS] @IDS_KEY@ X10=WAIT 500 !!"),
         {"WAIT 500<1>"}},
    };
    // Gives each case its own file name.
    int n = 0;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file =
            Script("events" + std::to_string(n++) + ".spt", std::string("[TRIAL_EVENTS]\n") + c.content);
        // Discards earlier output so only this read's log is compared.
        TakeLog();
        ScriptSectionCommands events;
        events.SetName("TRIAL_EVENTS");
        EXPECT_EQ(events.Read(file.c_str()), c.result);
        EXPECT_EQ(TakeLog(), c.log);
        EXPECT_EQ(Texts(events), c.commands);
    }

    // The section header exists but has no keys before [OTHER]. This reads as a missing section,
    // returns 0 and leaves the list empty.
    const std::string absent = Script("absent.spt", "[TRIAL_EVENTS]\n[OTHER]\nX10=WAIT\n");
    ScriptSectionCommands events;
    events.SetName("TRIAL_EVENTS");
    TakeLog();
    EXPECT_EQ(events.Read(absent.c_str()), 0);
    EXPECT_EQ(TakeLog(), Err("!! @IDS_SECTION@ [TRIAL_EVENTS] @IDS_MISSING@ !!"));
    EXPECT_EQ(events.GetCommandCount(), 0);
}

TEST_F(CommandsTest, WriteRenumbersAndRoundTrips) {
    // X15 comes last in the file, and %separator% markers let its parameter hold a > that would
    // otherwise close the bracket.
    const std::string source = Script("source.spt",
                                      "[TRIAL_EVENTS]\nTITLE=Events\nREM=note\n"
                                      "X20=WAIT<500>\nX10=CLEAR_SCREEN<0x000000>\n"
                                      "X15=DISPLAY_TEXT<%separator%a>b%separator%>\n");
    ScriptSectionCommands events;
    events.SetName("TRIAL_EVENTS");
    ASSERT_EQ(events.Read(source.c_str()), 1);
    const std::string copy = m_dir.file("copy.spt");
    ASSERT_TRUE(events.Write(copy.c_str()));
    // Write puts TITLE and REM first and numbers the commands by list position in steps of 10,
    // whatever their old keys were.
    EXPECT_EQ(KeyNames(copy, "TRIAL_EVENTS"), (std::vector<std::string>{"TITLE", "REM", "X10", "X20", "X30"}));
    EXPECT_EQ(ValueInFile(copy, "TRIAL_EVENTS", "X10"), "WAIT<500>");
    EXPECT_EQ(ValueInFile(copy, "TRIAL_EVENTS", "X20"), "CLEAR_SCREEN<0x000000>");

    ScriptSectionCommands back;
    back.SetName("TRIAL_EVENTS");
    // Reading the written file gives back the same texts, title and remark, and the third
    // parameter with its > intact.
    ASSERT_EQ(back.Read(copy.c_str()), 1);
    EXPECT_EQ(Texts(back), Texts(events));
    EXPECT_EQ(back.GetTitle(), "Events");
    EXPECT_EQ(back.GetRem(), "note");
    std::string text;
    back.GetCommandFirstParam(text, 2);
    EXPECT_EQ(text, "a>b");
}

TEST_F(CommandsTest, AccessByPositionAndByParameterName) {
    ScriptSectionCommands events;
    events.SetName("TRIAL_EVENTS");
    // AddCommand takes only the name, and parameters are then set by index, so PLAY_SOUND's first
    // parameter here is the bare DURATION.
    events.AddCommand("PLAY_SOUND");
    events.SetCommandParam(0, 0, "DURATION");
    events.SetCommandParam(0, 1, "DURATION 500");
    events.SetCommandParam(0, 2, "VOLUME 80");
    events.AddCommandById(EXPE_CMD_WAIT);
    events.SetCommandParam(1, 0, "#DELAY");
    events.AddCommand("{ID=2}GET_INPUT");

    std::string out = "stale";
    // Lookup by name gives the text after the name, 500 here, even though a bare DURATION comes
    // first.
    EXPECT_TRUE(events.GetCommandParamByName(out, "DURATION", 0));
    EXPECT_EQ(out, "500");
    events.GetCommandParamByName(out, "VOLUME", 0);
    EXPECT_EQ(out, "80");
    // Names match only with the same case, and a failed lookup empties the output rather than
    // leaving the old text.
    events.GetCommandParamByName(out, "volume", 0);
    EXPECT_EQ(out, "");
    events.GetCommandParamByName(out, "DURATION", 1);
    EXPECT_EQ(out, "");
    events.GetCommandFirstParam(out, 1);
    EXPECT_EQ(out, "#DELAY");
    events.GetCommandFirstParam(out, 2);
    EXPECT_EQ(out, "");
    // GetCommandParam returns the whole parameter text, name included; an index past the last
    // parameter gives empty text.
    events.GetCommandParam(out, 0, 2);
    EXPECT_EQ(out, "VOLUME 80");
    events.GetCommandParam(out, 0, 3);
    EXPECT_EQ(out, "");
    EXPECT_EQ(events.GetCommandId(0), EXPE_CMD_PLAY_SOUND);
    EXPECT_EQ(events.GetCommandId(1), EXPE_CMD_WAIT);
    // The {ID=2} prefix does not hide the command name from GetCommandId.
    EXPECT_EQ(events.GetCommandId(2), EXPE_CMD_GET_INPUT);
    EXPECT_EQ(events.GetCommandParamCount(0), 3);
    ScriptKeyBase key;
    // GetCommand fills a key whose value is the composed line, name followed by its bracketed
    // parameters.
    EXPECT_TRUE(events.GetCommand(key, 1));
    EXPECT_EQ(key.GetValue(), "WAIT<#DELAY>");

    // Positions outside the list change nothing and give empty results.
    for (int i : {-1, 3, 50}) {
        SCOPED_TRACE(i);
        out = "stale";
        EXPECT_FALSE(events.GetCommandParam(out, i, 0));
        EXPECT_EQ(out, "");
        EXPECT_FALSE(events.GetCommandFirstParam(out, i));
        EXPECT_FALSE(events.GetCommandParamByName(out, "DURATION", i));
        EXPECT_EQ(events.GetCommandId(i), -1);
        EXPECT_EQ(events.GetCommandParamCount(i), -1);
        EXPECT_EQ(events.GetCommandText(i), "");
        EXPECT_FALSE(events.GetCommand(key, i));
        EXPECT_EQ(key.GetValue(), "");
        EXPECT_FALSE(events.RemoveCommand(i));
        EXPECT_FALSE(events.SetCommandParam(i, 0, "x"));
    }
    EXPECT_EQ(events.GetCommandCount(), 3);

    std::string name;
    // Name and id lookups work both ways against the command table, and an unknown name gives -1.
    events.LookupCommandName(name, 17);
    EXPECT_EQ(name, "NEXT_TRIAL");
    EXPECT_EQ(events.LookupCommandId("NEXT_TRIAL_AUTO"), 16);
    EXPECT_EQ(events.LookupCommandId("nope"), -1);
}

TEST_F(CommandsTest, EditingTheListAndWritingItsGaps) {
    ScriptSectionCommands events;
    events.SetName("TRIAL_EVENTS");
    // Every editor refuses null text and adds nothing.
    EXPECT_FALSE(events.AddCommand(nullptr));
    EXPECT_FALSE(events.SetCommand(0, nullptr));
    EXPECT_FALSE(events.InsertCommand(0, nullptr));
    EXPECT_EQ(events.GetCommandCount(), 0);

    events.AddCommand("BEGIN");
    events.AddCommand("WAIT");
    events.AddCommand("END");
    // SetCommand past the end pads with empty entries up to that position: setting 5 on three
    // commands adds two blanks.
    EXPECT_TRUE(events.SetCommand(5, "FINISHED"));
    EXPECT_EQ(Texts(events), (std::vector<std::string>{"BEGIN", "WAIT", "END", "", "", "FINISHED"}));
    EXPECT_TRUE(events.InsertCommand(1, "START_CHRONO"));
    // After the insert shifts the blanks to positions 4 and 5, removing 4 drops one of them, so
    // one gap remains.
    EXPECT_TRUE(events.RemoveCommand(4));
    EXPECT_EQ(Texts(events), (std::vector<std::string>{"BEGIN", "START_CHRONO", "WAIT", "END", "", "FINISHED"}));
    // Inserting at 8 in a list of six pads two more blanks, giving nine entries.
    EXPECT_TRUE(events.InsertCommand(8, "RESET_SCORE"));
    EXPECT_EQ(events.GetCommandCount(), 9);
    EXPECT_EQ(events.GetCommandText(8), "RESET_SCORE");
    // Negative positions fail for both SetCommand and InsertCommand.
    EXPECT_FALSE(events.SetCommand(-1, "x"));
    EXPECT_FALSE(events.InsertCommand(-1, "x"));

    const std::string file = m_dir.file("gaps.spt");
    EXPECT_TRUE(events.Write(file.c_str()));
    // Empty entries use up a number but write no key: positions 0, 1, 2, 3, 5 and 8 give X10 to
    // X40, X60 and X90.
    EXPECT_EQ(KeyNames(file, "TRIAL_EVENTS"), (std::vector<std::string>{"X10", "X20", "X30", "X40", "X60", "X90"}));
    ScriptSectionCommands back;
    back.SetName("TRIAL_EVENTS");
    // Reading back closes the gaps, leaving only the six commands.
    EXPECT_EQ(back.Read(file.c_str()), 1);
    EXPECT_EQ(Texts(back),
              (std::vector<std::string>{"BEGIN", "START_CHRONO", "WAIT", "END", "FINISHED", "RESET_SCORE"}));
}

// A runner takes each command apart once; every way the list changes (read,
// edit in place, insert, remove, a parameter set, a copy assigned back) must
// leave that form saying what the line says, or a trial runs a stale command.
TEST_F(CommandsTest, TakenApartFormFollowsEveryChange) {
    // Covers a bare DURATION followed by DURATION 500, a #VOL reference, an ID prefix, and a
    // lowercase wait that is not a known command.
    const std::string file = Script("parts.spt",
                                    "[TRIAL_EVENTS]\nX10=PLAY_SOUND<#SOUND><DURATION><DURATION 500><VOLUME #VOL>\n"
                                    "X20={ID=2}GET_INPUT<DELAY 900>\nX30=wait<5>\n");
    ScriptSectionCommands events;
    events.SetName("TRIAL_EVENTS");
    events.Read(file.c_str());
    // Each parameter is keyed by its first word, with the rest as its text, and a lone word
    // becomes a name with empty text; wait is unknown, so its id is -1.
    EXPECT_EQ(TakenApart(events), (std::vector<std::string>{"7 [#SOUND] #SOUND=[] DURATION=[500] VOLUME=[#VOL]",
                                                            "9 [DELAY 900] DELAY=[900]", "-1 [5] 5=[]"}));
    // A #name reference keeps the name without the # and is marked as a reference; here it reports
    // column -1, while the numeric #3 below gets column 2.
    EXPECT_EQ(events.GetTrialCommand(0).Named("VOLUME").column, -1);
    EXPECT_EQ(events.GetTrialCommand(0).Named("VOLUME").name, "VOL");
    EXPECT_TRUE(events.GetTrialCommand(0).Named("VOLUME").reference);
    EXPECT_FALSE(events.GetTrialCommand(1).Named("DELAY").reference);
    // Positions outside the list give id -1 and an empty first parameter.
    EXPECT_EQ(events.GetTrialCommand(3).id, -1);  // outside the list
    EXPECT_EQ(events.GetTrialCommand(-1).first.text, "");

    // SetCommand and then SetCommandParam must each refresh the kept form.
    events.SetCommand(2, "WAIT");
    events.SetCommandParam(2, 0, "#3");
    EXPECT_EQ(TakenApart(events)[2], "8 [#3] #3=[]");
    EXPECT_EQ(events.GetTrialCommand(2).first.column, 2);
    events.SetCommandParam(1, 0, "DELAY #2");
    events.InsertCommand(0, "DISPLAY_TEXT");
    events.SetCommandParam(0, 0, "#WORD");
    events.RemoveCommand(1);
    // After a parameter set, an insert that shifts every position, and a remove, the kept forms
    // must still match the lines position by position.
    EXPECT_EQ(TakenApart(events), FromTheLines(events));
    EXPECT_EQ(TakenApart(events),
              (std::vector<std::string>{"4 [#WORD] #WORD=[]", "9 [DELAY #2] DELAY=[#2]", "8 [#3] #3=[]"}));

    // Copy construction must carry the kept forms too.
    ScriptSectionCommands copy(events);
    EXPECT_EQ(TakenApart(copy), TakenApart(events));
    copy.SetCommand(4, "CLEAR_SCREEN");
    copy.SetCommandParam(4, 0, "0x00FF00");
    // The copy was padded to five entries by SetCommand(4); assigning it back must rebuild a form
    // for every entry, blank included.
    events = copy;
    EXPECT_EQ(TakenApart(events), FromTheLines(events));
    EXPECT_EQ(TakenApart(events)[3], "-1 []");  // the gap SetCommand left: no command
    EXPECT_EQ(TakenApart(events)[4], "6 [0x00FF00] 0x00FF00=[]");
}

TEST_F(CommandsTest, CopyTakesCommandsAndAssignmentKeepsTheTargetName) {
    const std::string file = Script("named.spt", "[TRIAL_EVENTS]\nTITLE=t\nREM=r\nX10=WAIT<1>\n");
    ScriptSectionCommands events;
    events.SetName("TRIAL_EVENTS");
    ASSERT_EQ(events.Read(file.c_str()), 1);

    // Copy construction takes only the commands, so the copy's name and title come out empty.
    ScriptSectionCommands copy(events);
    EXPECT_EQ(copy.GetName(), "");
    EXPECT_EQ(copy.GetTitle(), "");
    EXPECT_EQ(Texts(copy), std::vector<std::string>{"WAIT<1>"});
    copy.SetCommandParam(0, 0, "2");
    copy.AddCommand("END");
    copy.SetName("OTHER");

    // Assignment takes the commands but keeps the target's own name, title and remark.
    events = copy;
    EXPECT_EQ(events.GetName(), "TRIAL_EVENTS");
    EXPECT_EQ(events.GetTitle(), "t");
    EXPECT_EQ(events.GetRem(), "r");
    EXPECT_EQ(Texts(events), (std::vector<std::string>{"WAIT<2>", "END"}));

    // Reset empties the commands and the title but keeps the section name.
    events.Reset();
    EXPECT_EQ(events.GetCommandCount(), 0);
    EXPECT_EQ(events.GetTitle(), "");
    EXPECT_EQ(events.GetName(), "TRIAL_EVENTS");
}

}  // namespace
