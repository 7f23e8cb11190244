/*
 * Tests how SExpeView::OnExpeProgress reads its two ints. When both equal one PROGRESS_ code, the
 * pair sets the status text from the French language file and leaves the bar as it was. Any other
 * pair is progress: a first value of zero sets the range to 0..second. Every progress pair moves
 * the bar to first + 1, held within the range.
 */
#include <gtest/gtest.h>

#include "LibResourceString.h"
#include "RunnerWindow.h"
#include "SExpeApp.h"
#include "SExpeView.h"
#include "ShellTestSupport.h"

namespace {

class SExpeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        shelltest::Env();
        ASSERT_TRUE(
            m_strings.Init(SExpeApp::STRING_SECTIONS, (shelltest::Env().programFolder + "PackageString.FRA").c_str()));
    }
    LibResourceString m_strings;
};

// A new view already shows the text checked first, decoded from the file's Windows-1252 bytes.
TEST_F(SExpeViewTest, SpecialCodesSetTheStatusTextFromTheLanguageFile) {
    SExpeView view;
    // The language file is Windows-1252: the status shows it decoded.
    EXPECT_EQ(view.GetStatusText(),
              "Appuyez sur \xC3\x89"
              "chap");
    // Each case repeats its code in both fields; the checking code comes again at the end to show
    // the text returns after a clear.
    struct Case {
        int first, second;
        const char* status;
    } cases[] = {
        {PROGRESS_CHECKING_SCRIPT, PROGRESS_CHECKING_SCRIPT, "Checking the script"},
        {PROGRESS_SIMULATION, PROGRESS_SIMULATION,
         "Simulation run : Appuyez sur \xC3\x89"
         "chap"},
        {PROGRESS_SHOW_ESC, PROGRESS_SHOW_ESC, "[esc]"},
        {PROGRESS_CLEAR_STATUS, PROGRESS_CLEAR_STATUS, ""},
        {PROGRESS_CHECKING_SCRIPT, PROGRESS_CHECKING_SCRIPT, "Checking the script"},
    };
    for (const auto& c : cases) {
        // Range and position are set before each case, so any change made by a special code would
        // be caught.
        view.SetProgressRange(10);
        view.SetProgressPos(4);
        view.OnExpeProgress(c.first, c.second);
        EXPECT_EQ(view.GetStatusText(), c.status) << c.first;
        // A special code leaves the bar alone.
        EXPECT_EQ(view.GetProgressPos(), 4) << c.first;
        EXPECT_EQ(view.GetProgressMaximum(), 10) << c.first;
    }
}

TEST_F(SExpeViewTest, ProgressPairsSetRangeAtZeroAndPositionAfterEachTrial) {
    SExpeView view;
    // With range 12, (0,12) sets the range and position 1, and (11,12) reaches 12, the maximum.
    for (int i = 0; i < 12; ++i) {
        view.OnExpeProgress(i, 12);
        EXPECT_EQ(view.GetProgressMaximum(), 12);
        EXPECT_EQ(view.GetProgressPos(), i + 1);
    }
    // A new phase starts the bar again.
    view.OnExpeProgress(0, 5);
    EXPECT_EQ(view.GetProgressMinimum(), 0);
    EXPECT_EQ(view.GetProgressMaximum(), 5);
    EXPECT_EQ(view.GetProgressPos(), 1);

    const std::string status = view.GetStatusText();
    struct Case {
        int first, second, pos;
    } pairs[] = {
        {-1, 3, 0},              // not a special code: the bar goes to position 0
        {-3, -2, 0},             // values differ: a progress pair, held at the start
        {3, 5, 4},   {9, 5, 5},  // beyond the range: held at the end
        {-4, -1, 0},
    };
    // For (9,5), 9 + 1 = 10 is held at 5; for (-3,-2), -2 is held at 0. No first value is 0, so
    // the range stays 5.
    for (const auto& p : pairs) {
        view.OnExpeProgress(p.first, p.second);
        EXPECT_EQ(view.GetProgressPos(), p.pos) << p.first << "," << p.second;
        EXPECT_EQ(view.GetProgressMaximum(), 5);
    }
    // Progress pairs never touch the status text.
    EXPECT_EQ(view.GetStatusText(), status);
}

TEST_F(SExpeViewTest, RangeBeyondSixteenBitsIsKeptWhole) {
    SExpeView view;
    // 70000 does not fit in 16 bits; (69999,70000) gives 69999 + 1 = 70000, the whole maximum.
    view.OnExpeProgress(0, 70000);
    EXPECT_EQ(view.GetProgressMaximum(), 70000);
    view.OnExpeProgress(69999, 70000);
    EXPECT_EQ(view.GetProgressPos(), 70000);
    view.OnExpeProgress(0, 100000000);
    EXPECT_EQ(view.GetProgressMaximum(), 100000000);
}

}  // namespace
