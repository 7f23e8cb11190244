#pragma once
// What a runner that must end at once leaves of its response file. When the
// process cannot go through its run's own end (the display went away, or the
// run did not stop in time after a signal), it ends without its worker
// threads' help: no line may be cut in two by that end, and the empty file
// this start created, which holds no subject's data, must not stay behind.
//
// Every line written into a response file goes through one process-wide
// lock (ResponseFileSink); the end takes it and keeps it, so a line under
// way is finished first and none begins after.
#include <mutex>
#include <string>

namespace responsefileend {

// The verification of this start created the response file at path (none
// was there); it holds no line yet.
void Created(const std::string& path);
// The file holds a line, or the run's own end has removed it: it is no
// longer the end's to remove.
void Settled();

// Held around the write of one line (and the first line's replacement of an
// earlier file).
std::mutex& LineLock();

// For the end of the process, on any thread: waits for a line being written,
// keeps every later one out for good, then removes the file Created named
// when it is still that file and still empty. True when a file was removed.
// The process ends right after.
bool HoldLinesAndRemoveEmptyFile();

}  // namespace responsefileend
