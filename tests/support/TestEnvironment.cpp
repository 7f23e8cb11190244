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

#if defined(__SANITIZE_THREAD__)
// The tsan build reads its reviewed suppressions from the source tree, so that
// a test program run by hand checks the same as one run by ctest.
extern "C" const char* __tsan_default_options() {
    return "suppressions=\"" ZANDREL_SOURCE_DIR "/tests/support/tsan.supp\":second_deadlock_stack=1";
}
#endif
