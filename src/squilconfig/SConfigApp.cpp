/*
 * Starts and ends the configuration program. InitInstance runs in a fixed order: the one-copy
 * test, which also connects later copies' raise requests, then the language file, then the
 * document, frame and form. These are wired so that each new or opened document refills the form
 * and resizes the frame, and a closed frame answers pending prompts and emits ended. InitInstance
 * returns false at the first failure. AddProgramCommands hangs this program's commands on the
 * frame, and SQuilConfigMain runs the whole life through ProgramStart.
 */
#include "SConfigApp.h"

#include <QAction>
#include <QMenu>

#include "AboutBox.h"
#include "ConfigDocument.h"
#include "LanguageText.h"
#include "QtPrompt.h"
#include "SConfigMainFrm.h"
#include "SConfigView.h"
#include "SingleInstance.h"
#include "ViewPrinting.h"

SConfigApp::SConfigApp(bool installPrompt) : m_start(PROGRAM_NAME, installPrompt) {}

SConfigApp::~SConfigApp() {
    // Pending prompts are answered before the windows go. The frame, which was handed the
    // document, is destroyed before the document.
    if (QtPrompt* prompt = m_start.GetPrompt()) prompt->AnswerAllPending();
    m_frame.reset();
    m_doc.reset();
}

ProgramStart::CommandLine SConfigApp::StartCommandLine() {
    return {.name = PROGRAM_NAME,
            .usage =
                " [--] [configuration.scg]\n"
                "Keeps the lab's subjects and scripts and starts a run of SZandrelExperiment.\n",
            .file = "configuration file"};
}

bool SConfigApp::InitInstance(const ProgramStart::Request& request) {
    const std::string& configPath = request.file;

    // The one-copy test comes first, so that a second copy is raised at
    // once; it ends silently.
    if (!m_start.OpenSettingsAsOnlyCopy()) return false;
    // Connected only once this copy is the only one, so raise requests from later copies reach it.
    connect(m_start.GetSingleInstance(), &SingleInstance::raiseRequested, this, &SConfigApp::OnRaiseRequested);

    if (!m_start.ReadLanguageFile(STRING_SECTIONS, platform::PromptIcon::Error)) return false;

    m_doc = std::make_unique<ConfigDocument>();
    m_frame = std::make_unique<SConfigMainFrm>();
    m_view = new SConfigView(m_doc.get());
    m_frame->SetView(m_view);
    m_frame->SetDocument(m_doc.get());
    m_frame->SetAboutHandler([this] { OnAppAbout(); });
    AddProgramCommands();
    // Every new or opened document refills the form from the model and then fits the frame to the
    // form's new size.
    connect(m_doc.get(), &DocumentBase::documentChanged, m_view, [this] {
        m_view->OnInitialUpdate();
        m_frame->FitToView();
    });
    connect(m_frame.get(), &SConfigMainFrm::closed, this, [this] {
        if (QtPrompt* prompt = m_start.GetPrompt()) prompt->AnswerAllPending();
        emit ended();
    });

    // No file starts a new document; a file is opened. If either fails, start-up ends before the
    // window is ever shown.
    const bool opened = configPath.empty() ? m_doc->NewDocument() : m_doc->OpenDocumentFile(configPath, false);
    if (!opened) return false;

    m_frame->show();
    return true;
}

void SConfigApp::AddProgramCommands() {
    SConfigMainFrm* frame = m_frame.get();
    SConfigView* view = m_view;
    ConfigDocument* doc = m_doc.get();
    // The form prints as it shows.
    ViewPrinting::Install(*frame);
    // No menu holds Edit as text: the command lives on the window.
    QAction* editAsText =
        frame->AddCommand(nullptr, SConfigMainFrm::ID_EDIT_AS_TEXT, QStringLiteral("Edit as text"), QKeySequence());
    connect(editAsText, &QAction::triggered, doc, &ConfigDocument::OnEditAsText);
    // Enabled only while the document's file can be read, checked now and again at each title
    // change, since the title follows the path.
    editAsText->setEnabled(doc->CanEditAsText());
    connect(doc, &DocumentBase::titleChanged, editAsText,
            [editAsText, doc] { editAsText->setEnabled(doc->CanEditAsText()); });

    QMenu* editMenu = frame->GetEditMenu();
    editMenu->addSeparator();
    connect(frame->AddCommand(editMenu, SConfigMainFrm::ID_EDIT_FIND, QString::fromUtf8("&Rechercher..."),
                              QKeySequence(Qt::CTRL | Qt::Key_F)),
            &QAction::triggered, view, &SConfigView::OnEditFind);
    connect(frame->AddCommand(editMenu, SConfigMainFrm::ID_EDIT_REPLACE, QString::fromUtf8("R&emplacer..."),
                              QKeySequence(Qt::CTRL | Qt::Key_H)),
            &QAction::triggered, view, &SConfigView::OnEditReplace);

    QMenu* helpMenu = frame->GetHelpMenu();
    QAction* help =
        frame->AddCommand(helpMenu, SConfigMainFrm::ID_HELP, LanguageText("IDS_MENU_MANUAL"), QKeySequence(Qt::Key_F1));
    // The manual is moved to the head of the help menu, unless the menu holds nothing else or it
    // is already first.
    if (!helpMenu->actions().isEmpty() && helpMenu->actions().first() != help) {
        helpMenu->removeAction(help);
        helpMenu->insertAction(helpMenu->actions().first(), help);
    }
    connect(help, &QAction::triggered, view, &SConfigView::OnHelp);
}

void SConfigApp::OnRaiseRequested() {
    // Counted even when no frame exists yet.
    ++m_raiseCount;
    if (!m_frame) return;
    // Clears the minimized state, then restores, raises and activates the frame.
    m_frame->setWindowState((m_frame->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_frame->showNormal();
    m_frame->raise();
    m_frame->activateWindow();
}

void SConfigApp::OnAppAbout() {
    AboutBox box(4, "", ABOUT_TITLE, nullptr);
    box.DoModal();
}

int SQuilConfigMain(int argc, char** argv) {
    // A later copy that raised the running one ends as after a normal end.
    return ProgramStart::Run(argc, argv, {.commandLine = SConfigApp::StartCommandLine(), .handedOverStatus = 0}, [] {
        // The application name is set inside the factory, before SConfigApp is built.
        QApplication::setApplicationName(QString::fromLatin1(SConfigApp::PROGRAM_NAME));
        return std::make_unique<SConfigApp>();
    });
}
