#include "ConfigDocument.h"

#include <unistd.h>

#include "LibResourceString.h"
#include "Process.h"
#include "Prompt.h"
#include "TextCodec.h"

namespace {

std::string Text(const char* key) { return LibResourceString::GetInstance()->GetString(key); }

}  // namespace

ConfigDocument::ConfigDocument(QObject* parent) : DocumentBase(parent) {}

ConfigDocument::~ConfigDocument() = default;

std::string ConfigDocument::FileFilter() const {
    // The label names the suite in the word order of its language.
    return platform::DecodeForDisplay(Text("IDS_FILE_CONFIG")) + " (*.scg)";
}

bool ConfigDocument::SaveDocument(const std::string& path) {
    // The rows as the form shows them, in their display order.
    TakeEdits();
    return m_doc.OnSaveDocument(path);
}

FileChooserRequest ConfigDocument::OpenRequest() const {
    FileChooserRequest request = DocumentBase::OpenRequest();
    request.filter = FileFilter();
    request.fileName = "*.scg";
    return request;
}

FileChooserRequest ConfigDocument::SaveAsRequest() const {
    FileChooserRequest request = DocumentBase::SaveAsRequest();
    request.filter = FileFilter();
    request.fileName = "*.scg";
    // A name typed without an extension gets ".scg", so that Open, which
    // lists "*.scg", finds the file again; a name with one keeps it.
    request.defaultExtension = "scg";
    request.overwritePrompt = true;
    return request;
}

bool ConfigDocument::CanEditAsText() const {
    return !GetPathName().empty() && ::access(GetPathName().c_str(), R_OK) == 0;
}

void ConfigDocument::OnEditAsText() {
    if (IsModified()) {
        platform::GetPrompt().Show(SConfigDoc::CAPTION, Text("IDS_SHOULD_SAVE_CONFIG_FIRST"),
                                   platform::PromptButtons::Ok, platform::PromptIcon::None);
        return;
    }
    if (!CanEditAsText() || !platform::ShowTextFile(GetPathName())) {
        platform::GetPrompt().Show(SConfigDoc::CAPTION, Text("IDS_CANNOT_EDIT_CONFIG_FILE"),
                                   platform::PromptButtons::Ok, platform::PromptIcon::Error);
    }
}
