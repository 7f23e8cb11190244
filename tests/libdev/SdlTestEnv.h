#pragma once
// Headless SDL for the device tests: the dummy video and audio drivers unless
// the test run chose others. Set before the device host starts SDL.
#include <cstdlib>

namespace sdltestenv {

inline const bool kHeadless = [] {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace sdltestenv
