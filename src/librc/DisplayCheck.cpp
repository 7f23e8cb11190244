#include "DisplayCheck.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace displaycheck {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The check's connection, kept for the life of the process (see Problem).
std::atomic<Display*> g_held{nullptr};

// How long a server that refuses connections while its socket is there is
// given to accept again: one that resets (its last client left) refuses
// while it does, the longer the busier the machine.
constexpr auto kResetPatience = std::chrono::seconds(5);
constexpr auto kRetryStep = std::chrono::milliseconds(50);

// The local socket of a DISPLAY such as ":1" or ":1.0" is there.
bool LocalSocketThere(const std::string& display) {
    if (display.empty() || display[0] != ':') return false;
    const std::size_t dot = display.find('.');
    const std::string number = display.substr(1, dot == std::string::npos ? dot : dot - 1);
    struct stat st {};
    return !number.empty() && ::stat(("/tmp/.X11-unix/X" + number).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The X server DISPLAY names answers, with the same address and
// authorisation Qt's X platform would use.
std::optional<std::string> XProblem() {
    const std::string display = Environment("DISPLAY");
    if (display.empty()) return std::string("DISPLAY is not set");
    if (g_held.load()) return std::nullopt;
    Display* connection = XOpenDisplay(display.c_str());
    const auto giveUp = std::chrono::steady_clock::now() + kResetPatience;
    while (!connection && LocalSocketThere(display) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(kRetryStep);
        connection = XOpenDisplay(display.c_str());
    }
    if (!connection) return "DISPLAY=" + display + " cannot be opened";
    g_held.store(connection);
    return std::nullopt;
}

// The Wayland compositor's socket accepts a connection.
std::optional<std::string> WaylandProblem() {
    const std::string name = Environment("WAYLAND_DISPLAY");
    if (name.empty()) return std::string("WAYLAND_DISPLAY is not set");
    const std::string path = name[0] == '/' ? name : Environment("XDG_RUNTIME_DIR") + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return "WAYLAND_DISPLAY=" + name + " cannot be opened";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    if (!connected) return "WAYLAND_DISPLAY=" + name + " cannot be opened";
    return std::nullopt;
}

// The names of the platforms Qt will try, in its order ("xcb;offscreen" tries
// both, an argument after ':' belongs to the platform).
std::vector<std::string> Platforms() {
    std::string chosen = Environment("QT_QPA_PLATFORM");
    if (chosen.empty()) {
        if (Environment("XDG_SESSION_TYPE") == "wayland") return {"wayland", "xcb"};
        return {"xcb"};
    }
    std::vector<std::string> platforms;
    std::size_t start = 0;
    while (start <= chosen.size()) {
        std::size_t end = chosen.find(';', start);
        if (end == std::string::npos) end = chosen.size();
        std::string entry = chosen.substr(start, end - start);
        entry = entry.substr(0, entry.find(':'));
        if (!entry.empty()) platforms.push_back(entry);
        start = end + 1;
    }
    return platforms;
}

}  // namespace

std::optional<std::string> Problem() {
    std::optional<std::string> first;
    for (const std::string& platform : Platforms()) {
        std::optional<std::string> problem;
        if (platform == "xcb")
            problem = XProblem();
        else if (platform.rfind("wayland", 0) == 0)
            problem = WaylandProblem();
        else
            return std::nullopt;  // offscreen, minimal, vnc...: no display to reach
        if (!problem) return std::nullopt;
        if (!first) first = problem;
    }
    return first ? first : std::optional<std::string>("QT_QPA_PLATFORM names no platform");
}

bool HeldConnectionLost() {
    Display* held = g_held.load();
    if (!held) return false;
    // No Xlib call: it may be asked on any thread, while Xlib is ending.
    pollfd watch{ConnectionNumber(held), POLLIN, 0};
    if (::poll(&watch, 1, 0) <= 0) return false;
    if (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    char byte;
    return ::recv(watch.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool WaitForHeldConnectionLoss(std::optional<std::chrono::milliseconds> limit) {
    Display* held = g_held.load();
    if (!held) return false;
    using Clock = std::chrono::steady_clock;
    const bool bounded = limit.has_value();
    const Clock::time_point deadline = Clock::now() + (bounded ? *limit : std::chrono::milliseconds(0));
    // Milliseconds left to wait, at most cap; -1 (for ever) without a limit.
    auto left = [&](int cap) -> int {
        if (!bounded) return cap;
        long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (ms < 0) ms = 0;
        if (cap >= 0 && ms > cap) ms = cap;
        return static_cast<int>(std::min<long long>(ms, std::numeric_limits<int>::max()));
    };
    for (;;) {
        if (HeldConnectionLost()) return true;
        if (bounded && Clock::now() >= deadline) return false;
        pollfd watch{ConnectionNumber(held), POLLIN, 0};
        if (::poll(&watch, 1, left(-1)) < 0) continue;
        if (HeldConnectionLost()) return true;
        // Something the server sent on a connection that asks for nothing:
        // not read here (that would be an Xlib call), looked at again soon.
        ::poll(nullptr, 0, left(200));
    }
}

std::string Message(const std::string& programName, const std::string& problem, const std::string& advice) {
    return programName + ": no display could be opened (" + problem + ")." + advice + "\n";
}

}  // namespace displaycheck
