#pragma once
// The document layer of a program with a main frame: one document held in
// memory and bound to one file (or to none yet), with its modified flag, the
// commands New, Open, Save and Save As, and the question before unsaved
// changes are lost (on New, on Open, when the frame closes).
//
// How a program uses it:
//   - derive and implement OnNewDocument (empty the data), OnOpenDocument
//     (read a file) and SaveDocument (write a file); override SaveAsRequest
//     and OpenRequest for the chooser's filter and extension;
//   - call SetModifiedFlag() whenever the user changes the data;
//   - call TakeEdits() in SaveDocument before the data is written: a window
//     that keeps edits of its own until a save (a form's fields) connects to
//     aboutToSave() and puts them into the data then, so that the document
//     never has to know its windows;
//   - hand the document to CMainFrame::SetDocument, which wires the File
//     menu, the recent files, the window title and the close question;
//   - views connect to documentChanged() to refill themselves after New and
//     Open.
// Boxes go through platform::GetPrompt(), choosers through GetFileChooser(),
// so tests drive every road with fakes.
#include <QObject>
#include <string>

#include "FileChooser.h"

class DocumentBase : public QObject {
    Q_OBJECT
public:
    explicit DocumentBase(QObject* parent = nullptr);
    ~DocumentBase() override;

    // The file the document is bound to (bytes of the file system); "" for a
    // new document, whose first Save becomes a Save As.
    const std::string& GetPathName() const { return m_path; }
    // Binds the document to a path; with addToRecent the frame puts it at the
    // head of its recent files.
    void SetPathName(const std::string& path, bool addToRecent = true);
    // The name shown in the window title and the question (UTF-8): the file
    // name, or the untitled text for a new document. "" for a document that
    // is never a file of its own: the window then bears the program's title
    // alone.
    virtual std::string GetTitle() const;
    // The folder of the bound file (the choosers open there); "" for a new
    // document.
    std::string GetFolder() const;

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true);

    // The program's title, the caption of the document's boxes.
    void SetAppTitle(const std::string& title) { m_appTitle = title; }
    const std::string& GetAppTitle() const { return m_appTitle; }

    // ---- Commands ------------------------------------------------------------
    // New: the question, then OnNewDocument; the document is unbound and
    // unmodified. false when the user cancelled or the reset failed.
    bool NewDocument();
    // Open: the question, then the chooser, then OpenDocumentFile.
    bool OpenDocument();
    // Opens a file (recent files, command line). With askFirst the question
    // comes first. A file that cannot be read is reported and the document
    // stays as it was.
    bool OpenDocumentFile(const std::string& path, bool askFirst = true);
    // Save: writes to the bound file; a new document (or one that must not be
    // written in place) goes to Save As. On success the flag is cleared.
    virtual bool OnFileSave();
    // Save As: the chooser; Cancel changes nothing and gives false. A write
    // that fails keeps the old path and the modified flag.
    virtual bool OnFileSaveAs();
    // The question before changes are lost: true when the caller may go on
    // (nothing modified, No, or Yes and the save succeeded); false on Cancel
    // or when the save failed or its Save As was cancelled.
    bool SaveModified();

signals:
    // After a successful New or Open: views refill from the document.
    void documentChanged();
    // The path or the modified flag changed.
    void titleChanged();
    // A file the document was bound to by Open or Save As (recent files).
    void fileNamed(const std::string& path);
    // The document is about to write its data: a window whose edits are not
    // in the data yet puts them there now. Connect it directly: the write
    // follows as soon as the signal returns.
    void aboutToSave();

protected:
    // Empty the data for a new document; false stops New.
    virtual bool OnNewDocument() = 0;
    // Read the data from a readable file; false when nothing usable was read
    // (the program has reported why).
    virtual bool OnOpenDocument(const std::string& path) = 0;
    // Write the data to path; false when it could not (the program has shown
    // why).
    virtual bool SaveDocument(const std::string& path) = 0;
    // Asks the windows for the edits they still hold (aboutToSave()).
    void TakeEdits() { emit aboutToSave(); }
    // false when Save must not write over the bound file (it asks for a name).
    virtual bool CanSaveInPlace() const { return true; }
    // The chooser requests of Open and Save As.
    virtual FileChooserRequest OpenRequest() const;
    virtual FileChooserRequest SaveAsRequest() const;

private:
    std::string m_path;
    bool m_modified = false;
    std::string m_appTitle;
};
