#pragma once
// The configuration program's document: the subject and script lists of one
// configuration file and the values of the next run (SConfigModel), on the
// suite's document layer (path, modified flag, New/Open/Save/Save As, the
// question before changes are lost). Before every save it asks the form for
// its rows and fields (aboutToSave).
#include <string>

#include "DocumentBase.h"
#include "SConfigModel.h"

class SConfigDoc : public DocumentBase, public SConfigModel {
    Q_OBJECT
public:
    // Command "Edit as text".
    static constexpr int ID_EDIT_AS_TEXT = 32778;

    explicit SConfigDoc(QObject* parent = nullptr);
    ~SConfigDoc() override;

    // Opens the saved file in the text viewer; refused while the document
    // holds unsaved changes.
    void OnEditAsText();
    // True when the document's file exists and can be read.
    bool CanEditAsText() const;

    // True when the open file's text is UTF-8 (with some non-ASCII text):
    // typed text then goes to it as UTF-8, else as Windows-1252.
    bool IsFileUtf8() const { return m_fileIsUtf8; }

    // "<IDS_FILE_CONFIG> Zandrel (*.scg)".
    std::string FileFilter() const;

protected:
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool SaveDocument(const std::string& path) override;
    FileChooserRequest OpenRequest() const override;
    FileChooserRequest SaveAsRequest() const override;

private:
    bool m_fileIsUtf8 = false;
};
