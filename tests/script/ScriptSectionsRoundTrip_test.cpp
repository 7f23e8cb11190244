// A script written on Windows (single-byte accented letters, CR LF) goes
// through read, write and read again with every section's content intact.
#include <gtest/gtest.h>

#include <string>

#include "ScriptLogCapture.h"
#include "ScriptSectionCommands.h"
#include "ScriptSectionInformation.h"
#include "ScriptSectionTrialData.h"

namespace {

using RoundTripTest = ScriptLogCapture;

TEST_F(RoundTripTest, EverySectionKeepsItsBytes) {
    const std::string source = (testsupport::FixturesDir() / "script" / "p1_cp1252_script.spt").string();
    ScriptSectionInformation info;
    ScriptSectionTrialData data;
    ScriptSectionCommands events;
    events.SetName("TRIAL_EVENTS");
    TakeLog();
    // All three sections are read from the same file, and each read must return 1 for the test to
    // go on.
    ASSERT_EQ(info.Read(source.c_str()), 1);
    ASSERT_EQ(data.Read(source.c_str()), 1);
    ASSERT_EQ(events.Read(source.c_str()), 1);
    const std::string log = TakeLog();
    EXPECT_NE(log.find(Line("@IDS_AUTHOR@ : Fran\xe7oise B\xe9rard")), std::string::npos) << log;
    EXPECT_NE(log.find(Line("\t@IDS_FIELDS@ n\xb0"
                            "2 : r\xe9ponse")),
              std::string::npos)
        << log;

    const std::string copy = m_dir.file("copy.spt");
    ASSERT_TRUE(info.Write(copy.c_str()));
    ASSERT_TRUE(data.Write(copy.c_str()));
    ASSERT_TRUE(events.Write(copy.c_str()));
    // Clears the ini cache so that the reads below parse the copy on disk, not what the writes
    // left in memory.
    platform::IniFile::ClearCache();

    ScriptSectionInformation info2;
    ScriptSectionTrialData data2;
    ScriptSectionCommands events2;
    events2.SetName("TRIAL_EVENTS");
    ASSERT_EQ(info2.Read(copy.c_str()), 1);
    ASSERT_EQ(data2.Read(copy.c_str()), 1);
    ASSERT_EQ(events2.Read(copy.c_str()), 1);

    EXPECT_EQ(info2.GetAuthor(), "Fran\xe7oise B\xe9rard");
    EXPECT_EQ(info2.GetTitle(),
              "D\xe9"
              "cision lexicale");
    ASSERT_EQ(data2.GetRowCount(), 2);
    ASSERT_EQ(data2.GetColumnCount(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(data2.GetCell(c, r), data.GetCell(c, r));
    EXPECT_EQ(data2.GetCell(1, 1), "");
    EXPECT_EQ(data2.GetFieldName(1), "r\xe9ponse");
    ASSERT_EQ(events2.GetCommandCount(), 2);
    EXPECT_EQ(events2.GetCommandText(0), "DISPLAY_TEXT<#mot>");

    std::string word;
    // Fills word from the first parameter of the first command; ResolveFieldRef then replaces it
    // with that field's value in row 1.
    events2.GetCommandFirstParam(word, 0);
    EXPECT_TRUE(data2.ResolveFieldRef(word, 1));
    EXPECT_EQ(word, "ch\xe2teau");
    // The reference spells the field name in capitals except for its accented byte, and it still
    // resolves, here against row 0.
    std::string answer = "#R\xe9PONSE";
    EXPECT_TRUE(data2.ResolveFieldRef(answer, 0));
    EXPECT_EQ(answer, "CK_A");
}

}  // namespace
