#include "Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "StandardError.h"
#include "TestSupport.h"

namespace {

struct Recorded {
    std::vector<std::string> argv;
    bool wait;
};

class RecordingLauncher {
public:
    RecordingLauncher() {
        m_previous = platform::SetLauncherForTests([this](const std::vector<std::string>& argv, bool wait, int* code) {
            calls.push_back({argv, wait});
            if (code) *code = 0;
            return true;
        });
    }
    ~RecordingLauncher() { platform::SetLauncherForTests(m_previous); }
    std::vector<Recorded> calls;

private:
    platform::Launcher m_previous;
};

TEST(Process, ViewerAndShellGetThePathAsOneArgument) {
    RecordingLauncher rec;
    ::unsetenv("ZANDREL_TEXT_VIEWER");
    EXPECT_TRUE(platform::ShowTextFile("/tmp/my log; rm -rf x.txt"));
    ::setenv("ZANDREL_TEXT_VIEWER", "mousepad", 1);
    EXPECT_TRUE(platform::ShowTextFile("log.txt"));
    ::unsetenv("ZANDREL_TEXT_VIEWER");
    EXPECT_TRUE(platform::OpenWithShell("-manual.html"));
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0].argv, (std::vector<std::string>{"xdg-open", "/tmp/my log; rm -rf x.txt"}));
    EXPECT_EQ(rec.calls[1].argv, (std::vector<std::string>{"mousepad", "log.txt"}));
    EXPECT_EQ(rec.calls[2].argv, (std::vector<std::string>{"xdg-open", "./-manual.html"}));
    EXPECT_FALSE(rec.calls[0].wait);
}

TEST(Process, RealProgramsStartWithoutAShell) {
    testsupport::TempDir dir;
    const std::string marker = dir.file("made by child; echo x");
    int code = -1;
    // The argument holds shell characters; without a shell they stay one name.
    ASSERT_TRUE(platform::RunProgramAndWait({"touch", marker}, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(::access(marker.c_str(), F_OK), 0);
    EXPECT_TRUE(platform::RunProgramAndWait({"sh", "-c", "exit 3"}, &code));
    EXPECT_EQ(code, 3);
    // A failure says why, as the error boxes that name it need.
    errno = 0;
    EXPECT_FALSE(platform::StartProgram({"/nonexistent/program"}));
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_FALSE(platform::StartProgram({"zandrel-no-such-program"}));
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_FALSE(platform::StartProgram({}));
    EXPECT_EQ(errno, EINVAL);
    const std::string detached = dir.file("detached");
    ASSERT_TRUE(platform::StartProgram({"touch", detached}));
    for (int i = 0; i < 500 && ::access(detached.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(::access(detached.c_str(), F_OK), 0);
}

// An opener that started and then found nothing to open the file with (no
// browser, no desktop) says so by its status only: the caller learns it.
TEST(Process, TheCallerLearnsHowAnOpenerEnded) {
    testsupport::TempDir dir;
    struct Row {
        const char* body;
        int status;
    };
    const Row rows[] = {
        {"exit 0", 0},       // opened
        {"exit 3", 3},       // xdg-open: no program found to open it with
        {"exit 4", 4},       // xdg-open: the program it found failed
        {"kill -9 $$", -1},  // ended by a signal
    };
    const std::string opener = dir.file("xdg-open");
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (dir.path().string() + ":" + savedPath).c_str(), 1);
    ::unsetenv("ZANDREL_TEXT_VIEWER");
    for (const Row& row : rows) {
        testsupport::WriteAll(opener, std::string("#!/bin/sh\n") + row.body + "\n");
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        for (bool page : {true, false}) {
            auto reported = std::make_shared<std::promise<int>>();
            std::future<int> status = reported->get_future();
            const auto ended = [reported](int s) { reported->set_value(s); };
            ASSERT_TRUE(page ? platform::OpenWithShell("manual.htm", ended)
                             : platform::ShowTextFile("experiment.log", ended))
                << row.body;
            // Bounded only so that a lost report fails instead of hanging.
            ASSERT_EQ(status.wait_for(std::chrono::seconds(120)), std::future_status::ready) << row.body;
            EXPECT_EQ(status.get(), row.status) << row.body;
        }
    }
    ::setenv("PATH", savedPath.c_str(), 1);

    // Through the test launcher, as the programs' tests fake an opener.
    RecordingLauncher rec;
    for (int status : {0, 3}) {
        platform::Launcher recorder = platform::SetLauncherForTests({});
        platform::SetLauncherForTests([&](const std::vector<std::string>& argv, bool wait, int* code) {
            recorder(argv, wait, code);
            if (code) *code = status;
            return true;
        });
        int reported = -2;
        EXPECT_TRUE(platform::OpenWithShell("index.htm", [&](int s) { reported = s; }));
        EXPECT_EQ(reported, status);
        platform::SetLauncherForTests(recorder);
    }
    EXPECT_EQ(rec.calls.size(), 2u);
}

// The desktop's opener prints a line for every program it tries, many where
// none is found: none of them reaches the standard error of a program whose
// normal run writes nothing there (its status says what it found). A viewer
// the user names keeps its output: it may show the log there.
TEST(Process, AnOpenersOwnLinesStayOffTheStandardError) {
    testsupport::TempDir dir;
    const std::string opener = dir.file("xdg-open");
    const std::string viewer = dir.file("my-viewer");
    for (const std::string& program : {opener, viewer}) {
        testsupport::WriteAll(program, "#!/bin/sh\necho \"$0 out\"\necho \"$0 err\" >&2\nexit 3\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (dir.path().string() + ":" + savedPath).c_str(), 1);
    struct Case {
        const char* name;
        const char* viewer;  // ZANDREL_TEXT_VIEWER, nullptr: unset
        bool page;
        std::string said;
    } cases[] = {
        {"a page", nullptr, true, ""},
        {"the log, through the opener", nullptr, false, ""},
        {"the log, through the user's viewer", "my-viewer", false, viewer + " err\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.viewer)
            ::setenv("ZANDREL_TEXT_VIEWER", c.viewer, 1);
        else
            ::unsetenv("ZANDREL_TEXT_VIEWER");
        int status = 0;
        const std::string said = testsupport::StandardErrorOf([&] {
            auto reported = std::make_shared<std::promise<int>>();
            std::future<int> ended = reported->get_future();
            const auto report = [reported](int s) { reported->set_value(s); };
            ASSERT_TRUE(c.page ? platform::OpenWithShell("manual.htm", report)
                               : platform::ShowTextFile("experiment.log", report));
            // Bounded only so that a lost report fails instead of hanging.
            ASSERT_EQ(ended.wait_for(std::chrono::seconds(120)), std::future_status::ready);
            status = ended.get();
        });
        EXPECT_EQ(status, 3) << "the status still says it found nothing";
        EXPECT_EQ(said, c.said);
    }
    ::unsetenv("ZANDREL_TEXT_VIEWER");
    ::setenv("PATH", savedPath.c_str(), 1);
}

// A viewer that fails after it started is told once: on the caller's thread
// when the caller waits for it (a worker about to end), else later, on the
// viewer's own thread; one that cannot start is told at once.
TEST(Process, AShowerThatFailsIsToldOnce) {
    testsupport::TempDir dir;
    const std::string viewer = dir.file("viewer");
    testsupport::WriteAll(viewer, "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    ::setenv("ZANDREL_TEXT_VIEWER", viewer.c_str(), 1);
    const std::thread::id caller = std::this_thread::get_id();
    for (bool wait : {true, false}) {
        std::mutex mutex;
        std::vector<std::thread::id> told;
        auto done = std::make_shared<std::promise<void>>();
        const auto tell = [&, done] {
            std::lock_guard<std::mutex> lock(mutex);
            told.push_back(std::this_thread::get_id());
            done->set_value();
        };
        // Bounded only so that a lost verdict fails instead of hanging.
        const auto patience = wait ? std::chrono::milliseconds(120000) : std::chrono::milliseconds(0);
        EXPECT_TRUE(platform::ShowOrTell(platform::Shower::TextViewer, "experiment.log", tell, patience));
        if (wait) {
            std::lock_guard<std::mutex> lock(mutex);
            ASSERT_EQ(told.size(), 1u) << "told before the caller goes on";
        }
        ASSERT_EQ(done->get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(told.size(), 1u) << wait;
        EXPECT_EQ(told[0] == caller, wait);
    }
    ::setenv("ZANDREL_TEXT_VIEWER", dir.file("no-such-viewer").c_str(), 1);
    int told = 0;
    EXPECT_FALSE(platform::ShowOrTell(platform::Shower::TextViewer, "experiment.log", [&] { ++told; }));
    EXPECT_EQ(told, 1);
    ::unsetenv("ZANDREL_TEXT_VIEWER");
}

}  // namespace
