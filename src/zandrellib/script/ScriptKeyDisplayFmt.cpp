/*
 * Holds one of four display-format keys, chosen by m_kind, as typed fields: file, font, size,
 * background and text colour, position and source. ParseParams fills the fields from the base's
 * parameters and logs each one. ComposeParams builds the parameters back from the fields, and
 * every setter calls it. Each field has an unset state in which its getter returns false: empty
 * text, size below 1, the colour flags, or zero position or source. The kind must be set before
 * reading or writing, since it names the key and decides which parameters count.
 */
#include "ScriptKeyDisplayFmt.h"

#include "AsciiCase.h"
#include "Numbers.h"

namespace {

// Language key for the heading that ReadKey logs above the parameters; "" for an unknown kind.
const char* HeaderKey(int kind) {
    switch (kind) {
        case DISPLAY_INSTRUCTION:
            return "IDS_SUBJECT_INSTRUCTION";
        case DISPLAY_FINAL_MESSAGE:
            return "IDS_FINAL_MESSAGE";
        case DISPLAY_TEXT:
            return "IDS_TEXT_FORMAT";
        case DISPLAY_IMAGE:
            return "IDS_IMAGE_FORMAT";
        default:
            return "";
    }
}

// The image format carries no text, so font, size and text colour are ignored for it.
bool HasText(int kind) { return kind == DISPLAY_INSTRUCTION || kind == DISPLAY_FINAL_MESSAGE || kind == DISPLAY_TEXT; }

}  // namespace

ScriptKeyDisplayFmt::ScriptKeyDisplayFmt() { Clear(); }

// The base is copied twice, here and again in operator=, and the second copy is what counts.
ScriptKeyDisplayFmt::ScriptKeyDisplayFmt(const ScriptKeyDisplayFmt& other) : ScriptKeyBase(other) { *this = other; }

ScriptKeyDisplayFmt& ScriptKeyDisplayFmt::operator=(const ScriptKeyDisplayFmt& other) {
    if (this == &other) return *this;
    ScriptKeyBase::operator=(other);
    // Clear empties the base copy as well and sets every field unset. The getters below then
    // overwrite only the fields that are set in other, so unset stays unset. ComposeParams
    // rebuilds the parameters, so the other key's head is not kept.
    Clear();
    m_kind = other.m_kind;
    m_bkUnset = other.m_bkUnset;
    m_txtUnset = other.m_txtUnset;
    other.GetFile(m_file);
    other.GetFont(m_font);
    other.GetSize(m_size);
    other.GetBkColor(m_bkColor);
    other.GetTxtColor(m_txtColor);
    other.GetPosition(m_position);
    other.GetSource(m_source);
    ComposeParams();
    return *this;
}

ScriptKeyDisplayFmt::~ScriptKeyDisplayFmt() = default;

std::string ScriptKeyDisplayFmt::GetKeyName() const {
    switch (m_kind) {
        case DISPLAY_INSTRUCTION:
            return "INSTRUCTION_FORMAT";
        case DISPLAY_FINAL_MESSAGE:
            return "FINAL_MESSAGE_FORMAT";
        case DISPLAY_TEXT:
            return "TEXT_FORMAT";
        case DISPLAY_IMAGE:
            return "IMAGE_FORMAT";
        default:
            return "";
    }
}

int ScriptKeyDisplayFmt::ReadKey(const char* file, const char* section, int level, int kind) {
    // Read calls Clear, which resets this class's typed fields too, so nothing from an earlier
    // read survives. The kind is set first because the key name and ParseParams depend on it.
    SetKind(kind);
    const std::string name = GetKeyName();
    if (Read(file, section, name.c_str(), level, 1) == 0) return 0;
    Log("%s :", Text(HeaderKey(m_kind)).c_str());
    if (GetParamCount() == 0) {
        Log("!! %s : %s (0) !!", name.c_str(), Text("IDS_INCORRECT_NUM_PARAM").c_str());
        return -1;
    }
    if (!ParseParams()) {
        Log("!! %s : %s !!", name.c_str(), Text("IDS_WRONG_PARAM").c_str());
        return -1;
    }
    return 1;
}

bool ScriptKeyDisplayFmt::WriteKey(const char* file, const char* section, int kind) {
    SetKind(kind);
    // The kind is passed on as Write's formatKind, which decides the colour conversion and which
    // names are dropped.
    return Write(file, section, GetKeyName().c_str(), kind);
}

void ScriptKeyDisplayFmt::SetFile(const char* file) {
    m_file = file ? file : "";
    ComposeParams();
}

void ScriptKeyDisplayFmt::SetFont(const char* font) {
    m_font = font ? font : "";
    ComposeParams();
}

void ScriptKeyDisplayFmt::SetSize(int size) {
    m_size = size;
    ComposeParams();
}

void ScriptKeyDisplayFmt::SetBkColor(COLORREF color) {
    m_bkColor = color;
    m_bkUnset = 0;
    ComposeParams();
}

void ScriptKeyDisplayFmt::SetTxtColor(COLORREF color) {
    m_txtColor = color;
    m_txtUnset = 0;
    ComposeParams();
}

void ScriptKeyDisplayFmt::SetPosition(int flags) {
    m_position = flags;
    ComposeParams();
}

bool ScriptKeyDisplayFmt::GetFile(std::string& out) const {
    if (m_file.empty()) return false;
    out = m_file;
    return true;
}

bool ScriptKeyDisplayFmt::GetFont(std::string& out) const {
    if (m_font.empty()) return false;
    out = m_font;
    return true;
}

bool ScriptKeyDisplayFmt::GetSize(int& out) const {
    if (m_size < 1) return false;
    out = m_size;
    return true;
}

bool ScriptKeyDisplayFmt::GetBkColor(COLORREF& out) const {
    if (m_bkUnset) return false;
    out = m_bkColor;
    return true;
}

bool ScriptKeyDisplayFmt::GetTxtColor(COLORREF& out) const {
    if (m_txtUnset) return false;
    out = m_txtColor;
    return true;
}

bool ScriptKeyDisplayFmt::GetPosition(int& out) const {
    if (m_position == 0) return false;
    out = m_position;
    return true;
}

bool ScriptKeyDisplayFmt::GetSource(int& out) const {
    if (m_source == 0) return false;
    out = m_source;
    return true;
}

void ScriptKeyDisplayFmt::Clear() {
    ScriptKeyBase::Clear();
    m_file.clear();
    m_font.clear();
    m_size = 0;
    m_bkColor = 0;
    m_txtColor = 0;
    m_bkUnset = 1;
    m_txtUnset = 1;
    m_position = 0;
    m_source = SOURCE_NONE;
}

bool ScriptKeyDisplayFmt::ParseParams() {
    const std::string name = GetKeyName();
    if (GetValue().empty()) {
        Log("!! %s '%s' !!", Text("IDS_EMPTY_PARAM").c_str(), name.c_str());
        return false;
    }
    // Only for instruction and final message is a first parameter without a blank taken as the
    // file name. Example: <intro.txt><FONT Arial> gives file intro.txt and font Arial.
    int start = 0;
    if ((m_kind == DISPLAY_INSTRUCTION || m_kind == DISPLAY_FINAL_MESSAGE) && GetParamCount() > 0 &&
        GetParamValue(0).empty()) {
        m_file = GetParam(0);
        Log("\t\t%s : %s", Text("IDS_FILE").c_str(), m_file.c_str());
        start = 1;
    }
    for (int i = start; i < GetParamCount(); ++i) {
        const std::string n = GetParamName(i);
        const std::string v = GetParamValue(i);
        // A missing value stops the parse, and fields set from earlier parameters stay.
        if (v.empty()) {
            Log("!! %s '%s=...<%s ?>...' !!", Text("IDS_EMPTY_PARAM").c_str(), name.c_str(), n.c_str());
            return false;
        }
        if (n == "FONT") {
            if (HasText(m_kind)) {
                m_font = v;
                Log("\t\t%s : %s", Text("IDS_FONT").c_str(), v.c_str());
            }
        } else if (n == "SIZE") {
            if (HasText(m_kind)) {
                m_size = platform::AtoI(v.c_str());
                // The size is logged under the font label.
                Log("\t\t%s : %d pt", Text("IDS_FONT").c_str(), m_size);
            }
        } else if (n == "BKCOLOR") {
            m_bkColor = ParseColor(v.c_str());
            m_bkUnset = 0;
            Log("\t\t%s : %s", Text("IDS_BKCOLOR").c_str(), v.c_str());
        } else if (n == "TXTCOLOR") {
            if (HasText(m_kind)) {
                m_txtColor = ParseColor(v.c_str());
                m_txtUnset = 0;
                Log("\t\t%s : %s", Text("IDS_TXTCOLOR").c_str(), v.c_str());
            }
        } else if (n == "POSITION") {
            m_position = ParsePosition(v.c_str());
            Log("\t\t%s : %s (%d)", Text("IDS_TXTPOSITION").c_str(), v.c_str(), m_position);
        } else {
            Log("!! %s '%s=...<%s %s>...' !!", Text("IDS_WRONG_PARAM").c_str(), name.c_str(), n.c_str(), v.c_str());
            return false;
        }
    }
    return true;
}

void ScriptKeyDisplayFmt::ComposeParams() {
    // This is the base Clear, not this class's, so the fields survive; the head is dropped.
    // Example: font Arial and size 24, with no file, give "<FONT Arial><SIZE 24>".
    ScriptKeyBase::Clear();
    if (!m_file.empty()) AddParam(m_file.c_str());
    if (!m_font.empty()) AddNamedParam("FONT", m_font.c_str());
    if (m_size > 0) AddParam(platform::FormatC("%s %d", "SIZE", m_size).c_str());
    // Colours and position enter the value only when m_source is above zero. Colours are written
    // in memory order, and Write turns them to file order for the display formats.
    if (m_source > 0) {
        // A colour nobody gave stays out of the value: writing its stored 0
        // would turn an unset colour into black.
        if (!m_bkUnset) AddParam(platform::FormatC("%s 0x%06x", "BKCOLOR", static_cast<unsigned>(m_bkColor)).c_str());
        if (!m_txtUnset)
            AddParam(platform::FormatC("%s 0x%06x", "TXTCOLOR", static_cast<unsigned>(m_txtColor)).c_str());
        if (m_position != 0) AddNamedParam("POSITION", FormatPosition(m_position).c_str());
    }
}

// Only one horizontal flag is taken, Left before Right before HCenter, while every vertical word
// found adds its flag. Matching is by substring regardless of case: "hcenter|vcenter" gives
// POS_HCENTER plus POS_VCENTER.
int ScriptKeyDisplayFmt::ParsePosition(const char* text) {
    int flags = 0;
    if (!text) return flags;
    if (platform::ContainsNoCase(text, "Left"))
        flags += POS_LEFT;
    else if (platform::ContainsNoCase(text, "Right"))
        flags += POS_RIGHT;
    else if (platform::ContainsNoCase(text, "HCenter"))
        flags += POS_HCENTER;
    if (platform::ContainsNoCase(text, "Top")) flags += POS_TOP;
    if (platform::ContainsNoCase(text, "Bottom")) flags += POS_BOTTOM;
    if (platform::ContainsNoCase(text, "VCenter")) flags += POS_VCENTER;
    return flags;
}

// The result always holds the "|". Left wins over Right and HCenter, and Top over Bottom and
// VCenter; flags of 0 give "|".
std::string ScriptKeyDisplayFmt::FormatPosition(int flags) {
    std::string out;
    if (flags & POS_LEFT)
        out = "Left";
    else if (flags & POS_RIGHT)
        out = "Right";
    else if (flags & POS_HCENTER)
        out = "HCenter";
    out += "|";
    if (flags & POS_TOP)
        out += "Top";
    else if (flags & POS_BOTTOM)
        out += "Bottom";
    else if (flags & POS_VCENTER)
        out += "VCenter";
    return out;
}

// The same swap as FormatColor: the low and third bytes change places and the top byte is lost.
// "0x0000FF" gives 0xFF0000, and text that does not scan gives 0.
COLORREF ScriptKeyDisplayFmt::ParseColor(const char* text) {
    int value = 0;
    if (!platform::ScanInt(text ? text : "", &value)) value = 0;
    const auto v = static_cast<std::uint32_t>(value);
    return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}
