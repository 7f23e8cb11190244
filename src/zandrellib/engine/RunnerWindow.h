#pragma once
// The port through which the worker threads of a runner reach its main window.
// A worker never touches a widget: it posts a progress pair or one of the four
// result commands, and the window handles them later, on the GUI thread, in the
// order they were posted. Posting never blocks and is safe from any thread.

// The progress message of the runner (the first user message plus 5). Kept as a
// number so that logs and traces name it as the suite always has.
constexpr int WM_EXPE_PROGRESS = 0x0400 + 5;

// Special progress codes: a code is recognised only when both values of the
// pair equal it; any other pair (i, n) is "trial i of a phase of n done".
constexpr int PROGRESS_CHECKING_SCRIPT = -1;  // status: the checking-script text
constexpr int PROGRESS_SIMULATION = -2;       // status: "<simulation> : <press Esc to cancel>"
constexpr int PROGRESS_SHOW_ESC = -3;         // status: "[esc]"
constexpr int PROGRESS_CLEAR_STATUS = -4;     // status: empty

// Commands posted by the worker threads when a pass ends.
constexpr int ID_VERIFICATION_DONE = 9991;    // the simulation succeeded
constexpr int ID_VERIFICATION_FAILED = 9992;  // the simulation failed or was stopped
constexpr int ID_EXPERIMENT_ABORTED = 9993;   // the run failed or was stopped
constexpr int ID_EXPERIMENT_DONE = 9994;      // the run completed

class RunnerWindow {
public:
    virtual ~RunnerWindow() = default;
    // WM_EXPE_PROGRESS with its two values.
    virtual void PostProgress(int first, int second) = 0;
    // One of ID_VERIFICATION_DONE ... ID_EXPERIMENT_DONE.
    virtual void PostCommand(int command) = 0;
};
