#include "CQuilPostProcessingApp.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <cstdio>
#include <cstring>

#include "AboutBox.h"
#include "CMainFrame.h"
#include "CQuilPostProcessingView.h"
#include "LibRegistry.h"
#include "PackageConfig.h"
#include "PostProcessingDocument.h"
#include "Prompt.h"
#include "QtPrompt.h"
#include "SystemAppVersion.h"

CQuilPostProcessingApp::CQuilPostProcessingApp(bool installPrompt) {
    if (installPrompt) m_prompt = std::make_unique<QtPrompt>();
}

CQuilPostProcessingApp::~CQuilPostProcessingApp() {
    if (m_frame) m_frame->removeEventFilter(this);
    m_frame.reset();
    m_document.reset();
    // The settings object lives as long as the application that made it.
    delete m_registry;
}

bool CQuilPostProcessingApp::InitInstance(const std::vector<std::string>&) {
    LibRegistry::SetApplicationName(TITLE);
    m_registry = new LibRegistry("ZandrelPackage", "ORVIKdev");
    {
        PackageConfig config;
        const std::string languageFile = config.GetLanguageFilePath();
        if (!m_strings.Init(STRING_SECTIONS, languageFile.c_str())) {
            platform::GetPrompt().Show(TITLE, "Ressource file not found " + languageFile, platform::PromptButtons::Ok,
                                       platform::PromptIcon::None);
            return false;
        }
    }

    m_document = std::make_unique<PostProcessingDocument>();
    m_frame = std::make_unique<CMainFrame>(TITLE, TITLE);
    m_frame->SetDocument(m_document.get());
    m_view = new CQuilPostProcessingView(&m_document->GetDoc());
    m_frame->SetView(m_view);
    m_frame->SetAboutHandler([this] { OnAppAbout(); });

    // Open appends response files; it never opens a document.
    QAction* open = m_frame->GetCommand(CMainFrame::ID_FILE_OPEN);
    QObject::disconnect(open, &QAction::triggered, nullptr, nullptr);
    connect(open, &QAction::triggered, this, [this] { OnFileOpen(); });
    // The list has no file: a save would only write an empty one.
    for (int id : {CMainFrame::ID_FILE_SAVE, CMainFrame::ID_FILE_SAVE_AS}) m_frame->GetCommand(id)->setEnabled(false);

    auto* concatenate = new QAction(QString::fromUtf8("Concatenate"), m_frame.get());
    concatenate->setObjectName(QString("c%1").arg(ID_CONCATENATE));
    concatenate->setToolTip("Concatenate");
    concatenate->setStatusTip("Concatenate documents");
    concatenate->setIcon(m_frame->style()->standardIcon(QStyle::SP_ArrowDown));
    concatenate->setEnabled(false);
    connect(concatenate, &QAction::triggered, this, [this] { OnConcatenate(); });
    QToolBar* bar = m_frame->GetToolBar();
    QAction* about = m_frame->GetCommand(CMainFrame::ID_APP_ABOUT);
    bar->insertAction(about, concatenate);
    bar->insertSeparator(about);
    connect(m_view, &CQuilPostProcessingView::listChanged, concatenate,
            [concatenate](int count) { concatenate->setEnabled(count != 0); });

    auto* manual = new QAction(QString::fromUtf8("&Manuel"), m_frame.get());
    manual->setObjectName(QString("c%1").arg(ID_HELP_MANUAL));
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    connect(manual, &QAction::triggered, this, [this] { OnHelpManual(); });
    m_frame->GetHelpMenu()->insertAction(about, manual);
    // F1 works wherever the focus is, the menu closed.
    m_frame->addAction(manual);

    connect(m_document.get(), &DocumentBase::documentChanged, m_view, [this] {
        m_view->RefreshList();
        m_frame->FitToView();
    });
    m_frame->installEventFilter(this);

    if (!m_document->NewDocument()) return false;
    m_frame->show();
    m_frame->FitToView();
    return true;
}

void CQuilPostProcessingApp::OnFileOpen() {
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
    if (watched == m_frame.get() && event->type() == QEvent::Close && m_document)
        m_document->GetDoc().OnCloseDocument();
    return QObject::eventFilter(watched, event);
}

int QuilPostProcessingMain(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: %s\nJoins response files, line by line, into one text file.\n",
                        CQuilPostProcessingApp::TITLE);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            SystemAppVersion version;
            std::printf("%s %s\n", CQuilPostProcessingApp::TITLE, version.GetProductVersion(4).c_str());
            return 0;
        }
    }
    // Qt sees the program name only.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setQuitOnLastWindowClosed(true);
    std::vector<std::string> args(argv + 1, argv + argc);
    CQuilPostProcessingApp app;
    if (!app.InitInstance(args)) return 1;
    return QApplication::exec();
}
