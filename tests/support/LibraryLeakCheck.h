#pragma once
// The leak check at the exit of the test programs that show web pages, in the
// sanitizer build (WebEngineLeakOptions.h arms it).
//
// LeakSanitizer's own suppressions drop a leak when any frame of its stack
// matches: naming the web engine's library there would also hide every leak
// of this program's own code that the engine's callbacks reach (a page that
// finished loading, a script's result). So these programs run the check
// themselves at exit, read LeakSanitizer's report, and judge each leak by the
// nearest frames of its allocation (LeakReport.h): the listed libraries'
// own blocks, and whatever only those blocks hold, pass; every other leak
// fails the program with LeakSanitizer's report of it.
#include <cstdint>
#include <string>
#include <vector>

#include "LeakReport.h"

namespace leakcheck {

// Whose code the address lies in, in this process: this program's own (in its
// executable and not a function the executable exports, which are the
// sanitizer's allocator and interceptors and library code it shares), a
// library of the list (by its file path), or anything else.
Owner OwnerOf(std::uintptr_t pc, const std::vector<std::string>& libraries);

// Runs the check at the process's exit with the libraries listed in the file,
// in the sanitizer build (elsewhere there is no leak check, and this does
// nothing). The check runs after the static objects made after this call are
// gone.
void ArmLibraryLeakCheck(const char* listFile);

}  // namespace leakcheck
