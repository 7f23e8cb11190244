/*
 * Checks that QtPrompt shows on the GUI thread a box asked for through platform::GetPrompt().Show
 * on a worker thread, and hands the answer back to that worker. Once constructed, a QtPrompt is
 * what GetPrompt() reaches, and its boxShown signal gives each test the QMessageBox. Each test
 * asks from a std::thread, spins the GUI with WaitFor until the box appears, answers it by a click
 * or a key, then joins the worker and checks the returned ID. Further tests cover
 * AnswerAllPending, which answers open boxes with their defaults and every later question at once,
 * and destroying the prompt, which releases a worker that is still waiting.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <thread>

#include "QtPrompt.h"
#include "ShellTestSupport.h"

namespace {

using platform::PromptButtons;
using platform::PromptIcon;

class QtPromptTest : public ::testing::Test {
protected:
    void SetUp() override { shelltest::Env(); }
};

TEST_F(QtPromptTest, WorkerBoxIsShownOnTheGuiThreadAndItsAnswerGoesBack) {
    // A case gives the buttons asked for, the button clicked and the ID the worker must get back.
    struct Case {
        PromptButtons buttons;
        QMessageBox::StandardButton click;
        int answer;
    } cases[] = {
        {PromptButtons::YesNo, QMessageBox::Yes, platform::IDYES},
        {PromptButtons::YesNo, QMessageBox::No, platform::IDNO},
        {PromptButtons::OkCancel, QMessageBox::Cancel, platform::IDCANCEL},
        {PromptButtons::Ok, QMessageBox::Ok, platform::IDOK},
        {PromptButtons::YesNoCancel, QMessageBox::Cancel, platform::IDCANCEL},
    };
    for (const auto& c : cases) {
        // A fresh prompt for each case, so that PendingCount and the boxShown connection belong to
        // that case alone.
        QtPrompt prompt;
        QMessageBox* shown = nullptr;
        bool onGuiThread = false;
        QObject::connect(&prompt, &QtPrompt::boxShown, [&](QMessageBox* box) {
            shown = box;
            // Both the thread running the slot and the thread owning the box must be the prompt's
            // own thread, the GUI thread.
            onGuiThread = QThread::currentThread() == prompt.thread() && box->thread() == prompt.thread();
        });
        std::atomic<int> answer{0};
        // The worker blocks inside Show until the box is answered.
        std::thread worker([&] {
            // "%s" in the text is shown as it stands.
            answer = platform::GetPrompt().Show("Caption", "100% sure? %s", c.buttons, PromptIcon::Question);
        });
        ASSERT_TRUE(shelltest::WaitFor([&] { return shown != nullptr; }));
        EXPECT_TRUE(onGuiThread);
        // The text is shown exactly as given: neither % nor %s is treated as a format.
        EXPECT_EQ(shown->text().toStdString(), "100% sure? %s");
        EXPECT_EQ(shown->windowTitle().toStdString(), "Caption");
        // The worker waits for the answer while the GUI runs.
        shelltest::Spin(50);
        // The answer still holds its starting 0, which is why the test uses "not 0" as its sign of
        // an answer.
        EXPECT_EQ(answer.load(), 0);
        ASSERT_NE(shown->button(c.click), nullptr);
        // The click happens on the GUI thread, which closes the box and wakes the worker.
        shown->button(c.click)->click();
        ASSERT_TRUE(shelltest::WaitFor([&] { return answer.load() != 0; }));
        worker.join();
        EXPECT_EQ(answer.load(), c.answer);
        // Once answered, the box no longer counts as pending.
        EXPECT_EQ(prompt.PendingCount(), 0);
    }
}

// A question whose Yes loses something (replacing a subject's earlier
// response file) is answered No by the keys that answer a box without a look
// at it: Return, the Space bar on the focused button, Escape. Asked from a
// worker thread, as the runner's verification asks it.
TEST_F(QtPromptTest, AQuestionWithNoAsItsDefaultIsAnsweredNoByReturnSpaceAndEscape) {
    struct Case {
        const char* key;
        PromptButtons buttons;
        int press;
        int answer;
    } cases[] = {
        {"Return", PromptButtons::YesNoDefaultNo, Qt::Key_Return, platform::IDNO},
        {"Enter", PromptButtons::YesNoDefaultNo, Qt::Key_Enter, platform::IDNO},
        {"Space", PromptButtons::YesNoDefaultNo, Qt::Key_Space, platform::IDNO},
        {"Escape", PromptButtons::YesNoDefaultNo, Qt::Key_Escape, platform::IDNO},
    };
    for (const auto& c : cases) {
        // Labels any failure with the name of the key being tested.
        SCOPED_TRACE(c.key);
        QtPrompt prompt;
        QMessageBox* shown = nullptr;
        QObject::connect(&prompt, &QtPrompt::boxShown, [&](QMessageBox* box) { shown = box; });
        std::atomic<int> answer{0};
        std::thread worker(
            [&] { answer = platform::GetPrompt().Show("c", "Replace it?", c.buttons, PromptIcon::Question); });
        ASSERT_TRUE(shelltest::WaitFor([&] { return shown != nullptr; }));
        ASSERT_NE(shown->button(QMessageBox::No), nullptr);
        // YesNoDefaultNo makes No the default button, so a key that triggers the default gives
        // IDNO.
        EXPECT_EQ(static_cast<QAbstractButton*>(shown->defaultButton()), shown->button(QMessageBox::No));
        // The key goes where the keyboard goes: the box's focused button.
        QWidget* focused = shown->focusWidget();
        ASSERT_NE(focused, nullptr);
        // No also holds the focus, so a Space press on the focused widget activates No.
        EXPECT_EQ(focused, static_cast<QWidget*>(shown->button(QMessageBox::No)));
        // Space is sent to the focused button, which it activates; Return, Enter and Escape are
        // sent to the box itself, which handles them.
        QTest::keyClick(c.press == Qt::Key_Space ? focused : static_cast<QWidget*>(shown),
                        static_cast<Qt::Key>(c.press));
        ASSERT_TRUE(shelltest::WaitFor([&] { return answer.load() != 0; }));
        worker.join();
        EXPECT_EQ(answer.load(), c.answer);
    }
}

TEST_F(QtPromptTest, ClosingAnswersPendingBoxesWithTheirDefaultAndLaterOnesAtOnce) {
    auto prompt = std::make_unique<QtPrompt>();
    int shown = 0;
    QObject::connect(prompt.get(), &QtPrompt::boxShown, [&](QMessageBox*) { ++shown; });
    std::atomic<int> first{0}, second{0};
    // Two workers ask at once, so two boxes are pending together.
    std::thread a([&] { first = platform::GetPrompt().Show("c", "t", PromptButtons::YesNo, PromptIcon::Question); });
    std::thread b([&] { second = platform::GetPrompt().Show("c", "t", PromptButtons::OkCancel, PromptIcon::Warning); });
    ASSERT_TRUE(shelltest::WaitFor([&] { return shown == 2; }));
    EXPECT_EQ(prompt->PendingCount(), 2);

    prompt->AnswerAllPending();
    a.join();
    b.join();
    EXPECT_EQ(first.load(), platform::IDNO);
    EXPECT_EQ(second.load(), platform::IDCANCEL);
    EXPECT_EQ(prompt->PendingCount(), 0);
    // After a little GUI time, no top-level widget may still be visible, meaning both boxes are
    // gone.
    shelltest::Spin(20);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));

    // Once closing, a worker is answered without a box and without waiting for
    // the GUI (which may never run again).
    std::atomic<int> late{0};
    // The join below runs without any spin of the GUI, so the worker can only return if Show
    // answered it without a box.
    std::thread c([&] { late = platform::GetPrompt().Show("c", "t", PromptButtons::YesNo, PromptIcon::Question); });
    c.join();
    EXPECT_EQ(late.load(), platform::IDNO);
    // No third box was shown.
    EXPECT_EQ(shown, 2);
}

TEST_F(QtPromptTest, DestroyingThePromptReleasesAWaitingWorker) {
    auto prompt = std::make_unique<QtPrompt>();
    bool shown = false;
    QObject::connect(prompt.get(), &QtPrompt::boxShown, [&](QMessageBox*) { shown = true; });
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = platform::GetPrompt().Show("c", "t", PromptButtons::Ok, PromptIcon::Error); });
    ASSERT_TRUE(shelltest::WaitFor([&] { return shown; }));
    // The worker is still waiting on an open Ok box when the prompt is destroyed.
    prompt.reset();
    worker.join();
    // The worker gets IDOK, the only button that box had.
    EXPECT_EQ(answer.load(), platform::IDOK);
}

}  // namespace
