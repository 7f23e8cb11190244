/*
 * Connects the joiner's document to the file chooser. The constructor installs the Save dialog
 * used as the join's output chooser, and OnFileOpen appends response files, several picked at
 * once. It then signals documentChanged so the view refreshes.
 */
#include "PostProcessingDocument.h"

#include "FileChooser.h"
#include "PackageConfig.h"

PostProcessingDocument::PostProcessingDocument(QObject* parent) : DocumentBase(parent) {
    m_doc.SetOutputChooser([this]() -> std::optional<std::string> {
        FileChooserRequest request;
        request.kind = FileChooserRequest::Kind::Save;
        // Beside the files just joined, not in the home folder.
        request.folder = m_doc.GetChosenFolder();
        request.fileName = "*.txt";
        request.filter = "Text File (*.txt)";
        request.defaultExtension = "txt";
        request.overwritePrompt = true;
        std::vector<std::string> paths;
        // A cancelled dialog, or one that returns no path, means no join; of several paths only
        // the first is used.
        if (!GetFileChooser().Choose(request, paths) || paths.empty()) return std::nullopt;
        return paths.front();
    });
}

bool PostProcessingDocument::OnNewDocument() { return m_doc.OnNewDocument(); }

void PostProcessingDocument::OnFileOpen() {
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::OpenMany;
    request.folder = PackageConfig().GetDirResponse();
    request.fileName = "*.rsp";
    request.filter = "Response files (*.rsp)";
    request.defaultExtension = "rsp";
    std::vector<std::string> paths;
    // On cancel, nothing is added and no change is signalled.
    if (!GetFileChooser().Choose(request, paths)) return;
    m_doc.AddChosenFiles(paths);
    emit documentChanged();
}
