/*
 * Holds the configuration document on the suite's document layer. New resets the model from the
 * settings. Open loads the file through the model and then rereads its bytes to decide whether the
 * file is UTF-8. Save first takes the form's edits and then writes. The open and save choosers
 * list *.scg, and Edit as text hands the saved file to the text viewer only when nothing is
 * unsaved and the file can be read.
 */
#include "SConfigDoc.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "LibResourceString.h"
#include "Process.h"
#include "Prompt.h"
#include "TextCodec.h"

namespace {

bool HoldsNonAscii(const std::string& bytes) {
    // A byte counts as non-ASCII when its unsigned value is 0x80 or above.
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

SConfigDoc::SConfigDoc(QObject* parent) : DocumentBase(parent) {}

SConfigDoc::~SConfigDoc() = default;

std::string SConfigDoc::FileFilter() const {
    return platform::DecodeForDisplay(Text("IDS_FILE_CONFIG")) + " Zandrel (*.scg)";
}

bool SConfigDoc::OnNewDocument() {
    ResetFromSettings();
    // A new document has no file text yet, so typed text goes out as Windows-1252.
    m_fileIsUtf8 = false;
    return true;
}

bool SConfigDoc::OnOpenDocument(const std::string& path) {
    if (!OpenFile(path)) return false;
    const std::string bytes = ReadBytes(path);
    // An all-ASCII file counts as not UTF-8, and so does a file holding invalid UTF-8; only both
    // tests passing sets the flag.
    m_fileIsUtf8 = HoldsNonAscii(bytes) && platform::IsValidUtf8(bytes);
    return true;
}

bool SConfigDoc::SaveDocument(const std::string& path) {
    // The rows as the form shows them, in their display order.
    TakeEdits();
    return SaveFile(path);
}

FileChooserRequest SConfigDoc::OpenRequest() const {
    FileChooserRequest request = DocumentBase::OpenRequest();
    request.filter = FileFilter();
    request.fileName = "*.scg";
    return request;
}

FileChooserRequest SConfigDoc::SaveAsRequest() const {
    FileChooserRequest request = DocumentBase::SaveAsRequest();
    request.filter = FileFilter();
    request.fileName = "*.scg";
    // A name typed without an extension gets ".scg", so that Open, which
    // lists "*.scg", finds the file again; a name with one keeps it.
    request.defaultExtension = "scg";
    request.overwritePrompt = true;
    return request;
}

// The path is tested as it stands on disk, so a new document that was never saved cannot be edited
// as text.
bool SConfigDoc::CanEditAsText() const { return !GetPathName().empty() && ::access(GetPathName().c_str(), R_OK) == 0; }

void SConfigDoc::OnEditAsText() {
    // Unsaved changes refuse first, so the viewer never shows a file older than the form.
    if (IsModified()) {
        platform::GetPrompt().Show(CAPTION, Text("IDS_SHOULD_SAVE_CONFIG_FIRST"), platform::PromptButtons::Ok,
                                   platform::PromptIcon::None);
        return;
    }
    if (!CanEditAsText() || !platform::ShowTextFile(GetPathName())) {
        platform::GetPrompt().Show(CAPTION, Text("IDS_CANNOT_EDIT_CONFIG_FILE"), platform::PromptButtons::Ok,
                                   platform::PromptIcon::Error);
    }
}
