#pragma once
// The block that a runner's document hands to its verification and experiment
// threads. The document fills it once, before the first thread starts; the
// threads only read it, so it needs no lock. Everything it points to is owned
// by the document and outlives both threads.
#include <string>

class PackageConfig;
class RunnerWindow;
namespace platform {
class ManualResetEvent;
}

// What the thread procedures return. Nothing reads these values; they make a
// finished thread recognisable in a debugger or a trace.
constexpr unsigned VERIFICATION_THREAD_RESULT = 0xEFFACE0;
constexpr unsigned EXPERIMENT_THREAD_RESULT = 0xEFFACE1;

struct EXPE_THREAD_PARAM {
    // Full path of the script, any length, taken whole.
    std::string scriptPath;
    // The runner's main window; workers only post to it.
    RunnerWindow* mainWindow = nullptr;
    // Manual-reset events local to this process: two runners never stop each
    // other. Once set, a stop event stays set for the rest of the process, so an
    // Escape during the simulation also stops the run that would follow.
    platform::ManualResetEvent* stopVerif = nullptr;            // "StopVerif"
    platform::ManualResetEvent* stopRegular = nullptr;          // "StopRegular"
    platform::ManualResetEvent* threadVerifKilled = nullptr;    // "ThreadVerifKilled"
    platform::ManualResetEvent* threadRegularKilled = nullptr;  // "ThreadRegularKilled"
    // Set by an experiment thread that ends every run with
    // ID_EXPERIMENT_ABORTED (the web-page runner) when its run went to its
    // end, before it posts: the program's exit status still tells a complete
    // run from one cancelled or left before its end.
    platform::ManualResetEvent* runCompleted = nullptr;
    // Set by the verification when it created the response file (none was
    // there before): the run then removes the file when it ends without a
    // line in it, so that an empty file does not refuse the subject's next
    // start.
    platform::ManualResetEvent* responseFileCreated = nullptr;
    // Set, together with both stop events, when the runner is told to end by
    // a signal: nobody is there to see the run out, so it ends without
    // waiting for the subject (the web-page runner leaves its cancel page at
    // once, the main runner's response window ends at its next slice) and
    // the log is not opened in a viewer.
    platform::ManualResetEvent* endRun = nullptr;
    // The suite settings (subject, group, folders, flags) read once when the
    // document opened. Both engines take their settings from this object, never
    // from the settings store again: a subject changed in the configuration
    // program meanwhile must not make the run write to another subject's file.
    const PackageConfig* config = nullptr;
};
