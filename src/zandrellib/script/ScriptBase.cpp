#include "ScriptBase.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AsciiCase.h"
#include "IniFile.h"
#include "LibProfile.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "Numbers.h"

namespace {

// The process's file-creation mask, read where the system shows it: setting
// it to read it would race with other threads creating files.
mode_t CurrentUmask() {
    FILE* status = std::fopen("/proc/self/status", "r");
    mode_t mask = 022;
    if (!status) return mask;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        unsigned value = 0;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

// Copies a text into a record field of a fixed size.
std::string Cut(const std::string& text, std::size_t max) { return text.size() > max ? text.substr(0, max) : text; }

using KeyLines = std::vector<std::pair<std::string, std::string>>;

// Every key of a section of a file, in file order, with its value.
KeyLines LinesOf(const std::string& path, const std::string& section) {
    KeyLines lines;
    for (const std::string& key : platform::IniFile::GetKeyNames(path, section.c_str())) {
        std::string value;
        platform::IniFile::ReadString(path, section.c_str(), key.c_str(), value);
        lines.emplace_back(key, value);
    }
    return lines;
}

const std::pair<std::string, std::string>* FindLine(const KeyLines& lines, const std::string& key) {
    for (const auto& line : lines)
        if (platform::EqualsNoCase(line.first, key)) return &line;
    return nullptr;
}

// A value a key write puts into the file (an empty one, or a bare "<>",
// writes nothing).
bool Writable(const std::string& value) { return !value.empty() && value != "<>"; }

// One line of a script file as the INI layer reads it: its bytes without the
// line end (a LF, with the CR before it), and what it is.
struct RawLine {
    std::string text;
    std::string eol;  // as found: "", "\n" or "\r\n"
    enum class Kind { Other, Comment, Head, Key } kind = Kind::Other;
    std::string name;  // section or key name, trimmed
};

std::string TrimBlanks(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return text.substr(b, e - b);
}

std::vector<RawLine> SplitLines(const std::string& content) {
    std::vector<RawLine> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t nl = content.find('\n', pos);
        std::size_t stop = nl == std::string::npos ? content.size() : nl;
        const std::size_t next = nl == std::string::npos ? content.size() : nl + 1;
        if (nl != std::string::npos && stop > pos && content[stop - 1] == '\r') --stop;
        RawLine line;
        line.text = content.substr(pos, stop - pos);
        line.eol = content.substr(stop, next - stop);
        if (pos == 0 && line.text.compare(0, 3, "\xEF\xBB\xBF") == 0) line.text.erase(0, 3);
        const std::string trimmed = TrimBlanks(line.text);
        if (!trimmed.empty() && trimmed[0] == '[') {
            const std::size_t close = trimmed.find(']');
            line.kind = RawLine::Kind::Head;
            line.name = TrimBlanks(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        } else if (!trimmed.empty() && trimmed[0] == ';') {
            line.kind = RawLine::Kind::Comment;
        } else {
            const std::size_t eq = trimmed.find('=');
            if (eq != std::string::npos) {
                line.name = TrimBlanks(trimmed.substr(0, eq));
                if (!line.name.empty()) line.kind = RawLine::Kind::Key;
            }
        }
        lines.push_back(std::move(line));
        pos = next;
    }
    return lines;
}

bool ReadBytes(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
    return !in.bad();
}

}  // namespace

ScriptBase::ScriptBase() {
    m_strings = LibResourceString::GetInstance();
    m_log = LogExperiment::GetInstance();
    ScriptBase::Reset();
}

ScriptBase::~ScriptBase() { ScriptBase::ClearSections(); }

void ScriptBase::Reset() {
    m_ok = false;
    m_currentGroup = 1;
    m_commonPresent = false;
    ScriptBase::ClearSections();
    m_groups.clear();
    m_groupNumbers.clear();
    m_keptSections.clear();
    m_keptInformation.clear();
    m_comments.clear();
    m_partialName.clear();
    m_partialRead.clear();
    m_partialModel.clear();
}

void ScriptBase::ClearSections() {
    m_information.Reset();
    m_trialData.Reset();
    m_events.Reset();
    m_extra.Reset();
    m_settings.Reset();
}

void ScriptBase::SetFilePath(const char* path) { m_path = path ? path : ""; }

bool ScriptBase::Open(const char* path, int group, bool allGroups) {
    Reset();
    m_ok = true;
    m_path = path ? path : "";
    LibProfile file;
    if (!file.Open(m_path.c_str(), LibProfile::MODE_READ)) {
        ErrorBox(Text("IDS_EXPERIMENT_CANCELED").c_str(), "%s %s", Text("IDS_CANNOT_READ_FILE").c_str(),
                 m_path.c_str());
        m_ok = false;
        return false;
    }
    m_currentGroup = group;
    if (!Load(allGroups)) m_ok = false;
    return m_ok;
}

// A required section read: a head without keys is an empty section, as the
// editor writes one that holds nothing yet, and reads with nothing in it.
bool ScriptBase::ReadRequired(ScriptSectionBase& section, const char* path) {
    if (section.Read(path) > 0) return true;
    return section.IsPresent(path) && platform::IniFile::GetKeyNames(path, section.GetName().c_str()).empty();
}

bool ScriptBase::Load(bool allGroups) {
    if (allGroups) return LoadAllGroups();
    const char* path = m_path.c_str();
    if (!ReadRequired(m_information, path)) return false;
    if (!ReadRequired(m_trialData, path)) return false;
    m_settings.SetGroupNumber(m_currentGroup);
    if (!m_settings.ReadGroupChecked(path, m_trialData.GetRowCount())) return false;
    const std::string commands = m_settings.GetTrialCommandsSection();
    if (!commands.empty()) m_events.SetName(commands.c_str());
    for (int i = 0; i < m_settings.GetBreakCount(); ++i)
        if (!ReadCommandSection(m_settings.GetBreakSection(i).c_str())) return false;
    return ReadRequired(m_events, path);
}

bool ScriptBase::LoadAllGroups() {
    Reset();
    const char* path = m_path.c_str();
    // The read stops at the first section that fails; that section keeps
    // what was read of it, and the sections it never reached are kept as they
    // are in the file, so a save loses none of them.
    bool trialDataReached = false;
    bool eventsReached = false;
    ScriptSectionBase* failing = nullptr;
    bool ok = ReadRequired(m_information, path);
    if (ok) {
        trialDataReached = true;
        ok = ReadRequired(m_trialData, path);
        if (!ok) failing = &m_trialData;
    }
    if (ok) {
        const int rows = m_trialData.GetRowCount();
        for (int i = 0;; ++i) {
            m_settings.Reset();
            m_settings.SetGroupNumber(i);
            const int r = m_settings.ReadGroup(path, rows, i);
            if (r == 0) break;
            if (r == 1) {
                m_groups.push_back(m_settings);
                m_groupNumbers.push_back(i);
                if (i == 0) m_commonPresent = true;
            }
        }
        m_settings.Reset();
        eventsReached = true;
        ok = ReadRequired(m_events, path);
        if (!ok) failing = &m_events;
    }
    KeepUnloadedSections(trialDataReached, eventsReached);
    if (failing) KeepPartialSection(*failing);
    ReadComments();
    return ok;
}

void ScriptBase::KeepUnloadedSections(bool trialDataReached, bool eventsReached) {
    m_keptSections.clear();
    m_keptInformation.clear();
    const std::string path = m_path;
    auto linesOf = [&](const std::string& section) { return LinesOf(path, section); };
    for (const std::string& section : platform::IniFile::GetSectionNames(path)) {
        if (platform::EqualsNoCase(section, "INFORMATION")) {
            static const char* const edited[] = {"TITLE", "REM", "AUTHOR", "DATE", "PURPOSE", "VERSION"};
            for (auto& line : linesOf(section)) {
                bool known = false;
                for (const char* key : edited) known = known || platform::EqualsNoCase(line.first, key);
                if (!known && !line.second.empty()) m_keptInformation.push_back(line);
            }
            continue;
        }
        if (trialDataReached && platform::EqualsNoCase(section, "TRIAL_DATA")) continue;
        if (eventsReached && platform::EqualsNoCase(section, m_events.GetName())) continue;
        bool loaded = false;
        for (const ScriptSectionSettings& group : m_groups)
            loaded = loaded || platform::EqualsNoCase(section, group.GetName());
        if (loaded) continue;
        m_keptSections.emplace_back(section, linesOf(section));
    }
}

void ScriptBase::KeepPartialSection(ScriptSectionBase& section) {
    if (!platform::IniFile::SectionExists(m_path, section.GetName().c_str())) return;
    m_partialName = section.GetName();
    m_partialRead = LinesOf(m_path, m_partialName);
    if (&section == &m_events) {
        for (int i = 0; i < m_events.GetCommandCount(); ++i) {
            const std::string text = m_events.GetCommandText(i);
            if (Writable(text)) m_partialModel.emplace_back(m_events.GetCommandSourceKey(i), text);
        }
    } else if (!WrittenLines(m_trialData, m_partialModel)) {
        // Nothing known of what the model took: every line it writes over
        // is named before a save replaces it.
        m_partialModel.clear();
    }
}

// The lines a section's own write gives, found by writing a copy of it into a
// file of its own.
bool ScriptBase::WrittenLines(const ScriptSectionTrialData& section, Lines& out) {
    out.clear();
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return false;
    std::string scratch = (folder / "script-section.XXXXXX").string();
    const int fd = ::mkstemp(scratch.data());
    if (fd < 0) return false;
    ::close(fd);
    {
        ScriptSectionTrialData copy(section);
        platform::IniFile::Batch batch(scratch);
        copy.Write(scratch.c_str());
        out = LinesOf(scratch, copy.GetName());
    }
    std::filesystem::remove(scratch, error);
    return true;
}

// The lines of the section the read stopped at, as a save writes them. Lines
// as read come back in their order; a line the editor changed takes its new
// value; a line the editor removed (one the read had taken) goes; a line the
// editor added comes after the line it follows in the model. A line the read
// never took stays, unless the editor made one of the same key: lost names it.
bool ScriptBase::MergePartial(Lines& out, std::vector<std::string>* lost) const {
    out.clear();
    if (platform::EqualsNoCase(m_partialName, m_events.GetName())) {
        // Commands are kept by the key each came from; a command the editor
        // added takes a name no line of the section has.
        auto taken = [&](const std::string& name) {
            return FindLine(m_partialRead, name) != nullptr || FindLine(out, name) != nullptr;
        };
        std::size_t r = 0;
        // The lines up to stop: those the read took for a command that is
        // gone go with it, the others stay.
        auto flushTo = [&](std::size_t stop) {
            for (; r < stop; ++r)
                if (!FindLine(m_partialModel, m_partialRead[r].first)) out.push_back(m_partialRead[r]);
        };
        for (int i = 0; i < m_events.GetCommandCount(); ++i) {
            const std::string text = m_events.GetCommandText(i);
            if (!Writable(text)) continue;
            const std::string source = m_events.GetCommandSourceKey(i);
            const auto* atLoad = source.empty() ? nullptr : FindLine(m_partialModel, source);
            std::size_t at = m_partialRead.size();
            for (std::size_t k = r; atLoad && k < m_partialRead.size(); ++k)
                if (platform::EqualsNoCase(m_partialRead[k].first, source)) {
                    at = k;
                    break;
                }
            if (at < m_partialRead.size()) {
                flushTo(at);
                out.emplace_back(m_partialRead[r].first, text == atLoad->second ? m_partialRead[r].second : text);
                ++r;
                continue;
            }
            int number = (i + 1) * 10;
            while (taken(platform::FormatC("%s%d", "X", number))) number += 10;
            out.emplace_back(platform::FormatC("%s%d", "X", number), text);
        }
        flushTo(m_partialRead.size());
        return true;
    }
    Lines model;
    if (!WrittenLines(m_trialData, model)) return false;
    for (const auto& [key, value] : m_partialRead) {
        const auto* atLoad = FindLine(m_partialModel, key);
        const auto* now = FindLine(model, key);
        if (atLoad) {
            if (now) out.emplace_back(key, now->second == atLoad->second ? value : now->second);
            continue;
        }
        if (now && now->second != value) {
            if (lost) lost->push_back("[" + m_partialName + "] " + key + "=" + value);
            out.emplace_back(now->first, now->second);
            continue;
        }
        out.emplace_back(key, value);
    }
    for (std::size_t i = 0; i < model.size(); ++i) {
        if (FindLine(m_partialRead, model[i].first)) continue;
        std::size_t at = 0;
        for (std::size_t j = i; j-- > 0;) {
            auto it = std::find_if(out.begin(), out.end(), [&](const auto& line) {
                return platform::EqualsNoCase(line.first, model[j].first);
            });
            if (it != out.end()) {
                at = static_cast<std::size_t>(it - out.begin()) + 1;
                break;
            }
        }
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), model[i]);
    }
    return true;
}

std::vector<std::string> ScriptBase::GetLinesASaveWouldLose() const {
    std::vector<std::string> lost;
    if (m_partialName.empty()) return lost;
    Lines merged;
    MergePartial(merged, &lost);
    return lost;
}

void ScriptBase::ReadComments() {
    m_comments.clear();
    std::string content;
    if (!ReadBytes(m_path, content)) return;
    Comment pending;
    std::string section;
    bool inSection = false;
    for (const RawLine& line : SplitLines(content)) {
        if (line.kind == RawLine::Kind::Comment) {
            pending.lines.push_back(line.text);
            continue;
        }
        if (line.kind == RawLine::Kind::Head) {
            section = line.name;
            if (!pending.lines.empty()) {
                // Notes above the first section belong to the file.
                pending.at = inSection ? Comment::At::Head : Comment::At::Top;
                pending.section = section;
                m_comments.push_back(std::move(pending));
                pending = Comment();
            }
            inSection = true;
            continue;
        }
        if (line.kind == RawLine::Kind::Key && inSection && !pending.lines.empty()) {
            pending.at = Comment::At::Key;
            pending.section = section;
            pending.key = line.name;
            m_comments.push_back(std::move(pending));
            pending = Comment();
        }
    }
    if (!pending.lines.empty()) {
        pending.at = inSection ? Comment::At::End : Comment::At::Top;
        m_comments.push_back(std::move(pending));
    }
}

std::string ScriptBase::WrittenKeyOf(const std::string& section, const std::string& key) const {
    // The event section is written under new names (X10, X20, ...) unless it
    // is written back as read.
    if (!platform::EqualsNoCase(section, m_events.GetName()) || platform::EqualsNoCase(section, m_partialName))
        return key;
    // A section the read never reached is written back under its own names.
    for (const auto& kept : m_keptSections)
        if (platform::EqualsNoCase(kept.first, section) && m_events.GetCommandCount() == 0) return key;
    if (platform::EqualsNoCase(key, "TITLE") || platform::EqualsNoCase(key, "REM")) return key;
    for (int i = 0; i < m_events.GetCommandCount(); ++i)
        if (platform::EqualsNoCase(m_events.GetCommandSourceKey(i), key))
            return platform::FormatC("%s%d", "X", (i + 1) * 10);
    return "";
}

// Puts the comments read with the script back into a file the save wrote:
// each before the head or key it stood before; one whose key is gone at the
// end of its section, one whose section is gone at the end of the file.
bool ScriptBase::PlaceComments(const std::string& file) const {
    if (m_comments.empty()) return true;
    std::string content;
    if (!ReadBytes(file, content)) return false;
    std::vector<RawLine> lines = SplitLines(content);
    // Where each comment goes: before line i, or at the end (lines.size()).
    std::vector<std::size_t> before(m_comments.size(), lines.size());
    std::vector<std::string> sectionOf(lines.size());
    std::string section;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == RawLine::Kind::Head) section = lines[i].name;
        sectionOf[i] = section;
    }
    auto headOf = [&](const std::string& name) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == RawLine::Kind::Head && platform::EqualsNoCase(lines[i].name, name)) return i;
        return lines.size();
    };
    auto endOf = [&](const std::string& name) {
        std::size_t i = headOf(name);
        if (i == lines.size()) return i;
        for (++i; i < lines.size() && lines[i].kind != RawLine::Kind::Head; ++i) {
        }
        return i;
    };
    for (std::size_t c = 0; c < m_comments.size(); ++c) {
        const Comment& comment = m_comments[c];
        switch (comment.at) {
            case Comment::At::Top:
                before[c] = 0;
                break;
            case Comment::At::Head:
                before[c] = headOf(comment.section);
                break;
            case Comment::At::Key: {
                const std::string key = WrittenKeyOf(comment.section, comment.key);
                const std::size_t head = headOf(comment.section);
                std::size_t at = endOf(comment.section);
                for (std::size_t i = head; !key.empty() && i < at; ++i)
                    if (lines[i].kind == RawLine::Kind::Key && platform::EqualsNoCase(lines[i].name, key)) {
                        at = i;
                        break;
                    }
                before[c] = at;
                break;
            }
            case Comment::At::End:
                break;
        }
    }
    std::string out;
    out.reserve(content.size());
    // A comment written after a last line without its end would join it.
    if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = "\r\n";
    auto emit = [&](std::size_t position) {
        for (std::size_t c = 0; c < m_comments.size(); ++c)
            if (before[c] == position)
                for (const std::string& text : m_comments[c].lines) out.append(text).append("\r\n");
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        emit(i);
        out.append(lines[i].text).append(lines[i].eol);
    }
    emit(lines.size());
    std::ofstream file_out(file, std::ios::binary | std::ios::trunc);
    file_out << out;
    file_out.close();
    return static_cast<bool>(file_out);
}

int ScriptBase::GetGroupNumber(int index) const {
    if (index < 0 || index >= GetGroupCount()) return -1;
    if (index == 0 && m_commonPresent) return 0;
    // Groups read from the file keep their number; a group made in the editor
    // takes the number after the highest one before it.
    int number = 0;
    for (int i = 0; i <= index; ++i) {
        const int stored = m_groupNumbers[static_cast<std::size_t>(i)];
        if (i == 0 && m_commonPresent) {
            number = 0;
            continue;
        }
        number = stored > number ? stored : number + 1;
    }
    return number;
}

bool ScriptBase::Save(const char* path, int mode) {
    m_path = path ? path : "";
    auto fail = [&]() {
        ErrorBox(Text("IDS_WARNING").c_str(), "%s %s", Text("IDS_CANNOT_SAVE_FILE").c_str(), m_path.c_str());
        m_ok = false;
        return false;
    };
    // Every key of the script goes into one batch, saved as one file write:
    // a save costs one rewrite of the file, not one per key. The file is made
    // first, as the first key written used to make it.
    auto writeAll = [&](const std::string& file) {
        if (!std::filesystem::exists(file)) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) return false;
            ::close(fd);
        }
        platform::IniFile::Batch batch(file);
        const bool written = WriteAll(file.c_str());
        return batch.Commit() && written;
    };
    if (mode != LibProfile::MODE_ERASE) {
        LibProfile file;
        if (!file.Open(m_path.c_str(), mode)) return fail();
        if (!writeAll(m_path)) return fail();
        m_ok = true;
        return true;
    }
    // The new content is built beside the target and renamed over it: a save
    // that fails half way leaves the old script untouched. A script reached
    // through a symbolic link is written where the link points, so the link
    // stays; the file keeps its permissions.
    LibProfile target;
    if (!target.Open(m_path.c_str(), LibProfile::MODE_CREATE)) return fail();
    std::string real = m_path;
    {
        std::error_code error;
        const std::filesystem::path resolved = std::filesystem::canonical(m_path, error);
        if (!error) real = resolved.string();
    }
    struct stat old {};
    const bool existed = ::stat(real.c_str(), &old) == 0;
    const std::filesystem::path realPath(real);
    const std::string pattern = std::string(".").append(realPath.filename().string()).append(".XXXXXX");
    std::string temp = (realPath.parent_path() / pattern).string();
    if (realPath.parent_path().empty()) temp = pattern;
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail();
    ::close(fd);
    auto removeTemp = [&] {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
    };
    LibProfile file;
    if (!file.Open(temp.c_str(), LibProfile::MODE_ERASE) || !writeAll(temp) || !PlaceComments(temp)) {
        removeTemp();
        return fail();
    }
    const mode_t permissions = existed ? (old.st_mode & 07777) : static_cast<mode_t>(0666 & ~CurrentUmask());
    if (::chmod(temp.c_str(), permissions) != 0) {
        removeTemp();
        return fail();
    }
    if (::rename(temp.c_str(), real.c_str()) != 0) {
        removeTemp();
        return fail();
    }
    m_ok = true;
    return true;
}

bool ScriptBase::WriteAll(const char* file) {
    bool ok = true;
    ok = m_information.Write(file) && ok;
    if (!m_keptInformation.empty()) {
        LibProfile profile;
        ok = profile.Open(file, LibProfile::MODE_CREATE) && ok;
        for (const auto& [key, value] : m_keptInformation)
            ok = profile.WriteString("INFORMATION", key.c_str(), value.c_str()) && ok;
    }
    ok = platform::IniFile::EnsureSection(file, "INFORMATION") && ok;
    // A section the read never reached is kept whole in the file while the
    // model holds nothing for it.
    auto keptWhole = [&](const std::string& name) {
        for (const auto& kept : m_keptSections)
            if (platform::EqualsNoCase(kept.first, name)) return true;
        return false;
    };
    std::vector<std::string> written = {"INFORMATION"};
    // The section the read stopped at goes back line for line.
    auto writePartial = [&]() {
        Lines lines;
        if (!MergePartial(lines, nullptr)) {
            ok = false;
            return;
        }
        LibProfile profile;
        ok = profile.Open(file, LibProfile::MODE_CREATE) && ok;
        for (const auto& [key, value] : lines)
            ok = profile.WriteString(m_partialName.c_str(), key.c_str(), value.c_str()) && ok;
        ok = platform::IniFile::EnsureSection(file, m_partialName.c_str()) && ok;
    };
    const bool trialDataKept =
        keptWhole("TRIAL_DATA") && m_trialData.GetRowCount() == 0 && m_trialData.GetColumnCount() == 0;
    if (platform::EqualsNoCase(m_partialName, "TRIAL_DATA")) {
        writePartial();
        written.push_back("TRIAL_DATA");
    } else if (!trialDataKept) {
        ok = m_trialData.Write(file) && ok;
        ok = platform::IniFile::EnsureSection(file, "TRIAL_DATA") && ok;
        written.push_back("TRIAL_DATA");
    } else {
        WriteKept(file, "TRIAL_DATA", ok);
    }
    const bool eventsKept = keptWhole(m_events.GetName()) && m_events.GetCommandCount() == 0;
    if (!m_partialName.empty() && platform::EqualsNoCase(m_partialName, m_events.GetName())) {
        writePartial();
    } else if (!eventsKept) {
        ok = m_events.Write(file) && ok;
        ok = platform::IniFile::EnsureSection(file, m_events.GetName().c_str()) && ok;
    } else {
        WriteKept(file, m_events.GetName(), ok);
    }
    written.push_back(m_events.GetName());
    for (int i = 0; i < GetGroupCount(); ++i) {
        const int number = GetGroupNumber(i);
        m_settings = m_groups[static_cast<std::size_t>(i)];
        m_settings.SetGroupNumber(number);
        m_settings.Write(file);
        // Keys with nothing to write are no failure of the save; a refused
        // write is.
        if (m_settings.LastWriteFailed()) ok = false;
        // A group keeps its head even with nothing in it: the groups after it
        // stay groups when the file is read again.
        ok = platform::IniFile::EnsureSection(file, m_settings.GetName().c_str()) && ok;
        written.push_back(m_settings.GetName());
    }
    LibProfile profile;
    const bool open = profile.Open(file, LibProfile::MODE_CREATE);
    for (const auto& kept : m_keptSections) {
        bool taken = false;
        for (const std::string& name : written) taken = taken || platform::EqualsNoCase(name, kept.first);
        if (taken) continue;
        ok = open && ok;
        WriteKept(file, kept.first, ok);
    }
    // The written file must exist even when the script held nothing.
    ok = ok && std::filesystem::exists(file);
    return ok;
}

void ScriptBase::WriteKept(const char* file, const std::string& section, bool& ok) {
    for (const auto& [name, lines] : m_keptSections) {
        if (!platform::EqualsNoCase(name, section)) continue;
        if (lines.empty()) {
            ok = platform::IniFile::EnsureSection(file, name.c_str()) && ok;
            return;
        }
        LibProfile profile;
        ok = profile.Open(file, LibProfile::MODE_CREATE) && ok;
        for (const auto& [key, value] : lines) ok = profile.WriteString(name.c_str(), key.c_str(), value.c_str()) && ok;
        return;
    }
}

// ---- Settings groups ------------------------------------------------------

bool ScriptBase::RetrieveGroup(int index) {
    if (index < 0 || index >= GetGroupCount()) return false;
    m_settings = m_groups[static_cast<std::size_t>(index)];
    return true;
}

void ScriptBase::StoreGroup(int index) {
    if (index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    if (m_groups.size() <= i) {
        m_groups.resize(i + 1);
        m_groupNumbers.resize(i + 1, -1);
    }
    m_groups[i] = m_settings;
    m_settings.Reset();
    m_currentGroup = index;
}

void ScriptBase::AppendGroup(int group) {
    m_groups.push_back(m_settings);
    m_groupNumbers.push_back(-1);
    m_settings.Reset();
    m_currentGroup = group;
}

bool ScriptBase::InsertGroup(int index) {
    if (index < 0 || index > GetGroupCount()) return false;
    m_groups.insert(m_groups.begin() + index, m_settings);
    m_groupNumbers.insert(m_groupNumbers.begin() + index, -1);
    m_currentGroup = index;
    return true;
}

void ScriptBase::RemoveGroup(int index) {
    if (index < 0 || index >= GetGroupCount()) return;
    const int removed = GetGroupNumber(index);
    m_groups.erase(m_groups.begin() + index);
    m_groupNumbers.erase(m_groupNumbers.begin() + index);
    // The groups after a removed group move up one number, as the editor
    // shows them.
    if (removed >= 1)
        for (int& number : m_groupNumbers)
            if (number > removed) --number;
}

// ---- Trial data -------------------------------------------------------------

int ScriptBase::HasTrialDataKey(const char* key) const { return m_trialData.HasKey(m_path.c_str(), key); }
std::string ScriptBase::GetTrialDataRem() const { return m_trialData.GetRem(); }
void ScriptBase::SetTrialDataRem(const char* text) { m_trialData.SetRem(text); }
int ScriptBase::GetTrialDataRowCount() const { return m_trialData.GetRowCount(); }
int ScriptBase::GetTrialDataColumnCount() const { return m_trialData.GetColumnCount(); }
std::string ScriptBase::GetTrialDataCell(int column, int row) const { return m_trialData.GetCell(column, row); }
void ScriptBase::SetTrialDataCell(int column, int row, const char* text) { m_trialData.SetCell(column, row, text); }
int ScriptBase::GetTrialDataFieldCount() const { return m_trialData.GetFieldCount(); }
std::string ScriptBase::GetTrialDataFieldName(int i) const { return m_trialData.GetFieldName(i); }
void ScriptBase::SetTrialDataFieldName(int i, const char* name) { m_trialData.SetFieldName(i, name); }
void ScriptBase::ResetTrialData() { m_trialData.Reset(); }

// ---- Trial commands -----------------------------------------------------------

std::string ScriptBase::GetEventFirstParam(int index, int trial) {
    std::string text;
    m_events.GetCommandFirstParam(text, index);
    std::string resolved = text;
    return ResolveTrialField(resolved, trial) ? resolved : text;
}

std::string ScriptBase::GetEventParamByName(const char* name, int index, int trial) {
    std::string text;
    m_events.GetCommandParamByName(text, name, index);
    std::string resolved = text;
    return ResolveTrialField(resolved, trial) ? resolved : text;
}

int ScriptBase::GetEventCommandCount() const { return m_events.GetCommandCount(); }
int ScriptBase::GetEventCommandId(int index) const { return m_events.GetCommandId(index); }
std::string ScriptBase::GetEventText(int index) const { return m_events.GetCommandText(index); }

bool ScriptBase::ReadCommandSection(const char* name) {
    if (!name || !*name) return false;
    m_extra.SetName(name);
    return m_extra.Read(m_path.c_str()) > 0;
}

// ---- Settings in use -----------------------------------------------------------

std::string ScriptBase::GetCorrectResponse(int, int) { return std::string(); }

std::string ScriptBase::GetInstructionFile() const {
    std::string file;
    if (m_settings.GetInstructionFormatKey()->GetFile(file)) return file;
    // Scripts written on Windows name their folders with backslashes.
    std::string name = m_path;
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    return name + ".txt";
}

std::string ScriptBase::GetFinalMessageFile() const {
    std::string file;
    m_settings.GetFinalMessageFormatKey()->GetFile(file);
    return file;
}

namespace {

// Each field comes from the first key that sets it.
void TakeText(DISPLAY_FORMAT* out, std::initializer_list<const ScriptKeyDisplayFmt*> keys) {
    for (const ScriptKeyDisplayFmt* k : keys) {
        std::string font;
        if (k->GetFont(font)) {
            out->font = Cut(font, 63);
            break;
        }
    }
    for (const ScriptKeyDisplayFmt* k : keys)
        if (k->GetSize(out->size)) break;
    for (const ScriptKeyDisplayFmt* k : keys)
        if (k->GetTxtColor(out->txtColor)) break;
    for (const ScriptKeyDisplayFmt* k : keys)
        if (k->GetPosition(out->position)) break;
}

void TakeBackground(DISPLAY_FORMAT* out, std::initializer_list<const ScriptKeyDisplayFmt*> keys) {
    for (const ScriptKeyDisplayFmt* k : keys)
        if (k->GetBkColor(out->bkColor)) break;
}

void Defaults(DISPLAY_FORMAT* out, bool text) {
    *out = DISPLAY_FORMAT();
    out->txtColor = text ? 0xFFFFFF : 0;
    out->bkColor = 0;
    out->position = POS_HCENTER + POS_VCENTER;
    out->source = SOURCE_NONE;
}

}  // namespace

void ScriptBase::GetInstructionDisplay(DISPLAY_FORMAT* out) const {
    if (!out) return;
    Defaults(out, true);
    const auto* ins = m_settings.GetInstructionFormatKey();
    const auto* txt = m_settings.GetTextFormatKey();
    const auto* img = m_settings.GetImageFormatKey();
    std::string file;
    if (ins->GetFile(file)) out->file = Cut(file, 255);
    TakeText(out, {ins, txt});
    TakeBackground(out, {ins, img, txt});
    ins->GetSource(out->source);
}

void ScriptBase::GetTextDisplay(DISPLAY_FORMAT* out) const {
    if (!out) return;
    Defaults(out, true);
    const auto* ins = m_settings.GetInstructionFormatKey();
    const auto* txt = m_settings.GetTextFormatKey();
    TakeText(out, {txt, ins});
    TakeBackground(out, {txt, ins});
    txt->GetSource(out->source);
}

void ScriptBase::GetImageDisplay(DISPLAY_FORMAT* out) const {
    if (!out) return;
    Defaults(out, false);
    const auto* ins = m_settings.GetInstructionFormatKey();
    const auto* txt = m_settings.GetTextFormatKey();
    const auto* img = m_settings.GetImageFormatKey();
    for (const ScriptKeyDisplayFmt* k : {img, txt, ins})
        if (k->GetPosition(out->position)) break;
    TakeBackground(out, {img, txt, ins});
    img->GetSource(out->source);
}

void ScriptBase::GetFinalMessageDisplay(DISPLAY_FORMAT* out) const {
    if (!out) return;
    Defaults(out, true);
    const auto* fin = m_settings.GetFinalMessageFormatKey();
    const auto* ins = m_settings.GetInstructionFormatKey();
    const auto* txt = m_settings.GetTextFormatKey();
    std::string file;
    if (fin->GetFile(file)) out->file = Cut(file, 255);
    TakeText(out, {fin, ins, txt});
    TakeBackground(out, {fin, ins, txt});
    fin->GetSource(out->source);
}

COLORREF ScriptBase::GetImageBkColor() const {
    COLORREF color = 0;
    for (const ScriptKeyDisplayFmt* k :
         {m_settings.GetImageFormatKey(), m_settings.GetTextFormatKey(), m_settings.GetInstructionFormatKey()})
        if (k->GetBkColor(color)) return color;
    return 0;
}

void ScriptBase::SetInstructionFormat(const char* file, int position, COLORREF bkColor, COLORREF txtColor,
                                      const char* font, int size, int source) {
    m_settings.SetInstructionFormat(file, position, bkColor, txtColor, font, size, source);
}

void ScriptBase::SetFinalMessageFormat(const char* file, int position, COLORREF bkColor, COLORREF txtColor,
                                       const char* font, int size, int source) {
    m_settings.SetFinalMessageFormat(file, position, bkColor, txtColor, font, size, source);
}

void ScriptBase::SetTextFormat(int position, COLORREF bkColor, COLORREF txtColor, const char* font, int size,
                               int source) {
    m_settings.SetTextFormat(position, bkColor, txtColor, font, size, source);
}

void ScriptBase::SetImageFormat(int position, COLORREF bkColor, int source) {
    m_settings.SetImageFormat(position, bkColor, source);
}

int ScriptBase::GetTrialNumber(int position, bool training) const {
    const int number = training ? m_settings.GetTrainingOrderAt(position) : m_settings.GetTrialOrderAt(position);
    return number > m_trialData.GetRowCount() ? -1 : number;
}

std::string ScriptBase::GetResponseField(int i, int trial) {
    std::string text = m_settings.GetResponseFormatField(i);
    return ResolveTrialField(text, trial) ? text : std::string();
}

namespace {

std::string ResolvedOrRaw(ScriptBase& script, std::string text, int trial) {
    std::string resolved = text;
    return script.ResolveTrialField(resolved, trial) ? resolved : text;
}

}  // namespace

std::string ScriptBase::GetSoundFeedback(int listFlag, int i, int trial) {
    return ResolvedOrRaw(*this, GetSoundFeedbackRaw(listFlag, i), trial);
}

std::string ScriptBase::GetDisplayFeedback(int listFlag, int i, int trial) {
    return ResolvedOrRaw(*this, GetDisplayFeedbackRaw(listFlag, i), trial);
}

std::string ScriptBase::GetTextFeedback(int listFlag, int i, int trial) {
    return ResolvedOrRaw(*this, GetTextFeedbackRaw(listFlag, i), trial);
}

std::string ScriptBase::GetSoundFeedbackRaw(int listFlag, int i) const {
    return m_settings.GetSoundFeedbackItem(i, listFlag);
}
std::string ScriptBase::GetDisplayFeedbackRaw(int listFlag, int i) const {
    return m_settings.GetDisplayFeedbackItem(i, listFlag);
}
std::string ScriptBase::GetTextFeedbackRaw(int listFlag, int i) const {
    return m_settings.GetTextFeedbackItem(i, listFlag);
}

int ScriptBase::SettingsKeyExists(const char* key) const { return m_settings.HasKey(m_path.c_str(), key); }

// ---- References and messages ---------------------------------------------------

bool ScriptBase::ResolveTrialField(std::string& text, int trial) {
    if (text.find('#') == std::string::npos) return true;
    return m_trialData.ResolveFieldRef(text, trial);
}

void ScriptBase::Log(const char* format, ...) const {
    if (!m_log) return;
    va_list args;
    va_start(args, format);
    const std::string text = platform::FormatV(2047, format, args);
    va_end(args);
    m_log->Write("%s", text.c_str());
}

void ScriptBase::ErrorBox(const char* caption, const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const std::string text = platform::FormatV(2047, format, args);
    va_end(args);
    if (!m_log) return;
    LogExperiment::ShowError(caption, "%s", text.c_str());
}

std::string ScriptBase::Text(const char* idsKey) const {
    if (!m_strings) return std::string("@") + idsKey + "@";
    return m_strings->GetString(idsKey);
}
