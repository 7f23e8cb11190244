#include "CQuilStringTableApp.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <cstdio>
#include <cstring>

#include "AboutBox.h"
#include "CMainFrame.h"
#include "CQuilStringTableView.h"
#include "LibRegistry.h"
#include "PackageConfig.h"
#include "Prompt.h"
#include "QtPrompt.h"
#include "StringTableDocument.h"
#include "SystemAppVersion.h"

CQuilStringTableApp::CQuilStringTableApp(bool installPrompt) {
    if (installPrompt) m_prompt = std::make_unique<QtPrompt>();
}

CQuilStringTableApp::~CQuilStringTableApp() {
    // The view stamps a pending stretch of edits into the document's file:
    // it goes before the document.
    m_frame.reset();
    m_document.reset();
    delete m_registry;
}

bool CQuilStringTableApp::InitInstance(const std::vector<std::string>& args) {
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

    m_document = std::make_unique<StringTableDocument>();
    m_frame = std::make_unique<CMainFrame>(TITLE, TITLE);
    m_frame->SetDocument(m_document.get());
    m_view = new CQuilStringTableView(&m_document->GetDoc());
    m_frame->SetView(m_view);
    m_frame->SetAboutHandler([this] { OnAppAbout(); });
    // A language file is written key by key, never as a whole document.
    for (int id : {CMainFrame::ID_FILE_SAVE, CMainFrame::ID_FILE_SAVE_AS}) m_frame->GetCommand(id)->setEnabled(false);

    QAction* about = m_frame->GetCommand(CMainFrame::ID_APP_ABOUT);
    auto* manual = new QAction(QString::fromUtf8("&Manuel"), m_frame.get());
    manual->setObjectName(QString("c%1").arg(ID_HELP_MANUAL));
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    connect(manual, &QAction::triggered, this, [this] { OnHelpManual(); });
    m_frame->GetHelpMenu()->insertAction(about, manual);
    m_frame->addAction(manual);

    connect(m_document.get(), &DocumentBase::documentChanged, m_view, [this] {
        m_view->OnInitialUpdate();
        m_frame->FitToView();
    });

    // A file named on the command line only names the window, as Open does.
    const bool started = args.empty() ? m_document->NewDocument() : m_document->OpenDocumentFile(args.front(), false);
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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: %s\nTranslates the suite's language files and creates new languages.\n",
                        CQuilStringTableApp::TITLE);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            SystemAppVersion version;
            std::printf("%s %s\n", CQuilStringTableApp::TITLE, version.GetProductVersion(4).c_str());
            return 0;
        }
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setQuitOnLastWindowClosed(true);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args.front() == "--") args.erase(args.begin());
    CQuilStringTableApp app;
    if (!app.InitInstance(args)) return 1;
    return QApplication::exec();
}
