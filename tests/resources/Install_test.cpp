// An install into an empty folder gives one folder where the suite works: the
// programs, their language files, both manuals and the runner's sounds, side
// by side.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Folders.h"
#include "LibRegistry.h"
#include "LibResourceString.h"
#include "PackageConfig.h"
#include "Process.h"
#include "Prompt.h"
#include "SystemAppVersion.h"
#include "TestSupport.h"

#ifdef ZANDREL_INSTALL_TEST_LAUNCHER
#include <QLabel>

#include "CSQuilManagerDlg.h"
#include "UiHarness.h"
#endif

namespace {

namespace fs = std::filesystem;

// Splits the build's comma-separated list of installed program names and drops empty pieces, so
// "A,,B," gives just A and B.
std::vector<std::string> InstalledPrograms() {
    std::vector<std::string> names;
    std::stringstream list(ZANDREL_INSTALLED_PROGRAMS);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) names.push_back(name);
    return names;
}

// One install, one test: the install copies every program, and two of them
// at once would share the build tree's install manifest.
TEST(InstallTest, GivesOneFolderWhereTheSuiteFindsItsFiles) {
    // A fresh temporary folder as the prefix means every file found under bin below comes from
    // this install alone.
    testsupport::TempDir prefix;
    int exitCode = -1;
    // Runs cmake --install on the build tree into that prefix and waits for it. This assert fails
    // only if the process cannot be run, and the exit-code check after it catches a failed
    // install.
    ASSERT_TRUE(platform::RunProgramAndWait(
        {ZANDREL_CMAKE_COMMAND, "--install", ZANDREL_BUILD_DIR, "--prefix", prefix.path().string()}, &exitCode));
    ASSERT_EQ(exitCode, 0) << "cmake --install failed: is every target built?";
    const fs::path bin = prefix.path() / "bin";

    const std::vector<std::string> programs = InstalledPrograms();
    // An empty list would let the loop below pass without checking a single program.
    ASSERT_FALSE(programs.empty());
    for (const std::string& name : programs) {
        SCOPED_TRACE(name);
        const fs::path program = bin / name;
        struct stat info {};
        ASSERT_EQ(::stat(program.c_str(), &info), 0);
        // Only the owner's execute bit is tested, not the group's or other users'.
        EXPECT_TRUE(info.st_mode & S_IXUSR);
        // The version block is read from the installed file itself, so a stale or foreign binary
        // copied into bin fails here even when it exists and is executable.
        SystemAppVersion block(program.c_str());
        ASSERT_TRUE(block.IsValid());
        EXPECT_EQ(block.GetProductVersion(4), ZANDREL_PRODUCT_VERSION);
    }

    // Both language files and both runner sounds must land beside the programs as plain files.
    const char* files[] = {"PackageString.FRA", "PackageString.ENG", "session.wav", "notify.wav"};
    for (const char* name : files) EXPECT_TRUE(fs::is_regular_file(bin / name)) << name;

    // What the programs find there, through the suite's own configuration.
    testsupport::TempDir settings;
    ::setenv("XDG_CONFIG_HOME", settings.file("config").c_str(), 1);
    ::setenv("ZANDREL_MACHINE_REGISTRY", settings.file("machine.ini").c_str(), 1);
    // Points the suite's program-folder lookup at the installed bin, with a trailing slash, so the
    // configuration below reads the installed copies and not the build tree.
    platform::SetProgramFolderForTests(bin.string() + "/");
    {
        // These objects live in this block, so they are destroyed before the program folder is
        // reset at the end of the test.
        LibRegistry registry("ZandrelPackage", "ORVIKdev");
        LibResourceString texts;
        // Loads the string groups whose texts are read after each SetLanguage: IDS_CONFIG_OK here
        // and IDS_NON_AVAILABLE for the launcher.
        texts.Init("STRING_USUAL STRING_CONFIG STRING_MANAGER", nullptr);
        PackageConfig config;
        // Exactly two language files and two manuals must be found in the installed folder; an
        // extra or missing one changes these counts.
        EXPECT_EQ(config.ScanLanguageFiles(), 2);
        EXPECT_EQ(config.ScanHelpLanguages(), 2);
        for (const char* code : {"FRA", "ENG"}) {
            SCOPED_TRACE(code);
            ASSERT_TRUE(config.SetLanguage(code));
            EXPECT_EQ(config.GetLanguageFilePath(), (bin / (std::string("PackageString.") + code)).string());
            EXPECT_FALSE(texts.GetString("IDS_CONFIG_OK").empty());
            // Rejects a text that begins with '@', so a placeholder-like value does not pass for a
            // loaded translation.
            EXPECT_NE(texts.GetString("IDS_CONFIG_OK").front(), '@');
            ASSERT_TRUE(config.SetHelpLanguage(code));
            // Topics 0 through 10 must each resolve to an existing page of the installed manual in
            // the current help language.
            for (int topic = 0; topic <= 10; ++topic)
                EXPECT_TRUE(fs::is_regular_file(config.GetHelpPagePath(topic))) << config.GetHelpPagePath(topic);
        }
        // Each manual folder holds every page of the build's and their style
        // sheet.
        for (const char* code : {"FRA", "ENG"}) {
            // Collects the .htm names of a folder and sorts them, so two listings compare equal
            // whatever order the directory returns.
            auto pagesOf = [](const fs::path& folder) {
                std::vector<std::string> pages;
                for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                    if (entry.path().extension() == ".htm") pages.push_back(entry.path().filename().string());
                std::sort(pages.begin(), pages.end());
                return pages;
            };
            const std::string folder = std::string("Manual_") + code;
            // The build tree's manual is the reference: the install must hold exactly the same
            // page names, and there must be at least 12 of them.
            const std::vector<std::string> built = pagesOf(fs::path(ZANDREL_BUILD_DIR) / "bin" / folder);
            EXPECT_GE(built.size(), 12u) << code;
            EXPECT_EQ(pagesOf(bin / folder), built) << code;
            EXPECT_TRUE(fs::is_regular_file(bin / folder / "manual.css")) << code;
        }
#ifdef ZANDREL_INSTALL_TEST_LAUNCHER
        // The launcher there shows the version of every installed program and
        // "not available" for the others.
        uitest::EnsureApplication();
        // English is set so the IDS_NON_AVAILABLE text expected below is the English one.
        ASSERT_TRUE(config.SetLanguage("ENG"));
        CSQuilManagerDlg launcher(false);
        struct Label {
            int id;
            const char* program;
        };
        for (Label label : {Label{CSQuilManagerDlg::IDC_VERSION_CONFIG, "SQuilConfig"},
                            Label{CSQuilManagerDlg::IDC_VERSION_RUNNER, "SZandrelExperiment"},
                            Label{CSQuilManagerDlg::IDC_VERSION_GENSCRIPT, "QuilGenScript"},
                            Label{CSQuilManagerDlg::IDC_VERSION_SECOND_CONFIG, "MorvathConfig"},
                            Label{CSQuilManagerDlg::IDC_VERSION_WEB_RUNNER, "MorvathExpe"},
                            Label{CSQuilManagerDlg::IDC_VERSION_POSTPROCESSING, "QuilPostProcessing"},
                            Label{CSQuilManagerDlg::IDC_VERSION_STRINGTABLE, "QuilStringTable"}}) {
            // The expected label is the program name, a space, then either the build's product
            // version or the not-available text, depending on whether the name is in the installed
            // list.
            const bool installed = std::find(programs.begin(), programs.end(), label.program) != programs.end();
            auto* shown = uitest::Control<QLabel>(&launcher, label.id);
            ASSERT_NE(shown, nullptr) << label.program;
            EXPECT_EQ(shown->text().toStdString(),
                      std::string(label.program) + " " +
                          (installed ? std::string(ZANDREL_PRODUCT_VERSION) : texts.GetString("IDS_NON_AVAILABLE")));
        }
        // The runner is installed, and the launcher itself.
        EXPECT_NE(std::find(programs.begin(), programs.end(), "SZandrelExperiment"), programs.end());
        EXPECT_NE(std::find(programs.begin(), programs.end(), "SQuilManager"), programs.end());
#endif
    }
    // Clears the program folder set above, so later tests in the same process do not look in this
    // temporary prefix.
    platform::SetProgramFolderForTests(std::string());
}

}  // namespace
