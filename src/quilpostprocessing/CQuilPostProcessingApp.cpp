/*
 * Builds the joiner's window around one PostProcessingDocument. InitInstance reads the settings
 * and language texts, then creates the document, frame and view. It rewires Open to append files,
 * disables the save and edit commands, and adds Concatenate, whose enabled state follows the
 * view's file count. Each successful join is shown in a status-bar label, document changes refresh
 * the view and refit the frame, and an event filter on the frame offers the join before the window
 * closes.
 */
#include "CQuilPostProcessingApp.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>

#include "AboutBox.h"
#include "CMainFrame.h"
#include "CQuilPostProcessingView.h"
#include "Numbers.h"
#include "LanguageText.h"
#include "PackageConfig.h"
#include "PostProcessingDocument.h"
#include "TextCodec.h"

const char* const CQuilPostProcessingApp::TOOLBAR_BITMAP = ":/toolbars/PostProcessingToolbar129.bmp";

const std::vector<int>& CQuilPostProcessingApp::ToolbarButtons() {
    // Built once, on first use; the 0 puts a separator between Concatenate and About.
    static const std::vector<int> buttons{CMainFrame::ID_FILE_NEW, CMainFrame::ID_FILE_OPEN, ID_CONCATENATE, 0,
                                          CMainFrame::ID_APP_ABOUT};
    return buttons;
}

CQuilPostProcessingApp::CQuilPostProcessingApp(bool installPrompt) : m_start(TITLE, installPrompt) {}

CQuilPostProcessingApp::~CQuilPostProcessingApp() {
    // The filter is removed before the frame is destroyed, and the frame goes before the document
    // it points at.
    if (m_frame) m_frame->removeEventFilter(this);
    m_frame.reset();
    m_document.reset();
}

ProgramStart::CommandLine CQuilPostProcessingApp::StartCommandLine() {
    return {.name = TITLE, .usage = "\nJoins response files, line by line, into one text file.\n"};
}

bool CQuilPostProcessingApp::InitInstance(const ProgramStart::Request& /*request: no file*/) {
    m_start.OpenSettings();
    // Without the language file, the start ends before any window exists.
    if (!m_start.ReadLanguageFile(STRING_SECTIONS, platform::PromptIcon::None)) return false;

    m_document = std::make_unique<PostProcessingDocument>();
    m_frame = std::make_unique<CMainFrame>(TITLE, TITLE);
    m_frame->SetDocument(m_document.get());
    // The frame takes ownership of the view; the pointer kept here is never deleted by the
    // application.
    m_view = new CQuilPostProcessingView(&m_document->GetDoc());
    m_frame->SetView(m_view);
    m_frame->SetAboutHandler([this] { OnAppAbout(); });

    // Open appends response files; it never opens a document.
    QAction* open = m_frame->GetCommand(CMainFrame::ID_FILE_OPEN);
    // Every existing connection of Open's triggered signal is dropped, so only the appending
    // handler below runs.
    QObject::disconnect(open, &QAction::triggered, nullptr, nullptr);
    connect(open, &QAction::triggered, this, [this] { OnFileOpen(); });
    // The list has no file: a save would only write an empty one.
    for (int id : {CMainFrame::ID_FILE_SAVE, CMainFrame::ID_FILE_SAVE_AS}) m_frame->GetCommand(id)->setEnabled(false);
    // Nothing of the list can be undone, cut, copied or pasted.
    for (int id :
         {CMainFrame::ID_EDIT_UNDO, CMainFrame::ID_EDIT_CUT, CMainFrame::ID_EDIT_COPY, CMainFrame::ID_EDIT_PASTE})
        m_frame->GetCommand(id)->setEnabled(false);

    // The action belongs to the frame and starts disabled, since an empty list has nothing to
    // join.
    auto* concatenate = new QAction(LanguageText("IDS_CONCATENATE"), m_frame.get());
    concatenate->setObjectName(QString("c%1").arg(ID_CONCATENATE));
    concatenate->setToolTip(LanguageText("IDS_CONCATENATE"));
    concatenate->setStatusTip(LanguageText("IDS_CONCATENATE_PROMPT"));
    concatenate->setEnabled(false);
    connect(concatenate, &QAction::triggered, this, [this] { OnConcatenate(); });
    // The joiner's own toolbar and images: New, Open, Concatenate, About.
    m_frame->LoadToolBar(QString::fromLatin1(TOOLBAR_BITMAP), ToolbarButtons());
    // The view reports its count after each refresh. Adding two files enables the command, and a
    // New that empties the list disables it again.
    connect(m_view, &CQuilPostProcessingView::listChanged, concatenate,
            [concatenate](int count) { concatenate->setEnabled(count != 0); });
    // The result of a join stays in the status bar: as a message of its own,
    // the status tip of the button under the pointer would erase it as soon
    // as the pointer left the button. A tip covers it only while shown.
    m_joinResult = new QLabel(m_frame->statusBar());
    m_joinResult->setObjectName(JOIN_RESULT_NAME);
    m_frame->statusBar()->addWidget(m_joinResult, 1);
    // Called only after a successful join. Three files joined into out.txt show "3", the
    // IDS_FILES_JOINED text and 'out.txt'.
    m_document->GetDoc().SetJoinedHandler([this](int count, const std::string& output) {
        m_joinResult->setText(
            QString::fromStdString(platform::FormatC("%d %s '%s'", count, LanguageTextUtf8("IDS_FILES_JOINED").c_str(),
                                                     platform::DecodeForDisplay(output).c_str())));
    });

    m_frame->AddManualCommand(ID_HELP_MANUAL, [this] { OnHelpManual(); });

    // Open and New emit documentChanged: the list is rebuilt from the document and the frame is
    // resized to fit it.
    connect(m_document.get(), &DocumentBase::documentChanged, m_view, [this] {
        m_view->RefreshList();
        m_frame->FitToView();
    });
    m_frame->installEventFilter(this);
    // ended follows the frame's closed signal, so the program's loop can end.
    connect(m_frame.get(), &CMainFrame::closed, this, &CQuilPostProcessingApp::ended);

    // A refused New ends the start before the window is shown.
    if (!m_document->NewDocument()) return false;
    m_frame->show();
    m_frame->FitToView();
    return true;
}

void CQuilPostProcessingApp::OnFileOpen() {
    // Guards against a call made before InitInstance created the frame and document.
    if (!m_frame || !m_document) return;
    m_document->OnFileOpen();
}

void CQuilPostProcessingApp::OnConcatenate() {
    if (!m_document) return;
    m_document->GetDoc().OnConcatenate();
}

void CQuilPostProcessingApp::OnAppAbout() {
    AboutBox box(4, "", "", nullptr);
    box.DoModal();
}

void CQuilPostProcessingApp::OnHelpManual() {
    PackageConfig config;
    config.OpenHelp(PackageConfig::HELP_QUILPOSTPROCESSING);
}

bool CQuilPostProcessingApp::eventFilter(QObject* watched, QEvent* event) {
    // The join is offered on every Close event sent to the frame. The event is then passed on, not
    // consumed, so the window closes whatever the answer.
    if (watched == m_frame.get() && event->type() == QEvent::Close && m_document)
        m_document->GetDoc().OnCloseDocument();
    return QObject::eventFilter(watched, event);
}

int QuilPostProcessingMain(int argc, char** argv) {
    return ProgramStart::Run(argc, argv, {.commandLine = CQuilPostProcessingApp::StartCommandLine()},
                             [] { return std::make_unique<CQuilPostProcessingApp>(); });
}
