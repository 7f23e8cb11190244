// The manuals as the programs open them: the folders Manual_FRA and Manual_ENG
// beside the built programs, one page per help topic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ExpeCommands.h"
#include "Folders.h"
#include "IniFile.h"
#include "LibRegistry.h"
#include "LibResourceString.h"
#include "PackageConfig.h"
#include "Prompt.h"
#include "RecordingPrompt.h"
#include "ScriptSectionSettings.h"
#include "ScriptZandrel.h"
#include "SettingDisplay.h"
#include "TestSupport.h"
#include "TextCodec.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;

const char* const kLanguages[] = {"FRA", "ENG"};

fs::path ProgramDir() { return fs::path(ZANDREL_PROGRAM_DIR); }
fs::path ManualDir(const std::string& code) { return ProgramDir() / ("Manual_" + code); }

// Every file of a manual folder, or only its pages.
std::set<std::string> FileNames(const std::string& code, bool pagesOnly) {
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(ManualDir(code), error))
        if (!pagesOnly || entry.path().extension() == ".htm") names.insert(entry.path().filename().string());
    return names;
}
std::set<std::string> PageNames(const std::string& code) { return FileNames(code, true); }

// The text of a key in the language file beside the programs, as UTF-8 (those
// files are Windows-1252); "" when no section holds it.
std::string LanguageText(const std::string& code, const std::string& key) {
    const std::string file = (ProgramDir() / ("PackageString." + code)).string();
    for (const std::string& section : platform::IniFile::GetSectionNames(file)) {
        std::string value;
        if (platform::IniFile::ReadString(file, section.c_str(), key.c_str(), value) && !value.empty())
            return platform::Cp1252ToUtf8(value);
    }
    return std::string();
}

// A settings store of the test's own, and the built programs' folder as the
// program folder. Any box the configuration shows fails the test: a manual
// folder that the scan cannot find, a language it does not offer.
class ManualsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", m_dir.file("machine.ini").c_str(), 1);
        platform::SetProgramFolderForTests(ZANDREL_PROGRAM_DIR);
        m_registry = new LibRegistry("ZandrelPackage", "ORVIKdev");
    }
    void TearDown() override {
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{}) << "unexpected boxes";
        delete m_registry;
        platform::SetProgramFolderForTests(std::string());
    }

    testsupport::TempDir m_dir;
    LibResourceString m_texts;
    LibRegistry* m_registry = nullptr;
    testsupport::RecordingPrompt m_prompt;
};

// True when text holds word with no letter, digit or underscore on either
// side: NEXT_TRIAL_AUTO alone does not name NEXT_TRIAL.
bool NamesWord(const std::string& text, const std::string& word) {
    auto isWordChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool before = at == 0 || !isWordChar(text[at - 1]);
        size_t end = at + word.size();
        bool after = end >= text.size() || !isWordChar(text[end]);
        if (before && after) return true;
    }
    return false;
}

bool IsValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        if (i + follow >= text.size() && follow > 0) return false;
        for (size_t k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += follow + 1;
    }
    return true;
}

TEST_F(ManualsTest, EveryHelpTopicOpensAPageInEitherLanguage) {
    PackageConfig config;
    ASSERT_EQ(config.ScanHelpLanguages(), 2);
    for (const char* code : kLanguages) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(config.SetHelpLanguage(code));
        std::set<std::string> pages;
        // 3 and 11 have no row of their own: they open the index.
        for (int topic = 0; topic <= 11; ++topic) {
            fs::path page = config.GetHelpPagePath(topic);
            EXPECT_EQ(page.parent_path(), ManualDir(code)) << "topic " << topic;
            EXPECT_TRUE(fs::is_regular_file(page)) << page;
            pages.insert(page.filename().string());
        }
        EXPECT_EQ(pages, (std::set<std::string>{"index.htm", "news.htm", "gettingstarted.htm", "squilconfig.htm",
                                                "morvathconfig.htm", "quilgenscript.htm", "quilstringtable.htm",
                                                "quilpostprocessing.htm", "scriptbase.htm", "sectionsettings.htm"}));
    }
}

TEST_F(ManualsTest, BothFoldersHoldTheSamePagesDeclaredAsUtf8) {
    EXPECT_EQ(FileNames("FRA", false), FileNames("ENG", false));
    EXPECT_EQ(PageNames("FRA").size(), 12u);
    struct Language {
        const char* code;
        const char* lang;
    };
    for (Language language : {Language{"FRA", "lang=\"fr\""}, Language{"ENG", "lang=\"en\""}}) {
        for (const std::string& name : PageNames(language.code)) {
            SCOPED_TRACE(std::string(language.code) + "/" + name);
            std::string page = ReadAll((ManualDir(language.code) / name).string());
            EXPECT_TRUE(IsValidUtf8(page));
            EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
            EXPECT_NE(page.find(language.lang), std::string::npos);
            EXPECT_NE(page.find("</html>"), std::string::npos) << "page cut short";
        }
    }
}

TEST_F(ManualsTest, EveryRelativeLinkReachesAnExistingPageAndAnchor) {
    const std::regex link(R"re((?:href|src)="([^"]*)")re");
    for (const char* code : kLanguages) {
        for (const std::string& name : PageNames(code)) {
            const fs::path page = ManualDir(code) / name;
            const std::string text = ReadAll(page.string());
            int relative = 0;
            for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
                // An address in an example of page code ("&lt;a href=...") is
                // text, not a link of the manual: a link stands inside a tag.
                const size_t at = static_cast<size_t>(it->position(0));
                const size_t opened = text.rfind('<', at), closed = text.rfind('>', at);
                if (opened == std::string::npos || (closed != std::string::npos && closed > opened)) continue;
                const std::string target = (*it)[1].str();
                SCOPED_TRACE(std::string(code) + "/" + name + " -> " + target);
                ASSERT_FALSE(target.empty());
                // Addresses of other sites are not the manual's to check.
                if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
                ++relative;
                const size_t hash = target.find('#');
                const std::string file = target.substr(0, hash);
                const fs::path destination = file.empty() ? page : page.parent_path() / file;
                ASSERT_TRUE(fs::is_regular_file(destination));
                if (hash != std::string::npos) {
                    const std::string anchor = target.substr(hash + 1);
                    EXPECT_NE(ReadAll(destination.string()).find("id=\"" + anchor + "\""), std::string::npos);
                }
            }
            EXPECT_GT(relative, 0) << code << "/" << name << " links to no other page";
        }
    }
}

// A page that the contents do not link is found by no reader: the programs'
// help opens only the pages of their topics.
TEST_F(ManualsTest, EveryPageIsLinkedFromTheContents) {
    const std::regex link(R"re(href="([^"#]*)[^"]*")re");
    for (const char* code : kLanguages) {
        const std::string contents = ReadAll((ManualDir(code) / "index.htm").string());
        ASSERT_FALSE(contents.empty()) << code;
        std::set<std::string> linked;
        for (std::sregex_iterator it(contents.begin(), contents.end(), link), end; it != end; ++it)
            linked.insert((*it)[1].str());
        for (const std::string& name : PageNames(code)) {
            if (name == "index.htm") continue;
            EXPECT_EQ(linked.count(name), 1u) << code << "/index.htm does not link " << name;
        }
    }
}

// The editor's pages name what the user sees in either language: every
// command the trial-events dialog offers and every key the settings wizard
// edits, by the label the language file gives it and by its name in the
// script. A command or key added to the editor, or a label renamed, shows here.
TEST_F(ManualsTest, EditorPagesNameEveryOfferedCommandAndWizardPageByItsLabel) {
    struct Item {
        const char* page;
        std::string name;
        std::string labelKey;
    };
    std::vector<Item> items;
    for (const EXPE_COMMAND& command : ExpeCommandTable)
        if (command.listLabel[0] != '\0') items.push_back({"trialevents.htm", command.name, command.listLabel});
    const size_t commands = items.size();
    SettingDisplay table;
    for (int id = 0; table.GetName(id); ++id) {
        const std::string name = table.GetName(id);
        items.push_back({"settingsgroups.htm", name, table.GetLabel(id)});
    }
    EXPECT_EQ(commands, 7u);
    EXPECT_EQ(items.size() - commands, 13u);

    for (const char* code : kLanguages) {
        for (const Item& item : items) {
            SCOPED_TRACE(std::string(code) + "/" + item.page + " " + item.name);
            const std::string page = ReadAll((ManualDir(code) / item.page).string());
            ASSERT_FALSE(page.empty());
            EXPECT_TRUE(NamesWord(page, item.name));
            const std::string label = LanguageText(code, item.labelKey);
            ASSERT_FALSE(label.empty()) << item.labelKey;
            EXPECT_NE(page.find(label), std::string::npos) << "the page lacks \"" << label << "\"";
        }
    }
}

// The getting-started pages name the buttons and boxes a first run goes
// through as the programs show them: they start in French, so the English
// page names the French label, with the English texts' label beside it.
TEST_F(ManualsTest, GettingStartedNamesTheLabelsAsTheProgramsShowThem) {
    const char* const keys[] = {"IDS_PICKSCRIPT", "IDS_BROWSESTIMULI", "IDS_BROWSERESPONSE", "IDS_KEYBOARD",
                                "IDS_JOYSTICK",   "IDS_SHOW_LAST_LOG", "IDS_GROUP_HELP"};
    // A label as a reader sees it: no access key, no colon after it.
    const auto label = [](const std::string& code, const char* key) {
        std::string text = LanguageText(code, key);
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        while (!text.empty() && (text.back() == ':' || text.back() == ' ')) text.pop_back();
        return text;
    };
    struct Page {
        const char* code;
        std::vector<std::string> languages;  // whose labels the page names
    } pages[] = {{"FRA", {"FRA"}}, {"ENG", {"FRA", "ENG"}}};
    for (const Page& page : pages) {
        const std::string text = ReadAll((ManualDir(page.code) / "gettingstarted.htm").string());
        ASSERT_FALSE(text.empty()) << page.code;
        for (const char* key : keys)
            for (const std::string& language : page.languages) {
                const std::string shown = label(language, key);
                ASSERT_FALSE(shown.empty()) << key;
                EXPECT_NE(text.find("<b>" + shown + "</b>"), std::string::npos)
                    << page.code << "/gettingstarted.htm does not name " << key << " as \"" << shown << "\"";
            }
    }
}

TEST_F(ManualsTest, ScriptPageNamesEveryTrialCommand) {
    for (const char* code : kLanguages) {
        const std::string page = ReadAll((ManualDir(code) / "scriptbase.htm").string());
        ASSERT_FALSE(page.empty()) << code;
        int named = 0;
        for (const EXPE_COMMAND& command : ExpeCommandTable) {
            if (command.name[0] == '\0') continue;
            ++named;
            EXPECT_TRUE(NamesWord(page, command.name)) << code << " scriptbase.htm lacks " << command.name;
        }
        EXPECT_EQ(named, 21);
    }
}

TEST_F(ManualsTest, SettingsPageNamesEveryKeyTheRunnerGivesALevel) {
    using Setter = int (ScriptSectionSettings::*)(int);
    struct Key {
        const char* name;
        Setter setter;
    };
    const Key keys[] = {
        {"TRIAL_ORDER", &ScriptSectionSettings::SetTrialOrderLevel},
        {"TRAINING_ORDER", &ScriptSectionSettings::SetTrainingOrderLevel},
        {"INPUT", &ScriptSectionSettings::SetInputLevel},
        {"INSTRUCTION_FORMAT", &ScriptSectionSettings::SetInstructionFormatLevel},
        {"FINAL_MESSAGE_FORMAT", &ScriptSectionSettings::SetFinalMessageFormatLevel},
        {"TEXT_FORMAT", &ScriptSectionSettings::SetTextFormatLevel},
        {"IMAGE_FORMAT", &ScriptSectionSettings::SetImageFormatLevel},
        {"RESPONSE_FORMAT", &ScriptSectionSettings::SetResponseFormatLevel},
        {"CORRECT", &ScriptSectionSettings::SetCorrectLevel},
        {"SOUND_FEEDBACK", &ScriptSectionSettings::SetSoundFeedbackLevel},
        {"DISPLAY_FEEDBACK", &ScriptSectionSettings::SetDisplayFeedbackLevel},
        {"TEXT_FEEDBACK", &ScriptSectionSettings::SetTextFeedbackLevel},
        {"PAUSE", &ScriptSectionSettings::SetPauseLevel},
        {"RSTATUS_MARK_FORMAT", &ScriptSectionSettings::SetResponseStatusLevel},
        {"TRIAL_COMMANDS", &ScriptSectionSettings::SetTrialCommandsLevel},
        {"BREAK_INFO", &ScriptSectionSettings::SetBreakInfoLevel},
    };
    // Each setter answers the level it replaces: clear them all, let the
    // runner's script class set its levels, and read back which it set.
    ScriptSectionSettings settings;
    for (const Key& key : keys) (settings.*key.setter)(0);
    ScriptZandrel::SetKeyLevels(settings);
    std::vector<std::string> levelled;
    for (const Key& key : keys)
        if ((settings.*key.setter)(0) != 0) levelled.push_back(key.name);
    EXPECT_EQ(levelled.size(), std::size(keys));

    for (const char* code : kLanguages) {
        const std::string page = ReadAll((ManualDir(code) / "sectionsettings.htm").string());
        ASSERT_FALSE(page.empty()) << code;
        for (const std::string& name : levelled) {
            EXPECT_TRUE(NamesWord(page, name)) << code << " sectionsettings.htm lacks " << name;
            EXPECT_NE(page.find("id=\"" + name + "\""), std::string::npos) << code << ": no anchor for " << name;
        }
    }
}

}  // namespace
