#include "MorvathProgram.h"

#include <memory>

#include "EngineMorvath.h"
#include "HtmlBrowser.h"
#include "HtmlPageProxy.h"
#include "LibResourceString.h"
#include "MorvathSound.h"
#include "MorvathThreads.h"
#include "PackageConfig.h"
#include "RunnerEngine.h"
#include "RunnerIdentity.h"
#include "SExpeApp.h"
#include "SdlHost.h"
#include "Thread.h"

namespace {

// What the window's thread got, read on it before any other thread starts.
std::string g_windowThreadPriority;
// What the web engine's threads and page processes are given.
std::string g_helperPriority;

}  // namespace

std::vector<std::string> PageCommandFolders(EngineMorvath& engine) { return engine.GetPageFolders(); }

std::unique_ptr<PageWindow> MakeRunPageWindow(EngineMorvath& engine, MorvathEventQueue& events) {
    if (HtmlBrowser::PrepareProcess().sandboxOff) {
        const LibResourceString* strings = LibResourceString::GetInstance();
        engine.Log("%s", strings ? strings->GetString("IDS_BROWSER_SANDBOX_OFF").c_str() : "");
    }
    // The run's stop ends every wait for the window, as Escape must.
    std::unique_ptr<PageWindow> window =
        HtmlPageProxy::Create(events, PageCommandFolders(engine), engine.GetStopEvent());
    // Chosen by the first page window, on the GUI thread, before it
    // answered.
    if (window) {
        const LibResourceString* strings = LibResourceString::GetInstance();
        engine.Log("%s : %s", strings ? strings->GetString("IDS_PAGE_SCENE_GRAPH").c_str() : "",
                   HtmlBrowser::ChooseSceneGraph().description.c_str());
        if (!g_windowThreadPriority.empty())
            engine.Log("%s : %s", strings ? strings->GetString("IDS_PAGE_THREAD_PRIORITY").c_str() : "",
                       g_windowThreadPriority.c_str());
        if (!g_helperPriority.empty())
            engine.Log("%s : %s", strings ? strings->GetString("IDS_PAGE_HELPER_PRIORITY").c_str() : "",
                       g_helperPriority.c_str());
    }
    return window;
}

ExperimentProc MakeMorvathExperimentProc(PageWindowFactory pages) {
    return [pages = std::move(pages)](EXPE_THREAD_PARAM* block) {
        return MorvathExperimentThreadProc(block, [&pages] {
            MorvathDevices devices;
            // The factory is asked at the start of the run, when the engine
            // knows its script and settings.
            devices.pageWindow = pages;
            devices.sound = std::make_unique<MorvathSound>();
            return std::make_unique<EngineMorvath>(std::move(devices));
        });
    };
}

int MorvathMain(int argc, char** argv) {
    // The window's thread takes the instant each page reaches the display
    // server, the origin of its reaction time: a busy machine must not wake
    // it late. Raised alone: the threads and processes it starts are not
    // real-time (a page's script that loops would hold a core). Those on
    // the way from the subject's act to the next page (the engine's, the
    // page processes) get a better nice value instead, where the account
    // allows one: beside a busy machine's other programs they are then not
    // made to wait their turn. Read before the raise, which may itself
    // take the best nice value for this thread.
    const platform::HelperPriority helpers = platform::HelperPriority::ForThisProcess();
    platform::Thread::TryRaiseCurrentPriorityAlone();
    g_windowThreadPriority = platform::Thread::CurrentPriorityText();
    g_helperPriority = helpers.Text();
    // The pages' window and keys are Qt's: SDL gives this program sound only.
    SdlHost::UseForAudioOnly();
    // The web engine's scheme and switches come before the application object.
    HtmlBrowser::PrepareProcess();
    HtmlBrowser::RaiseHelpers(helpers);
    return RunnerMain(argc, argv, RunnerIdentity::Morvath(), MakeEngineFactory<EngineMorvath>(),
                      MakeMorvathExperimentProc(MakeRunPageWindow));
}
