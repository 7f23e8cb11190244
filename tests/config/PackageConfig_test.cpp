/*
 * Tests PackageConfig against a Sandbox: its own user and machine settings files and program
 * folder, so every test starts from an empty store. Construction writes missing defaults to the
 * user hive. Setters cut values to their field lengths and write only when asked, and
 * WriteSettings writes all ten values in a fixed order through the overridable WriteUserString and
 * WriteUserInt. Program paths come from stored names cut down to a file name in the program
 * folder. CheckSettings returns the code of the first failed check, and the language and manual
 * code scans PackageString.* and Manual_* entries, asking before it replaces a missing choice.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "LibResourceString.h"
#include "PackageConfig.h"
#include "Process.h"
#include "SettingsStore.h"

namespace {

using configtest::Sandbox;
using platform::Hive;
using platform::SettingsStore;
using platform::SettingValue;
using platform::ValueType;
using testsupport::ReadAll;
using testsupport::RecordingPrompt;
using testsupport::WriteAll;

// The tests read and write the package's values directly under this key, bypassing PackageConfig.
const char* kPackageKey = "Software\\ORVIKdev\\ZandrelPackage";

// Each STRING_CONFIG entry reads text N for the check code N it belongs to. Code 7 has no entry,
// and its message becomes No resource file available. IDS_CANNOT_OPEN_FILE is the start of the
// failed help box.
const char* kFrench =
    "[HEADER]\r\nCOUNTRY=FRA\r\n"
    "[STRING_USUAL]\r\nIDS_HELLO=Bonjour\r\nIDS_CANNOT_OPEN_FILE=Ouverture impossible\r\n"
    "[STRING_CONFIG]\r\n"
    "IDS_CONFIG_OK=text 0\r\n"
    "IDS_NONAVAILABLE_DIRRESPONSE=text 1\r\n"
    "IDS_NONAVAILABLE_DIRSTIMULI=text 2\r\n"
    "IDS_WRONG_LENGTH_FOR_SUBJECT_CODE=text 3\r\n"
    "IDS_NO_REGULAR_CHARACTERS_IN_SUBJECT_CODE=text 4\r\n"
    "IDS_EMPTY_SCRIPTNAME=text 5\r\n"
    "IDS_NONAVAILABLE_SCRIPTFILE=text 6\r\n"
    "IDS_NO_REGULAR_CHARACTERS_IN_SUBJECT_GROUP=text 8\r\n";
// An English file with only a greeting, which is enough to see the texts switch language.
const char* kEnglish = "[STRING_USUAL]\r\nIDS_HELLO=Hello\r\n";

class PackageConfigTest : public ::testing::Test {
protected:
    // Both sections are loaded without a file. Tests that need real texts call Init again with a
    // language file.
    void SetUp() override { m_texts.Init("STRING_USUAL STRING_CONFIG", nullptr); }

    // Builds a path inside the sandbox's program folder, which ends with a slash.
    std::string Program(const std::string& name) const { return m_box.ProgramFolder() + name; }
    void AddLanguage(const std::string& code, const char* text) { WriteAll(Program("PackageString." + code), text); }
    static bool Query(Hive hive, const char* name, SettingValue& value) {
        return SettingsStore::Query(hive, kPackageKey, name, value);
    }
    static std::string UserString(const char* name) {
        SettingValue value;
        if (!Query(Hive::User, name, value) || value.type != ValueType::String) return "<none>";
        return value.text;
    }
    static void SetUserString(const char* name, const std::string& text) {
        // The key is created first, because a new sandbox's store is empty.
        ASSERT_TRUE(SettingsStore::OpenKey(Hive::User, kPackageKey, true));
        ASSERT_TRUE(SettingsStore::SetString(Hive::User, kPackageKey, name, text));
    }

    Sandbox m_box;
    LibResourceString m_texts;
};

TEST_F(PackageConfigTest, FirstConstructionCreatesTheDefaultsInOrder) {
    PackageConfig config;
    struct Expected {
        const char* name;
        ValueType type;
        const char* text;
        uint32_t number;
    };
    // The defaults in the order they must appear in the user hive. Strings are compared by text
    // and dwords by number.
    const Expected expected[] = {
        {"DirStimuli", ValueType::String, "", 0},     {"DirResponse", ValueType::String, "", 0},
        {"SubjectCode", ValueType::String, "XX", 0},  {"SubjectGroup", ValueType::String, "1", 0},
        {"FirstName", ValueType::String, "Sujet", 0}, {"LastName", ValueType::String, "Anonyme", 0},
        {"SubjectInfo", ValueType::String, "?", 0},   {"Joystick", ValueType::Dword, nullptr, 0},
        {"Keyboard", ValueType::Dword, nullptr, 1},   {"AuthoriseResponseOverwriting", ValueType::Dword, nullptr, 0},
    };
    std::string hive = ReadAll(m_box.UserHive());
    size_t previous = 0;
    for (const Expected& e : expected) {
        SettingValue value;
        ASSERT_TRUE(Query(Hive::User, e.name, value)) << e.name;
        EXPECT_EQ(value.type, e.type) << e.name;
        if (e.text)
            EXPECT_EQ(value.text, e.text) << e.name;
        else
            EXPECT_EQ(value.dword, e.number) << e.name;
        // Each name is sought after a newline so that it matches only at the start of a line, and
        // each must lie after the one before.
        size_t at = hive.find(std::string("\n") + e.name + "=");
        ASSERT_NE(at, std::string::npos) << e.name;
        EXPECT_GT(at, previous) << e.name << " is out of order";
        previous = at;
    }
    EXPECT_EQ(config.GetSubjectCode(), "XX");
    EXPECT_EQ(config.GetSubjectGroup(), "1");
    EXPECT_EQ(config.GetFirstName(), "Sujet");
    EXPECT_EQ(config.GetLastName(), "Anonyme");
    EXPECT_EQ(config.GetSubjectInfo(), "?");
    EXPECT_EQ(config.GetKeyboard(), 1);
    EXPECT_EQ(config.GetProgramDirectory(), m_box.ProgramFolder());

    // A second construction finds every value present and leaves the hive file unchanged, byte for
    // byte.
    PackageConfig second;
    EXPECT_EQ(ReadAll(m_box.UserHive()), hive);
}

TEST_F(PackageConfigTest, LongValuesAreCutToTheirFields) {
    // The limits: subject code 32 characters, group 8, first and last names 63, and info 255.
    // Reading cuts the kept copy but not the stored value.
    SetUserString("SubjectCode", std::string(40, 'A'));
    SetUserString("FirstName", std::string(64, 'f'));
    SetUserString("SubjectInfo", std::string(300, 'i'));
    PackageConfig config;
    EXPECT_EQ(config.GetSubjectCode(), std::string(32, 'A'));
    EXPECT_EQ(config.GetFirstName(), std::string(63, 'f'));
    EXPECT_EQ(config.GetSubjectInfo(), std::string(255, 'i'));
    EXPECT_EQ(UserString("SubjectCode"), std::string(40, 'A'));

    // With true, the cut value is also written. With false, the store keeps its earlier value.
    config.SetSubjectGroup("123456789", true);
    EXPECT_EQ(config.GetSubjectGroup(), "12345678");
    EXPECT_EQ(UserString("SubjectGroup"), "12345678");
    config.SetLastName(std::string(70, 'l').c_str(), false);
    EXPECT_EQ(config.GetLastName(), std::string(63, 'l'));
    EXPECT_EQ(UserString("LastName"), "Anonyme");

    // The ten values set together are cut as one by one, and stay unwritten.
    const std::string hive = ReadAll(m_box.UserHive());
    // GetRunSettings returns a copy to edit. SetRunSettings cuts each field the way the setters
    // do.
    RunSettings values = config.GetRunSettings();
    values.subjectCode = std::string(33, 'B');
    values.subjectGroup = "987654321";
    values.firstName = std::string(64, 'g');
    values.lastName = std::string(64, 'h');
    values.subjectInfo = std::string(256, 'j');
    values.dirStimuli = "/stimuli/";
    values.joystick = 1;
    values.keyboard = 0;
    values.authoriseResponseOverwriting = 1;
    config.SetRunSettings(values);
    const RunSettings& kept = config.GetRunSettings();
    EXPECT_EQ(kept.subjectCode, std::string(32, 'B'));
    EXPECT_EQ(kept.subjectGroup, "98765432");
    EXPECT_EQ(kept.firstName, std::string(63, 'g'));
    EXPECT_EQ(kept.lastName, std::string(63, 'h'));
    EXPECT_EQ(kept.subjectInfo, std::string(255, 'j'));
    EXPECT_EQ(config.GetDirStimuli(), "/stimuli/");
    EXPECT_EQ(config.GetJoystick(), 1);
    EXPECT_EQ(config.GetKeyboard(), 0);
    EXPECT_EQ(config.GetAuthoriseResponseOverwriting(), 1);
    EXPECT_EQ(ReadAll(m_box.UserHive()), hive);
}

TEST_F(PackageConfigTest, ValuesWrittenByOneObjectAreSeenByTheNext) {
    {
        // Values set with true reach the store, and the next object reads them. DirStimuli, set
        // with false, is lost when the object goes.
        PackageConfig first;
        first.SetSubjectCode("S07", true);
        first.SetDirResponse("/data/resp", true);
        first.SetDirStimuli("/data/stim", false);
    }
    PackageConfig second;
    EXPECT_EQ(second.GetSubjectCode(), "S07");
    EXPECT_EQ(second.GetDirResponse(), "/data/resp");
    EXPECT_EQ(second.GetDirStimuli(), "");
}

// A store in which one chosen value cannot be written.
class FailingConfig : public PackageConfig {
public:
    // The name whose write is made to fail. An empty name lets every write through.
    std::string failing;
    // Every name a write was tried for, in call order, whether it failed or not.
    std::vector<std::string> written;

protected:
    bool WriteUserString(const char* name, const std::string& value) override {
        written.push_back(name);
        // For the failing name the base write is skipped, so that value is never stored.
        return name != failing && PackageConfig::WriteUserString(name, value);
    }
    bool WriteUserInt(const char* name, int value) override {
        written.push_back(name);
        return name != failing && PackageConfig::WriteUserInt(name, value);
    }
};

TEST_F(PackageConfigTest, WriteSettingsFailsWhenAnyWriteFails) {
    const std::vector<std::string> order = {
        "DirStimuli", "DirResponse", "SubjectCode", "SubjectGroup", "FirstName",
        "LastName",   "SubjectInfo", "Joystick",    "Keyboard",     "AuthoriseResponseOverwriting"};
    // The empty name is the one case in which WriteSettings must succeed.
    for (const std::string& failing : std::vector<std::string>{"", "SubjectCode", "Joystick"}) {
        FailingConfig config;
        config.failing = failing;
        config.SetSubjectCode("AB12", false);
        config.SetAuthoriseResponseOverwriting(1);
        EXPECT_EQ(config.WriteSettings(), failing.empty()) << failing;
        // All ten names are tried in the fixed order even after one fails.
        EXPECT_EQ(config.written, order);
        // The values after the failed one are written all the same.
        SettingValue value;
        ASSERT_TRUE(Query(Hive::User, "AuthoriseResponseOverwriting", value));
        EXPECT_EQ(value.dword, 1u);
    }
    // SubjectCode, set with false and written by WriteSettings, is in the store; the last pass
    // fails only on Joystick.
    EXPECT_EQ(UserString("SubjectCode"), "AB12");
}

TEST_F(PackageConfigTest, ProgramPaths) {
    PackageConfig config;
    const std::string folder = m_box.ProgramFolder();
    // Indexes other than 0 and 1 give an empty path. Nothing is stored until a valid path is asked
    // for.
    EXPECT_EQ(config.GetConfigProgramPath(2), "");
    EXPECT_EQ(config.GetExperimentProgramPath(-1), "");
    SettingValue value;
    EXPECT_FALSE(Query(Hive::User, "AppZandrelConfig", value));
    EXPECT_FALSE(Query(Hive::Machine, "AppZandrelExpe", value));

    struct Case {
        std::string path;
        const char* value;
        Hive hive;
        const char* stored;
    };
    // Asking for a path stores its default name under the listed value. The two config programs go
    // in the user hive, all others in the machine hive.
    const Case cases[] = {
        {config.GetConfigProgramPath(0), "AppZandrelConfig", Hive::User, "SQuilConfig"},
        {config.GetConfigProgramPath(1), "AppMorvathConfig", Hive::User, "MorvathConfig"},
        {config.GetExperimentProgramPath(0), "AppZandrelExpe", Hive::Machine, "SZandrelExperiment"},
        {config.GetExperimentProgramPath(1), "AppMorvathExpe", Hive::Machine, "MorvathExpe"},
        {config.GetManagerProgramPath(), "AppManager", Hive::Machine, "SQuilManager"},
        {config.GetGenScriptProgramPath(), "AppGenScript", Hive::Machine, "QuilGenScript"},
        {config.GetLanguageManagerProgramPath(), "AppLanguageManager", Hive::Machine, "QuilStringTable"},
        {config.GetPostProcessingProgramPath(), "AppPostProcessing", Hive::Machine, "QuilPostProcessing"},
    };
    for (const Case& c : cases) {
        // Each path is the program folder joined with the stored name.
        EXPECT_EQ(c.path, folder + c.stored) << c.value;
        ASSERT_TRUE(Query(c.hive, c.value, value)) << c.value;
        EXPECT_EQ(value.text, c.stored);
    }
}

// Whatever folder a stored name carries, only its file name is kept and joined to the program
// folder.
TEST_F(PackageConfigTest, StoredProgramNamesKeepOnlyTheirFileName) {
    ASSERT_TRUE(SettingsStore::OpenKey(Hive::Machine, kPackageKey, true));
    auto path = [&](const char* stored) {
        EXPECT_TRUE(SettingsStore::SetString(Hive::Machine, kPackageKey, "AppGenScript", stored));
        PackageConfig config;
        return config.GetGenScriptProgramPath();
    };
    const std::string folder = m_box.ProgramFolder();
    // The .exe is dropped too while no such file exists in the program folder. An empty name gives
    // the folder alone.
    EXPECT_EQ(path("D:\\Tools\\Editor.exe"), folder + "Editor");
    EXPECT_EQ(path("/usr/bin/Editor"), folder + "Editor");
    EXPECT_EQ(path("../Editor"), folder + "Editor");
    EXPECT_EQ(path(""), folder);
    // A program that really carries the extension keeps it.
    WriteAll(folder + "Editor.exe", "");
    // Once the program folder holds Editor.exe, the extension is kept.
    EXPECT_EQ(path("Editor.exe"), folder + "Editor.exe");
}

TEST_F(PackageConfigTest, WindowPlacementDefaultsOnlyWhereMissing) {
    // ShowCmd is stored beforehand to show that existing values are kept and only missing ones are
    // added.
    const std::string key = "Software\\ORVIKdev\\SZandrelExperiment\\Workspace\\WindowPlacement";
    ASSERT_TRUE(SettingsStore::OpenKey(Hive::User, key, true));
    ASSERT_TRUE(SettingsStore::SetDword(Hive::User, key, "ShowCmd", 3));
    PackageConfig config;
    config.InitWindowPlacementZandrel();
    SettingValue value;
    ASSERT_TRUE(SettingsStore::Query(Hive::User, key, "Flags", value));
    EXPECT_EQ(value.type, ValueType::Dword);
    EXPECT_EQ(value.dword, 0u);
    ASSERT_TRUE(SettingsStore::Query(Hive::User, key, "ShowCmd", value));
    EXPECT_EQ(value.dword, 3u);
    ASSERT_TRUE(SettingsStore::Query(Hive::User, key, "MainWindowRect", value));
    EXPECT_EQ(value.type, ValueType::Binary);
    // The 16-byte binary default is compared exactly.
    EXPECT_EQ(value.bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0xAC, 0x03, 0, 0, 0x90, 0x06, 0, 0, 0x1A, 0x04, 0, 0}));

    const std::string morvath = "Software\\ORVIKdev\\MorvathExpe\\Workspace\\WindowPlacement";
    config.InitWindowPlacementMorvath();
    ASSERT_TRUE(SettingsStore::Query(Hive::User, morvath, "ShowCmd", value));
    // The other program's key was empty, so ShowCmd gets its default of 1.
    EXPECT_EQ(value.dword, 1u);
}

class CheckTest : public PackageConfigTest {
protected:
    // Adds a French file, loads its texts, and makes the stimuli and responses folders and a
    // script file. Each check case therefore fails only on the value it changes.
    void SetUp() override {
        PackageConfigTest::SetUp();
        AddLanguage("FRA", kFrench);
        ASSERT_TRUE(m_texts.Init(nullptr, Program("PackageString.FRA").c_str()));
        std::filesystem::create_directories(m_box.Dir().path() / "stimuli");
        std::filesystem::create_directories(m_box.Dir().path() / "responses");
        WriteAll(m_box.File("words.spt"), "[INFORMATION]\r\n");
    }
};

TEST_F(CheckTest, CodesInTheirOrderWithTheirTexts) {
    struct Case {
        const char* stimuli;
        const char* responses;
        const char* code;
        const char* group;
        const char* script;
        int expected;
    };
    // Codes by first failure: 2 stimuli folder, 1 response folder, 3 code length, 4 code
    // characters, 8 group characters, 5 empty script name, 6 missing script. All passing gives 0.
    // A one-letter or empty code gives 3, non-ASCII bytes or punctuation give 4, and an empty
    // group passes.
    const Case cases[] = {
        {"stimuli", "responses", "AB12", "1", "words.spt", 0},
        {"missing", "missing", "AB12", "1", "words.spt", 2},  // stimuli first
        {"stimuli", "missing", "AB12", "1", "words.spt", 1},
        {"stimuli", "responses", "A", "1", "words.spt", 3},
        {"stimuli", "responses", "", "1", "words.spt", 3},
        {"stimuli", "responses", "ABC-1", "1", "words.spt", 4},
        {"stimuli", "responses", "Z\xE9lie", "1", "words.spt", 4},
        {"stimuli", "responses", "A B", "1", "words.spt", 4},
        {"stimuli", "responses", "AB12", "../x", "words.spt", 8},
        {"stimuli", "responses", "AB12", "g 1", "words.spt", 8},
        {"stimuli", "responses", "AB12", "\xE9", "words.spt", 8},
        {"stimuli", "responses", "A-B", "../x", "words.spt", 4},  // code before group
        {"stimuli", "responses", "AB12", "", "words.spt", 0},
        {"stimuli", "responses", "AB12", "G2b", "", 5},
        {"stimuli", "responses", "AB12", "1", "nothere.spt", 6},
        {"stimuli", "responses", "abcdefghijklmnopqrstuvwxyz012345", "1", "words.spt", 0},
    };
    for (const Case& c : cases) {
        PackageConfig config;
        config.SetDirStimuli(m_box.File(c.stimuli).c_str(), false);
        config.SetDirResponse(m_box.File(c.responses).c_str(), false);
        config.SetSubjectCode(c.code, false);
        config.SetSubjectGroup(c.group, false);
        // An empty script name is passed as empty instead of being joined to the sandbox folder,
        // so code 5 can be reached.
        config.SetScriptFile(*c.script ? m_box.File(c.script).c_str() : "");
        EXPECT_EQ(config.CheckSettings(), c.expected) << c.code << " / " << c.group << " / " << c.script;
    }

    PackageConfig config;
    // A code with no message, such as 9, gives an empty text.
    EXPECT_STREQ(config.GetCheckMessage(9), "");
    for (int code : {0, 1, 2, 3, 4, 5, 6, 8})
        EXPECT_EQ(std::string(config.GetCheckMessage(code)), "text " + std::to_string(code));
    EXPECT_STREQ(config.GetCheckMessage(7), "No resource file available");
    config.GetCheckMessage(3);
    // -1 repeats the message asked for last, here that of code 3.
    EXPECT_STREQ(config.GetCheckMessage(-1), "text 3");
}

TEST_F(CheckTest, ACodeOfThirtyThreeLettersIsCutAndPasses) {
    PackageConfig config;
    config.SetDirStimuli(m_box.File("stimuli").c_str(), false);
    config.SetDirResponse(m_box.File("responses").c_str(), false);
    // 33 letters are cut to 32 when set, so the length check passes.
    config.SetSubjectCode(std::string(33, 'Q').c_str(), false);
    config.SetScriptFile(m_box.File("words.spt").c_str());
    EXPECT_EQ(config.CheckSettings(), 0);
}

TEST_F(CheckTest, ReadOnlyResponseFolderFails) {
    // A read-only folder must fail check 1, but root can write into it anyway, so the test is
    // skipped as root.
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root can write into a read-only folder";
    std::filesystem::permissions(m_box.Dir().path() / "responses",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    PackageConfig config;
    config.SetDirStimuli(m_box.File("stimuli").c_str(), false);
    config.SetDirResponse(m_box.File("responses").c_str(), false);
    config.SetSubjectCode("AB12", false);
    config.SetScriptFile(m_box.File("words.spt").c_str());
    EXPECT_EQ(config.CheckSettings(), 1);
}

TEST_F(PackageConfigTest, ResponseFileName) {
    PackageConfig config;
    // With nothing set, the empty folder and script name, the default code XX and group 1 give
    // _XX1.rsp, with no folder or slash in front.
    EXPECT_EQ(config.BuildResponseFileName(), "_XX1.rsp");
    config.SetScriptFile("/exp/words.spt");
    config.SetSubjectCode("AB12", false);
    config.SetSubjectGroup("1", false);
    config.SetDirResponse("/resp", false);
    // The name is the script's base name without extension, an underscore, the code and the group,
    // then .rsp, under the response folder.
    EXPECT_EQ(config.BuildResponseFileName(), "/resp/words_AB121.rsp");
    config.SetDirResponse(m_box.Dir().path().string().c_str(), false);
    std::string path = config.GetResponseFileName();
    EXPECT_EQ(path, m_box.File("words_AB121.rsp"));
    // IsResponseFileNew stays true until a file exists at that path.
    EXPECT_TRUE(config.IsResponseFileNew());
    WriteAll(path, "line\t\r\n");
    EXPECT_FALSE(config.IsResponseFileNew());
}

TEST_F(PackageConfigTest, LanguageFoundWithoutQuestion) {
    AddLanguage("FRA", kFrench);
    AddLanguage("ENG", kEnglish);
    SetUserString("Language", "ENG");
    RecordingPrompt prompt;
    PackageConfig config;
    // The stored language has a file, so it is used without any box.
    EXPECT_EQ(config.GetLanguage(), "ENG");
    EXPECT_EQ(config.GetLanguageFilePath(), Program("PackageString.ENG"));
    EXPECT_TRUE(prompt.Boxes().empty());
    EXPECT_EQ(config.GetLanguageCode(0), "ENG");
    EXPECT_EQ(config.GetLanguageCode(1), "FRA");
    EXPECT_EQ(config.GetLanguageCode(-1), "");
    // Indexes outside the list give an empty code.
    EXPECT_EQ(config.GetLanguageCode(2), "");
}

TEST_F(PackageConfigTest, LanguageQuestionYesAndNo) {
    AddLanguage("FRA", kFrench);
    for (int answer : {platform::IDNO, platform::IDYES}) {
        // The stored fra differs in case from the file's FRA, and the tests expect it to count as
        // not available.
        SetUserString("Language", "fra");
        // Texts are first made to fail to load, so that the reload on Yes can be seen.
        ASSERT_TRUE(m_texts.Init(nullptr, Program("missing").c_str()) == false);
        RecordingPrompt prompt({answer});
        PackageConfig config;
        std::string code = config.GetLanguage();
        std::vector<testsupport::Box> boxes = prompt.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Selected language (fra) not available. Do you want to modify ?");
        EXPECT_EQ(boxes[0].buttons, platform::PromptButtons::YesNo);
        EXPECT_EQ(boxes[0].icon, platform::PromptIcon::Question);
        // Yes replaces the choice with the available FRA, stores it and reloads the texts. No
        // keeps fra, and the texts stay unloaded.
        if (answer == platform::IDYES) {
            EXPECT_EQ(code, "FRA");
            EXPECT_EQ(UserString("Language"), "FRA");
            EXPECT_EQ(m_texts.GetString("IDS_HELLO"), "Bonjour");  // texts reloaded
        } else {
            EXPECT_EQ(code, "fra");
            EXPECT_EQ(UserString("Language"), "fra");
            EXPECT_EQ(m_texts.GetString("IDS_HELLO"), "@IDS_HELLO@");
        }
    }
}

TEST_F(PackageConfigTest, LanguageScanCodes) {
    AddLanguage("FRA", kFrench);
    AddLanguage("FRA.old", kFrench);
    std::filesystem::create_directories(m_box.ProgramFolder() + "PackageString.DIR");
    AddLanguage("FRA.a\\b", kFrench);  // a Windows separator in the code: ignored
    PackageConfig config;
    RecordingPrompt prompt;
    // The code is the text after the last dot of the name, so PackageString.FRA.old is listed as
    // old. A folder counts too, and a name with a backslash is left out.
    EXPECT_EQ(config.ScanLanguageFiles(), 3);
    EXPECT_EQ(config.GetLanguageCode(0), "DIR");
    EXPECT_EQ(config.GetLanguageCode(1), "FRA");
    EXPECT_EQ(config.GetLanguageCode(2), "old");
    EXPECT_TRUE(prompt.Boxes().empty());
}

TEST_F(PackageConfigTest, NoLanguageFileAtAll) {
    RecordingPrompt prompt;
    PackageConfig config;
    EXPECT_EQ(config.ScanLanguageFiles(), 0);
    // With no file, the scan returns 0 and raises one box.
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{"No resource file available"});
    EXPECT_EQ(config.GetLanguage(), "");
    // GetLanguage scans again, so a second box follows.
    EXPECT_EQ(prompt.Texts().size(), 2u);  // once per scan
    // The path still joins the program folder, PackageString. and the empty code.
    EXPECT_EQ(config.GetLanguageFilePath(), Program("PackageString."));
    EXPECT_FALSE(config.SetLanguage("FRA"));
}

TEST_F(PackageConfigTest, SetLanguage) {
    AddLanguage("FRA", kFrench);
    AddLanguage("ENG", kEnglish);
    SetUserString("Language", "FRA");
    ASSERT_TRUE(m_texts.Init(nullptr, Program("PackageString.FRA").c_str()));
    RecordingPrompt prompt;
    PackageConfig config;

    // A successful switch stores the code and reloads the texts without a box.
    EXPECT_TRUE(config.SetLanguage("ENG"));
    EXPECT_EQ(UserString("Language"), "ENG");
    EXPECT_EQ(m_texts.GetString("IDS_HELLO"), "Hello");
    EXPECT_TRUE(prompt.Boxes().empty());

    // An unknown code raises a box and keeps the stored choice.
    EXPECT_FALSE(config.SetLanguage("XYZ"));
    EXPECT_EQ(prompt.Texts().back(), "Ressource file not available for country code [XYZ]");
    EXPECT_EQ(UserString("Language"), "ENG");
}

TEST_F(PackageConfigTest, FailedSetLanguageKeepsTheWorkingChoice) {
    AddLanguage("FRA", kFrench);
    // A language file that is listed but cannot be read.
    std::filesystem::create_symlink(m_box.File("nowhere"), Program("PackageString.BAD"));
    SetUserString("Language", "FRA");
    ASSERT_TRUE(m_texts.Init(nullptr, Program("PackageString.FRA").c_str()));
    RecordingPrompt prompt;
    PackageConfig config;
    // The failed load leaves the stored choice, the loaded texts and the file path on FRA.
    EXPECT_FALSE(config.SetLanguage("BAD"));
    EXPECT_EQ(prompt.Texts(),
              std::vector<std::string>{"Cannot initialize ressource file " + Program("PackageString.BAD")});
    EXPECT_EQ(UserString("Language"), "FRA");
    EXPECT_EQ(m_texts.GetString("IDS_HELLO"), "Bonjour");
    EXPECT_EQ(config.GetLanguageFilePath(), Program("PackageString.FRA"));
}

TEST_F(PackageConfigTest, ManualLanguages) {
    std::filesystem::create_directories(m_box.ProgramFolder() + "Manual_ENG");
    std::filesystem::create_directories(m_box.ProgramFolder() + "Manual_FRA");
    std::filesystem::create_directories(m_box.ProgramFolder() + "Manual_..up");
    WriteAll(Program("Manual_readme.txt"), "");
    WriteAll(Program("Manual_a\\b"), "");
    RecordingPrompt prompt;
    PackageConfig config;
    // Only entries starting with Manual_ count, and files count as well as folders. Codes holding
    // .. or a backslash are left out, which leaves 3 of the 5.
    EXPECT_EQ(config.ScanHelpLanguages(), 3);
    EXPECT_EQ(config.GetHelpLanguageCode(0), "ENG");
    EXPECT_EQ(config.GetHelpLanguageCode(1), "FRA");
    EXPECT_EQ(config.GetHelpLanguageCode(2), "readme.txt");
    EXPECT_EQ(config.GetHelpLanguageCode(3), "");

    // With no stored choice, FRA becomes the help language, and it is then stored under Help.
    EXPECT_EQ(config.GetHelpLanguage(), "FRA");
    // Page 3 gives index.htm like page 0, while the other numbers shown give their own pages.
    EXPECT_EQ(config.GetHelpPagePath(3), Program("Manual_FRA/index.htm"));
    EXPECT_EQ(config.GetHelpPagePath(0), Program("Manual_FRA/index.htm"));
    EXPECT_EQ(config.GetHelpPagePath(10), Program("Manual_FRA/sectionsettings.htm"));
    EXPECT_EQ(config.GetHelpPagePath(4), Program("Manual_FRA/squilconfig.htm"));

    // ..up is refused. XYZ also fails, with a box, and neither call changes the stored choice.
    EXPECT_FALSE(config.SetHelpLanguage("..up"));
    EXPECT_FALSE(config.SetHelpLanguage("XYZ"));
    EXPECT_EQ(prompt.Texts().back(), "Help files not available for country code [XYZ]");
    EXPECT_EQ(UserString("Help"), "FRA");
    EXPECT_TRUE(config.SetHelpLanguage("ENG"));
    EXPECT_EQ(UserString("Help"), "ENG");
    EXPECT_EQ(config.GetHelpPagePath(9), Program("Manual_ENG/scriptbase.htm"));
}

TEST_F(PackageConfigTest, ManualQuestionAndNoManual) {
    RecordingPrompt none;
    {
        PackageConfig config;
        EXPECT_EQ(config.GetHelpLanguage(), "");
        // Without any manual, GetHelpLanguage gives an empty code and one box.
        EXPECT_EQ(none.Texts(), std::vector<std::string>{"No manual available"});
    }
    std::filesystem::create_directories(m_box.ProgramFolder() + "Manual_ENG");
    SetUserString("Help", "DEU");
    RecordingPrompt prompt({platform::IDYES});
    PackageConfig config;
    // With only ENG present and DEU stored, Yes replaces the choice with ENG and stores it.
    EXPECT_EQ(config.GetHelpLanguage(), "ENG");
    EXPECT_EQ(prompt.Texts(),
              std::vector<std::string>{"Selected Help language (DEU) not available. Do you want to modify ?"});
    EXPECT_EQ(UserString("Help"), "ENG");
}

TEST_F(PackageConfigTest, OpenHelp) {
    AddLanguage("FRA", kFrench);
    ASSERT_TRUE(m_texts.Init(nullptr, Program("PackageString.FRA").c_str()));
    std::filesystem::create_directories(m_box.ProgramFolder() + "Manual_FRA");
    WriteAll(Program("Manual_FRA/index.htm"), "<html></html>");
    std::vector<std::vector<std::string>> started;
    // This launcher records what would be opened and always reports a successful start.
    platform::SetLauncherForTests([&](const std::vector<std::string>& argv, bool, int*) {
        started.push_back(argv);
        return true;
    });
    RecordingPrompt prompt;
    PackageConfig config;
    config.OpenHelp(0);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].back(), Program("Manual_FRA/index.htm"));
    EXPECT_TRUE(prompt.Boxes().empty());

    // Page 8 has no file, so nothing is launched. The error box joins IDS_CANNOT_OPEN_FILE, a
    // colon and the path.
    config.OpenHelp(8);
    EXPECT_EQ(started.size(), 1u);
    ASSERT_EQ(prompt.Boxes().size(), 1u);
    EXPECT_EQ(prompt.Boxes()[0].text, "Ouverture impossible : " + Program("Manual_FRA/quilpostprocessing.htm"));
    EXPECT_EQ(prompt.Boxes()[0].icon, platform::PromptIcon::Error);
    platform::SetLauncherForTests(nullptr);
}

// The page is there but nothing can show it: the box gives its path, once,
// whether the caller waits for the opener's verdict (a worker) or not (the
// interface's thread, told when the opener ends).
TEST_F(PackageConfigTest, HelpThatTheOpenerCannotShowIsSaidWithItsPath) {
    AddLanguage("FRA", kFrench);
    ASSERT_TRUE(m_texts.Init(nullptr, Program("PackageString.FRA").c_str()));
    std::filesystem::create_directories(m_box.ProgramFolder() + "Manual_FRA");
    WriteAll(Program("Manual_FRA/index.htm"), "<html></html>");
    const std::string page = Program("Manual_FRA/index.htm");
    struct Row {
        bool starts;
        int status;
        bool wait;
        bool box;
    };
    // Columns: start succeeds, exit status, wait, box expected. A box comes when the start fails
    // or the status is non-zero (3 or -1 here), and for status 3 both with and without waiting.
    const Row rows[] = {
        {true, 0, false, false}, {true, 0, true, false}, {true, 3, false, true},
        {true, 3, true, true},   {true, -1, true, true}, {false, 0, false, true},
    };
    for (const Row& row : rows) {
        platform::SetLauncherForTests([&](const std::vector<std::string>&, bool, int* code) {
            if (code) *code = row.status;
            return row.starts;
        });
        RecordingPrompt prompt;
        PackageConfig config;
        // The second argument says whether to wait for the opener's verdict.
        config.OpenHelp(0, row.wait);
        const auto boxes = prompt.Boxes();
        // Either exactly one box or none, so a failure is never reported twice.
        ASSERT_EQ(boxes.size(), row.box ? 1u : 0u) << row.status << " " << row.wait;
        if (row.box) {
            EXPECT_NE(boxes[0].text.find("\n" + page), std::string::npos) << boxes[0].text;
            EXPECT_EQ(boxes[0].icon, platform::PromptIcon::Error);
        }
    }
    // The real launcher is restored for later tests.
    platform::SetLauncherForTests(nullptr);
}

}  // namespace
