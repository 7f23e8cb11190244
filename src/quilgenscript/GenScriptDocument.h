#pragma once
// The editor's document in the program frame: the document without its
// windows (CQuilGenScriptDoc) bound to one .spt file on the suite's document
// layer (path, modified flag, New/Open/Save/Save As, the question before
// changes are lost). A save first asks about unread lines a script read in
// part would lose, then asks the form for its fields (aboutToSave), then
// writes.
#include <string>

#include "CQuilGenScriptDoc.h"
#include "DocumentBase.h"

class GenScriptDocument : public DocumentBase {
    Q_OBJECT
public:
    explicit GenScriptDocument(EditorStamp stamp, QObject* parent = nullptr);
    ~GenScriptDocument() override;

    CQuilGenScriptDoc& GetDoc() { return m_doc; }

protected:
    bool OnNewDocument() override { return m_doc.OnNewDocument(); }
    bool OnOpenDocument(const std::string& path) override { return m_doc.OnOpenDocument(path); }
    bool SaveDocument(const std::string& path) override;
    bool CanSaveInPlace() const override { return m_doc.CanSaveInPlace(); }
    FileChooserRequest SaveAsRequest() const override;

private:
    CQuilGenScriptDoc m_doc;
};
