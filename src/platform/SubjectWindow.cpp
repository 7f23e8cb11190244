/*
 * Holds one process-wide subject window behind a mutex: setting replaces it, clearing empties it
 * only for the matching id, and getting returns a copy.
 */
#include "SubjectWindow.h"

#include <mutex>

namespace platform {

namespace {
std::mutex g_lock;
SubjectWindow g_window;
}  // namespace

void SetSubjectWindow(unsigned long id, bool above) {
    std::lock_guard lock(g_lock);
    g_window = {id, above};
}

void ClearSubjectWindow(unsigned long id) {
    std::lock_guard lock(g_lock);
    if (g_window.id == id) g_window = {};
}

SubjectWindow GetSubjectWindow() {
    std::lock_guard lock(g_lock);
    return g_window;
}

}  // namespace platform
