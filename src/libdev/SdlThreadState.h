#pragma once
// SDL keeps some state per thread (the text of its last error, which
// SDL_LoadBMP sets even when it succeeds) and frees it only on the threads it
// started itself. A thread of ours that calls SDL has it freed when the thread
// ends: every function of this layer that calls SDL on its caller's thread
// (rather than on the host's) calls this first. Cheap after the first call.
namespace sdlthread {

void FreeStateAtThreadEnd();

}  // namespace sdlthread
