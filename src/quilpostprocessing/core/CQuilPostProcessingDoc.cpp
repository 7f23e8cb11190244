/*
 * Keeps the list of chosen files and whether it grew since the last join attempt; that flag
 * decides whether New and closing ask to join. Concatenate gets its output through the installed
 * chooser and reports success through the joined handler.
 */
#include "CQuilPostProcessingDoc.h"

#include "LibPath.h"
#include "LibResourceString.h"
#include "PackageConfig.h"
#include "Prompt.h"

CQuilPostProcessingDoc::CQuilPostProcessingDoc() = default;

CQuilPostProcessingDoc::~CQuilPostProcessingDoc() = default;

bool CQuilPostProcessingDoc::AddFile(const char* path) {
    m_postProcess.AddFile(path);
    // Any addition marks the list as not yet joined, a repeated path included.
    m_listChanged = true;
    return true;
}

void CQuilPostProcessingDoc::AddChosenFiles(const std::vector<std::string>& paths) {
    std::string last;
    for (const std::string& path : paths) {
        // Empty paths are skipped; if every path is empty, the response folder stays as it was.
        if (path.empty()) continue;
        AddFile(path.c_str());
        last = path;
    }
    if (last.empty()) return;
    PackageConfig config;
    // Only the last added file's folder is stored: picking a/x.rsp and then b/y.rsp stores the
    // folder b.
    config.SetDirResponse(LibPath(last.c_str()).GetDirectory().c_str(), true);
}

std::string CQuilPostProcessingDoc::GetChosenFolder() const {
    const int count = m_postProcess.GetCount();
    if (count == 0) return std::string();
    return LibPath(m_postProcess.GetFile(count - 1).c_str()).GetDirectory();
}

void CQuilPostProcessingDoc::OnConcatenate() {
    // Without a chooser, the join cannot name its output and does nothing.
    if (!m_chooseOutput) return;
    std::optional<std::string> output = m_chooseOutput();
    if (!output) return;
    const int result = m_postProcess.Concatenate(output->c_str());
    // Cleared whatever the result, so a failed join is not offered again at New or close.
    m_listChanged = false;
    if (result == FileConcatenate::OK && m_onJoined) m_onJoined(m_postProcess.GetCount(), *output);
}

void CQuilPostProcessingDoc::PromptConcatenate() {
    if (!m_listChanged) return;
    std::string question = LibResourceString::GetInstance()->GetString("IDS_DO_YOU_WANT_TO_SAVE_YOUR_WORK");
    int answer = platform::GetPrompt().Show(ZandrelPostProcess::APPLICATION_TITLE, question,
                                            platform::PromptButtons::YesNo, platform::PromptIcon::None);
    // Any answer other than Yes goes on without a join.
    if (answer == platform::IDYES) OnConcatenate();
}

bool CQuilPostProcessingDoc::OnNewDocument() {
    PromptConcatenate();
    // The list is emptied after the offer, whether or not the join ran or succeeded.
    m_postProcess.Reset();
    m_listChanged = false;
    return true;
}

void CQuilPostProcessingDoc::OnCloseDocument() { PromptConcatenate(); }
