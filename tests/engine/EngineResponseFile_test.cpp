// The response file over whole passes of the test engine: its bytes, the
// question about an existing file, and every way a write can fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>

#include "Events.h"
#include "LibResourceString.h"
#include "RecordingReplaceSteps.h"
#include "ResponseFileLock.h"
#include "SpecialFiles.h"
#include "TestEngine.h"

using namespace enginetest;
using testsupport::FixturesDir;
using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

std::string GoldenScript(EngineSandbox& box) {
    return box.WriteScript("golden.spt", ReadAll((FixturesDir() / "engine" / "golden.spt").string()));
}

void GoldenAnswers(TestEngine& engine) {
    engine.trainingAnswers = {{"right", 321}};
    engine.testAnswers = {{"left", 512}, {"left", 733}, {"", 0}};
}

int CountLines(const std::string& text) {
    int lines = 0;
    for (size_t pos = text.find("\r\n"); pos != std::string::npos; pos = text.find("\r\n", pos + 2)) ++lines;
    return lines;
}

}  // namespace

TEST(EngineResponseFile, GoldenFileByteForByte) {
    EngineSandbox box;
    std::string script = GoldenScript(box);
    TestEngine engine;
    box.Configure(engine, script);
    GoldenAnswers(engine);

    ASSERT_EQ(engine.RunExperiment(), 0) << box.LogText();
    std::string path = box.ResponsePath(engine);
    EXPECT_EQ(std::filesystem::path(path).filename(), "golden_AB121.rsp");
    EXPECT_EQ(ReadAll(path), ReadAll((FixturesDir() / "engine" / "golden_AB121.rsp").string()));
    // Feedback of the run: only the list of each trial's status.
    std::vector<std::string> feedback;
    for (const auto& call : engine.calls) {
        if (call.rfind("ShowFeedback", 0) == 0) feedback.push_back(call);
    }
    EXPECT_EQ(feedback, (std::vector<std::string>{"ShowFeedbackText:Good", "ShowFeedbackText:Good",
                                                  "ShowFeedbackText:Wrong", "ShowFeedbackText:Late"}));
    EXPECT_TRUE(box.prompt.Boxes().empty());
}

TEST(EngineResponseFile, SimulationChecksEveryLineButWritesNone) {
    EngineSandbox box;
    std::string script = box.WriteScript("sim.spt", SmallScript("<$SUBJECT><$TRIAL><#WORD>"));
    {
        TestEngine engine;
        box.Configure(engine, script);
        EXPECT_EQ(engine.RunSimulation(), 0) << box.LogText();
        EXPECT_EQ(ReadAll(box.ResponsePath(engine)), "") << "a simulated line is not the subject's data";
        std::string log = box.LogText();
        EXPECT_NE(log.find("@IDS_RESPONSE_FORMAT@ : AB12\t1\ttable\t"), std::string::npos) << log;
        // Only the first line is shown.
        EXPECT_EQ(log.find("AB12\t2\tblorf"), std::string::npos) << log;
    }
    // A field that fails on a later trial only: $CORRECT is empty on row 3.
    std::string text = SmallScript("<$TRIAL><$CORRECT>");
    const std::string row3 = "TRIAL3=<chair><left>";
    text.replace(text.find(row3), row3.size(), "TRIAL3=<chair><>");
    std::string late = box.WriteScript("late.spt", text);
    TestEngine engine;
    box.Configure(engine, late);
    EXPECT_EQ(engine.RunSimulation(), 1) << "a wrong field on the third trial fails the verification";
    std::string log = box.LogText();
    EXPECT_NE(log.find("!! @IDS_SYNTAX_ERROR@ : @IDS_RESPONSE_FORMAT@ ; @IDS_FIELD_NUMBER@ 2 <$CORRECT> !!"),
              std::string::npos)
        << log;
    EXPECT_EQ(ReadAll(box.ResponsePath(engine)), "");
}

TEST(EngineResponseFile, WrongFieldsInTheRunAreShownAndWrittenAsTheyCame) {
    EngineSandbox box;
    std::string script = box.WriteScript("wrong.spt", SmallScript("<$TRIAL><$RESPONSE1><#9>"));
    TestEngine engine;
    box.Configure(engine, script);
    engine.testAnswers = {{"left", 400}, {"left", 400}, {"left", 400}};
    EXPECT_EQ(engine.RunExperiment(), 1);
    // The first test trial's line is written, with the unreplaced variable
    // and the empty reference, and both are reported in a box.
    EXPECT_EQ(ReadAll(box.ResponsePath(engine)), "1\t$RESPONSE1\t\t\r\n");
    ASSERT_EQ(box.prompt.Count(), 2u);
    EXPECT_EQ(box.prompt.Boxes()[0].text,
              "!! @IDS_SYNTAX_ERROR@ : @IDS_RESPONSE_FORMAT@ ; @IDS_FIELD_NUMBER@ 2 <$RESPONSE1> !!");
    EXPECT_EQ(box.prompt.Boxes()[1].text,
              "!! @IDS_SYNTAX_ERROR@ : @IDS_RESPONSE_FORMAT@ ; @IDS_FIELD_NUMBER@ 3 <#9> !!");
}

TEST(EngineResponseFile, ExistingFileQuestion) {
    struct Case {
        const char* name;
        int authorised;
        std::vector<int> answers;
        bool passes;
        size_t boxes;
        const char* logged;
    } cases[] = {
        {"authorised, yes", 1, {platform::IDYES}, true, 1, "@IDS_RESPONSE_FILE_REPLACED@"},
        {"authorised, no", 1, {platform::IDNO}, false, 1, "!! @IDS_EXPERIMENT_CANCELED@ !!"},
        {"not authorised", 0, {platform::IDYES}, false, 1, "!! @IDS_EXPERIMENT_CANCELED@ !!"},
    };
    for (const auto& c : cases) {
        EngineSandbox box;
        std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
        TestEngine engine;
        box.Configure(engine, script);
        engine.GetConfig().SetAuthoriseResponseOverwriting(c.authorised);
        std::string path = box.ResponsePath(engine);
        WriteAll(path, "kept\r\n");
        box.prompt.Script(std::deque<int>(c.answers.begin(), c.answers.end()));

        EXPECT_EQ(engine.CheckConfiguration(true), c.passes) << c.name;
        ASSERT_EQ(box.prompt.Count(), c.boxes) << c.name;
        const testsupport::Box shown = box.prompt.Boxes()[0];
        if (c.authorised) {
            EXPECT_EQ(shown.buttons, platform::PromptButtons::YesNoDefaultNo)
                << c.name << ": Return or a Space bar must keep the subject's file";
            EXPECT_EQ(shown.caption, "@IDS_WARNING@");
            EXPECT_EQ(shown.text, "@IDS_RESPONSE_FILE_AVAILABLE@. @IDS_DO_YOU_WANT_TO_REPLACE@ : '" + path + "' ?");
        } else {
            // The box says what to do: the setting, or another subject.
            EXPECT_EQ(shown.icon, platform::PromptIcon::Error) << c.name;
            EXPECT_EQ(shown.text, "@IDS_RESPONSE_FILE_AVAILABLE@ : '" + path +
                                      "'\n@IDS_RESPONSE_FILE_TO_REPLACE@ \"@IDS_CAN_OVERWRITE_RESPONSES@\"\n"
                                      "@IDS_RESPONSE_FILE_TO_KEEP@");
        }
        std::string log = box.LogText();
        EXPECT_NE(log.find("!! @IDS_RESPONSE_FILE_AVAILABLE@ : '" + path + "' !!"), std::string::npos) << c.name;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(ReadAll(path), "kept\r\n") << "the check itself never touches the file";

        // The whole simulation: the file stays as it was whatever the
        // answer (a replaced one waits for the run's first line), and the
        // file gets its one box, no second one after it.
        box.prompt.Script(std::deque<int>(c.answers.begin(), c.answers.end()));
        TestEngine pass;
        box.Configure(pass, script);
        pass.GetConfig().SetAuthoriseResponseOverwriting(c.authorised);
        const size_t before = box.prompt.Count();
        EXPECT_EQ(pass.RunSimulation(), c.passes ? 0 : 1) << c.name;
        EXPECT_EQ(ReadAll(path), "kept\r\n") << c.name;
        ASSERT_EQ(box.prompt.Count() - before, 1u) << c.name;
        EXPECT_EQ(box.prompt.Boxes()[before].text, shown.text) << c.name;
    }
}

// A run killed before its first line leaves an empty file: no subject's
// data, so the next start replaces it without the question (even where
// replacing is not authorised) and says so in the log. A file with any byte
// in it is asked about as ever.
TEST(EngineResponseFile, AnEmptyFileIsReplacedWithoutAQuestion) {
    struct Case {
        const char* contents;
        size_t size;
        int authorised;
        bool asked;
    } cases[] = {
        {"", 0, 1, false}, {"", 0, 0, false}, {"\0", 1, 1, true}, {"\n", 1, 0, true}, {"1\tkept\t\r\n", 10, 1, true},
    };
    for (const Case& c : cases) {
        const std::string contents(c.contents, c.size);
        SCOPED_TRACE(testing::PrintToString(contents) + (c.authorised ? " authorised" : " not authorised"));
        EngineSandbox box;
        std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL><$RESPONSE>"));
        TestEngine verification;
        box.Configure(verification, script);
        verification.GetConfig().SetAuthoriseResponseOverwriting(c.authorised);
        const std::string path = box.ResponsePath(verification);
        WriteAll(path, contents);
        box.prompt.Script({platform::IDYES});

        // The start: the verification, then the run.
        const int verified = verification.RunSimulation();
        const std::string log = box.LogText();
        const std::string said = "@IDS_RESPONSE_FILE_EMPTY_REPLACED@ : '" + path + "'";
        if (!c.asked) {
            EXPECT_EQ(verified, 0) << log;
            EXPECT_TRUE(box.prompt.Boxes().empty()) << box.prompt.Texts().front();
            EXPECT_NE(log.find(said), std::string::npos) << log;
            EXPECT_EQ(log.find("@IDS_RESPONSE_FILE_AVAILABLE@"), std::string::npos) << log;
        } else {
            ASSERT_EQ(box.prompt.Count(), 1u);
            EXPECT_NE(box.prompt.Texts().front().find("@IDS_RESPONSE_FILE_AVAILABLE@"), std::string::npos);
            EXPECT_EQ(log.find("@IDS_RESPONSE_FILE_EMPTY_REPLACED@"), std::string::npos) << log;
            EXPECT_EQ(ReadAll(path), contents);
            continue;
        }
        TestEngine run;
        box.Configure(run, script);
        run.GetConfig().SetAuthoriseResponseOverwriting(c.authorised);
        run.testAnswers = {{"a", 1}, {"b", 2}, {"c", 3}};
        EXPECT_EQ(run.RunExperiment(), 0) << box.LogText();
        EXPECT_TRUE(box.prompt.Boxes().empty());
        EXPECT_EQ(ReadAll(path), "1\ta\t\r\n2\tb\t\r\n3\tc\t\r\n");
        const std::string all = box.LogText();
        EXPECT_EQ(all.find(said), all.rfind(said)) << "said once\n" << all;
    }
}

// A response folder of a long path: the box still ends with what to do.
TEST(EngineResponseFile, ExistingFileBoxKeepsItsWayOnWithALongPath) {
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
    const std::string folder =
        box.responses + "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(200, 'c');
    std::filesystem::create_directories(folder);
    TestEngine engine;
    box.Configure(engine, script);
    engine.GetConfig().SetDirResponse(folder.c_str(), false);
    const std::string path = box.ResponsePath(engine);
    ASSERT_GT(path.size(), 600u);
    WriteAll(path, "kept\r\n");
    EXPECT_FALSE(engine.CheckConfiguration(true));
    ASSERT_EQ(box.prompt.Count(), 1u);
    const std::string text = box.prompt.Boxes()[0].text;
    EXPECT_NE(text.find("'" + path + "'"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("@IDS_RESPONSE_FILE_TO_KEEP@")) << text;
}

TEST(EngineResponseFile, NoQuestionWithoutAFileOrInTheRun) {
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
    TestEngine engine;
    box.Configure(engine, script);
    std::string path = box.ResponsePath(engine);
    EXPECT_TRUE(engine.CheckConfiguration(true));
    EXPECT_NE(box.LogText().find("@IDS_NO_RESPONSE_FILE@ : " + path), std::string::npos);
    WriteAll(path, "x\r\n");
    EXPECT_TRUE(engine.CheckConfiguration(false));
    EXPECT_TRUE(box.prompt.Boxes().empty());
}

TEST(EngineResponseFile, FileDeletedMidRunEndsTheRun) {
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL><$RESPONSE>"));
    TestEngine engine;
    box.Configure(engine, script);
    engine.testAnswers = {{"left", 500}, {"right", 500}, {"left", 500}};
    std::string path = box.ResponsePath(engine);
    engine.onTrialEnd = [&](int index, bool training, bool) {
        if (!training && index == 0) std::filesystem::remove(path);
    };
    EXPECT_EQ(engine.RunExperiment(), 1);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a removed file is not recreated";
    EXPECT_TRUE(engine.IsResponseFileFailed());
    std::string log = box.LogText();
    EXPECT_NE(log.find("!! @IDS_CANNOT_WRITE_FILE@ '" + path + "' !!"), std::string::npos) << log;
    // The run stopped on the failed trial: the third trial never began.
    EXPECT_EQ(log.find("3) TRIAL n\xB0"
                       "3"),
              std::string::npos)
        << log;
    ASSERT_FALSE(box.prompt.Boxes().empty());
    EXPECT_EQ(box.prompt.Boxes().back().caption, "@IDS_EXPERIMENT_CANCELED@");
    EXPECT_EQ(box.prompt.Boxes().back().text, "@IDS_CANNOT_WRITE_FILE@ '" + path + "'\nNo such file or directory");
}

TEST(EngineResponseFile, FileMadeUnwritableMidRunEndsTheRun) {
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes read-only files";
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
    TestEngine engine;
    box.Configure(engine, script);
    std::string path = box.ResponsePath(engine);
    engine.onTrialEnd = [&](int index, bool training, bool) {
        if (!training && index == 0) ::chmod(path.c_str(), 0444);
    };
    EXPECT_EQ(engine.RunExperiment(), 1);
    EXPECT_EQ(ReadAll(path), "1\t\r\n");
    EXPECT_NE(box.LogText().find("!! @IDS_CANNOT_WRITE_FILE@ '" + path + "' !!"), std::string::npos);
}

TEST(EngineResponseFile, AWriteCutShortIsReportedAndEndsTheRun) {
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$SUBJECT><$TRIAL>"));
    // Each line is "AB12\tN\t\r\n", 9 bytes: the second line runs out of room.
    for (size_t limit : {0u, 9u, 12u}) {
        LimitedSink sink(limit);
        TestEngine engine;
        box.Configure(engine, script);
        engine.SetResponseSink(&sink);
        box.prompt.Clear();
        EXPECT_EQ(engine.RunExperiment(), 1) << limit;
        EXPECT_EQ(sink.failures, 1) << "the run ends at the first failed line";
        EXPECT_TRUE(engine.IsResponseFileFailed());
        EXPECT_NE(box.LogText().find("write: No space left on device"), std::string::npos);
        ASSERT_EQ(box.prompt.Count(), 1u) << limit;
        EXPECT_EQ(box.prompt.Boxes()[0].text,
                  "@IDS_CANNOT_WRITE_FILE@ '" + box.ResponsePath(engine) + "'\nNo space left on device");
    }
}

// A full disk, a used-up quota or a file system gone read-only at the first
// line of the run: the box says why after its message (the language file's
// text, or the system's where the file has none), and the file this start
// created and wrote nothing into goes, as after Escape, so that the subject's
// next start is not refused for an existing response file. A file that holds
// a line, or part of one, stays: it is the subject's data.
TEST(EngineResponseFile, ALineRefusedByTheDiskSaysWhyAndLeavesNoEmptyFile) {
    struct Case {
        const char* name;
        int number;
        const char* key;
        const char* text;    // in the language file
        const char* system;  // without it
        size_t limit;        // bytes the disk takes; each line is 9
        bool fileStays;
    } cases[] = {
        {"full disk at the first line", ENOSPC, "IDS_DISK_FULL", "Disk full", "No space left on device", 0, false},
        {"quota at the first line", EDQUOT, "IDS_DISK_QUOTA_EXCEEDED", "Quota used up", "Disk quota exceeded", 0,
         false},
        {"read-only at the first line", EROFS, "IDS_READ_ONLY_FILE_SYSTEM", "Read-only disk", "Read-only file system",
         0, false},
        {"full disk at the second line", ENOSPC, "IDS_DISK_FULL", "Disk full", "No space left on device", 9, true},
        {"full disk within the first line", ENOSPC, "IDS_DISK_FULL", "Disk full", "No space left on device", 4, true},
    };
    for (const auto& c : cases) {
        for (bool withText : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withText ? ", with the text" : ", without the text"));
            EngineSandbox box;
            LibResourceString texts;
            if (withText) {
                const std::string language = box.dir.file("PackageString.TST");
                WriteAll(language, std::string("[STRING_EXPERIMENT]\r\n") + c.key + "=" + c.text + "\r\n");
                ASSERT_TRUE(texts.Init("STRING_EXPERIMENT", language.c_str()));
            }
            std::string script = box.WriteScript("words.spt", SmallScript("<$SUBJECT><$TRIAL>"));
            platform::ManualResetEvent created;
            {
                // The verification creates the file, as in a runner.
                TestEngine verification;
                box.Configure(verification, script);
                verification.SetResponseFileCreatedEvent(&created);
                ASSERT_EQ(verification.RunSimulation(), 0) << box.LogText();
            }
            ASSERT_TRUE(created.IsSet());
            TestEngine engine;
            box.Configure(engine, script);
            engine.SetResponseFileCreatedEvent(&created);
            LimitedSink sink(c.limit, c.number);
            engine.SetResponseSink(&sink);
            box.prompt.Clear();
            EXPECT_EQ(engine.RunExperiment(), 1);
            engine.DiscardCreatedResponseFile();
            const std::string path = box.ResponsePath(engine);
            EXPECT_EQ(std::filesystem::exists(path), c.fileStays);
            ASSERT_EQ(box.prompt.Count(), 1u);
            EXPECT_EQ(box.prompt.Boxes()[0].caption, "@IDS_EXPERIMENT_CANCELED@");
            EXPECT_EQ(box.prompt.Boxes()[0].text,
                      "@IDS_CANNOT_WRITE_FILE@ '" + path + "'\n" + (withText ? c.text : c.system));
            // The log keeps the system's own words whatever the language.
            EXPECT_NE(box.LogText().find(std::string("!! write: ") + c.system + " !!"), std::string::npos)
                << box.LogText();
        }
    }
}

TEST(EngineResponseFile, CannotCreateTheFile) {
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
    TestEngine engine;
    box.Configure(engine, script);
    // A link that leads nowhere where the file should be: nothing exists
    // there for the check, and the new file cannot be made through it.
    std::string path = box.ResponsePath(engine);
    std::filesystem::create_symlink(box.dir.file("nowhere"), path);
    EXPECT_FALSE(engine.PrepareRun(true));
    std::string log = box.LogText();
    EXPECT_NE(log.find("!! @IDS_CANNOT_WRITE_FILE@ '" + path + "' !!"), std::string::npos) << log;
    EXPECT_NE(log.find("!! @IDS_CANNOT_OPEN_RESPONSE@ !!"), std::string::npos) << log;
    ASSERT_EQ(box.prompt.Boxes().size(), 1u);
    EXPECT_EQ(box.prompt.Boxes().back().text, "@IDS_CANNOT_OPEN_RESPONSE@\nFile exists");
    EXPECT_FALSE(std::filesystem::exists(box.dir.file("nowhere")));
}

// A response path that is, or links to, a folder, a pipe, a device node or a
// socket is refused by the check, before anything is asked and without an
// open that would wait for a pipe's reader: a device (a link to /dev/null)
// would take the subject's lines where nobody keeps them. The path stays as
// it was; the run's own check refuses it too.
TEST(EngineResponseFile, APathThatIsNoRegularFileIsRefusedBeforeTheSubjectStarts) {
    using testsupport::SpecialKind;
    struct Case {
        const char* name;
        SpecialKind kind;
        bool link;
        const char* kindName;
    } cases[] = {
        {"folder", SpecialKind::Folder, false, "a folder"},
        {"named pipe", SpecialKind::Fifo, false, "a named pipe (FIFO)"},
        {"link to a named pipe", SpecialKind::Fifo, true, "a named pipe (FIFO)"},
        {"device node", SpecialKind::Device, false, "a character device"},
        {"link to a device node", SpecialKind::Device, true, "a character device"},
        {"socket", SpecialKind::Socket, false, "a socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSandbox box;
        std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
        TestEngine engine;
        box.Configure(engine, script);
        // Overwriting allowed and Yes ready: no question may come all the same.
        engine.GetConfig().SetAuthoriseResponseOverwriting(1);
        box.prompt.Script({platform::IDYES});
        const std::string path = box.ResponsePath(engine);
        if (!testsupport::MakeSpecial(path, c.kind, c.link)) {
            ASSERT_FALSE(testsupport::RunningAsRoot()) << "only a device node may be out of reach";
            continue;
        }
        const std::string before = testsupport::Describe(path);
        testsupport::FifoGuard guard(c.link ? path + ".target" : path);
        EXPECT_EQ(engine.RunSimulation(), 1);
        ASSERT_EQ(box.prompt.Count(), 1u) << "one box, no question";
        const testsupport::Box shown = box.prompt.Boxes()[0];
        EXPECT_EQ(shown.buttons, platform::PromptButtons::Ok);
        EXPECT_EQ(shown.icon, platform::PromptIcon::Error);
        EXPECT_EQ(shown.text, "@IDS_RESPONSE_FILE_NOT_REGULAR@ : '" + path + "'");
        const std::string log = box.LogText();
        EXPECT_NE(log.find("!! @IDS_RESPONSE_FILE_NOT_REGULAR@ : '" + path + "' (" + c.kindName + ") !!"),
                  std::string::npos)
            << log;
        EXPECT_EQ(testsupport::Describe(path), before);

        TestEngine run;
        box.Configure(run, script);
        EXPECT_FALSE(run.CheckConfiguration(false));
        EXPECT_EQ(testsupport::Describe(path), before);
    }
}

// A response file that becomes a device or a pipe during the run (through a
// link put in its place) takes no more lines: the run ends on that trial and
// its box says why; the new thing at the path is left as it is.
TEST(EngineResponseFile, AFileTurnedIntoADeviceOrAPipeMidRunEndsTheRun) {
    using testsupport::SpecialKind;
    for (SpecialKind kind : {SpecialKind::Fifo, SpecialKind::Device})
        for (bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(kind == SpecialKind::Fifo ? "pipe" : "device") +
                         (earlier ? ", over an earlier file" : ""));
            EngineSandbox box;
            std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
            TestEngine engine;
            box.Configure(engine, script);
            const std::string path = box.ResponsePath(engine);
            // The subject's earlier file, which the verification was let replace.
            if (earlier) WriteAll(path, "earlier\r\n");
            bool made = true;
            std::string before;
            // Before the first line (which replaces an earlier file) or the
            // second (an append).
            const int swapAt = earlier ? 0 : 1;
            engine.onResponseWindow = [&](int index, bool training) {
                if (training || index != swapAt) return;
                std::filesystem::rename(path, path + ".kept");
                made = testsupport::MakeSpecial(path, kind, true);
                before = testsupport::Describe(path);
            };
            testsupport::FifoGuard guard(path + ".target");
            box.prompt.Clear();
            EXPECT_EQ(engine.RunExperiment(), 1);
            if (!made) {
                ASSERT_FALSE(testsupport::RunningAsRoot());
                continue;
            }
            EXPECT_TRUE(engine.IsResponseFileFailed());
            ASSERT_EQ(box.prompt.Count(), 1u);
            EXPECT_EQ(box.prompt.Boxes()[0].text,
                      "@IDS_CANNOT_WRITE_FILE@ '" + path + "'\n@IDS_RESPONSE_FILE_NOT_REGULAR@");
            EXPECT_EQ(testsupport::Describe(path), before);
            EXPECT_EQ(ReadAll(path + ".kept"), earlier ? "earlier\r\n" : "1\t\r\n");
        }
}

// Yes to the question about the subject's earlier file, then a run: the
// earlier file stays whole until the run's first line takes its place,
// whatever ends the run before (Escape at the instructions, a disk that
// refuses the first line, a line that cannot be made lasting); from the first
// line on, the file holds the run's lines and nothing of the earlier one.
// The new response file's name is synced into its folder as every save's is;
// a folder whose sync fails (EIO: the name may not outlast a crash) refuses
// the file before the subject starts, with the reason in the box, and leaves
// no file behind.
TEST(EngineResponseFile, AFolderThatCannotKeepTheNewFileRefusesIt) {
    EngineSandbox box;
    const std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
    TestEngine engine;
    box.Configure(engine, script);
    const std::string path = box.ResponsePath(engine);
    testsupport::RecordingReplaceSteps steps;
    steps.FailAt("folder", EIO);
    EXPECT_EQ(engine.RunSimulation(), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    const std::string log = box.LogText();
    EXPECT_NE(log.find("!! @IDS_CANNOT_WRITE_FILE@ '" + path + "' !!"), std::string::npos) << log;
    EXPECT_NE(log.find("!! fsync folder: Input/output error !!"), std::string::npos) << log;
    ASSERT_FALSE(box.prompt.Boxes().empty());
    EXPECT_EQ(box.prompt.Boxes().back().text, "@IDS_CANNOT_OPEN_RESPONSE@\nInput/output error");
}

TEST(EngineResponseFile, AnEarlierFileStaysUntilTheRunsFirstLine) {
    const std::string earlier = "an earlier run\r\n";
    const std::string lines = "AB12\t1\t\r\nAB12\t2\t\r\nAB12\t3\t\r\n";
    struct Case {
        const char* name;
        std::string failing;  // a device that fails
        size_t limit;         // bytes the disk takes (each line is 9)
        int error;
        const char* failingStep;  // a step of the replacement that fails
        int result;
        std::string after;
    } cases[] = {
        {"whole run", "", 1000, 0, nullptr, 0, lines},
        {"Escape at the instructions", "ShowInstructions", 1000, 0, nullptr, 1, earlier},
        {"full disk at the first line", "", 0, ENOSPC, nullptr, 1, earlier},
        {"quota used up at the first line", "", 0, EDQUOT, nullptr, 1, earlier},
        {"first line not lasting", "", 1000, 0, "sync", 1, earlier},
        {"first line, not renamed", "", 1000, 0, "rename", 1, earlier},
        {"full disk at the second line", "", 9, ENOSPC, nullptr, 1, lines.substr(0, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSandbox box;
        const std::string script = box.WriteScript("words.spt", SmallScript("<$SUBJECT><$TRIAL>"));
        platform::ManualResetEvent created;
        std::string path;
        {
            TestEngine verification;
            box.Configure(verification, script);
            verification.GetConfig().SetAuthoriseResponseOverwriting(1);
            verification.SetResponseFileCreatedEvent(&created);
            path = box.ResponsePath(verification);
            WriteAll(path, earlier);
            box.prompt.Script({platform::IDYES});
            ASSERT_EQ(verification.RunSimulation(), 0) << box.LogText();
        }
        EXPECT_FALSE(created.IsSet()) << "the file was there before this start";
        EXPECT_EQ(ReadAll(path), earlier) << "the answer alone changes nothing";

        TestEngine engine;
        box.Configure(engine, script);
        engine.GetConfig().SetAuthoriseResponseOverwriting(1);
        engine.SetResponseFileCreatedEvent(&created);
        if (!c.failing.empty()) engine.failing.insert(c.failing);
        LimitedSink sink(c.limit, c.error ? c.error : ENOSPC);
        engine.SetResponseSink(&sink);
        testsupport::RecordingReplaceSteps steps;
        if (c.failingStep) steps.FailAt(c.failingStep, EIO);
        EXPECT_EQ(engine.RunExperiment(), c.result) << box.LogText();
        engine.DiscardCreatedResponseFile();
        EXPECT_EQ(ReadAll(path), c.after);
        // The runner's end lets go of the run's lock, and its file goes.
        ResponseFileLock::ReleaseAll();
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(box.responses), {}), 1)
            << "nothing left beside the file";
    }
}

TEST(EngineResponseFile, RunReplacesAnOlderFileWithOneLinePerTestTrial) {
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL><$RESPONSE>"));
    TestEngine engine;
    box.Configure(engine, script);
    std::string path = box.ResponsePath(engine);
    WriteAll(path, "an older run\r\n");
    engine.testAnswers = {{"a", 1}, {"b", 2}, {"c", 3}};
    ASSERT_EQ(engine.RunExperiment(), 0) << box.LogText();
    std::string text = ReadAll(path);
    EXPECT_EQ(text, "1\ta\t\r\n2\tb\t\r\n3\tc\t\r\n");
    EXPECT_EQ(CountLines(text), 3);
}

TEST(EngineResponseFile, FileReplacedByAFolderMidRunEndsTheRun) {
    // Unwritable for root as well: the open for writing meets a folder.
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
    TestEngine engine;
    box.Configure(engine, script);
    std::string path = box.ResponsePath(engine);
    engine.onTrialEnd = [&](int index, bool training, bool) {
        if (!training && index == 0) {
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
        }
    };
    EXPECT_EQ(engine.RunExperiment(), 1);
    EXPECT_TRUE(engine.IsResponseFileFailed());
    std::string log = box.LogText();
    EXPECT_NE(log.find("!! @IDS_CANNOT_WRITE_FILE@ '" + path + "' !!"), std::string::npos) << log;
    EXPECT_EQ(log.find("3) TRIAL n\xB0"
                       "3\r\n"),
              std::string::npos)
        << "the run ends on the failed trial";
}
