/*
 * Reads and writes the subject and script lists of a configuration file through an INI layer:
 * LibProfile reads keys and values, and IniFile writes them. A subject is stored as a bracketed
 * field list, which SubjectValue builds and SplitFields takes apart; a script is stored as a
 * numbered triple of keys. Save checks every value before writing anything, then rewrites both
 * sections inside one IniFile batch, and makes an empty file when nothing was written.
 */
#include "ScgFile.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "IniFile.h"
#include "LibPath.h"
#include "LibProfile.h"

namespace {

constexpr const char* kSubjects = "SUBJECTS";
constexpr const char* kScripts = "SCRIPTS";
constexpr const char* kPath = "PATH";
constexpr const char* kScriptPrefix = "Script";
// Length of kScriptPrefix; ReadScripts takes a key's suffix from this offset, so the two must
// agree.
constexpr size_t kScriptPrefixLength = 6;

// Compares the first six characters, folding ASCII letters only, so "SCRIPT2" and "script2" both
// match; a key shorter than six never does.
bool StartsWithScript(const std::string& name) {
    if (name.size() < kScriptPrefixLength) return false;
    for (size_t i = 0; i < kScriptPrefixLength; ++i) {
        char a = name[i], b = kScriptPrefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// What the INI layer cannot write back as it was read: a LF ends the line
// and a NUL cuts the text short. A lone CR is kept, as it was read, so a file
// holding one can still be saved.
bool HoldsBreak(const std::string& text) { return text.find_first_of(std::string("\n\0", 2)) != std::string::npos; }

// lstat counts a symbolic link as present even when its target is missing.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// Example: "[A1][g] x [Ann" gives "A1", "g" and "Ann"; a value with no '[' gives none.
std::vector<std::string> ScgFile::SplitFields(const std::string& value) {
    std::vector<std::string> fields;
    size_t pos = 0;
    while (pos < value.size()) {
        size_t open = value.find('[', pos);
        if (open == std::string::npos) break;
        size_t close = value.find(']', open + 1);
        if (close == std::string::npos) {
            fields.push_back(value.substr(open + 1));
            break;
        }
        fields.push_back(value.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
    return fields;
}

std::string ScgFile::SubjectValue(const STRUCTSUBJECT& s) {
    return "[" + s.code + "][" + s.group + "][" + s.firstName + "][" + s.lastName + "][" + s.info + "]";
}

bool ScgFile::ReadSubjects(const std::string& path, std::vector<STRUCTSUBJECT>& subjects,
                           std::vector<std::string>* skippedKeys) {
    LibProfile profile(path.c_str(), LibProfile::MODE_READ);
    // When ReadKeyNames fails, the list is left untouched and false is returned.
    if (!profile.ReadKeyNames(kSubjects)) return false;
    for (int i = 0; i < profile.GetKeyCount(); ++i) {
        const std::string key = profile.GetKeyName(i);
        std::vector<std::string> fields = SplitFields(profile.ReadString(kSubjects, key.c_str()));
        if (fields.empty()) {
            if (skippedKeys) skippedKeys->push_back(key);
            continue;
        }
        // Pads with empty fields or drops extras: "[A1][g]" gives code A1, group g and the rest
        // empty.
        fields.resize(5);
        STRUCTSUBJECT subject;
        subject.Set(fields[0], fields[1], fields[2], fields[3], fields[4]);
        subjects.push_back(std::move(subject));
    }
    return true;
}

bool ScgFile::ReadScripts(const std::string& path, std::vector<STRUCTSCRIPT>& scripts) {
    LibProfile profile(path.c_str(), LibProfile::MODE_READ);
    const std::string dirScript = profile.ReadString(kPath, "DirScript");
    const std::string dirStimuli = profile.ReadString(kPath, "DirStimuli");
    const std::string dirResponse = profile.ReadString(kPath, "DirResponse");
    // The list is emptied even when the file has no SCRIPTS section, which still returns true.
    scripts.clear();
    if (!profile.ReadKeyNames(kScripts)) return true;
    for (int i = 0; i < profile.GetKeyCount(); ++i) {
        const std::string key = profile.GetKeyName(i);
        // Other keys of the section, such as DirStimuli1, are read only through their script's
        // suffix.
        if (!StartsWithScript(key)) continue;
        const std::string value = profile.ReadString(kScripts, key.c_str());
        if (value.empty()) continue;
        LibPath scriptPath(value.c_str());
        // Only a bare file name takes DirScript; a path with a folder keeps its own.
        if (scriptPath.GetDirectory().empty() && !dirScript.empty()) scriptPath.SetDirectory(dirScript.c_str());
        STRUCTSCRIPT script;
        script.name = scriptPath.GetFileTitle();
        script.path = scriptPath.GetFullPath();
        // The suffix links the folder keys: Script3 reads DirStimuli3 and DirResponse3, and an
        // empty value falls back to PATH.
        const std::string suffix = key.substr(kScriptPrefixLength);
        script.dirStimuli = profile.ReadString(kScripts, ("DirStimuli" + suffix).c_str());
        if (script.dirStimuli.empty()) script.dirStimuli = dirStimuli;
        script.dirResponse = profile.ReadString(kScripts, ("DirResponse" + suffix).c_str());
        if (script.dirResponse.empty()) script.dirResponse = dirResponse;
        scripts.push_back(std::move(script));
    }
    return true;
}

bool ScgFile::Save(const std::string& path, const std::vector<STRUCTSUBJECT>& subjects,
                   const std::vector<STRUCTSCRIPT>& scripts) {
    if (path.empty()) return false;
    // A file that exists but cannot be read would be taken for an empty one,
    // and its other sections lost.
    if (Exists(path) && ::access(path.c_str(), R_OK | W_OK) != 0) return false;
    // The INI layer refuses a line break in a value; such a text would leave
    // a list saved in part, so nothing is saved.
    for (const STRUCTSUBJECT& s : subjects)
        if (HoldsBreak(SubjectValue(s))) return false;
    for (const STRUCTSCRIPT& s : scripts)
        if (HoldsBreak(s.path) || HoldsBreak(s.dirStimuli) || HoldsBreak(s.dirResponse)) return false;
    // Each call sits before "&& ok", so one failed write never skips the later ones, and the batch
    // still reaches Commit.
    bool ok = true;
    {
        platform::IniFile::Batch batch(path);
        // The null key and value for each section come before any new key, so the lists replace
        // the sections rather than merge into them.
        ok = platform::IniFile::WriteString(path, kSubjects, nullptr, nullptr) && ok;
        ok = platform::IniFile::WriteString(path, kScripts, nullptr, nullptr) && ok;
        for (size_t i = 0; i < subjects.size(); ++i) {
            // Keys are renumbered from 1 in list order, whatever they were named when read.
            const std::string key = "SUBJECT" + std::to_string(i + 1);
            ok = platform::IniFile::WriteString(path, kSubjects, key.c_str(), SubjectValue(subjects[i]).c_str()) && ok;
        }
        for (size_t j = 0; j < scripts.size(); ++j) {
            const std::string n = std::to_string(j + 1);
            ok = platform::IniFile::WriteString(path, kScripts, ("Script" + n).c_str(), scripts[j].path.c_str()) && ok;
            ok = platform::IniFile::WriteString(path, kScripts, ("DirStimuli" + n).c_str(),
                                                scripts[j].dirStimuli.c_str()) &&
                 ok;
            ok = platform::IniFile::WriteString(path, kScripts, ("DirResponse" + n).c_str(),
                                                scripts[j].dirResponse.c_str()) &&
                 ok;
        }
        // The batch ends at the closing brace, before the existence check below.
        ok = batch.Commit() && ok;
    }
    if (ok && !Exists(path)) {
        // Two empty lists write nothing: the file is still made, so that it opens.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL: if something appeared at the path after the batch, the open fails and so does
        // the save, and nothing is truncated.
        if (fd < 0) return false;
        ok = ::close(fd) == 0;
    }
    return ok;
}
