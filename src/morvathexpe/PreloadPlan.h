#pragma once
// What of the next trial the web-page runner may prepare while the current
// trial's page is shown, so that the next page shows at the next refresh of
// the screen instead of costing a navigation. Preparing must be invisible but
// for its timing: the subject sees the same pages, in the same order, with the
// same texts, and the same lines are written.
//
// The next trial is known only when NextTrial would begin it: in a running
// phase, with no break section due before it and no phase end. Its page is
// the one of its list's first SHOW_TEMPLATE (a command list's own, never a
// page a page command chose), loaded behind the page shown; the page commands
// right after it (REPLACE_STRING, SHOW_MARK, SHOW_NEXT_TRIAL_MARK) are applied
// to it there when nothing in them depends on the answer of the trial still
// running (no response variable: no "$"). Everything else runs at its time,
// in its order: the commands before that SHOW_TEMPLATE on the page shown, and
// from the first command that may not run ahead, on the new page once it is
// shown. A list that ends its trial before its page (NEXT_TRIAL_AUTO) is not
// prepared, nor is a page that may act before it is seen, by itself
// (PlainPage) or through what it loads (PlainLoads).
#include <optional>
#include <string>
#include <vector>

struct PreloadPlan {
    // A line of the trial's command list: its command number and its text.
    struct Line {
        int id = 0;
        std::string text;
    };
    // The line of the SHOW_TEMPLATE whose page is prepared; -1 when nothing
    // can be (the trial navigates at its time).
    int templateLine = -1;
    // The first line after it that runs at its time; the lines between run
    // ahead, on the prepared page.
    int aheadEnd = -1;

    bool CanPrepare() const { return templateLine >= 0; }
    static PreloadPlan For(const std::vector<Line>& lines);

    // Where the run stands (the engine's phase state) and what the script
    // holds: the index, in its phase, of the trial NextTrial would begin
    // next; none when it would show a phase page, a break section or the
    // end, or when a break section runs now.
    struct Phase {
        bool training = true;
        bool eventSectionActive = true;
        int phaseTrialIndex = -1;
        int trainingCount = 0;
        int trialCount = 0;
        std::vector<int> breakTrials;  // BREAK_INFO counts
    };
    static std::optional<int> NextTrialIndex(const Phase& phase);

    // A text that runs ahead must not depend on the answer being given.
    static bool DependsOnAnswer(const std::string& text) { return text.find('$') != std::string::npos; }
};
