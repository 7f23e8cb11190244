#include "QtMessages.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace qtmessages {

namespace {

// At most this many messages wait for a log; later ones are counted only, so
// a program that never gets one does not grow with its warnings.
constexpr std::size_t kMaxHeld = 200;

struct Held {
    QtMsgType type;
    std::string line;
};

std::mutex g_mutex;
LogWriter g_write;
std::vector<Held> g_held;
std::size_t g_dropped = 0;
bool g_installed = false;
QtMessageHandler g_qtHandler = nullptr;
// The line of a Qt that cannot start its platform; empty outside
// PlatformStart.
std::string g_platformLine;

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && !g_platformLine.empty()) {
        // Qt's own lines say to reinstall the program: the user's display is
        // what is missing. Nothing of the program is made yet to clean up.
        std::fputs(g_platformLine.c_str(), stderr);
        std::fflush(stderr);
        ::_exit(1);
    }
    if (type == QtFatalMsg) {
        // Qt prints it and ends the program.
        if (g_qtHandler) g_qtHandler(type, context, text);
        return;
    }
    std::string line = LineOf(type, context.category, text);
    // Under the lock, the log's line too: lines keep the order in which the
    // messages came, the held ones first.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_write) {
        g_write(line);
    } else if (g_held.size() < kMaxHeld) {
        g_held.push_back({type, std::move(line)});
    } else {
        ++g_dropped;
    }
}

bool IsWarningOrWorse(QtMsgType type) { return type == QtWarningMsg || type == QtCriticalMsg; }

}  // namespace

void Install() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_installed) return;
    g_installed = true;
    g_qtHandler = qInstallMessageHandler(&Handle);
}

PlatformStart::PlatformStart(std::string line) {
    Install();
    g_platformLine = std::move(line);
}

PlatformStart::~PlatformStart() { g_platformLine.clear(); }

void SendTo(LogWriter write) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_write = std::move(write);
    if (!g_write) return;
    for (const Held& held : g_held) g_write(held.line);
    if (g_dropped > 0) g_write("Qt: " + std::to_string(g_dropped) + " further messages were not kept.");
    g_held.clear();
    g_dropped = 0;
}

void EndOfProgram(const std::string& programName) {
    std::vector<Held> held;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        held = std::exchange(g_held, {});
        g_dropped = 0;
    }
    for (const Held& h : held)
        if (IsWarningOrWorse(h.type)) std::fprintf(stderr, "%s: %s\n", programName.c_str(), h.line.c_str());
}

std::string LineOf(QtMsgType type, const char* category, const QString& text) {
    const char* kind = "note";
    switch (type) {
        case QtDebugMsg:
            kind = "debug";
            break;
        case QtInfoMsg:
            kind = "note";
            break;
        case QtWarningMsg:
            kind = "warning";
            break;
        case QtCriticalMsg:
            kind = "error";
            break;
        case QtFatalMsg:
            kind = "fatal error";
            break;
    }
    std::string line = std::string("Qt ") + kind;
    if (category && *category && std::strcmp(category, "default") != 0) line.append(" (").append(category).append(")");
    return line.append(": ").append(text.trimmed().toStdString());
}

}  // namespace qtmessages
