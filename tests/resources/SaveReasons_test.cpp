// Why a save failed, as every language the suite ships words it: each reason
// the save layer knows has its text in every language file, in the section
// every program reads, and the text a box shows is the one of its reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "FileReplace.h"
#include "IniFile.h"
#include "LibResourceString.h"
#include "SaveFailureText.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::SaveFailure;

const char* const kLanguages[] = {"FRA", "ENG"};

std::string LanguageFile(const std::string& code) {
    return (fs::path(ZANDREL_PROGRAM_DIR) / ("PackageString." + code)).string();
}

TEST(SaveReasons, EveryReasonHasItsOwnTextInEveryLanguage) {
    for (const char* code : kLanguages) {
        SCOPED_TRACE(code);
        std::set<std::string> texts;
        for (int f = static_cast<int>(SaveFailure::Folder); f <= static_cast<int>(SaveFailure::TooLarge); ++f) {
            const char* key = platform::SaveFailureKey(static_cast<SaveFailure>(f));
            ASSERT_NE(key, nullptr) << f;
            // STRING_USUAL: the one section every program reads.
            const std::string text = platform::IniFile::GetString(LanguageFile(code), "STRING_USUAL", key);
            EXPECT_FALSE(text.empty()) << key;
            EXPECT_TRUE(texts.insert(text).second) << key << " says what another reason says";
        }
        EXPECT_FALSE(platform::IniFile::GetString(LanguageFile(code), "STRING_USUAL", "IDS_CANNOT_SAVE_FILE").empty());
    }
}

// The text under a refused save's path, through the language the program
// reads, for what lies there and for the error the save ended with.
TEST(SaveReasons, TheTextIsTheOneOfTheReason) {
    LibResourceString table;
    ASSERT_TRUE(table.Init("STRING_USUAL", LanguageFile("ENG").c_str()));
    const auto text = [&](const char* key) { return table.GetString(key); };
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("missing", dir.file("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop", dir.file("loop").c_str()), 0);
    const struct {
        std::string path;
        int error;
        const char* key;
    } cases[] = {
        {dir.file("pipe"), EINVAL, "IDS_SAVE_REFUSED_FIFO"},
        {dir.path().string(), EISDIR, "IDS_SAVE_REFUSED_FOLDER"},
        {dir.file("dangling"), ENOENT, "IDS_SAVE_REFUSED_DANGLING_LINK"},
        {dir.file("loop"), ELOOP, "IDS_SAVE_REFUSED_LINK_LOOP"},
        {dir.file("new.ini"), ENOSPC, "IDS_SAVE_FAILED_DISK_FULL"},
        {dir.file("new.ini"), EACCES, "IDS_SAVE_FAILED_NO_RIGHT"},
        {dir.file("new.ini"), EROFS, "IDS_SAVE_FAILED_READ_ONLY"},
        {dir.file("missing/new.ini"), ENOENT, "IDS_SAVE_FAILED_NO_FOLDER"},
    };
    for (const auto& c : cases) {
        const std::string shown = SaveFailureText(c.path, c.error, text);
        EXPECT_EQ(shown, text(c.key)) << c.path;
        EXPECT_NE(shown.front(), '@') << c.key;
    }
    // A reason the suite does not name: the system's words after its own.
    EXPECT_EQ(SaveFailureText(dir.file("new.ini"), EIO, text), text("IDS_SYSTEM_ERROR") + " : " + std::strerror(EIO));
    // No error and nothing in the way: nothing to add under the path.
    EXPECT_EQ(SaveFailureText(dir.file("new.ini"), 0, text), "");
}

}  // namespace
