#pragma once
// The launcher's application: one launcher per user (a later start brings the
// running one to the front and ends at once), the settings, the language file
// and the launcher's window, whose closing ends the program. Tests build the
// application in process and drive its window.
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "ProgramStart.h"

class CSQuilManagerDlg;

class CSQuilManagerApp final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* PROGRAM_NAME = "SQuilManager";
    // The language-file sections the launcher reads, in this order.
    static constexpr const char* STRING_SECTIONS = "STRING_USUAL STRING_MANAGER";

    struct Options {
        // Boxes through a Qt prompt owned by the application (tests install
        // their own instead).
        bool installPrompt = true;
        // The splash window when the launcher's window first shows.
        bool showSplash = true;
    };

    // A QApplication must exist.
    explicit CSQuilManagerApp(Options options);
    ~CSQuilManagerApp() override;

    // Start-up, then the window is shown; the launcher takes no file.
    // false when the program must end (another launcher runs, no language
    // file).
    bool InitInstance(const ProgramStart::Request& request = {});
    // True when InitInstance found another launcher running and asked it to
    // come forward.
    bool HandedOver() const { return m_start.HandedOver(); }
    // The launcher's command line: its usage; it takes no file.
    static ProgramStart::CommandLine StartCommandLine();

    CSQuilManagerDlg* GetDialog() const { return m_dialog.get(); }

signals:
    // The window has closed: the program may leave its loop.
    void ended();

private:
    Options m_options;
    ProgramStart m_start;
    std::unique_ptr<CSQuilManagerDlg> m_dialog;
};

// The whole life of the program, through ProgramStart::Run: --help and
// --version print and end; else the launcher runs until its window closes.
// Returns the exit code: 0 also after a hand-over to the running launcher.
int SQuilManagerMain(int argc, char** argv);
