/*
 * Checks the language files installed in the program folder. Every IDS_ key found in the sources
 * must have a non-empty text in both the FRA and ENG files. Each file must use only CR LF line
 * ends, carry no byte-order mark, hold every section of kSections and name its own code under
 * HEADER/COUNTRY. The sources are found two folders above the fixtures folder, and the language
 * files through platform::ProgramFolder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Folders.h"
#include "IniFile.h"
#include "TestSupport.h"
#include "TextCodec.h"

namespace {

namespace fs = std::filesystem;

// These are the sections every language file must hold. Each one is looked up in the file's
// section list, and their order is not checked.
const std::vector<std::string> kSections = {"HEADER",
                                            "STRING_USUAL",
                                            "STRING_SCRIPT",
                                            "STRING_EXPERIMENT",
                                            "STRING_CONFIG",
                                            "STRING_GEN_SCRIPT",
                                            "STRING_DIALOGS",
                                            "STRING_LANGUAGE_WIZARD",
                                            "STRING_POST_PROCESSOR",
                                            "STRING_MANAGER"};

// Every text key the sources look up.
std::set<std::string> KeysOfTheSources() {
    // The src folder two levels above the fixtures folder is scanned. If that layout changes, the
    // set may come back empty, and the first test's ASSERT_FALSE stops it there.
    fs::path src = testsupport::FixturesDir().parent_path().parent_path() / "src";
    std::set<std::string> keys;
    const std::regex key("IDS_[A-Z0-9_]+");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
        std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::string text = testsupport::ReadAll(entry.path().string());
        // Every regex match is a key, and the set drops duplicates, so a key used in many files is
        // checked once. The match is greedy, so IDS_A_B is taken whole rather than as IDS_A.
        for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it) keys.insert(it->str());
    }
    return keys;
}

// The file name joins the program folder, PackageString. and the code, for example
// PackageString.FRA.
std::string LanguageFile(const std::string& code) { return platform::ProgramFolder() + "PackageString." + code; }

// A key counts as present if any section gives it a non-empty value. Which section the key sits in
// is not checked.
bool HasText(const std::string& file, const std::string& key) {
    for (const std::string& section : platform::IniFile::GetSectionNames(file)) {
        std::string value;
        if (platform::IniFile::ReadString(file, section.c_str(), key.c_str(), value) && !value.empty()) return true;
    }
    return false;
}

TEST(LanguageFiles, EveryKeyOfTheSourcesHasATextInBothLanguages) {
    std::set<std::string> keys = KeysOfTheSources();
    ASSERT_FALSE(keys.empty());
    for (const std::string code : {"FRA", "ENG"}) {
        std::string file = LanguageFile(code);
        ASSERT_TRUE(fs::exists(file)) << file;
        // Missing keys are gathered, each after a space, so one failure lists them all instead of
        // stopping at the first.
        std::string missing;
        for (const std::string& key : keys) {
            if (!HasText(file, key)) missing += " " + key;
        }
        EXPECT_EQ(missing, "") << "PackageString." << code << " lacks:" << missing;
    }
}

TEST(LanguageFiles, InstalledAsWindows1252WithCrLfAndTheProgramsSections) {
    for (const std::string code : {"FRA", "ENG"}) {
        std::string file = LanguageFile(code);
        std::string bytes = testsupport::ReadAll(file);
        ASSERT_FALSE(bytes.empty()) << file;
        // Every LF must follow a CR. A file that starts with LF fails through the i > 0 test, not
        // through an out-of-range read.
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << file << " has a bare line feed at " << i;
            }
        }
        // rfind at position 0 only looks for the mark at the very first byte.
        EXPECT_NE(bytes.rfind("\xEF\xBB\xBF", 0), 0u) << file << " starts with a byte-order mark";
        std::vector<std::string> sections = platform::IniFile::GetSectionNames(file);
        for (const std::string& section : kSections) {
            EXPECT_NE(std::find(sections.begin(), sections.end(), section), sections.end())
                << file << " lacks [" << section << "]";
        }
        // HEADER/COUNTRY must equal the file's own code, so a copied file left under the wrong
        // name fails here.
        EXPECT_EQ(platform::IniFile::GetString(file, "HEADER", "COUNTRY"), code);
    }
    // Accented letters are single Windows-1252 bytes.
    std::string french = platform::IniFile::GetString(LanguageFile("FRA"), "STRING_USUAL", "IDS_SYSTEM_ERROR");
    EXPECT_EQ(french, "Erreur syst\xE8me");
    // Cp1252ToUtf8 turns that single byte into a two-byte UTF-8 sequence, which shows the stored
    // text is code-page bytes, not UTF-8.
    EXPECT_EQ(platform::Cp1252ToUtf8(french), "Erreur syst\xC3\xA8me");
}

}  // namespace
