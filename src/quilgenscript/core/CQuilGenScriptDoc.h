#pragma once
// The editor's document, without its windows: one experiment script (a
// ScriptZandrel held by value), the editor's start date and version that
// every save stamps into INFORMATION, and the encoding of the script's text.
// Open reads every settings group; the save routine writes the script through
// the model's atomic save, which keeps what the model does not edit. The frame
// binds it to a .spt file through GenScriptDocument.
//
// A script whose read stopped at a failing section opens with what was read,
// and Save never writes over it: it asks for another name, and the new file
// keeps the sections the read never reached as they were.
#include <string>

#include "EditorStamp.h"
#include "ScriptZandrel.h"

class CQuilGenScriptDoc {
public:
    static constexpr int SAVE_MODE = 99;

    explicit CQuilGenScriptDoc(EditorStamp stamp);
    virtual ~CQuilGenScriptDoc();
    CQuilGenScriptDoc(const CQuilGenScriptDoc&) = delete;
    CQuilGenScriptDoc& operator=(const CQuilGenScriptDoc&) = delete;

    ScriptBase* GetScript() { return &m_script; }
    const std::string& GetVersion() const { return m_stamp.version; }
    const std::string& GetDate() const { return m_stamp.date; }
    // The text of IDS_FILESCRIPT, taken once: the name of script files in the
    // chooser.
    const std::string& GetFileLabel() const { return m_fileLabel; }

    // New: an empty script stamped with the editor's date and version.
    bool OnNewDocument();
    // Open: the whole script as far as it reads; a read that stopped is said
    // in a box and the script opens with what was read.
    bool OnOpenDocument(const std::string& path);
    // Before a save of a script read in part: the lines an edit would replace
    // are named and the user is asked; true when the save may go on.
    bool MayLoseUnreadLines();
    // The save routine: the editor's stamp, then the model's Save. The form's
    // fields are in the script already (the frame's document asks for them
    // first).
    virtual bool SaveScript(const std::string& path, int mode);
    // false after a read that stopped: Save must not write over that file.
    bool CanSaveInPlace() const { return !m_readIncomplete; }

    // The last Open stopped at a failing section.
    bool IsReadIncomplete() const { return m_readIncomplete; }
    // The script's text is UTF-8 (else Windows-1252, as every new script).
    bool IsUtf8() const { return m_utf8; }
    // Bytes of the script to UTF-8 for display, and typed UTF-8 back to the
    // script's encoding.
    std::string ToDisplay(const std::string& bytes) const;
    std::string FromDisplay(const std::string& utf8) const;

private:
    ScriptZandrel m_script;
    EditorStamp m_stamp;
    std::string m_fileLabel;
    bool m_readIncomplete = false;
    bool m_utf8 = false;
};
