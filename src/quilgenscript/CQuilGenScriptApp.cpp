#include "CQuilGenScriptApp.h"

#include <QCloseEvent>

#include "AboutBox.h"
#include "CMainFrame.h"
#include "CQuilGenScriptView.h"
#include "DlgQuilTrialData.h"
#include "DlgQuilTrialEvents.h"
#include "DlgQuilTrialSettings.h"
#include "GenScriptDocument.h"
#include "LibResourceString.h"
#include "Random.h"
#include "ViewPrinting.h"

CQuilGenScriptApp::CQuilGenScriptApp(Options options)
    : m_options(std::move(options)), m_start(PROGRAM_NAME, m_options.installPrompt) {}

CQuilGenScriptApp::~CQuilGenScriptApp() {
    m_frame.reset();
    m_doc.reset();
}

ProgramStart::CommandLine CQuilGenScriptApp::StartCommandLine() {
    return {.name = PROGRAM_NAME,
            .usage =
                " [--] [script.spt]\n"
                "Opens the experiment script named, or a new one.\n",
            .file = "script"};
}

bool CQuilGenScriptApp::InitInstance(const ProgramStart::Request& request) {
    const std::string& scriptPath = request.file;

    // The Random button of the trial order draws from this thread's
    // generator, which starts at the same state in every process: seeded
    // from the kernel, as each run's orders are, every session draws lists
    // of its own.
    platform::SRand(m_options.seedSource ? m_options.seedSource() : platform::FreshSeed());
    m_start.OpenSettings();
    if (!m_start.ReadLanguageFile(STRING_SECTIONS, platform::PromptIcon::Error)) return false;
    // Starting the editor empties the log that the runner also writes.
    m_log.Create("ZandrelExperiment.log", true);

    m_doc = std::make_unique<GenScriptDocument>(m_options.stamp ? *m_options.stamp : EditorStamp::Current());
    m_frame = std::make_unique<CMainFrame>(PROGRAM_NAME, QString(PROGRAM_NAME));
    m_frame->SetDocument(m_doc.get());
    // The editor has a log: a failed save of the toolbars goes there.
    m_frame->SetSettingsFailureHandler([this](const std::string& text) { m_log.Write("!%s", text.c_str()); });
    m_view = new CQuilGenScriptView(m_doc.get());
    m_frame->SetView(m_view);
    // The form prints as it shows.
    ViewPrinting::Install(*m_frame);
    m_view->SetTrialDataDialog([this](ScriptBase* script, QWidget* parent) {
        DlgQuilTrialData dialog(script, parent, m_doc->GetDoc().IsUtf8());
        const bool ok = dialog.DoModal() == QDialog::Accepted;
        return CQuilGenScriptView::DialogOutcome{ok ? platform::IDOK : platform::IDCANCEL, false};
    });
    m_view->SetTrialEventsDialog([this](ScriptBase* script, QWidget* parent) {
        DlgQuilTrialEvents dialog(script, parent, m_doc->GetDoc().IsUtf8());
        return CQuilGenScriptView::DialogOutcome{dialog.DoModal(), false};
    });
    m_view->SetSettingsDialog([this](ScriptBase* script, QWidget* parent) {
        DlgQuilTrialSettings dialog(script, parent, m_doc->GetDoc().IsUtf8());
        dialog.m_title = LibResourceString::GetInstance()->GetString("IDS_BUTTONSETTINGS");
        dialog.m_groupNumber = 0;
        const int result = dialog.DoModal();
        // Deletions and finished wizards are in the script whatever closed
        // the dialog.
        return CQuilGenScriptView::DialogOutcome{result, dialog.HasChanged()};
    });
    m_frame->SetAboutHandler([this] { OnAppAbout(); });
    connect(m_doc.get(), &DocumentBase::documentChanged, m_view, &CQuilGenScriptView::OnInitialUpdate);
    connect(m_frame.get(), &CMainFrame::closed, this, &CQuilGenScriptApp::ended);

    const bool opened = scriptPath.empty() ? m_doc->NewDocument() : m_doc->OpenDocumentFile(scriptPath, false);
    if (!opened) return false;

    m_frame->show();
    m_view->OnInitialUpdate();
    return true;
}

void CQuilGenScriptApp::OnAppAbout() {
    AboutBox box(4, "", PROGRAM_NAME, m_frame.get());
    box.DoModal();
}

int QuilGenScriptMain(int argc, char** argv) {
    return ProgramStart::Run(argc, argv, {.commandLine = CQuilGenScriptApp::StartCommandLine()},
                             [] { return std::make_unique<CQuilGenScriptApp>(CQuilGenScriptApp::Options{}); });
}
