/*
 * Checks EventDisplay's lookups into its command table: by command number, by slot position and by
 * translated list label through LibResourceString. Each test builds its own LibResourceString and
 * EventDisplay. GetLastValue and GetLastParamType report what the previous lookup found, and text
 * results are raw char pointers that Text() turns into strings.
 */
#include "EventDisplay.h"

#include <gtest/gtest.h>

#include <string>

#include "LibResourceString.h"
#include "TestSupport.h"

namespace {

// Maps null to a visible marker, so EXPECT_EQ can compare a missing text without reading through a
// null pointer.
std::string Text(const char* p) { return p ? p : "<null>"; }

TEST(EventDisplay, LookupsByNumberReadTheCommandTable) {
    LibResourceString strings;
    EventDisplay events(&strings);
    // GetLastValue repeats the count just returned; parameter 0 of command 7 has an empty keyword,
    // while parameter 1 has VOLUME.
    EXPECT_EQ(events.GetParamCount(7), 5);
    EXPECT_EQ(events.GetLastValue(), 5);
    EXPECT_EQ(Text(events.GetParamKeyword(7, 1)), "VOLUME");
    EXPECT_EQ(Text(events.GetParamExtension(7, 1)), " ");
    EXPECT_EQ(Text(events.GetParamKeyword(7, 0)), "");
    EXPECT_EQ(events.GetParamType(6, 0), EXPE_PARAM_COLOR);
    EXPECT_EQ(events.GetLastParamType(), EXPE_PARAM_COLOR);
    EXPECT_EQ(Text(events.GetParamExtension(5, 0)), "bmp");
    EXPECT_EQ(Text(events.GetParamDialogTitle(4, 0)), "IDS_OPENFILE_TEXT");
    EXPECT_EQ(Text(events.GetParamLabel(9, 0)), "IDS_DELAY");
    EXPECT_EQ(Text(events.GetName(17)), "NEXT_TRIAL");
    EXPECT_EQ(Text(events.GetListLabel(2)), "");  // BEGIN is not offered
    EXPECT_EQ(Text(events.GetListLabel(1)), "IDS_LISTCOMMENTROW");
}

TEST(EventDisplay, UnknownNumbersGiveTheNotFoundValues) {
    LibResourceString strings;
    EventDisplay events(&strings);
    // Each id is outside the table, so every lookup gives null or 0.
    for (int id : {99, -1, 22}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(events.GetName(id), nullptr);
        EXPECT_EQ(events.GetListLabel(id), nullptr);
        EXPECT_EQ(events.GetParamCount(id), 0);
        EXPECT_EQ(events.GetParamType(id, 0), 0);
        EXPECT_EQ(events.GetParamLabel(id, 0), nullptr);
        EXPECT_EQ(events.GetParamDialogTitle(id, 0), nullptr);
        EXPECT_EQ(events.GetParamExtension(id, 0), nullptr);
        EXPECT_EQ(events.GetParamKeyword(id, 0), nullptr);
    }
    // Number 0 is carried by the empty slots: an empty command, no parameter.
    EXPECT_EQ(Text(events.GetName(0)), "");
    EXPECT_EQ(events.GetParamCount(0), 0);
    EXPECT_EQ(events.GetParamType(0, 19), 0);
    // A parameter index outside the table's 20 is refused, not read past.
    EXPECT_EQ(events.GetParamLabel(7, 20), nullptr);
    EXPECT_EQ(events.GetParamLabel(7, -1), nullptr);
}

// GetCommandCount reports 21, while positions 0 to 49 can be read; unused positions give an empty
// label and position 50 gives null.
TEST(EventDisplay, SlotsByPosition) {
    LibResourceString strings;
    EventDisplay events(&strings);
    EXPECT_EQ(events.GetCommandCount(), 21);
    EXPECT_EQ(Text(events.GetListLabelAt(0)), "IDS_LISTCOMMENTROW");
    EXPECT_EQ(Text(events.GetListLabelAt(3)), "IDS_LISTDISPLAYTEXT");
    EXPECT_EQ(Text(events.GetListLabelAt(1)), "");
    EXPECT_EQ(Text(events.GetListLabelAt(49)), "");
    EXPECT_EQ(events.GetListLabelAt(50), nullptr);
}

TEST(EventDisplay, TranslatedListLabelsLeadBackToTheirCommand) {
    testsupport::TempDir dir;
    // WAIT and GET_INPUT share their text: the earlier slot wins.
    testsupport::WriteAll(dir.file("PackageString.ENG"),
                          "[STRING_DIALOGS]\r\nIDS_LISTCOMMENTROW=Comment\r\nIDS_LISTPLAYSOUND=Sound\r\n"
                          "IDS_LISTDELAYWAIT=Wait\r\nIDS_LISTDELAYRESPONSE=Wait\r\n");
    LibResourceString strings;
    ASSERT_TRUE(strings.Init("STRING_DIALOGS", dir.file("PackageString.ENG").c_str()));
    EventDisplay events(&strings);
    struct Case {
        const char* text;
        int id;
        const char* name;
    };
    const Case cases[] = {
        {"Comment", 1, "REM"},
        {"Sound", 7, "PLAY_SOUND"},
        {"Wait", 8, "WAIT"},
        {"wait", 0, nullptr},  // exact, with case
        {"@@", 2, "BEGIN"},    // a slot without a list label translates to "@@"
        {"@IDS_LISTDISPLAYTEXT@", 4, "DISPLAY_TEXT"},
        {"", 0, nullptr},
        {nullptr, 0, nullptr},
    };
    // GetIdByText also sets GetLastValue; a text with no match gives 0 and a null name.
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.text));
        EXPECT_EQ(events.GetIdByText(c.text), c.id);
        EXPECT_EQ(events.GetLastValue(), c.id);
        EXPECT_EQ(Text(events.GetNameByText(c.text)), Text(c.name));
    }
}

// GetName's pointer stays readable until the next text lookup; number lookups such as
// GetParamCount do not disturb it.
TEST(EventDisplay, ATextStaysValidUntilTheNextTextLookup) {
    LibResourceString strings;
    EventDisplay events(&strings);
    const char* name = events.GetName(7);
    EXPECT_STREQ(name, "PLAY_SOUND");
    events.GetParamCount(4);  // a number lookup leaves the text alone
    EXPECT_STREQ(name, "PLAY_SOUND");
}

}  // namespace
