#include "CQuilGenScriptApp.h"

#include <QApplication>
#include <QCloseEvent>
#include <cstdio>
#include <cstring>

#include "AboutBox.h"
#include "CMainFrame.h"
#include "CQuilGenScriptDoc.h"
#include "CQuilGenScriptView.h"
#include "DlgQuilTrialData.h"
#include "DlgQuilTrialEvents.h"
#include "DlgQuilTrialSettings.h"
#include "Folders.h"
#include "LibRegistry.h"
#include "LibResourceString.h"
#include "PackageConfig.h"
#include "Prompt.h"
#include "QtPrompt.h"
#include "SystemAppVersion.h"

CQuilGenScriptApp::CQuilGenScriptApp(Options options) : m_options(std::move(options)) {
    if (m_options.installPrompt) m_prompt = std::make_unique<QtPrompt>();
}

CQuilGenScriptApp::~CQuilGenScriptApp() {
    if (m_frame) m_frame->removeEventFilter(this);
    m_frame.reset();
    m_doc.reset();
    delete m_registry;
}

std::string CQuilGenScriptApp::ParseCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) return {};
    if (args[0] == "--") return args.size() > 1 ? args[1] : std::string();
    return args[0];
}

bool CQuilGenScriptApp::InitInstance(const std::vector<std::string>& args) {
    LibRegistry::SetApplicationName(PROGRAM_NAME);
    m_registry = new LibRegistry("ZandrelPackage", "ORVIKdev");

    const std::string scriptPath = ParseCommandLine(args);
    {
        PackageConfig config;
        const std::string languageFile = config.GetLanguageFilePath();
        if (!m_strings.Init(STRING_SECTIONS, languageFile.c_str())) {
            // No language file yet: the text is fixed.
            platform::GetPrompt().Show(PROGRAM_NAME, "Ressource file not found " + languageFile,
                                       platform::PromptButtons::Ok, platform::PromptIcon::Error);
            return false;
        }
    }
    // Starting the editor empties the log that the runner also writes.
    m_log.Create("ZandrelExperiment.log", true);

    m_doc = std::make_unique<CQuilGenScriptDoc>(m_options.stamp ? *m_options.stamp : EditorStamp::Current());
    m_frame = std::make_unique<CMainFrame>(PROGRAM_NAME, QString(PROGRAM_NAME));
    m_frame->SetDocument(m_doc.get());
    m_view = new CQuilGenScriptView(m_doc.get());
    m_frame->SetView(m_view);
    m_doc->SetView(m_view);
    m_view->SetTrialDataDialog([this](ScriptBase* script, QWidget* parent) {
        DlgQuilTrialData dialog(script, parent, m_doc->IsUtf8());
        const bool ok = dialog.DoModal() == QDialog::Accepted;
        return CQuilGenScriptView::DialogOutcome{ok ? platform::IDOK : platform::IDCANCEL, false};
    });
    m_view->SetTrialEventsDialog([this](ScriptBase* script, QWidget* parent) {
        DlgQuilTrialEvents dialog(script, parent, m_doc->IsUtf8());
        return CQuilGenScriptView::DialogOutcome{dialog.DoModal(), false};
    });
    m_view->SetSettingsDialog([this](ScriptBase* script, QWidget* parent) {
        DlgQuilTrialSettings dialog(script, parent, m_doc->IsUtf8());
        dialog.m_title = LibResourceString::GetInstance()->GetString("IDS_BUTTONSETTINGS");
        dialog.m_groupNumber = 0;
        const int result = dialog.DoModal();
        // Deletions and finished wizards are in the script whatever closed
        // the dialog.
        return CQuilGenScriptView::DialogOutcome{result, dialog.HasChanged()};
    });
    m_frame->SetAboutHandler([this] { OnAppAbout(); });
    connect(m_doc.get(), &DocumentBase::documentChanged, m_view, &CQuilGenScriptView::OnInitialUpdate);
    m_frame->installEventFilter(this);

    const bool opened = scriptPath.empty() ? m_doc->NewDocument() : m_doc->OpenDocumentFile(scriptPath, false);
    if (!opened) return false;

    m_frame->show();
    m_view->OnInitialUpdate();
    return true;
}

bool CQuilGenScriptApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frame.get() && event->type() == QEvent::Close) {
        // The frame has asked its question already; an ignored close keeps
        // the window.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_frame && !m_frame->isVisible()) emit ended();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void CQuilGenScriptApp::OnAppAbout() {
    AboutBox box(4, "", PROGRAM_NAME, m_frame.get());
    box.DoModal();
}

int QuilGenScriptMain(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::printf(
            "Usage: %s [--] [script.spt]\n"
            "Opens the experiment script named, or a new one.\n",
            CQuilGenScriptApp::PROGRAM_NAME);
        return 0;
    }
    if (!args.empty() && args[0] == "--version") {
        SystemAppVersion version((platform::ProgramFolder() + CQuilGenScriptApp::PROGRAM_NAME).c_str());
        std::printf("%s %s\n", CQuilGenScriptApp::PROGRAM_NAME, version.GetProductVersion(4).c_str());
        return 0;
    }
    // Qt sees the program name only: a script path such as "-style" is ours.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setQuitOnLastWindowClosed(false);
    CQuilGenScriptApp app(CQuilGenScriptApp::Options{});
    if (!app.InitInstance(args)) return 1;
    QObject::connect(&app, &CQuilGenScriptApp::ended, &application, [] { QApplication::quit(); });
    return application.exec();
}
