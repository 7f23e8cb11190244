// Every test program runs headless unless its caller says otherwise: Qt draws
// offscreen and SDL uses its dummy drivers. Values already in the environment
// win, so a test run under Xvfb or with the disk audio driver keeps them.
//
// Without a session bus, libdbus (through SDL and Qt) forks to launch one; a
// child forked from a many-threaded sanitizer build can spin for ever on a
// lock another thread held, an orphan that loads the machine long after its
// test has ended. A bus address that cannot exist makes the connection fail
// at once instead; a developer's own session bus is kept.
#include <cstdlib>

#include "SanitizerOptions.h"

extern "C" {
int zandrel_test_environment_anchor = 0;
}

namespace {

struct HeadlessEnvironment {
    HeadlessEnvironment() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zandrel-tests-have-no-bus", 0);
    }
};

const HeadlessEnvironment g_headless;

}  // namespace

#if defined(ZANDREL_TESTS_ADDRESS_SANITIZER)
// The leak check runs at the process's exit, after a library that was loaded
// and closed again (an OpenGL driver that Qt tried, a plugin) has left the
// address space: what it kept is then reported from "<unknown module>", which
// no suppression can name, and whether that happens depends on the machine's
// driver. So in these programs no module is ever unloaded: every report names
// the library that allocated, and the reviewed suppressions apply on any
// machine. This definition takes the place of the C library's (and of the
// sanitizer's interceptor) for every library of the program.
extern "C" int dlclose(void*) { return 0; }

// The leak check's tracer reads each thread's dynamic TLS blocks from what
// it saw of __tls_get_addr; with this glibc it can take a block of a library
// loaded at run time for a bogus range and die on it ("Tracer caught signal
// 11"), in a test that passed, depending only on how the process's memory
// happens to lie (the length of $HOME was enough to move it). Those blocks
// are scanned as roots no more; a test program whose web engine needs more
// options says so itself (WebEngineLeakOptions.h).
extern "C" __attribute__((weak)) const char* zandrel_web_asan_options();
extern "C" __attribute__((used)) const char* __asan_default_options() {
    if (zandrel_web_asan_options) return zandrel_web_asan_options();
    return ZANDREL_TEST_ASAN_OPTIONS;
}
#endif

#if defined(__SANITIZE_THREAD__)
// The tsan build reads its reviewed suppressions from the source tree, so that
// a test program run by hand checks the same as one run by ctest.
extern "C" const char* __tsan_default_options() {
    return "suppressions=\"" ZANDREL_SOURCE_DIR "/tests/support/tsan.supp\":second_deadlock_stack=1";
}
#endif
