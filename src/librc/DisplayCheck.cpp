#include "DisplayCheck.h"

#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace displaycheck {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The X server DISPLAY names answers, with the same address and
// authorisation Qt's X platform would use.
std::optional<std::string> XProblem() {
    const std::string display = Environment("DISPLAY");
    if (display.empty()) return std::string("DISPLAY is not set");
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection) return "DISPLAY=" + display + " cannot be opened";
    XCloseDisplay(connection);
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

std::string Message(const std::string& programName, const std::string& problem, const std::string& advice) {
    return programName + ": no display could be opened (" + problem + ")." + advice + "\n";
}

}  // namespace displaycheck
