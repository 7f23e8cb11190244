#pragma once
// The response-file joiner's application: start-up (settings, language texts,
// the frame with its list view), the Open, Concatenate, About and manual
// commands, and the offer to join before the list is lost. Several copies may
// run at once.
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "ProgramStart.h"

class CMainFrame;
class QLabel;
class CQuilPostProcessingView;
class PostProcessingDocument;

class CQuilPostProcessingApp final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* TITLE = "QuilPostProcessing";
    static constexpr const char* STRING_SECTIONS = "STRING_USUAL STRING_POST_PROCESSOR";
    static constexpr int ID_CONCATENATE = 32771;
    static constexpr int ID_HELP_MANUAL = 32773;
    // The status bar's label that says the result of the last join.
    static constexpr const char* JOIN_RESULT_NAME = "joinResult";
    // The joiner's toolbar strip and its buttons (0: a separator).
    static const char* const TOOLBAR_BITMAP;
    static const std::vector<int>& ToolbarButtons();

    // A QApplication must exist. With installPrompt, boxes go through a Qt
    // prompt owned by the application (tests install their own instead).
    explicit CQuilPostProcessingApp(bool installPrompt = true);
    ~CQuilPostProcessingApp() override;

    // Start-up; the program takes no file. false when the program must end
    // (no language file).
    bool InitInstance(const ProgramStart::Request& request);
    // The program's command line: its usage, and no file.
    static ProgramStart::CommandLine StartCommandLine();

    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    PostProcessingDocument* GetDocument() const { return m_document.get(); }
    CQuilPostProcessingView* GetView() const { return m_view; }

    void OnFileOpen();
    void OnConcatenate();
    void OnAppAbout();
    void OnHelpManual();

signals:
    // The main window has closed, whatever the question before the list or
    // the texts are lost was answered: the program may leave its loop.
    void ended();

protected:
    // Closing the window offers the join once more; it closes whatever the answer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProgramStart m_start;
    std::unique_ptr<PostProcessingDocument> m_document;
    std::unique_ptr<CMainFrame> m_frame;
    CQuilPostProcessingView* m_view = nullptr;  // owned by the frame
    QLabel* m_joinResult = nullptr;             // owned by the status bar
};

// The whole program: "--help" and "--version" print and end; otherwise the
// window until it is closed. 0 on a normal end, 1 when the start failed.
int QuilPostProcessingMain(int argc, char** argv);
