#pragma once
// The sanitizer options of the test programs that show web pages, included by
// one file of each (through WebEngineTestEnv.h, or by itself).
//
// The web engine library frees some of its own objects with a delete that
// does not match their allocation, and keeps caches for the life of the
// process. Qt's offscreen platform also loads the machine's OpenGL driver
// through GLX whenever a display is set, and drivers keep allocations of their
// own. webengine-leaks.supp names these libraries. Their blocks are told from
// this program's leaks by the program's own check at exit
// (LibraryLeakCheck.h), not by LeakSanitizer's suppressions, which would also
// pass every leak of this program's code that the engine calls back into. A
// driver's leak is told by its module only because the test support keeps
// every module loaded until the leak check (TestEnvironment.cpp).

#include "LibraryLeakCheck.h"
#include "SanitizerOptions.h"

#ifndef ZANDREL_WEBENGINE_SUPPRESSIONS
#error "link zandrel_testsupport, which names the web engine's leak suppressions"
#endif

extern "C" __attribute__((used)) const char* zandrel_web_asan_options() {
    return ZANDREL_TEST_ASAN_OPTIONS ":alloc_dealloc_mismatch=0:new_delete_type_mismatch=0";
}

#if defined(ZANDREL_TESTS_ADDRESS_SANITIZER)
// LeakSanitizer's check at exit gives way to the program's own, which needs
// the address of every leaked block to set the libraries' own aside.
extern "C" __attribute__((used)) const char* __lsan_default_options() {
    return "leak_check_at_exit=0:report_objects=1";
}

// Armed before the program makes any static object, so that the check runs
// after they are all gone, as LeakSanitizer's own would.
[[gnu::constructor(101)]] static void zandrel_arm_web_leak_check() {
    leakcheck::ArmLibraryLeakCheck(ZANDREL_WEBENGINE_SUPPRESSIONS);
}
#endif
