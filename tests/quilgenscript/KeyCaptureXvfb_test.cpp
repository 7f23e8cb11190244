// The editor's key capture under a real X server (Xvfb when installed) with
// real key presses: the X keycode of each key must give the name the main
// runner reports for the same physical key. The test program runs twice: the
// test starts capture-with-keys.sh, which starts this program again on its
// own server to show the capture, and presses the keys with xdotool.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWindow>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "DlgKeyChoiceTapeKeyboard.h"
#include "EditorTestSupport.h"

namespace {

namespace fs = std::filesystem;

bool Installed(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Takes the name the capture shows for each key pressed alone: when a key is
// released and no other key was pressed after it. (xdotool presses the left
// Shift or Control before the right one, as the modifier it needs, and lets
// it go around it: that press is not a key of the test.) Each event is looked
// at where its window gets it, once.
class Recorder : public QObject {
public:
    explicit Recorder(const DlgKeyChoiceTapeKeyboard& capture) : m_capture(capture) {}
    std::vector<std::string> names;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat()) return false;
        if (type == QEvent::KeyPress) {
            m_last = key->nativeScanCode();
        } else if (key->nativeScanCode() == m_last) {
            names.push_back(m_capture.GetKeyName());
            m_last = 0;
        }
        return false;
    }

private:
    const DlgKeyChoiceTapeKeyboard& m_capture;
    quint32 m_last = 0;
};

// The program started by the helper: shows the capture, says it is ready,
// and writes the name of each key pressed.
void ShowCapture(const std::string& namesFile, int keys) {
    editortest::Env();
    DlgKeyChoiceTapeKeyboard capture;
    capture.setWindowTitle(QStringLiteral("zandrel key capture"));
    capture.show();
    capture.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&capture));
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Recorder recorder(capture);
    qApp->installEventFilter(&recorder);
    testsupport::WriteAll(namesFile + ".ready", "");
    const bool all = uitest::WaitFor([&] { return static_cast<int>(recorder.names.size()) >= keys; });
    qApp->removeEventFilter(&recorder);
    std::string text;
    for (const std::string& name : recorder.names) text += name + "\n";
    testsupport::WriteAll(namesFile, text);
    EXPECT_TRUE(all) << recorder.names.size() << " of " << keys << " keys";
    EXPECT_TRUE(capture.isVisible()) << "a captured key closed the capture";
}

TEST(KeyCaptureXvfb, RealKeysGetTheRunnersNames) {
    if (const char* names = std::getenv("ZANDREL_CAPTURE_NAMES")) {
        ShowCapture(names, std::atoi(std::getenv("ZANDREL_CAPTURE_KEYS")));
        return;
    }
    if (!Installed("xdotool") || !Installed("xvfb-run")) GTEST_SKIP() << "needs xdotool and xvfb-run";

    // xdotool's key names and the runner's names of those keys.
    const std::pair<const char*, const char*> keys[] = {
        {"a", "CK_A"},
        {"q", "CK_Q"},
        {"z", "CK_Z"},
        {"m", "CK_M"},
        {"1", "CK_1"},
        {"5", "CK_5"},
        {"0", "CK_0"},
        {"KP_Enter", "VK_NUMPADENTER"},
        {"Return", "VK_ENTER"},
        {"Shift_L", "VK_LSHIFT"},
        {"Shift_R", "VK_RSHIFT"},
        {"Control_L", "VK_LCONTROL"},
        {"Control_R", "VK_RCONTROL"},
        {"Escape", "VK_ESCAPE"},
        {"Tab", "VK_TAB"},
        {"space", "VK_SPACE"},
    };
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path helper = testsupport::FixturesDir().parent_path() / "quilgenscript" / "capture-with-keys.sh";
    std::string command = "bash " + Quoted(helper.string()) + " " + Quoted(self.string());
    for (const auto& key : keys) command += " " + Quoted(key.first);
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    ASSERT_NE(output.find("exit 0\n"), std::string::npos) << output;

    const std::size_t at = output.find("---- names ----\n");
    ASSERT_NE(at, std::string::npos) << output;
    std::istringstream lines(output.substr(at + 16));
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    std::vector<std::string> expected;
    for (const auto& key : keys) expected.push_back(key.second);
    EXPECT_EQ(got, expected) << output;
}

}  // namespace
