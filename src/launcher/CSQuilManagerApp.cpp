#include "CSQuilManagerApp.h"

#include <QApplication>
#include <cstdio>

#include "CSQuilManagerDlg.h"
#include "Folders.h"
#include "LibRegistry.h"
#include "PackageConfig.h"
#include "Prompt.h"
#include "QtPrompt.h"
#include "SingleInstance.h"
#include "SystemAppVersion.h"

CSQuilManagerApp::CSQuilManagerApp(Options options) : m_options(options) {
    // The about box and the splash read the version block of the program file
    // named after the application.
    QCoreApplication::setApplicationName(PROGRAM_NAME);
    if (m_options.installPrompt) m_prompt = std::make_unique<QtPrompt>();
}

CSQuilManagerApp::~CSQuilManagerApp() {
    m_dialog.reset();
    m_instance.reset();
    delete m_registry;
}

bool CSQuilManagerApp::RegisterSingleInstance() {
    m_instance = std::make_unique<SingleInstance>(PROGRAM_NAME);
    return m_instance->Register();
}

bool CSQuilManagerApp::InitInstance() {
    // Looked at only once the settings are reachable, as the other programs do.
    const bool only = RegisterSingleInstance();

    LibRegistry::SetApplicationName(PROGRAM_NAME);
    m_registry = new LibRegistry("ZandrelPackage", "ORVIKdev");

    if (!only) {
        if (m_instance->Failed()) {
            platform::GetPrompt().Show(PROGRAM_NAME, "Failed to register window class!", platform::PromptButtons::Ok,
                                       platform::PromptIcon::Error);
            m_exitCode = 1;
        } else {
            // The running launcher comes forward; this one ends quietly.
            m_exitCode = 0;
        }
        return false;
    }

    {
        PackageConfig config;
        const std::string path = config.GetLanguageFilePath();
        if (!m_strings.Init(STRING_SECTIONS, path.c_str())) {
            // No language file yet: the text is fixed.
            platform::GetPrompt().Show(PROGRAM_NAME, "Ressource file not found " + path, platform::PromptButtons::Ok,
                                       platform::PromptIcon::Error);
            m_exitCode = 1;
            return false;
        }
    }

    m_dialog = std::make_unique<CSQuilManagerDlg>(m_options.showSplash);
    connect(m_instance.get(), &SingleInstance::raiseRequested, m_dialog.get(),
            [this] { m_dialog->OnForegroundRequest(); });
    connect(m_dialog.get(), &QDialog::finished, this, [this] { emit ended(); });
    m_dialog->show();
    return true;
}

int SQuilManagerMain(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::printf(
            "Usage: %s\n"
            "Shows the Zandrel suite's programs and their versions, starts them, and sets the\n"
            "language of the texts and of the manuals.\n",
            CSQuilManagerApp::PROGRAM_NAME);
        return 0;
    }
    if (!args.empty() && args[0] == "--version") {
        SystemAppVersion version((platform::ProgramFolder() + CSQuilManagerApp::PROGRAM_NAME).c_str());
        std::printf("%s %s\n", CSQuilManagerApp::PROGRAM_NAME, version.GetProductVersion(4).c_str());
        return 0;
    }
    if (!args.empty()) {
        std::fprintf(stderr, "%s takes no argument (try --help)\n", CSQuilManagerApp::PROGRAM_NAME);
        return 2;
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setQuitOnLastWindowClosed(false);
    CSQuilManagerApp app(CSQuilManagerApp::Options{});
    if (!app.InitInstance()) return app.GetExitCode();
    QObject::connect(&app, &CSQuilManagerApp::ended, &application, [] { QApplication::quit(); });
    return application.exec();
}
