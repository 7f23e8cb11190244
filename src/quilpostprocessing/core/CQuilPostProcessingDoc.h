#pragma once
// The joiner's document: the list of chosen response files, which never
// reaches a file of its own. Files are added from the chooser; Concatenate
// joins them into a text file the user names; New and closing offer the join
// when files were added since the last attempt. The window drives it through
// two seams: the choice of the output file and nothing else.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ZandrelPostProcess.h"

class CQuilPostProcessingDoc {
public:
    // Asks for the output file; none when the user cancelled.
    using OutputChooser = std::function<std::optional<std::string>()>;
    // Told after a join that succeeded: how many files went into which file.
    using JoinedHandler = std::function<void(int count, const std::string& output)>;

    CQuilPostProcessingDoc();
    virtual ~CQuilPostProcessingDoc();

    bool AddFile(const char* path);
    // Files chosen in the Open dialog, in the dialog's order: each non-empty
    // path is added, and the folder of the last one becomes the suite's
    // response folder (with a final "/").
    void AddChosenFiles(const std::vector<std::string>& paths);

    // Asks for the output and joins; the list counts as joined whatever the
    // outcome (a failure has been shown). A cancelled choice changes nothing.
    void OnConcatenate();
    // Offers the join when files were added since the last attempt.
    void PromptConcatenate();
    bool OnNewDocument();
    void OnCloseDocument();

    // The folder of the last file of the list, with a final "/" (where the
    // output of a join is proposed); "" for an empty list.
    std::string GetChosenFolder() const;

    ZandrelPostProcess& GetPostProcess() { return m_postProcess; }
    bool IsListChanged() const { return m_listChanged; }
    void SetOutputChooser(OutputChooser chooser) { m_chooseOutput = std::move(chooser); }
    void SetJoinedHandler(JoinedHandler handler) { m_onJoined = std::move(handler); }

private:
    ZandrelPostProcess m_postProcess;
    bool m_listChanged = false;
    OutputChooser m_chooseOutput;
    JoinedHandler m_onJoined;
};
