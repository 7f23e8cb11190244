#pragma once
// The string-table editor's document in the program frame. It is no file:
// opening one reads nothing (only the window's title changes; a file that is
// no language file is said and refused), and Save and Save As have nothing to write; New
// ends the stretch of edits and offers to create a language.
#include "CQuilStringTableDoc.h"
#include "DocumentBase.h"

class StringTableDocument : public DocumentBase {
    Q_OBJECT
public:
    explicit StringTableDocument(QObject* parent = nullptr);

    CQuilStringTableDoc& GetDoc() { return m_doc; }

protected:
    bool OnNewDocument() override { return m_doc.OnNewDocument(); }
    bool OnOpenDocument(const std::string& path) override { return m_doc.OnOpenDocument(path); }
    // Never reached: the commands are disabled. A language file is written
    // only key by key.
    bool SaveDocument(const std::string&) override { return false; }
    bool CanSaveInPlace() const override { return false; }
    FileChooserRequest OpenRequest() const override;

private:
    CQuilStringTableDoc m_doc;
};
