#include "ScriptBase.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

#include "AsciiCase.h"
#include "IniFile.h"
#include "IniLine.h"
#include "LibProfile.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "Numbers.h"

namespace {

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

}  // namespace

bool ScriptBase::ReadFileBytes(const std::string& path, std::string& out) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
    return !in.bad();
}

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
// file of its own; the writes stay in memory.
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
        platform::IniFile::Draft draft(scratch);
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
    if (!ReadFileBytes(m_path, content)) return;
    Comment pending;
    std::string section;
    bool inSection = false;
    bool first = true;
    for (const platform::IniLine& line : platform::SplitIniLines(content)) {
        const bool firstLine = first;
        first = false;
        if (line.kind == platform::IniLine::Kind::Comment) {
            pending.lines.emplace_back(line.Body(firstLine));
            continue;
        }
        if (line.kind == platform::IniLine::Kind::Section) {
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
        if (line.kind == platform::IniLine::Kind::Key && inSection && !pending.lines.empty()) {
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
