/*
 * Tests the string table and the document that wraps it. The table lists sections and keys from
 * the French reference file and reads and writes texts in the current language's file. It also
 * stamps the VERSION header and creates files for new languages. The fixture writes a French and
 * an English file into a sandbox, makes English the language and loads the process-wide texts from
 * the English file, so missing texts show as '@KEY@'. FixStamp fixes the version and day a stamp
 * is built from. The document tests check that validations write at once but stamp only once, when
 * StampIfChanged runs before a language change or New.
 */
#include "StringTable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "CQuilStringTableDoc.h"
#include "ConfigTestSupport.h"
#include "RecordingPrompt.h"
#include "IniFile.h"
#include "LibRegistry.h"
#include "LibResourceString.h"
#include "SpecialFiles.h"
#include "TestSupport.h"
#include "TextCodec.h"

namespace {

using configtest::Sandbox;
using testsupport::ReadAll;
using testsupport::RecordingPrompt;
using testsupport::WriteAll;

// In the reference, STRING_EMPTY has no keys, and IDS_EMPTY_HERE has a text here that is empty in
// English.
const std::string kFrench =
    "[HEADER]\r\nCOUNTRY=FRA\r\nLANGUAGE=Fran\xE7"
    "ais\r\nAUTHOR=ORVIKdev\r\nVERSION=QuilStringTable 1.0.0.0 | 2015-1-1\r\n"
    "\r\n"
    "[STRING_USUAL]\r\nIDS_YES=Oui\r\nIDS_MSG_CAPTURE_DATA=Saisissez les donn\xE9"
    "es\r\nIDS_EMPTY_HERE=Vide ailleurs\r\n"
    "\r\n"
    "[STRING_EMPTY]\r\n"
    "\r\n"
    "[STRING_LANGUAGE_WIZARD]\r\nIDS_SECTION=Section\r\nIDS_CANNOT_OPEN_FILE=Ouverture impossible\r\n";
// The current file has a comment line, spaces around '=' on IDS_YES, an empty value and no
// IDS_MSG_CAPTURE_DATA, so writes must keep every line they do not touch.
const std::string kEnglish =
    "[HEADER]\r\nCOUNTRY=ENG\r\nLANGUAGE=English\r\nAUTHOR=ORVIKdev\r\nVERSION=QuilStringTable 1.0.0.0 | 2015-1-1\r\n"
    "\r\n"
    "; translated by hand\r\n"
    "[STRING_USUAL]\r\nIDS_YES = Yes\r\nIDS_EMPTY_HERE=\r\n"
    "\r\n"
    "[STRING_LANGUAGE_WIZARD]\r\nIDS_SECTION=Section\r\n";
const std::string kStamp = "QuilStringTable 9.9.9.9 | 2016-5-31";

class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteAll(File("FRA"), kFrench);
        WriteAll(File("ENG"), kEnglish);
        ASSERT_TRUE(LibRegistry::GetInstance()->WriteUserString("Language", "ENG"));
        // Loads only these two sections of the English file as the process-wide texts, which the
        // table and its boxes read.
        ASSERT_TRUE(m_texts.Init("STRING_USUAL STRING_LANGUAGE_WIZARD", File("ENG").c_str()));
    }

    std::string File(const std::string& code) const { return m_box.ProgramFolder() + "PackageString." + code; }
    static void FixStamp(StringTable& table, STAMP_DATE today = {2016, 5, 31}) {
        table.SetStampSource([] { return std::optional<std::string>("9.9.9.9"); }, [today] { return today; });
    }
    static std::string Language() { return LibRegistry::GetInstance()->ReadUserString("Language", "?"); }

    Sandbox m_box;
    LibResourceString m_texts;
    RecordingPrompt m_prompt;
};

TEST_F(StringTableTest, ListsTheReferenceSectionsAndKeysWhateverTheCurrentLanguage) {
    StringTable table;
    // English is the current language, yet the reference is the French file.
    EXPECT_EQ(table.GetReferencePath(), File("FRA"));
    ASSERT_EQ(table.GetSectionCount(), 4);
    const char* sections[] = {"HEADER", "STRING_USUAL", "STRING_EMPTY", "STRING_LANGUAGE_WIZARD"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(table.GetSectionName(i), sections[i]);
    // An index past the last section gives an empty name.
    EXPECT_EQ(table.GetSectionName(4), "");
    EXPECT_EQ(table.GetKeyCount("STRING_USUAL"), 3);
    EXPECT_EQ(table.GetKeyName("STRING_USUAL", 1), "IDS_MSG_CAPTURE_DATA");
    EXPECT_EQ(table.GetKeyCount("STRING_EMPTY"), 0);
    // A section the file lacks counts zero keys.
    EXPECT_EQ(table.GetKeyCount("STRING_NONE"), 0);
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

TEST_F(StringTableTest, TextsOfEitherFileWithTheMissingTextMarker) {
    StringTable table;
    struct Case {
        const char* key;
        const char* section;
        const char* reference;
        const char* current;
    };
    // A missing or empty value reads as '@KEY@', so an empty key gives '@@'; a key is looked up
    // only in the section asked for.
    const Case cases[] = {
        {"IDS_YES", "STRING_USUAL", "Oui", "Yes"},
        {"IDS_MSG_CAPTURE_DATA", "STRING_USUAL",
         "Saisissez les donn\xE9"
         "es",
         "@IDS_MSG_CAPTURE_DATA@"},                                               // missing
        {"IDS_EMPTY_HERE", "STRING_USUAL", "Vide ailleurs", "@IDS_EMPTY_HERE@"},  // empty
        {"IDS_YES", "STRING_LANGUAGE_WIZARD", "@IDS_YES@", "@IDS_YES@"},          // only the section asked is read
        {"", "STRING_USUAL", "@@", "@@"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.GetReferenceText(c.key, c.section), c.reference) << c.key << " in " << c.section;
        EXPECT_EQ(table.GetCurrentText(c.key, c.section), c.current) << c.key << " in " << c.section;
    }
    // By index: the first key of STRING_USUAL in the reference.
    EXPECT_EQ(table.GetReferenceTextAt("STRING_USUAL", 0), "Oui");
}

TEST_F(StringTableTest, WriteStringChangesOneKeyAndKeepsEveryOtherLine) {
    StringTable table;
    ASSERT_TRUE(table.WriteString("Enter the data", "IDS_MSG_CAPTURE_DATA", "STRING_USUAL"));
    std::string expected = kEnglish;
    // 17 is the length of the IDS_EMPTY_HERE line with its CRLF; the new key is added after the
    // last key of its section, before the blank line.
    expected.replace(expected.find("IDS_EMPTY_HERE=\r\n"), 17,
                     "IDS_EMPTY_HERE=\r\nIDS_MSG_CAPTURE_DATA=Enter the data\r\n");
    EXPECT_EQ(ReadAll(File("ENG")), expected);
    EXPECT_EQ(table.GetCurrentText("IDS_MSG_CAPTURE_DATA", "STRING_USUAL"), "Enter the data");
    EXPECT_EQ(ReadAll(File("FRA")), kFrench);

    // A section the current file lacks is added.
    ASSERT_TRUE(table.WriteString("x", "IDS_NEW", "STRING_EMPTY"));
    EXPECT_EQ(table.GetCurrentText("IDS_NEW", "STRING_EMPTY"), "x");

    // An empty translation is written empty and reads as missing.
    ASSERT_TRUE(table.WriteString("", "IDS_YES", "STRING_USUAL"));
    // The value is written as empty text, not removed, yet it reads back as the marker.
    EXPECT_NE(ReadAll(File("ENG")).find("IDS_YES=\r\n"), std::string::npos);
    EXPECT_EQ(table.GetCurrentText("IDS_YES", "STRING_USUAL"), "@IDS_YES@");
}

TEST_F(StringTableTest, WriteStringWithoutKeyOrSectionWritesNothing) {
    StringTable table;
    EXPECT_FALSE(table.WriteString("x", "", "STRING_USUAL"));
    EXPECT_FALSE(table.WriteString("x", "IDS_YES", ""));
    // A null key is refused like an empty one.
    EXPECT_FALSE(table.WriteString("x", nullptr, "STRING_USUAL"));
    // None of the refused calls touched the file.
    EXPECT_EQ(ReadAll(File("ENG")), kEnglish);
}

TEST_F(StringTableTest, InFrenchTheReferenceIsTheCurrentFile) {
    ASSERT_TRUE(LibRegistry::GetInstance()->WriteUserString("Language", "FRA"));
    // With French as the language, the current file and the reference are the same file, so the
    // write shows in the reference text.
    ASSERT_TRUE(m_texts.Init(nullptr, File("FRA").c_str()));
    StringTable table;
    ASSERT_TRUE(table.WriteString("Oui !", "IDS_YES", "STRING_USUAL"));
    EXPECT_EQ(table.GetReferenceText("IDS_YES", "STRING_USUAL"), "Oui !");
}

TEST_F(StringTableTest, MissingReferenceFileIsReportedWithItsPath) {
    std::filesystem::remove(File("FRA"));
    StringTable table;
    EXPECT_EQ(table.GetSectionCount(), 0);
    ASSERT_EQ(m_prompt.Boxes().size(), 1u);
    // The box joins the open-error text and the path with ' : '.
    EXPECT_EQ(m_prompt.Boxes()[0].text, "@IDS_CANNOT_OPEN_FILE@ : " + File("FRA"));
    EXPECT_EQ(m_prompt.Boxes()[0].icon, platform::PromptIcon::Error);
}

TEST_F(StringTableTest, VersionStampHasNoLeadingZeros) {
    StringTable table;
    struct Case {
        STAMP_DATE today;
        const char* stamp;
    };
    // Month and day are written without padding: month 1, day 5 gives '1-5', and two-digit values
    // stay as they are.
    const Case cases[] = {
        {{2016, 5, 31}, "QuilStringTable 9.9.9.9 | 2016-5-31"},
        {{2017, 1, 5}, "QuilStringTable 9.9.9.9 | 2017-1-5"},
        {{2020, 12, 10}, "QuilStringTable 9.9.9.9 | 2020-12-10"},
    };
    for (const Case& c : cases) {
        FixStamp(table, c.today);
        // Each call overwrites the VERSION value of the current file.
        ASSERT_TRUE(table.WriteVersion());
        EXPECT_EQ(platform::IniFile::GetString(File("ENG"), "HEADER", "VERSION"), c.stamp);
    }
}

TEST_F(StringTableTest, StampWithoutVersionBlockHoldsNeitherTitleNorVersion) {
    // The sandbox's program folder holds no program file of the editor.
    StringTable table;
    table.SetStampSource(nullptr, [] { return STAMP_DATE{2016, 5, 31}; });
    // With no version, both the title and the version are empty, which leaves two spaces before
    // the bar.
    EXPECT_EQ(table.BuildVersionStamp(), "  | 2016-5-31");
}

TEST_F(StringTableTest, CountryCodeRules) {
    struct Case {
        const char* code;
        bool valid;
    };
    // Valid means exactly three characters, each an ASCII capital or digit; lower case,
    // punctuation, spaces, any other length and a non-ASCII byte fail.
    const Case cases[] = {
        {"ENG", true},  {"DEU", true},  {"PT2", true},  {"123", true},   {"en", false}, {"eng", false},
        {"E/1", false}, {"E 1", false}, {"..E", false}, {"ENGL", false}, {"", false},   {"\xC9NG", false},
    };
    for (const Case& c : cases) EXPECT_EQ(StringTable::IsCountryCode(c.code), c.valid) << c.code;
}

TEST_F(StringTableTest, CreateCountryWritesTheHeaderAndMakesItTheLanguage) {
    StringTable table;
    FixStamp(table);
    ASSERT_TRUE(table.CreateCountry("DEU", "Deutsch", "Lab team"));
    // The new file holds the header alone, in CRLF lines, with the fixed stamp.
    EXPECT_EQ(ReadAll(File("DEU")),
              "[HEADER]\r\nCOUNTRY=DEU\r\nLANGUAGE=Deutsch\r\nAUTHOR=Lab team\r\nVERSION=" + kStamp + "\r\n");
    EXPECT_EQ(Language(), "DEU");
    // The process-wide texts are now those of the new file.
    EXPECT_EQ(LibResourceString::GetInstance()->GetFileName(), File("DEU"));
    // The new file has no STRING_USUAL, so its texts read as markers.
    EXPECT_EQ(table.GetCurrentText("IDS_YES", "STRING_USUAL"), "@IDS_YES@");
    EXPECT_TRUE(m_prompt.Boxes().empty());
    EXPECT_EQ(ReadAll(File("ENG")), kEnglish);
}

TEST_F(StringTableTest, CreateCountryOverAnExistingFileKeepsItsTexts) {
    StringTable table;
    FixStamp(table);
    // An existing file still counts as success: a box warns, then the header values are replaced
    // and every other line is kept.
    ASSERT_TRUE(table.CreateCountry("ENG", "British", "Lab 2"));
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    EXPECT_EQ(m_prompt.Texts()[0], "[ENG] resources already available !");
    std::string expected = kEnglish;
    expected.replace(
        expected.find("LANGUAGE=English\r\nAUTHOR=ORVIKdev\r\nVERSION=QuilStringTable 1.0.0.0 | 2015-1-1"),
        std::string("LANGUAGE=English\r\nAUTHOR=ORVIKdev\r\nVERSION=QuilStringTable 1.0.0.0 | 2015-1-1").size(),
        "LANGUAGE=British\r\nAUTHOR=Lab 2\r\nVERSION=" + kStamp);
    EXPECT_EQ(ReadAll(File("ENG")), expected);
    EXPECT_EQ(Language(), "ENG");
}

TEST_F(StringTableTest, CreateCountryRefusesACodeThatIsNoCode) {
    StringTable table;
    // A code that could name a path is refused before any file is made.
    for (const char* code : {"../x", "en", "E/1"}) {
        EXPECT_FALSE(table.CreateCountry(code, "L", "A")) << code;
    }
    EXPECT_EQ(m_prompt.Texts().size(), 3u);
    EXPECT_EQ(Language(), "ENG");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_box.ProgramFolder()))
        files += entry.path().filename().string().rfind("PackageString.", 0) == 0 ? 1 : 0;
    // Only the FRA and ENG files remain, so no refused code created a file.
    EXPECT_EQ(files, 2u);
}

TEST_F(StringTableTest, CreateCountryInAReadOnlyFolderChangesNothing) {
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
    StringTable table;
    ::chmod(m_box.ProgramFolder().c_str(), 0555);
    bool created = table.CreateCountry("DEU", "Deutsch", "Lab team");
    ::chmod(m_box.ProgramFolder().c_str(), 0755);
    EXPECT_FALSE(created);
    ASSERT_FALSE(m_prompt.Texts().empty());
    EXPECT_EQ(m_prompt.Texts().back(), "Cannot create " + File("DEU"));
    EXPECT_EQ(Language(), "ENG");
}

// The document: validation, the stamp once per stretch of edits, new languages.
class StringTableDocTest : public StringTableTest {};

TEST_F(StringTableDocTest, TwoValidationsThenALanguageChangeStampOnce) {
    CQuilStringTableDoc doc;
    FixStamp(doc.GetTable());
    // Each validation writes its value at once and leaves the stamp pending.
    ASSERT_TRUE(doc.ValidateTranslation("Enter the data", "IDS_MSG_CAPTURE_DATA", "STRING_USUAL"));
    ASSERT_TRUE(doc.ValidateTranslation("Yes!", "IDS_YES", "STRING_USUAL"));
    // Written at once, stamped later.
    EXPECT_EQ(platform::IniFile::GetString(File("ENG"), "STRING_USUAL", "IDS_YES"), "Yes!");
    EXPECT_EQ(platform::IniFile::GetString(File("ENG"), "HEADER", "VERSION"), "QuilStringTable 1.0.0.0 | 2015-1-1");
    // The language change: the stamp goes into the file being left.
    doc.StampIfChanged();
    // StampIfChanged must run before the language changes, because the stamp goes into the current
    // file.
    ASSERT_TRUE(doc.GetTable().GetConfig().SetLanguage("FRA"));
    EXPECT_EQ(platform::IniFile::GetString(File("ENG"), "HEADER", "VERSION"), kStamp);
    EXPECT_EQ(ReadAll(File("FRA")), kFrench);
    // Nothing more to stamp.
    ASSERT_TRUE(platform::IniFile::WriteString(File("ENG"), "HEADER", "VERSION", "kept"));
    doc.StampIfChanged();
    ASSERT_TRUE(doc.GetTable().GetConfig().SetLanguage("ENG"));
    EXPECT_EQ(platform::IniFile::GetString(File("ENG"), "HEADER", "VERSION"), "kept");
    // After stamping, nothing is pending.
    EXPECT_FALSE(doc.IsChanged());
}

TEST_F(StringTableDocTest, TypedTextGoesIntoTheFileInItsCodePage) {
    CQuilStringTableDoc doc;
    ASSERT_TRUE(doc.ValidateTranslation("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "IDS_YES", "STRING_USUAL"));  // été €
    // The typed UTF-8 is converted to the files' single-byte code page, the euro sign included.
    EXPECT_EQ(platform::IniFile::GetString(File("ENG"), "STRING_USUAL", "IDS_YES"), "\xE9t\xE9 \x80");
}

TEST_F(StringTableDocTest, CharacterTheFilesCannotHoldIsRefusedByName) {
    CQuilStringTableDoc doc;
    // A character with no byte in the code page refuses the whole text; the message names it, and
    // the file and the changed flag stay as they were.
    EXPECT_FALSE(doc.ValidateTranslation("Omega \xCE\xA9 and more", "IDS_YES", "STRING_USUAL"));
    ASSERT_EQ(m_prompt.Boxes().size(), 1u);
    EXPECT_EQ(m_prompt.Boxes()[0].text, "@IDS_CHARACTER_NOT_IN_LANGUAGE_FILES@ '\xCE\xA9'");
    EXPECT_EQ(ReadAll(File("ENG")), kEnglish);
    EXPECT_FALSE(doc.IsChanged());
}

// Texts as the user sees them, decoded from the language file's code page.
std::string Text(const char* key) {
    return platform::DecodeForDisplay(LibResourceString::GetInstance()->GetString(key));
}

TEST_F(StringTableDocTest, RefusedWriteNamesTheCurrentFile) {
    CQuilStringTableDoc doc;
    const std::string cannot = Text("IDS_CANNOT_SAVE_FILE") + " '" + File("ENG") + "'";
    // No key selected: nothing to say but the file.
    EXPECT_FALSE(doc.ValidateTranslation("x", "", "STRING_USUAL"));
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    EXPECT_EQ(m_prompt.Texts()[0], cannot);
    EXPECT_FALSE(doc.IsChanged());
    // Root writes read-only files, so the permission case would not fail.
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes read-only files";
    ::chmod(File("ENG").c_str(), 0444);
    EXPECT_FALSE(doc.ValidateTranslation("x", "IDS_YES", "STRING_USUAL"));
    ASSERT_EQ(m_prompt.Texts().size(), 2u);
    // A permission refusal adds its reason on a second line.
    EXPECT_EQ(m_prompt.Texts()[1], cannot + "\n" + Text("IDS_SAVE_FAILED_NO_RIGHT"));
    EXPECT_EQ(ReadAll(File("ENG")), kEnglish);
}

// What lies where the language file should be is named in the box, and left
// as it is. The file being written is the program's texts too: with it out
// of reach, the reference language says why.
TEST_F(StringTableDocTest, ARefusedWriteSaysWhatLiesAtThePath) {
    const std::string reference = File("FRA");
    // Gives each message key a distinct French text in the reference, so the box shows that its
    // texts came from French.
    const auto referenceText = [&](const char* key) {
        const std::string text = std::string("FRA ") + key;
        EXPECT_TRUE(platform::IniFile::WriteString(reference, "STRING_USUAL", key, text.c_str()));
        return text;
    };
    const std::string cannot = referenceText("IDS_CANNOT_SAVE_FILE");
    std::map<std::string, std::string> why;
    for (const char* key : {"IDS_SAVE_REFUSED_FIFO", "IDS_SAVE_REFUSED_DANGLING_LINK", "IDS_SAVE_REFUSED_FOLDER"})
        why[key] = referenceText(key);
    CQuilStringTableDoc doc;
    const std::string path = File("ENG");
    const struct {
        const char* name;
        std::function<void()> plant;
        const char* why;
    } cases[] = {
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "IDS_SAVE_REFUSED_FIFO"},
        {"link whose target does not exist", [&] { ASSERT_EQ(::symlink("gone/ENG", path.c_str()), 0); },
         "IDS_SAVE_REFUSED_DANGLING_LINK"},
        {"folder", [&] { std::filesystem::create_directory(path); }, "IDS_SAVE_REFUSED_FOLDER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        c.plant();
        platform::IniFile::ClearCache();
        const std::string before = testsupport::Describe(path);
        testsupport::FifoGuard guard(path, std::chrono::seconds(20));
        m_prompt.Clear();
        EXPECT_FALSE(doc.ValidateTranslation("x", "IDS_YES", "STRING_USUAL"));
        ASSERT_EQ(m_prompt.Texts().size(), 1u);
        EXPECT_EQ(m_prompt.Texts()[0], cannot + " '" + path + "'\n" + why[c.why]);
        // What lies at the path is described the same way before and after the refused write.
        EXPECT_EQ(testsupport::Describe(path), before);
    }
    // Puts a regular English file back at the path.
    std::filesystem::remove_all(path);
    WriteAll(path, kEnglish);
}

TEST_F(StringTableDocTest, NewDocumentAsksNothingAtStartThenOffersALanguage) {
    CQuilStringTableDoc doc;
    FixStamp(doc.GetTable());
    int dialogs = 0;
    NEW_COUNTRY answer{"Deutsch", "DEU", "Lab team"};
    doc.SetNewCountryDialog([&](NEW_COUNTRY& country) {
        ++dialogs;
        country = answer;
        return true;
    });
    // The first New is the program's start: no dialog and no box.
    ASSERT_TRUE(doc.OnNewDocument());  // the program's start
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(m_prompt.Boxes().empty());

    // A pending stamp goes into the file being left, before the dialog.
    ASSERT_TRUE(doc.ValidateTranslation("Yes!", "IDS_YES", "STRING_USUAL"));
    // The pending stamp is written into English before the dialog; the default prompt answers No,
    // so no file is created.
    ASSERT_TRUE(doc.OnNewDocument());  // No to the confirmation
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(platform::IniFile::GetString(File("ENG"), "HEADER", "VERSION"), kStamp);
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    EXPECT_EQ(m_prompt.Texts()[0], "Are you sure you want to create resources for country [DEU] ?");
    EXPECT_FALSE(std::filesystem::exists(File("DEU")));

    // This prompt answers Yes, so the third New creates DEU and makes it the language.
    RecordingPrompt yes({platform::IDYES});
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(std::filesystem::exists(File("DEU")));
    EXPECT_EQ(Language(), "DEU");
}

TEST(StringTableCaption, KeyCaptions) {
    struct Case {
        const char* key;
        const char* caption;
    };
    // An IDS part is dropped at the start or in the middle, and the remaining underscores become
    // spaces: A_IDS_B gives 'A B'.
    const Case cases[] = {
        {"IDS_MSG_CAPTURE_DATA", "MSG CAPTURE DATA"},
        {"IDS_YES", "YES"},
        {"PLAIN", "PLAIN"},
        {"A_IDS_B", "A B"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CQuilStringTableDoc::CaptionOfKey(c.key), c.caption) << c.key;
}

}  // namespace
