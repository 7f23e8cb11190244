#pragma once
// The string-table editor's application: start-up (settings, language texts,
// the frame with its form), the About, Open and manual commands. Several
// copies may run at once; each writes every validated key at once.
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "ProgramStart.h"

class CMainFrame;
class CQuilStringTableView;
class StringTableDocument;

class CQuilStringTableApp final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* TITLE = "QuilStringTable";
    static constexpr const char* STRING_SECTIONS = "STRING_USUAL STRING_LANGUAGE_WIZARD";
    static constexpr int ID_HELP_MANUAL = 32772;

    // A QApplication must exist. With installPrompt, boxes go through a Qt
    // prompt owned by the application (tests install their own instead).
    explicit CQuilStringTableApp(bool installPrompt = true);
    ~CQuilStringTableApp() override;

    // Start-up with what the command line (StartCommandLine) asked: no file
    // or a file, which only names the window. false when the program must
    // end (no language file).
    bool InitInstance(const ProgramStart::Request& request);
    // The program's command line: its usage and one file.
    static ProgramStart::CommandLine StartCommandLine();

    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    StringTableDocument* GetDocument() const { return m_document.get(); }
    CQuilStringTableView* GetView() const { return m_view; }

    void OnAppAbout();
    void OnHelpManual();

signals:
    // The main window has closed, whatever the question before the list or
    // the texts are lost was answered: the program may leave its loop.
    void ended();

private:
    ProgramStart m_start;
    std::unique_ptr<StringTableDocument> m_document;
    std::unique_ptr<CMainFrame> m_frame;
    CQuilStringTableView* m_view = nullptr;  // owned by the frame
};

// The whole program: "--help" and "--version" print and end; otherwise the
// window until it is closed. 0 on a normal end, 1 when the start failed.
int QuilStringTableMain(int argc, char** argv);
