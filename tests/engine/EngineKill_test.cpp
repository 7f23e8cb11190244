// A runner killed outright (SIGKILL) leaves every completed test trial's line
// whole in the response file, and nothing else.
#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestEngine.h"

using namespace enginetest;
using testsupport::ReadAll;

namespace {

// A script of `rows` test trials in order, each line "<subject>\t<trial>\t<word>\t<answer>\t".
std::string LongScript(int rows) {
    std::string text = "[INFORMATION]\r\nTITLE=Long run\r\n\r\n[TRIAL_DATA]\r\nFIELDS=<WORD><ANSWER>\r\n";
    for (int r = 1; r <= rows; ++r) {
        text +=
            "TRIAL" + std::to_string(r) + "=<word" + std::to_string(r) + "><" + (r % 2 ? "left" : "right") + ">\r\n";
    }
    text += "\r\n[SETTINGS_GROUP1]\r\nTRIAL_ORDER=<1-" + std::to_string(rows) +
            ">\r\nINPUT=<left CK_F><right CK_J>\r\nCORRECT=<#ANSWER>\r\n"
            "RESPONSE_FORMAT=<$SUBJECT><$TRIAL><#WORD><$RESPONSE><$RESP_STATUS>\r\n\r\n"
            "[TRIAL_EVENTS]\r\nX10=DISPLAY_TEXT<#WORD>\r\nX20=GET_INPUT<DELAY 2000>\r\n";
    return text;
}

std::string ExpectedLine(int trial) {
    std::string answer = trial % 3 ? "left" : "right";
    bool right = (trial % 2 ? "left" : "right") == answer;
    return "AB12\t" + std::to_string(trial) + "\tword" + std::to_string(trial) + "\t" + answer + "\t" +
           (right ? "ok" : "err") + "\t\r\n";
}

// Waits for one byte from the child; 0 when none came within 20 s.
char ReadSignal(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) return 0;
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : 0;
}

struct Child {
    pid_t pid = -1;
    int signals = -1;
};

// Starts a child that runs the whole experiment with the test engine. After
// each test trial it sends 'E'; when `blockAt` is a trial index, it sends 'W'
// as that trial's response window opens and waits there for ever.
Child StartRun(EngineSandbox& box, const std::string& script, int rows, int blockAt) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        int out = fds[1];
        TestEngine engine;
        box.Configure(engine, script);
        for (int t = 1; t <= rows; ++t) engine.testAnswers.push_back({t % 3 ? "left" : "right", 300});
        engine.onResponseWindow = [&](int index, bool training) {
            if (training || index != blockAt) return;
            (void)!::write(out, "W", 1);
            for (;;) ::pause();
        };
        engine.onTrialEnd = [&](int, bool training, bool ended) {
            if (!training && ended) (void)!::write(out, "E", 1);
        };
        int result = engine.RunExperiment();
        (void)!::write(out, result == 0 ? "D" : "F", 1);
        ::_exit(0);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

void Kill(Child& child) {
    ::kill(child.pid, SIGKILL);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.signals);
}

}  // namespace

// With an earlier response file of the subject (overwriting allowed): a run
// killed before its first line leaves that file whole; after it, the file
// holds exactly the run's lines.
TEST(EngineKill, KilledDuringTrialNPlusOneLeavesExactlyNLines) {
    const int rows = 8;
    const std::string earlier = "an earlier run\r\n";
    for (bool withEarlier : {false, true})
        for (int n : {0, 1, 5}) {
            SCOPED_TRACE(withEarlier ? "earlier file" : "no file before");
            EngineSandbox box;
            std::string script = box.WriteScript("long.spt", LongScript(rows));
            if (withEarlier) {
                TestEngine before;
                box.Configure(before, script);
                testsupport::WriteAll(box.ResponsePath(before), earlier);
            }
            Child child = StartRun(box, script, rows, n);
            ASSERT_GT(child.pid, 0);
            for (int i = 0; i < n; ++i) ASSERT_EQ(ReadSignal(child.signals), 'E') << "trial " << i;
            ASSERT_EQ(ReadSignal(child.signals), 'W');
            Kill(child);

            std::string expected = withEarlier && n == 0 ? earlier : "";
            for (int t = 1; t <= n; ++t) expected += ExpectedLine(t);
            TestEngine reader;
            box.Configure(reader, script);
            EXPECT_EQ(ReadAll(box.ResponsePath(reader)), expected) << "killed after " << n << " trials";
        }
}

TEST(EngineKill, KilledAtAnyMomentLeavesOnlyWholeLines) {
    const int rows = 60;
    for (int after : {1, 9, 33}) {
        EngineSandbox box;
        std::string script = box.WriteScript("long.spt", LongScript(rows));
        Child child = StartRun(box, script, rows, -1);
        ASSERT_GT(child.pid, 0);
        // Kill while the run goes on at full speed.
        for (int i = 0; i < after; ++i) ASSERT_EQ(ReadSignal(child.signals), 'E');
        Kill(child);

        TestEngine reader;
        box.Configure(reader, script);
        std::string text = ReadAll(box.ResponsePath(reader));
        // Every line reported as written is there, whole, and whatever
        // follows is whole lines too.
        std::string expected;
        int t = 1;
        while (expected.size() < text.size() && t <= rows) expected += ExpectedLine(t++);
        EXPECT_EQ(text, expected) << "killed after " << after << " trials";
        EXPECT_GE(t - 1, after);
    }
}
