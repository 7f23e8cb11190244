/*
 * Tests how SExpeDoc starts its threads, stops and closes. Each test builds a document through
 * DocHarness and opens a script that holds only its header line. The document runs against a fake
 * engine whose plan steers it and whose record counts what ran; the test shares both. WaitFor then
 * spins the event loop until the state it expects. The fixture's recording prompt and launcher
 * collect the boxes shown and the programs started, for the checks at the end.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "FakeEngine.h"
#include "LibResourceString.h"
#include "RunnerDispatcher.h"
#include "SExpeApp.h"
#include "SExpeDoc.h"
#include "ShellTestSupport.h"

namespace {

using shelltest::Env;
using shelltest::WaitFor;
using Clock = std::chrono::steady_clock;

// A document wired as the application wires it, without the window.
struct DocHarness {
    // The dispatcher is declared first, so it is built before the document that receives its
    // address; its command callback reaches doc through this only when a command arrives, by which
    // time doc is set.
    explicit DocHarness(EngineFactory factory)
        : dispatcher([](int, int) {}, [this](int command) { doc->OnCommand(command); }),
          doc(std::make_unique<SExpeDoc>(std::move(factory), &dispatcher)) {
        // closeRequested is answered as the application answers it, by OnCloseDocument, and the
        // moment is kept so a test can compare it with CLOSE_DELAY_MS.
        QObject::connect(doc.get(), &SExpeDoc::closeRequested, [this] {
            closeRequested = true;
            closeTime = Clock::now();
            doc->OnCloseDocument();
        });
        QObject::connect(doc.get(), &SExpeDoc::closed, [this] { closed = true; });
    }
    RunnerDispatcher dispatcher;
    std::unique_ptr<SExpeDoc> doc;
    bool closeRequested = false;
    bool closed = false;
    Clock::time_point closeTime;
};

class SExpeDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        Env();
        platform::SetProgramFolderForTests(Env().programFolder);
        ASSERT_TRUE(m_strings.Init(SExpeApp::STRING_SECTIONS, (Env().programFolder + "PackageString.FRA").c_str()));
        m_plan = std::make_shared<FakePlan>();
        m_record = std::make_shared<FakeRecord>();
        m_script = Env().scripts + "doc.spt";
        // A script of the header line alone is enough for OnOpenDocument to succeed in these
        // tests.
        testsupport::WriteAll(m_script, "[INFORMATION]\r\n");
    }
    void TearDown() override { platform::SetProgramFolderForTests(""); }
    EngineFactory Factory() { return FakeEngine::Factory(m_plan, m_record); }

    LibResourceString m_strings;
    shelltest::RecordingPrompt m_prompt;
    shelltest::RecordingLauncher m_launcher;
    std::shared_ptr<FakePlan> m_plan;
    std::shared_ptr<FakeRecord> m_record;
    std::string m_script;
};

TEST_F(SExpeDocTest, VerificationThreadThatCannotStartEndsTheProgramWithABox) {
    DocHarness h(Factory());
    // Set before opening, so the verification thread fails to start inside OnOpenDocument: the
    // open fails, one error box appears and no engine is created.
    h.doc->FailThreadStartsForTests(true);
    EXPECT_FALSE(h.doc->OnOpenDocument(m_script.c_str()));
    const auto boxes = m_prompt.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No verification thread");
    EXPECT_EQ(boxes[0].icon, platform::PromptIcon::Error);
    EXPECT_EQ(m_record->engines.load(), 0);
    EXPECT_FALSE(SExpeDoc::IsThreadRunning(h.doc->GetVerificationThread()));
}

TEST_F(SExpeDocTest, ExperimentThreadThatCannotStartShowsABoxAndClosesAfterADelay) {
    DocHarness h(Factory());
    ASSERT_TRUE(h.doc->OnOpenDocument(m_script.c_str()));
    // Set only after the open succeeded, so only the later experiment thread fails; the document
    // then closes by itself after the delay.
    h.doc->FailThreadStartsForTests(true);
    const auto start = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return h.closed; }));
    EXPECT_GE(h.closeTime - start, std::chrono::milliseconds(SExpeDoc::CLOSE_DELAY_MS));
    const auto boxes = m_prompt.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No experiment thread");
    EXPECT_EQ(m_record->experiments.load(), 0);
}

TEST_F(SExpeDocTest, AbortedRunShowsTheLogStopsAndClosesAfterADelay) {
    // A result of 1 makes the run end as aborted: the log is shown once, one program is started
    // and the regular stop event is set.
    m_plan->experimentResult = 1;
    DocHarness h(Factory());
    ASSERT_TRUE(h.doc->OnOpenDocument(m_script.c_str()));
    ASSERT_TRUE(WaitFor([&] { return m_record->experiments.load() == 1; }));
    const auto start = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return h.closed; }));
    // When start is read, the close delay may already be running, so the bound allows 100 ms less
    // than CLOSE_DELAY_MS.
    EXPECT_GE(h.closeTime - start, std::chrono::milliseconds(SExpeDoc::CLOSE_DELAY_MS - 100));
    EXPECT_EQ(m_record->showLogs.load(), 1);
    EXPECT_EQ(m_launcher.Started().size(), 1u);
    EXPECT_TRUE(h.doc->GetThreadParam().stopRegular->IsSet());
    EXPECT_FALSE(SExpeDoc::IsThreadRunning(h.doc->GetExperimentThread()));
}

TEST_F(SExpeDocTest, StopEventsBelongToTheirOwnDocument) {
    // Each fake simulation waits for its stop, so both documents are mid-run when a is stopped;
    // otherPlan copies this setting but records into its own FakeRecord.
    m_plan->simulationWaitsForStop = true;
    auto otherPlan = std::make_shared<FakePlan>(*m_plan);
    auto otherRecord = std::make_shared<FakeRecord>();
    DocHarness a(Factory());
    DocHarness b(FakeEngine::Factory(otherPlan, otherRecord));
    EXPECT_FALSE(SExpeDoc::IsThreadRunning(a.doc->GetVerificationThread()));
    ASSERT_TRUE(a.doc->OnOpenDocument(m_script.c_str()));
    ASSERT_TRUE(b.doc->OnOpenDocument(m_script.c_str()));
    ASSERT_TRUE(WaitFor([&] { return m_record->simulations == 1 && otherRecord->simulations == 1; }));

    // Both of a's events are signalled, so any sharing would show up as set events or a stopped
    // run in b.
    a.doc->SignalStopVerif();
    a.doc->SignalStopRegular();
    ASSERT_TRUE(WaitFor([&] { return a.closed; }));
    EXPECT_TRUE(m_record->stoppedBySignal.load());
    // The other run goes on untouched.
    EXPECT_FALSE(b.doc->GetThreadParam().stopVerif->IsSet());
    EXPECT_FALSE(b.doc->GetThreadParam().stopRegular->IsSet());
    EXPECT_TRUE(SExpeDoc::IsThreadRunning(b.doc->GetVerificationThread()));
    EXPECT_FALSE(otherRecord->stoppedBySignal.load());

    // Closing b signals its own stop, turning otherRecord's flag true.
    b.doc->OnCloseDocument();
    ASSERT_TRUE(WaitFor([&] { return b.closed; }));
    EXPECT_TRUE(otherRecord->stoppedBySignal.load());
}

}  // namespace
