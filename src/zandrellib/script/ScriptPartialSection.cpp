/*
 * Records the section at which a script read stopped, both as its raw file lines and as the lines
 * the model made of them, and later merges the model's current state over those raw lines for a
 * save. Keep runs after the failed read; Merge runs at save and picks MergeCommands for the event
 * section, else MergeRows. Both walk the raw lines in file order, so lines the model never took
 * survive the save.
 */
#include "ScriptPartialSection.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "AsciiCase.h"
#include "IniFile.h"
#include "Numbers.h"
#include "ScriptSectionCommands.h"
#include "ScriptSectionTrialData.h"

void ScriptPartialSection::Clear() {
    m_name.clear();
    m_read.clear();
    m_model.clear();
}

bool ScriptPartialSection::Is(const std::string& name) const {
    return !m_name.empty() && platform::EqualsNoCase(m_name, name);
}

void ScriptPartialSection::Keep(const std::string& path, const ScriptSectionCommands& commands) {
    Clear();
    if (!platform::IniFile::SectionExists(path, commands.GetName().c_str())) return;
    m_name = commands.GetName();
    m_read = scriptlines::Of(path, m_name);
    for (int i = 0; i < commands.GetCommandCount(); ++i) {
        const std::string text = commands.GetCommandText(i);
        // Only commands with writable text are recorded, under their source key, so the merge can
        // tell an untouched command from an edited one.
        if (scriptlines::Writable(text)) m_model.emplace_back(commands.GetCommandSourceKey(i), text);
    }
}

void ScriptPartialSection::Keep(const std::string& path, const ScriptSectionTrialData& rows) {
    Clear();
    if (!platform::IniFile::SectionExists(path, rows.GetName().c_str())) return;
    m_name = rows.GetName();
    m_read = scriptlines::Of(path, m_name);
    // Nothing known of what the model took: every line it writes over is
    // named before a save replaces it.
    if (!WrittenLines(rows, m_model)) m_model.clear();
}

// The lines a section's own write gives, found by writing a copy of it into a
// file of its own; the writes stay in memory.
bool ScriptPartialSection::WrittenLines(const ScriptSectionTrialData& rows, ScriptKeyLines& out) {
    out.clear();
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return false;
    std::string scratch = (folder / "script-section.XXXXXX").string();
    // mkstemp creates the file and fills in the XXXXXX of scratch in place; the descriptor is
    // closed because the section write and read-back go by path.
    const int fd = ::mkstemp(scratch.data());
    if (fd < 0) return false;
    ::close(fd);
    {
        ScriptSectionTrialData copy(rows);
        platform::IniFile::Draft draft(scratch);
        copy.Write(scratch.c_str());
        out = scriptlines::Of(scratch, copy.GetName());
    }
    std::filesystem::remove(scratch, error);
    return true;
}

bool ScriptPartialSection::Merge(const ScriptSectionCommands& commands, const ScriptSectionTrialData& rows,
                                 ScriptKeyLines& out, std::vector<std::string>* lost) const {
    out.clear();
    if (platform::EqualsNoCase(m_name, commands.GetName())) {
        MergeCommands(commands, out);
        return true;
    }
    return MergeRows(rows, out, lost);
}

void ScriptPartialSection::MergeCommands(const ScriptSectionCommands& commands, ScriptKeyLines& out) const {
    // Commands are kept by the key each came from; a command the editor
    // added takes a name no line of the section has.
    auto taken = [&](const std::string& name) {
        return scriptlines::Find(m_read, name) != nullptr || scriptlines::Find(out, name) != nullptr;
    };
    std::size_t r = 0;
    // The lines up to stop: those the read took for a command that is gone
    // go with it, the others stay.
    auto flushTo = [&](std::size_t stop) {
        for (; r < stop; ++r)
            if (!scriptlines::Find(m_model, m_read[r].first)) out.push_back(m_read[r]);
    };
    for (int i = 0; i < commands.GetCommandCount(); ++i) {
        const std::string text = commands.GetCommandText(i);
        if (!scriptlines::Writable(text)) continue;
        const std::string source = commands.GetCommandSourceKey(i);
        const auto* atLoad = source.empty() ? nullptr : scriptlines::Find(m_model, source);
        std::size_t at = m_read.size();
        // The search starts at r, so a command whose source line lies before a line already
        // emitted is treated as new; there is no search when the command had no source key known
        // at load.
        for (std::size_t k = r; atLoad && k < m_read.size(); ++k)
            if (platform::EqualsNoCase(m_read[k].first, source)) {
                at = k;
                break;
            }
        if (at < m_read.size()) {
            flushTo(at);
            // After flushTo(at), r equals at; an unchanged command keeps the value exactly as the
            // file held it, an edited one takes the new text.
            out.emplace_back(m_read[r].first, text == atLoad->second ? m_read[r].second : text);
            ++r;
            continue;
        }
        // A new command tries X plus ten times its 1-based position and steps by ten past any name
        // in the read lines or the output, e.g. the third command tries X30, then X40 if X30 is
        // taken.
        int number = (i + 1) * 10;
        while (taken(platform::FormatC("%s%d", "X", number))) number += 10;
        out.emplace_back(platform::FormatC("%s%d", "X", number), text);
    }
    flushTo(m_read.size());
}

bool ScriptPartialSection::MergeRows(const ScriptSectionTrialData& rows, ScriptKeyLines& out,
                                     std::vector<std::string>* lost) const {
    ScriptKeyLines model;
    if (!WrittenLines(rows, model)) return false;
    for (const auto& [key, value] : m_read) {
        const auto* atLoad = scriptlines::Find(m_model, key);
        const auto* now = scriptlines::Find(model, key);
        if (atLoad) {
            // A line the model had taken keeps its raw value unless the model's value changed
            // since load; when the model no longer writes the key, the line is dropped.
            if (now) out.emplace_back(key, now->second == atLoad->second ? value : now->second);
            continue;
        }
        // A line the model never took is replaced only when the model now writes a different value
        // under that key, and the old line is reported as lost.
        if (now && now->second != value) {
            if (lost) lost->push_back("[" + m_name + "] " + key + "=" + value);
            out.emplace_back(now->first, now->second);
            continue;
        }
        out.emplace_back(key, value);
    }
    for (std::size_t i = 0; i < model.size(); ++i) {
        if (scriptlines::Find(m_read, model[i].first)) continue;
        std::size_t at = 0;
        // Each new model line goes after the nearest earlier model line already in the output,
        // scanning back from i; with none found it goes first. E.g. model A, B, N with only A and
        // B read puts N right after B.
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
