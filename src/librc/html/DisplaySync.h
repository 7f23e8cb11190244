#pragma once
// Returns once the display server has carried out every request this program
// sent it so far. Under X that is one round trip on Qt's own connection, the
// one that also carries the windows' frames (their images, or the OpenGL
// driver's copy of them), so a frame flushed before the call has been copied
// into the screen when it returns. Without X it returns at once.
void SyncWithDisplayServer();
