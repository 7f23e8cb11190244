#include "CQuilStringTableApp.h"

#include <QAction>
#include <unistd.h>

#include "AboutBox.h"
#include "CMainFrame.h"
#include "CQuilStringTableView.h"
#include "DlgNewCountry.h"
#include "PackageConfig.h"
#include "StringTableDocument.h"

CQuilStringTableApp::CQuilStringTableApp(bool installPrompt) : m_start(TITLE, installPrompt) {}

CQuilStringTableApp::~CQuilStringTableApp() {
    // The view stamps a pending stretch of edits into the document's file:
    // it goes before the document.
    m_frame.reset();
    m_document.reset();
}

ProgramStart::CommandLine CQuilStringTableApp::StartCommandLine() {
    return {.name = TITLE,
            .usage =
                " [--] [FILE]\n"
                "Translates the suite's language files and creates new languages.\n",
            .file = "file"};
}

bool CQuilStringTableApp::InitInstance(const ProgramStart::Request& request) {
    m_start.OpenSettings();
    if (!m_start.ReadLanguageFile(STRING_SECTIONS, platform::PromptIcon::None)) return false;

    m_document = std::make_unique<StringTableDocument>();
    // The document asks for a new language through the dialog, which it does
    // not know.
    m_document->GetDoc().SetNewCountryDialog([](NEW_COUNTRY& country) {
        DlgNewCountry dialog(&country);
        return dialog.exec() == QDialog::Accepted;
    });
    m_frame = std::make_unique<CMainFrame>(TITLE, TITLE);
    m_frame->SetDocument(m_document.get());
    m_view = new CQuilStringTableView(&m_document->GetDoc());
    m_frame->SetView(m_view);
    m_frame->SetAboutHandler([this] { OnAppAbout(); });
    // A language file is written key by key, never as a whole document.
    for (int id : {CMainFrame::ID_FILE_SAVE, CMainFrame::ID_FILE_SAVE_AS}) m_frame->GetCommand(id)->setEnabled(false);

    m_frame->AddManualCommand(ID_HELP_MANUAL, [this] { OnHelpManual(); });
    connect(m_frame.get(), &CMainFrame::closed, this, &CQuilStringTableApp::ended);

    connect(m_document.get(), &DocumentBase::documentChanged, m_view, [this] {
        m_view->OnInitialUpdate();
        m_frame->FitToView();
    });

    // A file named on the command line only names the window, as Open does.
    const bool named = !request.file.empty();
    bool started = named ? m_document->OpenDocumentFile(request.file, false) : m_document->NewDocument();
    // One refused for what it holds has been said in a box: the window opens
    // unnamed, as without a file. One that cannot be read ends the start.
    if (!started && named && ::access(request.file.c_str(), R_OK) == 0) started = m_document->NewDocument();
    if (!started) return false;
    m_frame->show();
    m_frame->FitToView();
    return true;
}

void CQuilStringTableApp::OnAppAbout() {
    AboutBox box(4, "", "", nullptr);
    box.DoModal();
}

void CQuilStringTableApp::OnHelpManual() {
    PackageConfig config;
    config.OpenHelp(PackageConfig::HELP_QUILSTRINGTABLE);
}

int QuilStringTableMain(int argc, char** argv) {
    return ProgramStart::Run(argc, argv, {.commandLine = CQuilStringTableApp::StartCommandLine()},
                             [] { return std::make_unique<CQuilStringTableApp>(); });
}
