#pragma once
// The configuration program SQuilConfig: start-up (one copy per user, the
// suite's settings, the language file, the document with its frame and form),
// the About command, and the in-process entry that the program's main and the
// tests share.
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "ProgramStart.h"

class ConfigDocument;
class SConfigMainFrm;
class SConfigView;

class SConfigApp final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* PROGRAM_NAME = "SQuilConfig";
    static constexpr const char* STRING_SECTIONS = "STRING_USUAL STRING_CONFIG STRING_SCRIPT";
    static constexpr const char* ABOUT_TITLE = "Zandrel Configuration";

    // A QApplication must exist. With installPrompt, boxes go through a Qt
    // prompt owned by the application (tests install their own instead).
    explicit SConfigApp(bool installPrompt = true);
    ~SConfigApp() override;

    // Start-up with what the command line (StartCommandLine) asked: no file
    // or the configuration file to open. False when the program must end
    // now: another copy runs (HandedOver: it was raised), or the settings,
    // the language file or the first document failed.
    bool InitInstance(const ProgramStart::Request& request);
    bool HandedOver() const { return m_start.HandedOver(); }

    // The program's command line: its usage and one configuration file.
    static ProgramStart::CommandLine StartCommandLine();

    void OnAppAbout();

    ConfigDocument* GetDocument() const { return m_doc.get(); }
    SConfigMainFrm* GetMainFrame() const { return m_frame.get(); }
    SConfigView* GetView() const { return m_view; }
    // How often a later copy brought this one to the front.
    int GetRaiseCount() const { return m_raiseCount; }

signals:
    // The main window has closed: the program may leave its loop.
    void ended();

private:
    void OnRaiseRequested();
    void AddProgramCommands();

    ProgramStart m_start;
    std::unique_ptr<ConfigDocument> m_doc;
    std::unique_ptr<SConfigMainFrm> m_frame;
    SConfigView* m_view = nullptr;
    int m_raiseCount = 0;
};

// The whole life of the program: "--help" and "--version" print and end;
// else the Qt application (which never sees the arguments, so no file name
// is taken for a Qt option), start-up and the event loop. Returns the exit
// code: 0 after a normal end or a hand-over to the running copy.
int SQuilConfigMain(int argc, char** argv);
