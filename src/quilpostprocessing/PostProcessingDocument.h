#pragma once
// The joiner's document in the program frame. The list of files has no file of
// its own: Open appends chosen response files instead of opening a document,
// Save and Save As have nothing to write, and closing offers the join instead
// of a save.
#include "CQuilPostProcessingDoc.h"
#include "DocumentBase.h"

class PostProcessingDocument : public DocumentBase {
    Q_OBJECT
public:
    explicit PostProcessingDocument(QObject* parent = nullptr);

    CQuilPostProcessingDoc& GetDoc() { return m_doc; }

    // Open: the chooser of response files (several at once), starting in the
    // suite's response folder; the chosen files are appended in its order.
    void OnFileOpen();

    // The list is no file and has no name: the window bears the program's
    // title alone, not an untitled text that no save would ever replace.
    std::string GetTitle() const override { return std::string(); }

protected:
    bool OnNewDocument() override;
    // A file named on the command line or in the recent files adds nothing.
    bool OnOpenDocument(const std::string&) override { return true; }
    // Never reached: the commands are disabled. Nothing is ever written.
    bool SaveDocument(const std::string&) override { return false; }
    bool CanSaveInPlace() const override { return false; }

private:
    CQuilPostProcessingDoc m_doc;
};
