#include "CSQuilManagerApp.h"

#include "CSQuilManagerDlg.h"
#include "SingleInstance.h"

CSQuilManagerApp::CSQuilManagerApp(Options options)
    : m_options(options), m_start(PROGRAM_NAME, m_options.installPrompt) {
    // The about box and the splash read the version block of the program file
    // named after the application.
    QCoreApplication::setApplicationName(PROGRAM_NAME);
}

CSQuilManagerApp::~CSQuilManagerApp() { m_dialog.reset(); }

ProgramStart::CommandLine CSQuilManagerApp::StartCommandLine() {
    return {.name = PROGRAM_NAME,
            .usage =
                "\n"
                "Shows the Zandrel suite's programs and their versions, starts them, and sets the\n"
                "language of the texts and of the manuals.\n"};
}

bool CSQuilManagerApp::InitInstance(const ProgramStart::Request& /*request: no file*/) {
    // The running launcher comes forward; this one ends quietly.
    if (!m_start.OpenSettingsAsOnlyCopy()) return false;
    if (!m_start.ReadLanguageFile(STRING_SECTIONS, platform::PromptIcon::Error)) return false;

    m_dialog = std::make_unique<CSQuilManagerDlg>(m_options.showSplash);
    connect(m_start.GetSingleInstance(), &SingleInstance::raiseRequested, m_dialog.get(),
            [this] { m_dialog->OnForegroundRequest(); });
    connect(m_dialog.get(), &QDialog::finished, this, [this] { emit ended(); });
    // Qt's own buttons change language with the launcher's texts.
    connect(m_dialog.get(), &CSQuilManagerDlg::languageChanged, this,
            [this](const QString& code) { m_start.TranslateQt(code.toStdString()); });
    m_dialog->show();
    return true;
}

int SQuilManagerMain(int argc, char** argv) {
    // A later launcher that brought the running one forward ends quietly.
    return ProgramStart::Run(argc, argv, {.commandLine = CSQuilManagerApp::StartCommandLine(), .handedOverStatus = 0},
                             [] { return std::make_unique<CSQuilManagerApp>(CSQuilManagerApp::Options{}); });
}
