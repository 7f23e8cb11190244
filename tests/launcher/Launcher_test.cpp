// The launcher in process, its window driven by real clicks and keys, starting
// real processes: recorders stand in for the suite's programs in a program
// folder of the test's own.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CSQuilManagerApp.h"
#include "CSQuilManagerDlg.h"
#include "Folders.h"
#include "IniFile.h"
#include "QtTranslation.h"
#include "RecordingFakes.h"
#include "SettingsStore.h"
#include "SplashORVIKabout.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UiHarness.h"

namespace {

namespace fs = std::filesystem;
using platform::Hive;
using testsupport::ReadAll;
using testsupport::WriteAll;
using Dlg = CSQuilManagerDlg;

// One key path serves both hives: tests write program names under it in the machine hive and read
// the launcher's saved choices ("Language", "Help") from it in the user hive.
const char* kPackageKey = "Software\\ORVIKdev\\ZandrelPackage";
// The build's output folder supplies the language files, the manuals, the compiled recorder and
// the launcher itself (started as a second copy in the hand-over test).
const fs::path kBuildBin = LAUNCHER_BUILD_BIN;

// A recorder without a version block: a shell script.
const char* kScriptRecorder =
    "#!/bin/sh\n"
    "f=\"$LAUNCHER_RECORD_DIR/$(basename \"$0\")\"\n"
    "{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$f.part\" && mv \"$f.part\" "
    "\"$f\"\n";

// Copied and freshly written files may lack an execute bit, and without one the launcher cannot
// start them. The replace option sets exactly owner-all plus group read and execute.
void MakeExecutable(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
}

// Each test gets its own temporary folder holding the program folder, the recorders' output and a
// runtime folder. Configuration, the machine settings file and the runtime folder are all pointed
// into it through the environment, so no test reads or leaves settings outside it.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureApplication();
        fs::create_directories(Prog());
        fs::create_directories(Records());
        // Runtime folders are expected to be owner-only; the launcher's single-copy lock is
        // created here.
        fs::create_directories(m_dir.path() / "runtime");
        fs::permissions(m_dir.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", m_dir.file("machine.ini").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", m_dir.file("runtime").c_str(), 1);
        ::setenv("LAUNCHER_RECORD_DIR", Records().c_str(), 1);
        ::unsetenv("RECORDER_WAIT_FOR");
        // PATH is saved because the help tests prepend their own folder. When PATH is unset,
        // TearDown restores it as an empty string rather than unsetting it.
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";

        // The launcher looks for its language files and manuals beside the programs, so both
        // languages are copied into the test's program folder.
        for (const char* code : {"FRA", "ENG"}) {
            fs::copy_file(kBuildBin / (std::string("PackageString.") + code),
                          Prog() / (std::string("PackageString.") + code));
            fs::copy(kBuildBin / (std::string("Manual_") + code), Prog() / (std::string("Manual_") + code),
                     fs::copy_options::recursive);
        }
        // These four get the compiled recorder. QuilGenScript gets the shell script, which has no
        // version block, so its version label shows the not-available text.
        for (const char* name : {"SQuilConfig", "QuilPostProcessing", "QuilStringTable", "MorvathConfig"})
            AddRecorder(name);
        WriteAll((Prog() / "QuilGenScript").string(), kScriptRecorder);
        MakeExecutable(Prog() / "QuilGenScript");

        // The launcher makes the settings object; the test reads and writes
        // the store directly.
        platform::SetProgramFolderForTests(Prog().string() + "/");
    }

    // The launcher is destroyed before the program-folder override is cleared, so it never runs
    // with the override gone.
    void TearDown() override {
        m_app.reset();
        platform::SetProgramFolderForTests(std::string());
        ::setenv("PATH", m_path.c_str(), 1);
    }

    fs::path Prog() const { return m_dir.path() / "prog"; }
    fs::path Records() const { return m_dir.path() / "records"; }

    // Overwriting lets a test add a recorder under any file name, including one that already
    // exists.
    void AddRecorder(const std::string& name) {
        fs::copy_file(kBuildBin / "launcher_recorder", Prog() / name, fs::copy_options::overwrite_existing);
        MakeExecutable(Prog() / name);
    }
    // The key is opened with creation allowed before the string is set. A failed ASSERT here
    // returns only from this helper, though gtest still marks the test failed.
    static void SetMachineString(const char* name, const std::string& value) {
        ASSERT_TRUE(platform::SettingsStore::OpenKey(Hive::Machine, kPackageKey, true));
        ASSERT_TRUE(platform::SettingsStore::SetString(Hive::Machine, kPackageKey, name, value));
    }
    static std::string UserString(const char* name) {
        platform::SettingValue value;
        if (!platform::SettingsStore::Query(Hive::User, kPackageKey, name, value)) return "<none>";
        return value.text;
    }

    // Starts the launcher; false when it ended at start-up.
    bool Start(bool splash = false) {
        m_app = std::make_unique<CSQuilManagerApp>(CSQuilManagerApp::Options{false, splash});
        if (!m_app->InitInstance()) return false;
        // This is an EXPECT, so Start still returns true when the window never shows, and later
        // checks report on it.
        EXPECT_TRUE(uitest::WaitFor([this] { return Dialog()->isVisible(); }));
        return true;
    }
    Dlg* Dialog() const { return m_app ? m_app->GetDialog() : nullptr; }
    QString Label(int id) const {
        auto* label = uitest::Control<QLabel>(Dialog(), id);
        // A missing label yields a text naming its id, so the mismatch shows which control was
        // absent.
        return label ? label->text() : QStringLiteral("<no label %1>").arg(id);
    }
    void Click(int id) {
        auto* button = uitest::Control<QPushButton>(Dialog(), id);
        ASSERT_NE(button, nullptr) << id;
        // A real mouse click, so the button's signal arrives through Qt's normal event path.
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Chooses an entry of a box as a user does: the box focused, arrow keys.
    void Choose(int boxId, const QString& code) {
        auto* box = uitest::Control<QComboBox>(Dialog(), boxId);
        ASSERT_NE(box, nullptr);
        // A missing entry stops the helper before the key loop, which could otherwise never end.
        const int wanted = box->findText(code);
        ASSERT_GE(wanted, 0) << code.toStdString();
        box->setFocus();
        // One arrow key per step toward the wanted index. For example, from index 0 to 1 this is a
        // single Down.
        while (box->currentIndex() != wanted)
            QTest::keyClick(box, box->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }

    // The arguments a recorder was started with, once it has written them.
    std::optional<std::vector<std::string>> Record(const std::string& name, bool wait = true) const {
        const fs::path file = Records() / name;
        // The result of WaitFor is ignored; the existence check below decides. The script recorder
        // writes to a ".part" file and then renames it, so a file that exists is complete.
        if (wait) uitest::WaitFor([&] { return fs::exists(file); });
        if (!fs::exists(file)) return std::nullopt;
        std::vector<std::string> lines;
        std::istringstream in(ReadAll(file.string()));
        // Line one is the path the recorder was started as; every later line is one argument. A
        // one-line record therefore means no arguments were passed.
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // A text of a language file beside the programs, as it stands in the file
    // (boxes get it so) and as the window shows it.
    std::string RawText(const char* code, const char* key) const {
        // Texts come from the launcher's section of the language file. The value starts empty, so
        // a key that is absent compares as an empty string.
        const std::string file = (Prog() / (std::string("PackageString.") + code)).string();
        std::string value;
        platform::IniFile::ReadString(file, "STRING_MANAGER", key, value);
        return value;
    }
    QString Text(const char* code, const char* key) const {
        return QString::fromStdString(platform::DecodeForDisplay(RawText(code, key)));
    }

    testsupport::TempDir m_dir;
    // Message boxes are recorded here instead of being shown; tests read them through Boxes() and
    // Texts().
    uitest::RecordingPrompt m_prompt;
    std::unique_ptr<CSQuilManagerApp> m_app;
    std::string m_path;
};

TEST_F(LauncherTest, EachStartButtonHandsItsProgramItsPathAloneAndMinimises) {
    ASSERT_TRUE(Start());
    struct Case {
        int button;
        const char* program;
    };
    for (Case c :
         {Case{Dlg::IDC_CONFIG, "SQuilConfig"}, Case{Dlg::IDC_GENSCRIPT, "QuilGenScript"},
          Case{Dlg::IDC_SECOND_CONFIG, "MorvathConfig"}, Case{Dlg::IDC_POSTPROCESSING, "QuilPostProcessing"}}) {
        SCOPED_TRACE(c.program);
        // The previous click minimised the window, so it is restored before each button is tried.
        Dialog()->showNormal();
        ASSERT_FALSE(Dialog()->isMinimized());
        Click(c.button);
        const auto record = Record(c.program);
        ASSERT_TRUE(record);
        // The record holds only the program's full path, so the launcher passed no arguments.
        EXPECT_EQ(*record, std::vector<std::string>{(Prog() / c.program).string()});
        EXPECT_TRUE(Dialog()->isMinimized());
    }
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

TEST_F(LauncherTest, AProgramPathIsNeverReadAsACommandLine) {
    ASSERT_TRUE(Start());
    // Blanks, quotes and a leading dash are part of the file name.
    const std::string odd = "-Quil \"Gen\" Script 'x'";
    AddRecorder(odd);
    SetMachineString("AppGenScript", odd);
    Click(Dlg::IDC_GENSCRIPT);
    const auto record = Record(odd);
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, std::vector<std::string>{(Prog() / odd).string()});
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

TEST_F(LauncherTest, AProgramThatCannotStartGivesTheBoxAndTheWindowStays) {
    ASSERT_TRUE(Start());
    SetMachineString("AppGenScript", "Missing Program");
    Click(Dlg::IDC_GENSCRIPT);
    const auto boxes = m_prompt.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The box text is the French "cannot find" text, then " : ", then the full path the launcher
    // tried.
    EXPECT_EQ(boxes[0].text,
              RawText("FRA", "IDS_CANNOT_FIND_APPLICATION") + " : " + (Prog() / "Missing Program").string());
    EXPECT_EQ(boxes[0].icon, platform::PromptIcon::Error);
    EXPECT_FALSE(Dialog()->isMinimized());
}

TEST_F(LauncherTest, StringTableEditorIsWaitedForWithoutFreezingTheWindow) {
    ASSERT_TRUE(Start());
    // The editor stays until the look below has been taken, however late
    // a busy machine runs it.
    const std::string release = (m_dir.path() / "editor-may-end").string();
    ::setenv("RECORDER_WAIT_FOR", release.c_str(), 1);
    // Runs at the event loop's first turn after the click, while the editor
    // still runs: the window is disabled and paints.
    bool enabledMeanwhile = true;
    bool paintedMeanwhile = false;
    Click(Dlg::IDC_STRINGTABLE);
    EXPECT_FALSE(Dialog()->isEnabled());
    EXPECT_TRUE(Dialog()->IsWaitingForEditor());
    // A zero-delay timer fires on the next turn of the event loop. At that point the editor still
    // runs, the window state is sampled, and only then is the editor let go by creating the
    // release file.
    QTimer::singleShot(0, Dialog(), [&] {
        enabledMeanwhile = Dialog()->isEnabled();
        paintedMeanwhile = !Dialog()->grab().isNull();
        WriteAll(release, "");
    });
    ASSERT_TRUE(uitest::WaitFor([this] { return !Dialog()->IsWaitingForEditor(); }));
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(paintedMeanwhile);
    EXPECT_TRUE(Dialog()->isEnabled());
    EXPECT_FALSE(Dialog()->isMinimized());
    // No wait is needed: the editor has ended by the time waiting stops.
    const auto record = Record("QuilStringTable", false);
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, std::vector<std::string>{(Prog() / "QuilStringTable").string()});
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

TEST_F(LauncherTest, StringTableEditorThatCannotStartGivesTheBox) {
    ASSERT_TRUE(Start());
    // The string-table editor's program name comes from this machine string. The wait must still
    // end when the program cannot start, leaving the window enabled and not minimised.
    SetMachineString("AppLanguageManager", "NoSuchEditor");
    Click(Dlg::IDC_STRINGTABLE);
    ASSERT_TRUE(uitest::WaitFor([this] { return !Dialog()->IsWaitingForEditor(); }));
    const auto boxes = m_prompt.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              RawText("FRA", "IDS_CANNOT_FIND_APPLICATION") + " : " + (Prog() / "NoSuchEditor").string());
    EXPECT_TRUE(Dialog()->isEnabled());
    EXPECT_FALSE(Dialog()->isMinimized());
}

TEST_F(LauncherTest, VersionsShowEachFileTitleWithItsVersionOrNotAvailable) {
    ASSERT_TRUE(Start());
    const QString version = QStringLiteral(LAUNCHER_PRODUCT_VERSION);
    const QString none = Text("FRA", "IDS_NON_AVAILABLE");
    ASSERT_FALSE(none.isEmpty());
    struct Case {
        int label;
        const char* shown;
        bool versioned;
    };
    // Each label reads as the file title, a space, then either the build's product version or the
    // not-available text. SZandrelExperiment and MorvathExpe have no file in the program folder;
    // QuilGenScript is the versionless script.
    for (Case c : {Case{Dlg::IDC_VERSION_CONFIG, "SQuilConfig", true},
                   Case{Dlg::IDC_VERSION_RUNNER, "SZandrelExperiment", false},
                   Case{Dlg::IDC_VERSION_GENSCRIPT, "QuilGenScript", false},
                   Case{Dlg::IDC_VERSION_SECOND_CONFIG, "MorvathConfig", true},
                   Case{Dlg::IDC_VERSION_WEB_RUNNER, "MorvathExpe", false},
                   Case{Dlg::IDC_VERSION_POSTPROCESSING, "QuilPostProcessing", true},
                   Case{Dlg::IDC_VERSION_STRINGTABLE, "QuilStringTable", true}}) {
        EXPECT_EQ(Label(c.label), QString::fromLatin1(c.shown) + " " + (c.versioned ? version : none)) << c.shown;
    }
}

TEST_F(LauncherTest, LanguageChoiceRelabelsEveryTextAtOnceAndIsKept) {
    ASSERT_TRUE(Start());
    auto* languages = uitest::Control<QComboBox>(Dialog(), Dlg::IDC_LANGUAGE);
    ASSERT_NE(languages, nullptr);
    EXPECT_EQ(languages->count(), 2);
    EXPECT_EQ(languages->currentText(), "FRA");
    EXPECT_EQ(Label(Dlg::IDC_LABEL_CONFIG), Text("FRA", "IDS_APPSQUILCONFIG"));
    // The group titles are texts of the language too.
    const auto groupTitle = [this](int id) {
        auto* box = uitest::Control<QGroupBox>(Dialog(), id);
        return box ? box->title() : QStringLiteral("<no group %1>").arg(id);
    };
    const struct {
        int id;
        const char* key;
    } groups[] = {{Dlg::IDC_HELP_GROUP, "IDS_GROUP_HELP"}, {Dlg::IDC_TOOLS, "IDS_GROUP_TOOLS"}};
    for (const auto& g : groups) EXPECT_EQ(groupTitle(g.id), Text("FRA", g.key)) << g.key;
    // Qt's own buttons follow, in French where Qt's catalogue is installed.
    const auto qtYes = [] {
        QMessageBox box(QMessageBox::Question, "c", "t", QMessageBox::Yes);
        return QString(box.button(QMessageBox::Yes)->text()).remove('&').toStdString();
    };
    // Whether Qt's own "Yes" reads "Oui" depends on Qt's French catalogue being present on the
    // machine, so the expected word follows the install result.
    const bool frenchCatalogue = QtTranslation().Install("FRA") == QtTranslation::Result::Installed;
    EXPECT_EQ(qtYes(), frenchCatalogue ? "Oui" : "Yes");

    Choose(Dlg::IDC_LANGUAGE, "ENG");
    // The choice is stored in the user hive as soon as the box changes, with no confirm button.
    EXPECT_EQ(UserString("Language"), "ENG");
    EXPECT_EQ(qtYes(), "Yes");
    struct Case {
        int label;
        const char* key;
    };
    for (Case c :
         {Case{Dlg::IDC_LABEL_CONFIG, "IDS_APPSQUILCONFIG"}, Case{Dlg::IDC_LABEL_SECOND_CONFIG, "IDS_APPSQUILCONFIG"},
          Case{Dlg::IDC_LABEL_GENSCRIPT, "IDS_APPQUILGENSCRIPT"},
          Case{Dlg::IDC_LABEL_POSTPROCESSING, "IDS_APPQUILPOSTPROCESSING"},
          Case{Dlg::IDC_LABEL_STRINGTABLE, "IDS_APPQUILSTRINGTABLE"}}) {
        // Checking both equal-to-English and unequal-to-French proves the two files differ for
        // this key, so the relabelling is actually observed.
        EXPECT_EQ(Label(c.label), Text("ENG", c.key)) << c.key;
        EXPECT_NE(Label(c.label), Text("FRA", c.key)) << c.key;
    }
    EXPECT_EQ(Label(Dlg::IDC_VERSION_GENSCRIPT), "QuilGenScript " + Text("ENG", "IDS_NON_AVAILABLE"));
    EXPECT_EQ(Dialog()->findChild<QLabel*>("description")->text(), Text("ENG", "IDS_MANAGER_DESCRIPTION"));
    for (const auto& g : groups) {
        EXPECT_EQ(groupTitle(g.id), Text("ENG", g.key)) << g.key;
        EXPECT_NE(groupTitle(g.id), Text("FRA", g.key)) << g.key;
    }
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

TEST_F(LauncherTest, HelpOpensTheIndexPageInTheManualLanguage) {
    // The desktop's opener is a recorder found first in the search path.
    const fs::path bin = m_dir.path() / "bin";
    fs::create_directories(bin);
    WriteAll((bin / "xdg-open").string(), kScriptRecorder);
    MakeExecutable(bin / "xdg-open");
    ::setenv("PATH", (bin.string() + ":" + m_path).c_str(), 1);

    ASSERT_TRUE(Start());
    auto* manuals = uitest::Control<QComboBox>(Dialog(), Dlg::IDC_MANUAL_LANGUAGE);
    ASSERT_NE(manuals, nullptr);
    EXPECT_EQ(manuals->count(), 2);
    Choose(Dlg::IDC_MANUAL_LANGUAGE, "ENG");
    EXPECT_EQ(UserString("Help"), "ENG");
    Click(Dlg::IDC_HELP);
    const auto record = Record("xdg-open");
    ASSERT_TRUE(record);
    // Two lines: the opener's own path and its single argument, the index page of the chosen
    // manual.
    ASSERT_EQ(record->size(), 2u);
    EXPECT_EQ((*record)[1], (Prog() / "Manual_ENG" / "index.htm").string());
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

TEST_F(LauncherTest, HelpThatNoBrowserCanShowSaysWhereTheManualIs) {
    // The desktop's opener finds no browser: it ends with xdg-open's status
    // for that, after it has been asked.
    const fs::path bin = m_dir.path() / "bin";
    fs::create_directories(bin);
    // The appended exit runs after the record is written, so the call is recorded and then reports
    // failure with status 3.
    WriteAll((bin / "xdg-open").string(), std::string(kScriptRecorder) + "exit 3\n");
    MakeExecutable(bin / "xdg-open");
    ::setenv("PATH", (bin.string() + ":" + m_path).c_str(), 1);

    ASSERT_TRUE(Start());
    Choose(Dlg::IDC_MANUAL_LANGUAGE, "ENG");
    Click(Dlg::IDC_HELP);
    ASSERT_TRUE(Record("xdg-open"));
    ASSERT_TRUE(uitest::WaitFor([&] { return !m_prompt.Boxes().empty(); }));
    const auto boxes = m_prompt.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string page = (Prog() / "Manual_ENG" / "index.htm").string();
    std::string text;
    // This text comes from the shared section of the language file, not the launcher's own; the
    // box adds a newline and the page's full path.
    platform::IniFile::ReadString((Prog() / "PackageString.FRA").string(), "STRING_USUAL", "IDS_CANNOT_OPEN_MANUAL",
                                  text);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(boxes[0].text, text + "\n" + page);
    EXPECT_EQ(boxes[0].icon, platform::PromptIcon::Error);
}

TEST_F(LauncherTest, ASecondLauncherEndsAtOnceAndBringsTheFirstForward) {
    ASSERT_TRUE(Start());
    // Minimising first makes the un-minimising below evidence that the first launcher was brought
    // forward.
    Dialog()->showMinimized();
    QProcess second;
    second.setProgram(QString::fromStdString((kBuildBin / "SQuilManager").string()));
    second.start();
    ASSERT_TRUE(second.waitForStarted());
    // The first launcher serves the request on its own event loop.
    ASSERT_TRUE(uitest::WaitFor([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(uitest::WaitFor([this] { return Dialog()->GetRaiseCount() > 0; }));
    // After flushing pending events, the count must still be 1: the request raised the window
    // exactly once.
    uitest::Flush();
    EXPECT_EQ(Dialog()->GetRaiseCount(), 1);
    EXPECT_FALSE(Dialog()->isMinimized());
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

TEST_F(LauncherTest, WithoutALanguageFileTheLauncherEndsWithItsBoxes) {
    // With neither language file present, start-up fails before any window is made.
    fs::remove(Prog() / "PackageString.FRA");
    fs::remove(Prog() / "PackageString.ENG");
    EXPECT_FALSE(Start());
    // Not taken for a hand-over, which would end the program with 0.
    EXPECT_FALSE(m_app->HandedOver());
    EXPECT_EQ(m_app->GetDialog(), nullptr);
    const auto texts = m_prompt.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "No resource file available");
    // The first and last prompts are fixed texts, because no language file could supply them; the
    // last one ends with the path prefix the launcher searched.
    EXPECT_EQ(texts.back(), "Ressource file not found " + (Prog() / "PackageString.").string());
}

TEST_F(LauncherTest, TheSplashShowsWhenTheWindowFirstShows) {
    // Passing true asks the launcher to show its splash when the window first appears.
    ASSERT_TRUE(Start(true));
    SplashORVIKabout* splash = Dialog()->GetSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(uitest::WaitFor([splash] { return splash->IsShown(); }));
    // The first click anywhere closes it.
    QTest::mouseClick(splash, Qt::LeftButton);
    EXPECT_TRUE(uitest::WaitFor([splash] { return !splash->IsShown(); }));
}

}  // namespace
