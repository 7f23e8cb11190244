#include "SdlThreadState.h"

#include <SDL.h>

namespace sdlthread {

namespace {

struct FreeAtEnd {
    ~FreeAtEnd() { SDL_TLSCleanup(); }
};

}  // namespace

void FreeStateAtThreadEnd() {
    // Made on the thread's first call, destroyed when the thread ends.
    thread_local FreeAtEnd freeAtEnd;
    (void)freeAtEnd;
}

}  // namespace sdlthread
