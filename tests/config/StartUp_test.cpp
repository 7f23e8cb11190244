// The start-up every program makes, on the language files installed beside
// the programs: settings read with their defaults, the language file found and
// loaded, the log created, the checks before a run computed.
#include <gtest/gtest.h>

#include <string>

#include "ConfigTestSupport.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "PackageConfig.h"
#include "SettingsStore.h"

namespace {

TEST(StartUp, RunnerStartsWithTheInstalledFrenchTexts) {
    configtest::Sandbox box;
    platform::SetProgramFolderForTests(std::string());  // the real folder, with the language files
    testsupport::RecordingPrompt prompt;
    LibResourceString texts;
    LogExperiment log;
    LogExperiment::SetFolderOverride(box.File(""));

    PackageConfig config;
    std::string path = config.GetLanguageFilePath();
    EXPECT_EQ(path, platform::ProgramFolder() + "PackageString.FRA");
    ASSERT_TRUE(texts.Init("STRING_USUAL STRING_SCRIPT STRING_EXPERIMENT STRING_CONFIG", path.c_str()));
    ASSERT_TRUE(log.Create("ZandrelExperiment.log", true));
    log.Write("!%s", texts.GetString("IDS_SYSTEM_ERROR").c_str());
    EXPECT_EQ(testsupport::ReadAll(log.GetPath()), "!Erreur syst\xE8me\r\n");

    // The defaults give a subject code and group that pass, and no folders.
    EXPECT_EQ(config.CheckSettings(), PackageConfig::CHECK_DIR_STIMULI);
    EXPECT_STREQ(config.GetCheckMessage(PackageConfig::CHECK_DIR_STIMULI),
                 "Le dossier des stimuli n'est pas accessible en lecture.");
    EXPECT_TRUE(prompt.Boxes().empty());

    // The launcher's language choice: the runner's next start reads English.
    ASSERT_TRUE(config.SetLanguage("ENG"));
    EXPECT_EQ(texts.GetString("IDS_SYSTEM_ERROR"), "System error");
    PackageConfig next;
    EXPECT_EQ(next.GetLanguageFilePath(), platform::ProgramFolder() + "PackageString.ENG");
    LogExperiment::SetFolderOverride("");
}

}  // namespace
