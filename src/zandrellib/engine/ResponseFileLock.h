#pragma once
// One run per response file, whatever started it: a runner holds a lock
// beside its response file, in the response folder, from the check of its
// start (before it asks anything about the file) to the end of its run. A
// second runner on that file, from any session or any user who may write the
// folder, is refused while the first one holds it; the lock goes with the
// process that held it, so a killed runner never blocks the next start.
// Anything at the lock file's place that is not a lock file (a link, a
// folder, a pipe, another user's private file...) refuses the start too: it
// would otherwise turn the guard off for that subject for good. A run goes
// on without the lock only where the file system cannot lock at all.
//
// The locks are the process's: the verification takes it, the run (another
// engine, on another thread) finds it taken by its own process, and the
// runner's document lets go of it when both passes are over.
#include <string>

#include "FileLock.h"

class ResponseFileLock {
public:
    enum class Outcome {
        // This process holds the lock of the file (now, or since an earlier
        // pass of the same start).
        Held,
        // Another run holds it: this one must not touch the file.
        Busy,
        // The folder's file system cannot lock a file: the run goes on
        // unguarded, and says so.
        NotLocked,
        // What lies at the lock file's place cannot be this run's lock: the
        // run must not start. Nothing was made or changed.
        Refused,
    };
    struct Result {
        Outcome outcome = Outcome::NotLocked;
        // The lock file beside the response file.
        std::string lockPath;
        // Why there is no lock (an errno value; 0 when found says it all),
        // for NotLocked and Refused.
        int error = 0;
        // What lies at the lock file's place, for Refused.
        platform::FileLock::Entry found = platform::FileLock::Entry::Nothing;
        // NotLocked: an earlier pass of this process was told so already.
        bool toldBefore = false;
    };

    // Takes the lock of the response file at responsePath for this process.
    static Result Take(const std::string& responsePath);
    // Lets go of every lock this process holds, removing their files.
    static void ReleaseAll();
    // The lock file of a response file: a hidden file beside it, named after
    // it, so that both runners and every user find the same one.
    static std::string LockPathOf(const std::string& responsePath);
    // The language file's key of what a refusal found at the lock file's
    // place ("a symbolic link", "a file this user may not open"...).
    static const char* FoundKey(const Result& result);
};
