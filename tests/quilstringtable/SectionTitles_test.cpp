// The string-table editor shows every section of a language file under the
// text of "IDS_<section>", looked up in its own sections: the suite's files
// give each of their sections one.
#include <gtest/gtest.h>

#include <string>

#include "Folders.h"
#include "IniFile.h"

namespace {

TEST(SectionTitles, EverySectionOfBothLanguageFilesHasATitle) {
    for (const char* code : {"FRA", "ENG"}) {
        std::string file = platform::ProgramFolder() + "PackageString." + code;
        std::vector<std::string> sections = platform::IniFile::GetSectionNames(file);
        ASSERT_FALSE(sections.empty()) << file;
        for (const std::string& section : sections) {
            std::string title;
            for (const char* own : {"STRING_USUAL", "STRING_LANGUAGE_WIZARD"}) {
                if (title.empty()) title = platform::IniFile::GetString(file, own, ("IDS_" + section).c_str());
            }
            EXPECT_NE(title, "") << code << " has no title for [" << section << "]";
        }
    }
}

}  // namespace
