#pragma once
// The editor's document: one experiment script (a ScriptZandrel held by
// value) bound to one .spt file. Open reads every settings group; Save
// stamps the editor's start date and version into INFORMATION, takes the
// form's six fields and writes the script through the model's atomic save,
// which keeps what the model does not edit.
//
// A script whose read stopped at a failing section opens with what was read,
// and Save never writes over it: it asks for another name, and the new file
// keeps the sections the read never reached as they were.
#include <string>

#include "DocumentBase.h"
#include "EditorStamp.h"
#include "ScriptZandrel.h"

class CQuilGenScriptDoc : public DocumentBase {
    Q_OBJECT
public:
    static constexpr int SAVE_MODE = 99;

    explicit CQuilGenScriptDoc(EditorStamp stamp, QObject* parent = nullptr);
    ~CQuilGenScriptDoc() override;

    ScriptBase* GetScript() { return &m_script; }
    const std::string& GetVersion() const { return m_stamp.version; }
    const std::string& GetDate() const { return m_stamp.date; }
    // The save routine: the form's fields (aboutToSave), the editor's stamp,
    // then the model's Save.
    virtual bool SaveScript(const std::string& path, int mode);

    // The last Open stopped at a failing section.
    bool IsReadIncomplete() const { return m_readIncomplete; }
    // The script's text is UTF-8 (else Windows-1252, as every new script).
    bool IsUtf8() const { return m_utf8; }
    // Bytes of the script to UTF-8 for display, and typed UTF-8 back to the
    // script's encoding.
    std::string ToDisplay(const std::string& bytes) const;
    std::string FromDisplay(const std::string& utf8) const;

protected:
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool SaveDocument(const std::string& path) override;
    bool CanSaveInPlace() const override { return !m_readIncomplete; }
    FileChooserRequest OpenRequest() const override;
    FileChooserRequest SaveAsRequest() const override;

private:
    ScriptZandrel m_script;
    EditorStamp m_stamp;
    std::string m_fileLabel;
    bool m_readIncomplete = false;
    bool m_utf8 = false;
};
