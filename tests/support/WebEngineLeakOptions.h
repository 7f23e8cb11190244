#pragma once
// The sanitizer options of the test programs that show web pages, included by
// one file of each (through WebEngineTestEnv.h, or by itself).
//
// The web engine library frees some of its own objects with a delete that
// does not match their allocation, and keeps caches for the life of the
// process. Qt's offscreen platform also loads the machine's OpenGL driver
// through GLX whenever a display is set, and drivers keep allocations of their
// own. webengine-leaks.supp names these libraries; a driver's leak is matched
// by its module only because the test support keeps every module loaded until
// the leak check (TestEnvironment.cpp).

#include "SanitizerOptions.h"

#ifndef ZANDREL_WEBENGINE_SUPPRESSIONS
#error "link zandrel_testsupport, which names the web engine's leak suppressions"
#endif

extern "C" __attribute__((used)) const char* zandrel_web_asan_options() {
    return ZANDREL_TEST_ASAN_OPTIONS ":alloc_dealloc_mismatch=0:new_delete_type_mismatch=0";
}
extern "C" __attribute__((used)) const char* __lsan_default_options() {
    return "suppressions=" ZANDREL_WEBENGINE_SUPPRESSIONS;
}
