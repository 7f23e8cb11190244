#include "CQuilGenScriptDoc.h"

#include "LibResourceString.h"
#include "LogExperiment.h"
#include "Prompt.h"
#include "TextCodec.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string Text(const char* key) { return LibResourceString::GetInstance()->GetString(key); }

// A script is taken for UTF-8 when its bytes are UTF-8 and not plain ASCII
// (plain ASCII reads the same either way, and a new script is Windows-1252).
bool FileIsUtf8(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    return !ascii && platform::IsValidUtf8(text);
}

}  // namespace

CQuilGenScriptDoc::CQuilGenScriptDoc(EditorStamp stamp)
    : m_stamp(std::move(stamp)), m_fileLabel(Text("IDS_FILESCRIPT")) {}

CQuilGenScriptDoc::~CQuilGenScriptDoc() = default;

std::string CQuilGenScriptDoc::ToDisplay(const std::string& bytes) const {
    return m_utf8 ? bytes : platform::Cp1252ToUtf8(bytes);
}

std::string CQuilGenScriptDoc::FromDisplay(const std::string& utf8) const {
    return platform::EncodeForFile(utf8, m_utf8);
}

bool CQuilGenScriptDoc::OnNewDocument() {
    // The whole script goes, with the groups, the common-group flag, the
    // current settings and what an earlier file kept: nothing of the last
    // script may end up in the new one.
    m_script.Reset();
    m_script.SetFilePath("");
    m_script.SetNewCommonGroup(false);
    m_script.SetNewGroup(false);
    m_script.SetCurrentGroupNumber(1);
    m_script.GetInformation()->SetDate(m_stamp.date.c_str());
    m_script.GetInformation()->SetVersion(m_stamp.version.c_str());
    m_readIncomplete = false;
    m_utf8 = false;
    return true;
}

bool CQuilGenScriptDoc::OnOpenDocument(const std::string& path) {
    // The editor flags belong to the script being edited: left set, the next
    // new group would be saved as SETTINGS_COMMON.
    m_script.SetNewCommonGroup(false);
    m_script.SetNewGroup(false);
    m_script.SetFilePath(path.c_str());
    const bool complete = m_script.Load(true);
    m_readIncomplete = !complete;
    m_utf8 = FileIsUtf8(path);
    if (!complete) {
        std::string text = platform::DecodeForDisplay(Text("IDS_MSG_SCRIPT_NOT_READ"));
        if (LogExperiment* log = LogExperiment::GetInstance())
            text.append(" ").append(platform::DecodeForDisplay(log->GetPath()));
        platform::GetPrompt().Show(platform::DecodeForDisplay(Text("IDS_WARNING")), text, platform::PromptButtons::Ok,
                                   platform::PromptIcon::Warning);
    }
    return true;
}

bool CQuilGenScriptDoc::MayLoseUnreadLines() {
    const std::vector<std::string> lost = m_script.GetLinesASaveWouldLose();
    if (!lost.empty()) {
        constexpr std::size_t shown = 10;
        std::string text = platform::DecodeForDisplay(Text("IDS_MSG_LINES_WOULD_BE_LOST"));
        for (std::size_t i = 0; i < lost.size() && i < shown; ++i) text.append("\n").append(ToDisplay(lost[i]));
        if (lost.size() > shown) text.append("\n(+").append(std::to_string(lost.size() - shown)).append(")");
        if (platform::GetPrompt().Show(platform::DecodeForDisplay(Text("IDS_WARNING")), text,
                                       platform::PromptButtons::YesNo,
                                       platform::PromptIcon::Warning) != platform::IDYES)
            return false;
    }
    return true;
}

bool CQuilGenScriptDoc::SaveScript(const std::string& path, int mode) {
    // The stamp goes in whatever the form showed.
    m_script.GetInformation()->SetDate(m_stamp.date.c_str());
    m_script.GetInformation()->SetVersion(m_stamp.version.c_str());
    const std::string previous = m_script.GetFilePath();
    if (!m_script.Save(path.c_str(), mode)) {
        // The script stays bound to the file it came from.
        m_script.SetFilePath(previous.c_str());
        return false;
    }
    // The new file holds everything, also what an incomplete read kept.
    m_readIncomplete = false;
    return true;
}
