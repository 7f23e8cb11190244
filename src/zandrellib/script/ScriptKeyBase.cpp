/*
 * Holds one script key's value in two forms, as trimmed raw text and as a head plus a list of
 * parameters, and keeps the two in step. ParseValue turns text into a head and parameters,
 * ComposeValue joins them back, and each setter stores its part trimmed and then recomposes the
 * raw text. Read and Write move the raw value through LibProfile. Read reports missing or
 * unexpected keys to the experiment log, using texts from the language table. The derived keys
 * parse the parameters into typed fields after Read and rebuild them before Write.
 */
#include "ScriptKeyBase.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "LibProfile.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "Numbers.h"

// A new key is required by default. The language table and the log come from their shared
// instances.
ScriptKeyBase::ScriptKeyBase()
    : m_strings(LibResourceString::GetInstance()), m_level(KEY_REQUIRED), m_log(LogExperiment::GetInstance()) {}

// Head and parameters are kept trimmed by every setter, so a copy takes them
// as they are and composes the value once: composing it per parameter made
// copying a trial row cost the square of its columns.
ScriptKeyBase::ScriptKeyBase(const ScriptKeyBase& other)
    : m_strings(other.m_strings),
      m_head(other.m_head),
      m_params(other.m_params),
      m_level(other.m_level),
      m_log(other.m_log),
      m_keepEmpty(other.m_keepEmpty) {
    m_rawValue = Trim(ComposeValue());
}

// The string table and log pointers are not copied; this key keeps its own. The raw value is
// recomposed from the copied head and parameters rather than copied.
ScriptKeyBase& ScriptKeyBase::operator=(const ScriptKeyBase& other) {
    if (this == &other) return *this;
    m_level = other.m_level;
    m_keepEmpty = other.m_keepEmpty;
    m_head = other.m_head;
    m_params = other.m_params;
    m_rawValue = Trim(ComposeValue());
    return *this;
}

ScriptKeyBase::~ScriptKeyBase() = default;

int ScriptKeyBase::SetMandatoryLevel(int level) {
    int previous = m_level;
    m_level = level;
    return previous;
}

int ScriptKeyBase::KeyExists(const char* file, const char* section, const char* key) {
    // A null key would ask for the section's name list instead of a value.
    if (!file || !section || !key) return 0;
    LibProfile profile;
    // A file that cannot be opened counts as a missing key.
    if (!profile.Open(file, 4)) return 0;
    return profile.KeyExists(section, key);
}

int ScriptKeyBase::Read(const char* file, const char* section, const char* key, int levelOverride, int) {
    // Clear comes first, so an absent key ends up empty instead of keeping an earlier value. The
    // last parameter is not used here. Example: a key of level KEY_OPTIONAL read with
    // levelOverride KEY_REQUIRED is logged when missing.
    Clear();
    const int level = levelOverride != 0 ? levelOverride : m_level;
    // One open and one look-up per key: a trial table reads thousands of
    // them. An empty value counts as missing, as KeyExists says.
    LibProfile profile;
    std::string value;
    // Null arguments, or a file that fails to open, leave value empty and so take the missing
    // path.
    if (file && section && key && profile.Open(file, 4)) value = profile.ReadString(section, key);
    if (value.empty()) {
        if (level & KEY_REQUIRED)
            Log("!! %s %s %s !!", Text("IDS_KEY").c_str(), key ? key : "", Text("IDS_MISSING").c_str());
        return 0;
    }
    // The key's own level, not the effective one: an unexpected key is
    // reported wherever it is found.
    if (m_level & KEY_UNEXPECTED) Log("!! %s : %s !!", Text("IDS_UNEXPECTED_KEY").c_str(), key);
    // The raw value keeps the file's text, trimmed, and ParseValue then fills the head and
    // parameters from it.
    m_rawValue = Trim(value);
    ParseValue(m_rawValue.c_str());
    return 1;
}

bool ScriptKeyBase::Write(const char* file, const char* section, const char* key, int formatKind) {
    LibProfile profile;
    if (!file || !section || !key || !profile.Open(file, 2)) return false;
    // GetValue recomposes the raw value before the conversions, and each SetParam below recomposes
    // it again. The conversions change this key's own parameters. Example: for formatKind 1,
    // "BKCOLOR 0x0000FF" becomes "BKCOLOR 0xff0000". For formatKind 8, TXTCOLOR, FONT and SIZE are
    // emptied, so they drop out of the value, or become "<>" for a key that keeps empty cells.
    GetValue();
    const bool display = formatKind == 1 || formatKind == 2 || formatKind == 4;
    const bool image = formatKind == 8;
    for (int i = 0; i < GetParamCount(); ++i) {
        const std::string name = GetParamName(i);
        const bool isBk = name == "BKCOLOR";
        const bool isTxt = name == "TXTCOLOR";
        const bool isFontOrSize = name == "FONT" || name == "SIZE";
        if ((display && (isBk || isTxt)) || (image && isBk)) {
            std::string converted = name + " " + FormatColor(GetParamValue(i));
            SetParam(i, converted.c_str());
        } else if (image && (isTxt || isFontOrSize)) {
            SetParam(i, "");
        }
    }
    // A key that keeps its empty cells writes "<>": it stands for one cell.
    if (m_rawValue.empty() || (m_rawValue == "<>" && !m_keepEmpty)) return true;
    // The result is the profile write's own success.
    return profile.WriteString(section, key, m_rawValue.c_str());
}

void ScriptKeyBase::Clear() {
    m_rawValue.clear();
    m_head.clear();
    m_params.clear();
}

// The raw value stays the given text, trimmed, and is not recomposed. "H < a >" parses to head H
// and parameter a, but the raw value keeps its blanks until GetValue turns it into "H<a>".
void ScriptKeyBase::SetValue(const char* text) {
    m_rawValue = Trim(text);
    ParseValue(m_rawValue.c_str());
}

std::string ScriptKeyBase::GetValue() {
    m_rawValue = Trim(ComposeValue());
    return m_rawValue;
}

void ScriptKeyBase::SetHead(const char* text) {
    m_head = Trim(text);
    m_rawValue = Trim(ComposeValue());
}

std::string ScriptKeyBase::GetParam(int i) const {
    if (i < 0 || i >= GetParamCount()) return "";
    return m_params[static_cast<std::size_t>(i)];
}

// The text before the first blank, or the whole parameter when it has none: "20 PAUSE_A" gives
// "20".
std::string ScriptKeyBase::GetParamName(int i) const {
    std::string p = GetParam(i);
    std::size_t blank = p.find(' ');
    return blank == std::string::npos ? p : p.substr(0, blank);
}

// Everything after the first blank, further blanks included: "POSITION Left|Top" gives "Left|Top".
// A parameter without a blank gives "".
std::string ScriptKeyBase::GetParamValue(int i) const {
    std::string p = GetParam(i);
    std::size_t blank = p.find(' ');
    return blank == std::string::npos ? std::string() : p.substr(blank + 1);
}

// The first parameter whose name matches wins.
int ScriptKeyBase::FindParam(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < GetParamCount(); ++i)
        if (GetParamName(i) == name) return i;
    return -1;
}

std::string ScriptKeyBase::GetParamValueByName(const char* name) const {
    int i = FindParam(name);
    return i < 0 ? std::string() : GetParamValue(i);
}

// Item n of the value, split at single blanks; the appended blank lets the last item end like the
// others. Example: for value "10 20 30", n 1 gives "20" and n 3 gives "". Two blanks in a row make
// an empty item.
std::string ScriptKeyBase::GetParamValueItem(int i, int n) const {
    if (i < 0 || i >= GetParamCount() || n < 0) return "";
    std::string v = GetParamValue(i) + " ";
    std::size_t from = 0;
    for (int k = 0;; ++k) {
        std::size_t blank = v.find(' ', from);
        if (blank == std::string::npos) return "";
        if (k == n) return v.substr(from, blank - from);
        from = blank + 1;
    }
}

void ScriptKeyBase::AddParam(const char* text) {
    m_params.push_back(Trim(text));
    m_rawValue = Trim(ComposeValue());
}

// Entries added by growing are empty, so they compose to nothing, or to "<>" when empty cells are
// kept.
void ScriptKeyBase::SetParam(int i, const char* text) {
    if (i < 0) return;
    std::size_t index = static_cast<std::size_t>(i);
    if (m_params.size() <= index) m_params.resize(index + 1);
    m_params[index] = Trim(text);
    m_rawValue = Trim(ComposeValue());
}

// A null name or value counts as "", and the trim in AddParam then drops the blank left over.
void ScriptKeyBase::AddNamedParam(const char* name, const char* value) {
    std::string text = std::string(name ? name : "") + " " + (value ? value : "");
    AddParam(text.c_str());
}

void ScriptKeyBase::SetKeepEmptyParams(bool keep) {
    m_keepEmpty = keep;
    m_rawValue = Trim(ComposeValue());
}

namespace {

// The trimmed text of s[from, from + count), up to a NUL as the C-string
// trim reads it, without the two copies a substring and a trim would make
// of every cell.
std::string TrimmedPart(const std::string& s, std::size_t from, std::size_t count = std::string::npos) {
    std::string_view v = std::string_view(s).substr(from, count);
    const std::size_t nul = v.find('\0');
    if (nul != std::string_view::npos) v = v.substr(0, nul);
    std::size_t b = 0, e = v.size();
    while (b < e && ScriptKeyBase::IsWhite(v[b])) ++b;
    while (e > b && ScriptKeyBase::IsWhite(v[e - 1])) --e;
    return std::string(v.substr(b, e - b));
}

}  // namespace

// Example: "Hi <FONT Arial><%separator%a<b%separator%>" gives head "Hi" and the parameters "FONT
// Arial" and "a<b". Text between a closer and the next "<" is dropped. An opener with no closer
// takes the rest of the string as its parameter.
void ScriptKeyBase::ParseValue(const char* text) {
    m_head.clear();
    m_params.clear();
    const std::string s = text ? text : "";
    const std::string_view sepOpen = SEPARATOR_OPEN;
    const std::string_view sepClose = SEPARATOR_CLOSE;
    std::size_t lt = s.find('<');
    if (lt == std::string::npos) {
        m_head = TrimmedPart(s, 0);
        return;
    }
    m_head = TrimmedPart(s, 0, lt);
    while (lt != std::string::npos) {
        // compare clips its count at the string's end, so an opener near the end simply fails to
        // match.
        bool separated = s.compare(lt, sepOpen.size(), sepOpen) == 0;
        std::size_t bodyStart = lt + (separated ? sepOpen.size() : 1);
        std::size_t closer = separated ? s.find(sepClose, bodyStart) : s.find('>', bodyStart);
        if (closer == std::string::npos) {
            m_params.push_back(TrimmedPart(s, bodyStart));
            return;
        }
        m_params.push_back(TrimmedPart(s, bodyStart, closer - bodyStart));
        // The next parameter is looked for after the closer, so a "<" inside the parameter just
        // read does not start another.
        lt = s.find('<', closer + (separated ? sepClose.size() : 1));
    }
}

// Empty parameters vanish unless empty cells are kept. Any parameter holding "<" or ">" is wrapped
// in the separators, so ParseValue reads it back whole. Example with cells kept: head "" and
// parameters "" and "x" give "<><x>"; without, the result is "<x>".
std::string ScriptKeyBase::ComposeValue() const {
    std::string out = Trim(m_head);
    for (const std::string& p : m_params) {
        if (p.empty()) {
            if (m_keepEmpty) out += "<>";
            continue;
        }
        if (p.find_first_of("<>") != std::string::npos) {
            out += SEPARATOR_OPEN;
            out += p;
            out += SEPARATOR_CLOSE;
        } else {
            out += '<';
            out += p;
            out += '>';
        }
    }
    return out;
}

// Stops at the first NUL, like any C string; a null pointer gives "".
std::string ScriptKeyBase::Trim(const char* text) {
    if (!text) return "";
    std::string_view s = text;
    std::size_t b = 0, e = s.size();
    while (b < e && IsWhite(s[b])) ++b;
    while (e > b && IsWhite(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

bool ScriptKeyBase::IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Swaps the lowest and third bytes and drops the top one; text that does not scan gives
// "0x000000". Example: "0x123456" becomes "0x563412".
std::string ScriptKeyBase::FormatColor(const std::string& text) {
    int value = 0;
    if (!platform::ScanInt(text.c_str(), &value)) value = 0;
    const unsigned v = static_cast<unsigned>(value);
    const unsigned swapped = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%06x", swapped);
    return buffer;
}

void ScriptKeyBase::Log(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const std::string text = platform::FormatV(2047, format, args);
    va_end(args);
    // The finished text is an argument, never a format: a "%" from a script
    // value reaches the log as it stands.
    if (m_log) m_log->Write("%s", text.c_str());
}

std::string ScriptKeyBase::Text(const char* idsKey) const {
    if (!m_strings) return std::string("@") + (idsKey ? idsKey : "") + "@";
    return m_strings->GetString(idsKey);
}
