// A stand-in for a program of the suite: it records the argument vector it was
// started with into $LAUNCHER_RECORD_DIR/<its file name>, one argument a line
// (written whole, then renamed, so a reader never sees half of it), then, when
// $RECORDER_WAIT_FOR names a file, stays until that file exists (a minute at
// most), so a test decides when it ends instead of guessing how long its own
// look takes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const char* dir = std::getenv("LAUNCHER_RECORD_DIR");
    if (dir && *dir && argc > 0) {
        std::string name = argv[0];
        const size_t slash = name.find_last_of('/');
        if (slash != std::string::npos) name = name.substr(slash + 1);
        const std::string path = std::string(dir) + "/" + name;
        {
            std::ofstream out(path + ".part", std::ios::binary | std::ios::trunc);
            for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
        }
        std::rename((path + ".part").c_str(), path.c_str());
    }
    if (const char* release = std::getenv("RECORDER_WAIT_FOR"); release && *release) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!std::ifstream(release) && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}
