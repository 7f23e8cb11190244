#pragma once
// The script editor's application: start-up (settings, language file, log,
// the frame with its document and form), the About command, and the program's
// whole life (QuilGenScriptMain). Tests build the application in process with
// their own start date and version and drive its window.
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EditorStamp.h"
#include "LogExperiment.h"
#include "ProgramStart.h"

class CMainFrame;
class GenScriptDocument;
class CQuilGenScriptView;

class CQuilGenScriptApp final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* PROGRAM_NAME = "QuilGenScript";
    // The language-file sections the editor reads, in this order.
    static constexpr const char* STRING_SECTIONS = "STRING_USUAL STRING_SCRIPT STRING_GEN_SCRIPT STRING_DIALOGS";

    struct Options {
        // The start date and version every save writes; the real ones when
        // not given.
        std::optional<EditorStamp> stamp;
        // Boxes through a Qt prompt owned by the application (tests install
        // their own instead).
        bool installPrompt = true;
        // The seed of the session's random lists, asked once at the start;
        // the kernel's fresh seed when not given.
        std::function<unsigned()> seedSource;
    };

    // A QApplication must exist.
    explicit CQuilGenScriptApp(Options options);
    ~CQuilGenScriptApp() override;

    // Start-up with what the command line (StartCommandLine) asked: no file
    // (a new script) or the script to open. false when the program must end
    // (no language file, the script cannot be opened...).
    bool InitInstance(const ProgramStart::Request& request);
    // The editor's command line: its usage and one script.
    static ProgramStart::CommandLine StartCommandLine();

    void OnAppAbout();

    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    GenScriptDocument* GetDocument() const { return m_doc.get(); }
    CQuilGenScriptView* GetView() const { return m_view; }

signals:
    // The main window has closed, whatever the question before changes are
    // lost was answered: the program may leave its loop.
    void ended();

private:
    Options m_options;
    ProgramStart m_start;
    LogExperiment m_log;
    std::unique_ptr<GenScriptDocument> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    CQuilGenScriptView* m_view = nullptr;
};

// The whole life of the program: --help and --version print and end; else the
// editor runs until its window closes. Returns the exit code.
int QuilGenScriptMain(int argc, char** argv);
