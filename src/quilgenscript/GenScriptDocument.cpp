#include "GenScriptDocument.h"

#include "TextCodec.h"

GenScriptDocument::GenScriptDocument(EditorStamp stamp, QObject* parent)
    : DocumentBase(parent), m_doc(std::move(stamp)) {}

GenScriptDocument::~GenScriptDocument() = default;

bool GenScriptDocument::SaveDocument(const std::string& path) {
    // The question comes before the form is asked: a No leaves the form and
    // the script as they were.
    if (!m_doc.MayLoseUnreadLines()) return false;
    TakeEdits();
    return m_doc.SaveScript(path, CQuilGenScriptDoc::SAVE_MODE);
}

FileChooserRequest GenScriptDocument::SaveAsRequest() const {
    FileChooserRequest request = DocumentBase::SaveAsRequest();
    request.filter = platform::DecodeForDisplay(m_doc.GetFileLabel()) + " (*.spt)";
    request.defaultExtension = "spt";
    request.fileName = "*.spt";
    request.overwritePrompt = true;
    return request;
}
