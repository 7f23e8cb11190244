/*
 * Implements the document commands. Each command that could drop unsaved data first calls
 * SaveModified, which may itself run Save or Save As, and only then calls the derived class's
 * hooks to reset or read the data. The path and the modified flag are the shared state. Changing
 * them emits titleChanged, binding by Open or Save As emits fileNamed, and a successful New or
 * Open emits documentChanged once both are set. Boxes go through platform::GetPrompt and file
 * choice through GetFileChooser.
 */
#include "DocumentBase.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "LibResourceString.h"
#include "Prompt.h"
#include "TextCodec.h"

namespace {

// Texts are put together for display: each part decoded by itself, so a
// Windows-1252 language file and a UTF-8 file name both read right.
std::string Text(const char* key) {
    return platform::DecodeForDisplay(LibResourceString::GetInstance()->GetString(key));
}

// Readability is probed by opening and at once closing the file, so an unreadable path is reported
// here before OnOpenDocument ever runs; O_CLOEXEC keeps the brief descriptor out of any program
// started by exec meanwhile.
bool CanRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

DocumentBase::DocumentBase(QObject* parent) : QObject(parent) {}

DocumentBase::~DocumentBase() = default;

// titleChanged is emitted even when the path is unchanged; fileNamed only for a non-empty path
// with addToRecent.
void DocumentBase::SetPathName(const std::string& path, bool addToRecent) {
    m_path = path;
    emit titleChanged();
    if (addToRecent && !path.empty()) emit fileNamed(path);
}

std::string DocumentBase::GetTitle() const {
    if (m_path.empty()) return Text("IDS_UNTITLED");
    // The title is what follows the last slash: "/home/u/a.spt" gives "a.spt"; a path with no
    // slash is shown whole.
    const std::size_t slash = m_path.find_last_of('/');
    return platform::DecodeForDisplay(slash == std::string::npos ? m_path : m_path.substr(slash + 1));
}

void DocumentBase::SetModifiedFlag(bool modified) {
    // An unchanged flag emits nothing, so calling SetModifiedFlag(true) on every edit does not
    // redraw the title each time.
    if (m_modified == modified) return;
    m_modified = modified;
    emit titleChanged();
}

bool DocumentBase::NewDocument() {
    if (!SaveModified()) return false;
    if (!OnNewDocument()) return false;
    // The path is cleared directly rather than through SetPathName, so no fileNamed is emitted;
    // one titleChanged covers both path and flag.
    m_path.clear();
    m_modified = false;
    emit titleChanged();
    emit documentChanged();
    return true;
}

bool DocumentBase::OpenDocument() {
    if (!SaveModified()) return false;
    std::vector<std::string> paths;
    // Only the first chosen path is opened; askFirst is false because the question was already
    // asked before the chooser.
    if (!GetFileChooser().Choose(OpenRequest(), paths) || paths.empty()) return false;
    return OpenDocumentFile(paths.front(), false);
}

bool DocumentBase::OpenDocumentFile(const std::string& path, bool askFirst) {
    if (askFirst && !SaveModified()) return false;
    if (!CanRead(path)) {
        platform::GetPrompt().Show(m_appTitle, Text("IDS_CANNOT_OPEN_FILE") + " : " + platform::DecodeForDisplay(path),
                                   platform::PromptButtons::Ok, platform::PromptIcon::Error);
        return false;
    }
    // A failed read leaves path and flag as they were; the flag is cleared before SetPathName so
    // its titleChanged already shows the unmodified state.
    if (!OnOpenDocument(path)) return false;
    m_modified = false;
    SetPathName(path, true);
    emit documentChanged();
    return true;
}

bool DocumentBase::OnFileSave() {
    // A new document, or one CanSaveInPlace refuses, takes the Save As road and its rules on
    // failure.
    if (m_path.empty() || !CanSaveInPlace()) return OnFileSaveAs();
    if (!SaveDocument(m_path)) return false;
    SetModifiedFlag(false);
    return true;
}

bool DocumentBase::OnFileSaveAs() {
    std::vector<std::string> paths;
    if (!GetFileChooser().Choose(SaveAsRequest(), paths) || paths.empty()) return false;
    const std::string path = paths.front();
    // A failed write keeps the document bound where it was, and still
    // modified: nothing says the data is anywhere else.
    if (!SaveDocument(path)) return false;
    m_modified = false;
    SetPathName(path, true);
    return true;
}

bool DocumentBase::SaveModified() {
    if (!m_modified) return true;
    const int answer = platform::GetPrompt().Show(m_appTitle, Text("IDS_SAVE_CHANGES") + " '" + GetTitle() + "'",
                                                  platform::PromptButtons::YesNoCancel, platform::PromptIcon::Question);
    if (answer == platform::IDCANCEL) return false;
    if (answer == platform::IDNO) return true;
    // Yes goes through OnFileSave, so a failed write or a cancelled Save As makes the caller stop.
    return OnFileSave();
}

std::string DocumentBase::GetFolder() const {
    if (m_path.empty()) return {};
    std::error_code error;
    // A relative path is made absolute against the working folder and normalised: "docs/../a.spt"
    // run from /home/u gives the folder /home/u. On error "" is returned, and StartFolder then
    // falls back to the home folder.
    const std::filesystem::path absolute = std::filesystem::absolute(m_path, error);
    return error ? std::string() : absolute.lexically_normal().parent_path().string();
}

FileChooserRequest DocumentBase::OpenRequest() const {
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::Open;
    request.folder = GetFolder();
    return request;
}

FileChooserRequest DocumentBase::SaveAsRequest() const {
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::Save;
    request.folder = GetFolder();
    request.overwritePrompt = true;
    return request;
}
