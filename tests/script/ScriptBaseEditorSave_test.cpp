// The editor's read and save of a whole script: a read that stops at a
// failing section, and sections that hold nothing yet.
#include <gtest/gtest.h>

#include "ScriptLogCapture.h"
#include "ScriptZandrel.h"

namespace {

using EditorSaveTest = ScriptLogCapture;

std::string SectionOf(const std::string& text, const std::string& name) {
    const std::size_t start = text.find("[" + name + "]");
    if (start == std::string::npos) return "<none>";
    const std::size_t end = text.find("\r\n[", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}

TEST_F(EditorSaveTest, ASaveAfterAFailedReadKeepsTheSectionsTheReadNeverReached) {
    const std::string tail = "[TRIAL_EVENTS]\nX10=CLEAR_SCREEN\nX20=START_CHRONO\n"
                             "[SETTINGS_COMMON]\nPAUSE=<300>\n"
                             "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1-2>\nINPUT=<A CK_A>\n"
                             "[EVENTS_G1]\nX10=WAIT<10>\n";
    struct Case {
        const char* name;
        std::string content;
        std::vector<const char*> keptWhole;
    } cases[] = {
        {"a row with a cell too many", "[INFORMATION]\nAUTHOR=a\n[TRIAL_DATA]\nTRIAL1=<x>\nTRIAL2=<y><z>\n" + tail,
         {"TRIAL_EVENTS", "SETTINGS_COMMON", "SETTINGS_GROUP1", "EVENTS_G1"}},
        {"no information", "[TRIAL_DATA]\nTRIAL1=<x>\nTRIAL2=<y>\n" + tail,
         {"TRIAL_DATA", "TRIAL_EVENTS", "SETTINGS_COMMON", "SETTINGS_GROUP1", "EVENTS_G1"}},
        {"an unknown command", "[INFORMATION]\nAUTHOR=a\n[TRIAL_DATA]\nTRIAL1=<x>\nTRIAL2=<y>\n" +
                                   std::string("[TRIAL_EVENTS]\nX10=NO_SUCH_COMMAND\n[EVENTS_G1]\nX10=WAIT<10>\n"),
         {"EVENTS_G1"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Script("broken" + std::to_string(n) + ".spt", c.content);
        const std::string before = testsupport::ReadAll(path);
        ScriptZandrel script;
        script.SetFilePath(path.c_str());
        EXPECT_FALSE(script.Load(true));
        const std::string copy = m_dir.file("copy" + std::to_string(n++) + ".spt");
        ASSERT_TRUE(script.Save(copy.c_str(), 99));
        EXPECT_EQ(testsupport::ReadAll(path), before);
        const std::string saved = testsupport::ReadAll(copy);
        for (const char* section : c.keptWhole)
            EXPECT_EQ(SectionOf(saved, section), SectionOf(before, section)) << section << "\n" << saved;
    }
}

TEST_F(EditorSaveTest, ANewScriptIsWrittenWithItsRequiredSectionsAndLoadsAgain) {
    const std::string path = m_dir.file("new.spt");
    {
        ScriptZandrel script;
        script.GetInformation()->SetDate("07/03/2016");
        ASSERT_TRUE(script.Save(path.c_str(), 99));
    }
    const std::string saved = testsupport::ReadAll(path);
    EXPECT_EQ(saved, "[INFORMATION]\r\nDATE=07/03/2016\r\n[TRIAL_DATA]\r\n[TRIAL_EVENTS]\r\n");
    platform::IniFile::ClearCache();
    ScriptZandrel again;
    again.SetFilePath(path.c_str());
    EXPECT_TRUE(again.Load(true));
    EXPECT_EQ(again.GetInformation()->GetDate(), "07/03/2016");
    EXPECT_EQ(again.GetTrialDataRowCount(), 0);
    EXPECT_EQ(again.GetEventCommandCount(), 0);
}

}  // namespace
