// A runner program built on the shell with the scripted engine: the tests start
// it as a separate process (a second copy, odd command lines). The script path
// each engine receives is appended to the file named by FAKE_RUNNER_RECORD.
#include <cstdlib>
#include <fstream>

#include "FontLibraryLeaks.h"
#include "RunnerEngine.h"
#include "SExpeApp.h"

namespace {

class RecordingEngine final : public RunnerEngine {
public:
    void Init(const std::string& scriptPath, bool, const PackageConfig*) override {
        if (const char* record = std::getenv("FAKE_RUNNER_RECORD")) {
            std::ofstream out(record, std::ios::app | std::ios::binary);
            out << scriptPath << '\n';
        }
    }
    void SetMainWindow(RunnerWindow*) override {}
    void SetStopEvent(platform::ManualResetEvent*) override {}
    int RunSimulation() override { return 0; }
    int RunExperiment() override { return 0; }
    bool ShowLog() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    return RunnerMain(argc, argv, RunnerIdentity::Zandrel(),
                      [] { return std::unique_ptr<RunnerEngine>(new RecordingEngine()); });
}
