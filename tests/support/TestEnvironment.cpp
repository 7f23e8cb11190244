// Every test program runs headless unless its caller says otherwise: Qt draws
// offscreen and SDL uses its dummy drivers. Values already in the environment
// win, so a test run under Xvfb or with the disk audio driver keeps them.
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
    }
};

const HeadlessEnvironment g_headless;

}  // namespace
