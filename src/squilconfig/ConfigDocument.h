#pragma once
// The configuration program's document in the program frame: the document
// without its window (SConfigDoc) bound to one configuration file on the
// suite's document layer (path, modified flag, New/Open/Save/Save As, the
// question before changes are lost). Before every save it asks the form for
// its rows and fields (aboutToSave).
#include <string>

#include "DocumentBase.h"
#include "SConfigDoc.h"

class ConfigDocument : public DocumentBase {
    Q_OBJECT
public:
    // Command "Edit as text".
    static constexpr int ID_EDIT_AS_TEXT = 32778;

    explicit ConfigDocument(QObject* parent = nullptr);
    ~ConfigDocument() override;

    SConfigDoc& GetDoc() { return m_doc; }

    // Opens the saved file in the text viewer; refused while the document
    // holds unsaved changes.
    void OnEditAsText();
    // True when the document's file exists and can be read.
    bool CanEditAsText() const;

    // "<IDS_FILE_CONFIG> Zandrel (*.scg)".
    std::string FileFilter() const;

protected:
    bool OnNewDocument() override { return m_doc.OnNewDocument(); }
    bool OnOpenDocument(const std::string& path) override { return m_doc.OnOpenDocument(path); }
    bool SaveDocument(const std::string& path) override;
    bool CanSaveInPlace() const override { return m_doc.CanSaveInPlace(); }
    FileChooserRequest OpenRequest() const override;
    FileChooserRequest SaveAsRequest() const override;

private:
    SConfigDoc m_doc;
};
