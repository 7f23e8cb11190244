#pragma once
// One run per response file, whatever started it: a runner holds a lock
// beside its response file, in the response folder, from the check of its
// start (before it asks anything about the file) to the end of its run. A
// second runner on that file, from any session or any user who may write the
// folder, is refused while the first one holds it; the lock goes with the
// process that held it, so a killed runner never blocks the next start.
//
// The locks are the process's: the verification takes it, the run (another
// engine, on another thread) finds it taken by its own process, and the
// runner's document lets go of it when both passes are over.
#include <string>

class ResponseFileLock {
public:
    enum class Outcome {
        // This process holds the lock of the file (now, or since an earlier
        // pass of the same start).
        Held,
        // Another run holds it: this one must not touch the file.
        Busy,
        // The folder cannot hold a lock (its file system has none, or the
        // lock file cannot be made): the run goes on unguarded, and says so.
        NotLocked,
    };
    struct Result {
        Outcome outcome = Outcome::NotLocked;
        // The lock file beside the response file.
        std::string lockPath;
        // Why there is no lock (an errno value), for NotLocked.
        int error = 0;
    };

    // Takes the lock of the response file at responsePath for this process.
    static Result Take(const std::string& responsePath);
    // Lets go of every lock this process holds, removing their files.
    static void ReleaseAll();
    // The lock file of a response file: a hidden file beside it, named after
    // it, so that both runners and every user find the same one.
    static std::string LockPathOf(const std::string& responsePath);
};
