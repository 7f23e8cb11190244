/*
 * Hands progress pairs and commands from worker threads to the handlers by queuing each call on
 * this object, so the handlers run on the thread it lives on.
 */
#include "RunnerDispatcher.h"

#include <utility>

RunnerDispatcher::RunnerDispatcher(ProgressHandler onProgress, CommandHandler onCommand, QObject* parent)
    : QObject(parent), m_onProgress(std::move(onProgress)), m_onCommand(std::move(onCommand)) {}

void RunnerDispatcher::PostProgress(int first, int second) {
    // Queued: the posting thread never waits, and the call runs later in this object's event loop.
    QMetaObject::invokeMethod(
        this,
        [this, first, second] {
            // An empty handler drops the post.
            if (m_onProgress) m_onProgress(first, second);
        },
        Qt::QueuedConnection);
}

void RunnerDispatcher::PostCommand(int command) {
    QMetaObject::invokeMethod(
        this,
        [this, command] {
            if (m_onCommand) m_onCommand(command);
        },
        Qt::QueuedConnection);
}
