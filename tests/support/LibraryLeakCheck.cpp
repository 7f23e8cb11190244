#include "LibraryLeakCheck.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SanitizerOptions.h"

#if defined(ZANDREL_TESTS_ADDRESS_SANITIZER)
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace leakcheck {

namespace {

void ProgramAnchor() {}

}  // namespace

Owner OwnerOf(std::uintptr_t pc, const std::vector<std::string>& libraries) {
    Dl_info program{};
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&ProgramAnchor), &program) || !::dladdr(reinterpret_cast<void*>(pc), &info))
        return {};
    // The executable exports only what other modules must reach in it: the
    // sanitizer's allocator and interceptors, and copies of library code
    // (inline functions of Qt and the standard library) that the libraries
    // bind to. The program's own functions are not exported.
    if (info.dli_fbase == program.dli_fbase) return {info.dli_sname ? Owner::Kind::Other : Owner::Kind::Program, 0};
    if (!info.dli_fname) return {};
    for (std::size_t i = 0; i < libraries.size(); ++i)
        if (PathMatches(libraries[i], info.dli_fname)) return {Owner::Kind::Library, i};
    return {};
}

#if defined(ZANDREL_TESTS_ADDRESS_SANITIZER)

namespace {

// LeakSanitizer reruns its check while new leaks are set aside; so do we,
// within the same bound.
constexpr int kMaxChecks = 8;

const char* g_listFile = nullptr;
// While a check runs: where standard error went before, and what the
// sanitizer wrote instead.
int g_standardError = -1;
int g_capture = -1;

void WriteOut(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void WriteOut(const std::string& text) { WriteOut(2, text.data(), text.size()); }

// The sanitizer ends the process itself when its check fails (a tracer that
// crashed, a thread it could not stop): what it wrote until then goes to
// standard error, where the developer looks.
void ReleaseCapture() {
    if (g_capture < 0) return;
    ::dup2(g_standardError, 2);
    char buffer[4096];
    off_t offset = 0;
    for (ssize_t got; (got = ::pread(g_capture, buffer, sizeof buffer, offset)) > 0; offset += got)
        WriteOut(2, buffer, static_cast<std::size_t>(got));
}

// The check scans the stack from its own frame up, unused slots included.
// A block's address left below by the reading of the last report (or by
// anything before) would make the block reachable, and the leak vanish. On
// the real stack, not on the sanitizer's stand-in for it.
[[gnu::noinline]] __attribute__((no_sanitize("address"))) void ClearStackBelow() {
    volatile char area[128 * 1024];
    for (std::size_t i = 0; i < sizeof area; ++i) area[i] = 0;
}

// Runs LeakSanitizer's check and returns its report instead of showing it:
// empty when it found nothing, nullopt when the report could not be caught.
std::optional<std::string> CheckQuietly() {
    std::fflush(stderr);
    g_capture = ::memfd_create("leak-report", MFD_CLOEXEC);
    g_standardError = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (g_capture < 0 || g_standardError < 0 || ::dup2(g_capture, 2) < 0) {
        const int error = errno;
        if (g_capture >= 0) ::close(g_capture);
        if (g_standardError >= 0) ::close(g_standardError);
        g_capture = g_standardError = -1;
        WriteOut(std::string("leak check: cannot catch LeakSanitizer's report (") + std::strerror(error) +
                 "): every leak counts\n");
        return std::nullopt;
    }
    __sanitizer_set_death_callback(&ReleaseCapture);
    __lsan_do_recoverable_leak_check();
    __sanitizer_set_death_callback(nullptr);
    ::dup2(g_standardError, 2);
    std::string text;
    char buffer[16384];
    off_t offset = 0;
    for (ssize_t got; (got = ::pread(g_capture, buffer, sizeof buffer, offset)) > 0; offset += got)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(g_capture);
    ::close(g_standardError);
    g_capture = g_standardError = -1;
    return text;
}

// Sets a library's blocks aside for good: what they hold, even a block of this
// program's, is then reachable in the next check, as LeakSanitizer does with
// the blocks its suppressions match. False when the report listed none. The
// addresses pass through this frame only, below the next check's.
[[gnu::noinline]] bool SetAside(const Leak& leak) {
    bool any = false;
    for (const std::string& line : leak.blocks) {
        if (const auto address = BlockAddress(line)) {
            __lsan_ignore_object(reinterpret_cast<void*>(*address));
            any = true;
        }
    }
    return any;
}

std::optional<std::string> ReadList(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void CheckAtExit() {
    const std::string listName = std::filesystem::path(g_listFile).filename().string();
    LibraryList list;
    if (const auto text = ReadList(g_listFile)) {
        list = ParseLibraryList(*text);
        for (const std::string& error : list.errors) WriteOut("leak check: " + listName + ", " + error + "\n");
    } else {
        WriteOut(std::string("leak check: cannot read ") + g_listFile + ": every leak counts\n");
    }
    const auto ownerOf = [&](std::uintptr_t pc) { return OwnerOf(pc, list.patterns); };

    Outcome outcome;
    for (const std::string& pattern : list.patterns) outcome.kept.push_back({pattern, 0, 0});
    // What a library kept without a list of its blocks comes again in every
    // check: only the last one's is counted.
    std::vector<Kept> unlisted = outcome.kept;
    for (int check = 0; check < kMaxChecks; ++check) {
        ClearStackBelow();
        const auto text = CheckQuietly();
        if (!text) {
            // Without its report nothing can be told apart: LeakSanitizer's
            // own check reports every leak and ends the process on one.
            __lsan_do_leak_check();
            return;
        }
        Report report = ParseReport(*text);
        for (const std::string& line : report.otherLines) WriteOut(line + "\n");
        outcome.suppressionsUsed = std::move(report.suppressionsUsed);
        outcome.counted.clear();
        for (Kept& entry : unlisted) entry.objects = entry.bytes = 0;
        bool setAside = false;
        for (Leak& leak : report.leaks) {
            const auto library = OwningLibrary(leak, ownerOf);
            if (!library) {
                outcome.counted.push_back(std::move(leak));
                continue;
            }
            const bool listed = SetAside(leak);
            Kept& tally = listed ? outcome.kept[*library] : unlisted[*library];
            tally.objects += leak.objects;
            tally.bytes += leak.bytes;
            setAside = setAside || listed;
        }
        if (!setAside) break;
    }
    for (std::size_t i = 0; i < unlisted.size(); ++i) {
        outcome.kept[i].objects += unlisted[i].objects;
        outcome.kept[i].bytes += unlisted[i].bytes;
    }
    WriteOut(Describe(outcome, listName, static_cast<long>(::getpid())));
    if (!outcome.counted.empty()) {
        std::fflush(nullptr);
        ::_exit(1);
    }
}

}  // namespace

void ArmLibraryLeakCheck(const char* listFile) {
    g_listFile = listFile;
    std::atexit(&CheckAtExit);
}

#else

void ArmLibraryLeakCheck(const char*) {}

#endif

}  // namespace leakcheck
