#pragma once
// What the editor's tests share: a private settings store, temp folder and
// program folder (with a language file that holds no texts, so every text
// shows as "@KEY@"), the offscreen application, and the editor started in
// process with the clock of 07/03/2016 and the version 9.9.9.9.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CMainFrame.h"
#include "CQuilGenScriptApp.h"
#include "CQuilGenScriptView.h"
#include "Folders.h"
#include "GenScriptDocument.h"
#include "GridCtrl.h"
#include "IniFile.h"
#include "LibResourceString.h"
#include "RecordingFakes.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UiHarness.h"

namespace editortest {

struct Environment {
    testsupport::TempDir root;
    std::string programFolder;
};

inline Environment& Env() {
    static Environment* env = [] {
        auto* e = new Environment();
        testsupport::RemoveAtExit(e->root.path());
        const auto& r = e->root.path();
        for (const char* sub : {"config", "tmp", "prog"}) std::filesystem::create_directories(r / sub);
        ::setenv("XDG_CONFIG_HOME", (r / "config").c_str(), 1);
        ::setenv("TMPDIR", (r / "tmp").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", (r / "config" / "machine.ini").c_str(), 1);
        e->programFolder = (r / "prog").string() + "/";
        // A language file without texts.
        testsupport::WriteAll(e->programFolder + "PackageString.FRA", "[HEADER]\r\nCOUNTRY=FRA\r\n");
        platform::SetProgramFolderForTests(e->programFolder);
        uitest::EnsureApplication();
        return e;
    }();
    return *env;
}

// The lexical-decision script (two trials, WORD and ANSWER, one group) the
// dialogs' tests start from.
inline std::string F1() {
    return testsupport::ReadAll((testsupport::FixturesDir() / "quilgenscript" / "f1_lexical.spt").string());
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The lines of one section, without its heading.
inline std::vector<std::string> Section(const std::string& text, const std::string& name) {
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& line : Lines(text)) {
        if (!line.empty() && line[0] == '[') {
            inside = line == "[" + name + "]";
            continue;
        }
        if (inside && !line.empty()) out.push_back(line);
    }
    return out;
}

// The text of a language key as the editor's windows show it ("@KEY@" with
// the environment's language file, which holds no texts).
inline QString Shown(const char* key) {
    return QString::fromStdString(platform::DecodeForDisplay(LibResourceString::GetInstance()->GetString(key)));
}

// What a user does with the mouse and the keyboard in a dialog or a page.
inline void ClickOn(const QWidget* root, int id) {
    QTest::mouseClick(uitest::Control<QAbstractButton>(root, id), Qt::LeftButton);
}
inline void ClickRow(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}
// Clicks the one item of the list that shows the text.
inline void ChooseItem(QListWidget* list, const QString& text) {
    const auto items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    ClickRow(list, list->row(items.first()));
}
inline void DoubleClickRow(QListWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}
// Types over the whole text of an edit or of an editable combo.
inline void TypeInto(QWidget* control, const QString& text) {
    control->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(control)) line->selectAll();
    if (auto* combo = qobject_cast<QComboBox*>(control)) combo->lineEdit()->selectAll();
    QTest::keyClicks(control, text);
}
// Types into a grid cell as a user does: the first key opens the cell's
// editor, Return writes it; an empty text clears the cell as Delete would.
inline void TypeCell(GridCtrl* grid, int row, int column, const QString& text) {
    ASSERT_TRUE(grid->SetCurrentCell(row, column));
    if (text.isEmpty()) {
        grid->SetItemText(row, column, QString());
        return;
    }
    QTest::keyClick(grid, text.at(0).toLatin1());
    auto* editor = qobject_cast<QLineEdit*>(grid->GetCellEditor());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

inline EditorStamp TestStamp() { return EditorStamp{"07/03/2016", "9.9.9.9"}; }

// A script as the editor writes it, CR LF, with the INFORMATION given.
inline std::string ScriptText(const std::string& information, int rows = 2, int commands = 3) {
    std::string text = "[INFORMATION]\r\n" + information + "[TRIAL_DATA]\r\nFIELDS=<word><answer>\r\n";
    const char* words[] = {"table", "chair", "lamp", "door"};
    for (int r = 0; r < rows; ++r) text += "TRIAL" + std::to_string(r + 1) + "=<" + words[r % 4] + "><CK_A>\r\n";
    text += "[TRIAL_EVENTS]\r\n";
    const char* events[] = {"CLEAR_SCREEN", "DISPLAY_TEXT<#word>", "START_CHRONO", "WAIT<500>"};
    for (int c = 0; c < commands; ++c) text += "X" + std::to_string((c + 1) * 10) + "=" + events[c % 4] + "\r\n";
    text += "[SETTINGS_GROUP1]\r\nTRIAL_ORDER=<1-" + std::to_string(rows) +
            ">\r\nINPUT=<A CK_A><L CK_L>\r\nRESPONSE_FORMAT=<#1>\r\n";
    return text;
}

// The editor started in process; its boxes and choosers are the test's.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Env();
        platform::IniFile::ClearCache();
    }
    void TearDown() override {
        m_app.reset();
        platform::IniFile::ClearCache();
    }

    bool Start(const std::vector<std::string>& args = {}) {
        CQuilGenScriptApp::Options options;
        options.stamp = TestStamp();
        options.installPrompt = false;
        options.seedSource = m_seedSource;
        m_app = std::make_unique<CQuilGenScriptApp>(options);
        return m_app->InitInstance(ProgramStart::Read(args, CQuilGenScriptApp::StartCommandLine()));
    }
    // The seed each Start draws (the kernel's when empty).
    std::function<unsigned()> m_seedSource;
    CMainFrame* Frame() const { return m_app->GetMainFrame(); }
    GenScriptDocument* Doc() const { return m_app->GetDocument(); }
    template <class T = QWidget>
    T* Control(int id) const {
        return uitest::Control<T>(Frame(), id);
    }
    std::string Field(int id) const {
        if (auto* line = Control<QLineEdit>(id)) return line->text().toStdString();
        if (auto* text = Control<QPlainTextEdit>(id)) return text->toPlainText().toStdString();
        return "<no control>";
    }
    // Keys pressed in the focused window, as a user does.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Frame()->activateWindow();
        (void)QTest::qWaitForWindowActive(Frame());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Frame();
        QTest::keyClick(target, key, modifiers);
    }
    void Type(int id, const QString& text) {
        QWidget* control = Control(id);
        Frame()->activateWindow();
        (void)QTest::qWaitForWindowActive(Frame());
        control->setFocus();
        // Letters beyond ASCII are typed as a keyboard sends them: a key and
        // its text.
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(control, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, control, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                                    Qt::NoModifier);
        }
    }
    void Click(int id) { QTest::mouseClick(Control<QPushButton>(id), Qt::LeftButton); }
    // Opens a copy of the script text in the editor.
    void Open(const std::string& text) {
        m_path = m_dir.file("script.spt");
        testsupport::WriteAll(m_path, text);
        platform::IniFile::ClearCache();
        ASSERT_TRUE(Start({m_path}));
    }
    // Saves with Ctrl+S and reads the file back.
    std::string Saved() {
        Press(Qt::Key_S, Qt::ControlModifier);
        return testsupport::ReadAll(m_path);
    }

    testsupport::TempDir m_dir;
    uitest::RecordingPrompt m_prompt;
    uitest::RecordingFileChooser m_chooser;
    std::unique_ptr<CQuilGenScriptApp> m_app;
    std::string m_path;
};

}  // namespace editortest
