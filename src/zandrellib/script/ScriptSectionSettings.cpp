/*
 * Moves one settings group between the script file and the model along two read paths and one
 * write path. ReadGroupChecked, used by the runner, resets the group and reads its head. It then
 * runs a chain of steps that share one CheckedRead, whose result any step can clear.
 * ReadOwnOrCommon takes a key absent from the group out of SETTINGS_COMMON. ReadGroup, used by the
 * editor, reads only this section with every key optional. It records refused values in
 * m_refusedLines and the lines it does not model in m_keptLines. Write emits those refused lines,
 * then the model's keys, then the kept lines.
 */
#include "ScriptSectionSettings.h"

#include <functional>

#include "AsciiCase.h"
#include "IniFile.h"
#include "LibProfile.h"
#include "Numbers.h"

namespace {

// Keys that Write rewrites from the model; every other line of a group the
// editor read is carried over as it was.
bool IsWrittenKey(const std::string& name) {
    // TRIAL_COMMANDS, BREAK_INFO and RESPONSE_ITEMn are not in this list, and Write has no write
    // of its own for them. Their lines therefore reach the file again only through m_keptLines.
    static const char* const written[] = {"TITLE",
                                          "REM",
                                          "INSTRUCTION_FORMAT",
                                          "TEXT_FORMAT",
                                          "IMAGE_FORMAT",
                                          "FINAL_MESSAGE_FORMAT",
                                          "TRAINING_ORDER",
                                          "TRIAL_ORDER",
                                          "INPUT",
                                          "CORRECT",
                                          "RESPONSE_FORMAT",
                                          "SOUND_FEEDBACK",
                                          "DISPLAY_FEEDBACK",
                                          "TEXT_FEEDBACK",
                                          "PAUSE"};
    for (const char* key : written)
        if (platform::EqualsNoCase(name, key)) return true;
    return false;
}

}  // namespace

// The kinds set after Reset are what the reads and Write hand back to ReadKey and WriteKey through
// GetKind. The same holds for the feedback bit ORed into m_feedbackFlags.
ScriptSectionSettings::ScriptSectionSettings() {
    Reset();
    m_instructionFormat.SetKind(DISPLAY_INSTRUCTION);
    m_finalMessageFormat.SetKind(DISPLAY_FINAL_MESSAGE);
    m_textFormat.SetKind(DISPLAY_TEXT);
    m_imageFormat.SetKind(DISPLAY_IMAGE);
    m_soundFeedback.SetKind(FEEDBACK_SOUND);
    m_displayFeedback.SetKind(FEEDBACK_DISPLAY);
    m_textFeedback.SetKind(FEEDBACK_TEXT);
    // Each field is one column of the response line: an empty one written
    // away would move every column after it.
    m_responseFormat.SetKeepEmptyParams(true);
}

ScriptSectionSettings::ScriptSectionSettings(const ScriptSectionSettings& other) : ScriptSectionBase(other) {
    *this = other;
}

ScriptSectionSettings& ScriptSectionSettings::operator=(const ScriptSectionSettings& other) {
    // The early return also keeps the clear below from emptying the item list before it is copied
    // from itself.
    if (this == &other) return *this;
    ScriptSectionBase::operator=(other);
    m_instructionFormat = other.m_instructionFormat;
    m_finalMessageFormat = other.m_finalMessageFormat;
    m_textFormat = other.m_textFormat;
    m_imageFormat = other.m_imageFormat;
    m_trialOrder = other.m_trialOrder;
    m_trainingOrder = other.m_trainingOrder;
    m_responseFormat = other.m_responseFormat;
    m_input = other.m_input;
    m_correct = other.m_correct;
    m_soundFeedback = other.m_soundFeedback;
    m_displayFeedback = other.m_displayFeedback;
    m_textFeedback = other.m_textFeedback;
    m_pause = other.m_pause;
    m_trialCommands = other.m_trialCommands;
    m_breakInfo = other.m_breakInfo;
    m_responseStatus = other.m_responseStatus;
    m_responseItems.clear();
    for (const ScriptKeyResponseItem& item : other.m_responseItems) m_responseItems.push_back(item);
    m_responseItemsOn = other.m_responseItemsOn;
    m_feedbackFlags = other.m_feedbackFlags;
    // m_writeFailed is not copied, so the target's LastWriteFailed still reports the target's own
    // last Write.
    m_keptLines = other.m_keptLines;
    m_refusedLines = other.m_refusedLines;
    return *this;
}

ScriptSectionSettings::~ScriptSectionSettings() = default;

void ScriptSectionSettings::SetGroupNumber(int n) {
    // For example, 0 or -1 gives SETTINGS_COMMON and 3 gives SETTINGS_GROUP3.
    if (n <= 0)
        SetName("SETTINGS_COMMON");
    else
        SetName(platform::FormatC("%s%d", "SETTINGS_GROUP", n).c_str());
}

void ScriptSectionSettings::Reset() {
    ScriptSectionBase::Reset();
    m_instructionFormat.Clear();
    m_finalMessageFormat.Clear();
    m_textFormat.Clear();
    m_imageFormat.Clear();
    m_trialOrder.Clear();
    m_trainingOrder.Clear();
    m_responseFormat.Clear();
    m_input.Clear();
    m_correct.Clear();
    m_soundFeedback.Clear();
    m_displayFeedback.Clear();
    m_textFeedback.Clear();
    m_pause.Clear();
    m_trialCommands.Clear();
    m_breakInfo.Clear();
    m_responseStatus.Clear();
    m_responseItems.clear();
    m_keptLines.clear();
    m_refusedLines.clear();
}

int ScriptSectionSettings::HasKey(const char* file, const char* key) const {
    return ScriptKeyBase::KeyExists(file, m_name.c_str(), key);
}

// Numbers are scanned from 1 upward and stop at the first number found in neither section. With
// items 1, 2 and 4 present, item 4 is never read. For each number, the group's own section wins
// over SETTINGS_COMMON. A failed item read clears result and *anyRead but does not stop the scan.
void ScriptSectionSettings::ReadResponseItems(const char* file, int& result, bool* anyRead) {
    Log("%s", Text("IDS_RESPONSE_ITEM").c_str());
    bool found = false;
    for (int n = 1;; ++n) {
        const std::string key = platform::FormatC("%s%d", "RESPONSE_ITEM", n);
        const char* section = nullptr;
        if (ScriptKeyBase::KeyExists(file, m_name.c_str(), key.c_str()))
            section = m_name.c_str();
        else if (ScriptKeyBase::KeyExists(file, m_commonName.c_str(), key.c_str()))
            section = m_commonName.c_str();
        else
            break;
        found = true;
        ScriptKeyResponseItem item(n);
        if (item.ReadKey(file, section, n)) {
            // Item n is stored at index n. A first item 1 grows an empty list to size 2, leaving
            // index 0 as a default item.
            if (m_responseItems.size() <= static_cast<std::size_t>(n))
                m_responseItems.resize(static_cast<std::size_t>(n) + 1);
            m_responseItems[static_cast<std::size_t>(n)] = item;
        } else {
            result = 0;
            if (anyRead) *anyRead = false;
        }
    }
    // No RESPONSE_ITEM1 in either section fails the read, once the items are switched on.
    if (!found) {
        Log("!! %s [%s1..] %s !!", Text("IDS_RESPONSE_ITEM").c_str(), "RESPONSE_ITEM", Text("IDS_MISSING").c_str());
        result = 0;
        if (anyRead) *anyRead = false;
    }
}

// What the runner's read of a group carries from step to step.
struct ScriptSectionSettings::CheckedRead {
    const char* file;
    int trialCount;
    // 1 while the group holds; a step that finds a problem sets 0 and the
    // read goes on, so that one pass logs every problem of the group.
    int result = 1;
};

// Reset comes first so values from a group read earlier do not survive into this one. TRIAL_ORDER
// is read before BREAK_INFO because ReadBreaksChecked checks each break against the trial order's
// count.
int ScriptSectionSettings::ReadGroupChecked(const char* file, int trialCount) {
    Reset();
    if (ScriptSectionBase::Read(file) < 0) return 0;
    CheckedRead read{file, trialCount};
    ReadFormatsChecked(read);
    ReadOrderChecked(read, m_trainingOrder, "TRAINING_ORDER", "IDS_TRAINING_PHASE");
    ReadOrderChecked(read, m_trialOrder, "TRIAL_ORDER", "IDS_TEST_PHASE");
    ReadOwnOrCommon(read, m_input, Fallback::MayReject,
                    [&](const char* section, int level) { return m_input.ReadKey(file, section, level); });
    ReadFirstParamChecked(read, m_correct, "CORRECT", "IDS_CORRECT_SETTINGS");
    // Response items are read only when bit 0 was set through EnableResponseItems.
    if (m_responseItemsOn == 1) ReadResponseItems(file, read.result, nullptr);
    ReadResponseFormatChecked(read);
    ReadFeedbackChecked(read);
    ReadPauseChecked(read);
    ReadFirstParamChecked(read, m_trialCommands, "TRIAL_COMMANDS", "IDS_TRIAL_COMMANDS");
    ReadBreaksChecked(read);
    ReadOwnOrCommon(read, m_responseStatus, Fallback::MayReject,
                    [&](const char* section, int level) { return m_responseStatus.ReadKey(file, section, level); });
    return read.result;
}

// The own read's result decides the rest. 1 returns at once. -1 with MayReject fails the group and
// returns. -1 with FoundOrMissing returns with no fallback and no failure. 0 tries
// SETTINGS_COMMON. In the common read, a MayReject refusal fails the group, and so does a miss
// when the key is required.
int ScriptSectionSettings::ReadOwnOrCommon(CheckedRead& read, const ScriptKeyBase& key, Fallback fallback,
                                           const KeyRead& keyRead) {
    const bool mayReject = fallback == Fallback::MayReject;
    // The group's own value first, read as optional: a key missing there is
    // no problem while SETTINGS_COMMON has it. A value the key rejects fails
    // the group and is not replaced by the common one.
    int r = keyRead(m_name.c_str(), KEY_OPTIONAL);
    if (mayReject && r < 0) {
        read.result = 0;
        return r;
    }
    if (r == 0) {
        r = keyRead(m_commonName.c_str(), 0);
        if ((mayReject && r < 0) || (r == 0 && key.IsRequired())) read.result = 0;
    }
    return r;
}

int ScriptSectionSettings::ReadPlainChecked(CheckedRead& read, ScriptKeyBase& key, const char* name) {
    const char* file = read.file;
    // Level and section come from ReadOwnOrCommon; the key name and the trailing argument 1 stay
    // fixed for both sections.
    return ReadOwnOrCommon(read, key, Fallback::FoundOrMissing, [&key, file, name](const char* section, int level) {
        return key.Read(file, section, name, level, 1);
    });
}

void ScriptSectionSettings::ReadFormatsChecked(CheckedRead& read) {
    // The kind is taken before the lambda, which captures fmt by reference. This is sound because
    // ReadOwnOrCommon calls the lambda before the loop moves on.
    for (ScriptKeyDisplayFmt* fmt : {&m_instructionFormat, &m_finalMessageFormat, &m_textFormat, &m_imageFormat}) {
        const int kind = fmt->GetKind();
        ReadOwnOrCommon(read, *fmt, Fallback::MayReject,
                        [&](const char* section, int level) { return fmt->ReadKey(read.file, section, level, kind); });
    }
}

void ScriptSectionSettings::ReadOrderChecked(CheckedRead& read, ScriptKeyTrialOrder& key, const char* name,
                                             const char* phase) {
    Log("%s :", Text(phase).c_str());
    const int r = ReadOwnOrCommon(read, key, Fallback::MayReject, [&](const char* section, int level) {
        return key.Read(read.file, section, name, level, read.trialCount);
    });
    // The missing-option note appears only for an order that is absent from both sections and is
    // optional without being required.
    if (r == 0 && !key.IsRequired() && key.IsOptional()) Log("\t%s", Text("IDS_OPTION_MISSING").c_str());
}

void ScriptSectionSettings::ReadFirstParamChecked(CheckedRead& read, ScriptKeyBase& key, const char* name,
                                                  const char* label) {
    ReadPlainChecked(read, key, name);
    // An empty value means neither section gave the key. Any required-key failure was already set
    // by ReadOwnOrCommon, so there is nothing to check here.
    if (key.GetValue().empty()) return;
    // A value that is present but has an empty first parameter, logged as NAME=< ? >, fails the
    // group.
    if (!key.GetParam(0).empty()) {
        Log("%s : %s", Text(label).c_str(), key.GetParam(0).c_str());
    } else {
        Log("!! %s '%s=< ? >' !!", Text("IDS_EMPTY_PARAM").c_str(), name);
        read.result = 0;
    }
}

void ScriptSectionSettings::ReadResponseFormatChecked(CheckedRead& read) {
    ReadPlainChecked(read, m_responseFormat, "RESPONSE_FORMAT");
    if (m_responseFormat.GetValue().empty()) return;
    // RESPONSE_FORMAT must have at least one parameter; its head alone is not a field list.
    if (m_responseFormat.GetParamCount() > 0) {
        Log("%s : %s", Text("IDS_RESPONSE_FORMAT").c_str(), m_responseFormat.GetValue().c_str());
    } else {
        Log("!! %s '%s=< ? >' !!", Text("IDS_EMPTY_PARAM").c_str(), "RESPONSE_FORMAT");
        read.result = 0;
    }
}

void ScriptSectionSettings::ReadFeedbackChecked(CheckedRead& read) {
    struct Feedback {
        ScriptKeyFeedback* key;
        int bit;
        const char* label;
    };
    // Each bit serves twice: as the kind handed to ReadKey and as the flag recorded when that
    // feedback has a value.
    for (const Feedback& fb : {Feedback{&m_soundFeedback, FEEDBACK_SOUND, "IDS_SOUND_FEEDBACK"},
                               Feedback{&m_displayFeedback, FEEDBACK_DISPLAY, "IDS_DISPLAY_FEEDBACK"},
                               Feedback{&m_textFeedback, FEEDBACK_TEXT, "IDS_TEXT_FEEDBACK"}}) {
        ReadOwnOrCommon(read, *fb.key, Fallback::MayReject, [&](const char* section, int level) {
            return fb.key->ReadKey(read.file, section, level, fb.bit);
        });
        const std::string value = fb.key->GetValue();
        if (!value.empty()) {
            // Bits are only ever added here, never removed.
            m_feedbackFlags |= fb.bit;
            Log("%s : %s", Text(fb.label).c_str(), value.c_str());
        }
    }
}

void ScriptSectionSettings::ReadPauseChecked(CheckedRead& read) {
    ReadPlainChecked(read, m_pause, "PAUSE");
    if (m_pause.GetValue().empty()) return;
    // GetPause reads parameter 0, or the head when there are no parameters. A result of 0 or less,
    // such as <0> or <-5>, fails the group.
    const int ms = GetPause();
    if (ms > 0) {
        Log("%s : %d ms", Text("IDS_PAUSE").c_str(), ms);
    } else {
        Log("!! %s '%s=%s' !!", Text("IDS_WRONG_PARAM").c_str(), "PAUSE", m_pause.GetValue().c_str());
        read.result = 0;
    }
}

void ScriptSectionSettings::ReadBreaksChecked(CheckedRead& read) {
    // A BREAK_INFO its key rejects counts as read: it is not looked up in
    // SETTINGS_COMMON, and whatever breaks it holds are checked below.
    ReadOwnOrCommon(read, m_breakInfo, Fallback::FoundOrMissing,
                    [&](const char* section, int level) { return m_breakInfo.ReadKey(read.file, section, level); });
    // An absent BREAK_INFO has no breaks to check.
    if (m_breakInfo.GetRawValue().empty()) return;
    for (int i = 0; i < m_breakInfo.GetBreakCount(); ++i) {
        const int trials = m_breakInfo.GetBreakTrial(i);
        const std::string section = m_breakInfo.GetBreakSection(i);
        // A break is accepted when it names a section and its trial number does not exceed the
        // trial order's count. With a 20-trial order, a break after 25 logs the overflow and fails
        // the group. A break with no section and too large a number logs both problems.
        if (!section.empty() && trials <= GetTrialOrderCount()) {
            Log("%s %d trials ([%s])", Text("IDS_BREAK_AFTER_N_TRIALS").c_str(), trials, section.c_str());
            continue;
        }
        if (section.empty()) Log("!! %s '%s=< ? >' !!", Text("IDS_EMPTY_PARAM").c_str(), "BREAK_INFO");
        if (trials > GetTrialOrderCount())
            Log("!! %s %d (max = %d) !!", Text("IDS_BREAK_OVERFLOW").c_str(), trials, GetTrialOrderCount());
        read.result = 0;
    }
}

// Only this section is read, with no fallback to SETTINGS_COMMON. The result is 1 when any read
// gave nonzero, -1 when the head exists but nothing was read, and 0 when the section is absent.
int ScriptSectionSettings::ReadGroup(const char* file, int trialCount, int groupIndex) {
    (void)groupIndex;
    Reset();
    // A head without keys is a group with nothing usable, not the end of the
    // groups.
    if (ScriptSectionBase::Read(file) < 0) return IsPresent(file) ? -1 : 0;
    const char* own = m_name.c_str();
    // Display formats read successfully are tagged as coming from SETTINGS_COMMON or from a
    // numbered group.
    const int source = m_name == m_commonName ? SOURCE_COMMON : SOURCE_GROUP;
    bool anyRead = false;
    auto mark = [&](int r) {
        // A refused read (-1) also counts, so a section holding only refused values still returns
        // 1.
        if (r != 0) anyRead = true;
        return r;
    };
    // A value the read refused is kept as it stands in the file and written
    // back so, while the key holds nothing else: the editor never drops a
    // line in silence.
    auto keep = [&](int r, ScriptKeyBase& key, const char* name) {
        if (mark(r) < 0) {
            key.Clear();
            std::string raw;
            if (platform::IniFile::ReadString(file, own, name, raw) && !raw.empty())
                m_refusedLines.emplace_back(name, raw);
        }
        return r;
    };
    auto format = [&](ScriptKeyDisplayFmt& fmt, const char* name) {
        // A format is tagged with its source only when its read gave 1; a refused format is
        // cleared by keep and left untagged.
        if (keep(fmt.ReadKey(file, own, KEY_OPTIONAL, fmt.GetKind()), fmt, name) > 0) fmt.SetSource(source);
    };
    format(m_instructionFormat, "INSTRUCTION_FORMAT");
    format(m_finalMessageFormat, "FINAL_MESSAGE_FORMAT");
    keep(m_pause.Read(file, own, "PAUSE", KEY_OPTIONAL, 1), m_pause, "PAUSE");
    keep(m_trialOrder.Read(file, own, "TRIAL_ORDER", KEY_OPTIONAL, trialCount), m_trialOrder, "TRIAL_ORDER");
    keep(m_trainingOrder.Read(file, own, "TRAINING_ORDER", KEY_OPTIONAL, trialCount), m_trainingOrder,
         "TRAINING_ORDER");
    format(m_imageFormat, "IMAGE_FORMAT");
    format(m_textFormat, "TEXT_FORMAT");
    keep(m_correct.Read(file, own, "CORRECT", KEY_OPTIONAL, 1), m_correct, "CORRECT");
    keep(m_textFeedback.ReadKey(file, own, KEY_OPTIONAL, FEEDBACK_TEXT), m_textFeedback, "TEXT_FEEDBACK");
    keep(m_displayFeedback.ReadKey(file, own, KEY_OPTIONAL, FEEDBACK_DISPLAY), m_displayFeedback, "DISPLAY_FEEDBACK");
    keep(m_soundFeedback.ReadKey(file, own, KEY_OPTIONAL, FEEDBACK_SOUND), m_soundFeedback, "SOUND_FEEDBACK");
    keep(m_input.ReadKey(file, own, KEY_OPTIONAL), m_input, "INPUT");
    keep(m_responseFormat.Read(file, own, "RESPONSE_FORMAT", KEY_OPTIONAL, 1), m_responseFormat, "RESPONSE_FORMAT");
    if (m_responseItemsOn == 1) {
        // A failed item does not fail the editor's read, but it can still clear anyRead through
        // the pointer. A later nonzero read sets it again.
        int ignored = 1;
        ReadResponseItems(file, ignored, &anyRead);
    }
    // These two are only marked, not kept: a refused value here is not stored in m_refusedLines.
    mark(m_trialCommands.Read(file, own, "TRIAL_COMMANDS", KEY_OPTIONAL, 1));
    mark(m_responseStatus.ReadKey(file, own, KEY_OPTIONAL));
    // This runs after the reads, so the section's key list is taken from the file as it stands
    // now.
    KeepUnwrittenLines(file);
    return anyRead ? 1 : -1;
}

void ScriptSectionSettings::KeepUnwrittenLines(const char* file) {
    m_keptLines.clear();
    // Only non-empty values are kept; a key with an empty value is not written back.
    for (const std::string& key : platform::IniFile::GetKeyNames(file, m_name.c_str())) {
        if (IsWrittenKey(key)) continue;
        std::string value;
        if (platform::IniFile::ReadString(file, m_name.c_str(), key.c_str(), value) && !value.empty())
            m_keptLines.emplace_back(key, value);
    }
}

// Each call first clears m_writeFailed, so the flag reports this save alone. The base write comes
// first and covers TITLE and REM.
bool ScriptSectionSettings::Write(const char* file) {
    m_writeFailed = false;
    if (!ScriptSectionBase::Write(file)) {
        m_writeFailed = true;
        return false;
    }
    const char* own = m_name.c_str();
    bool all = true;
    // A key with nothing to write reports failure but leaves the file as it
    // is; only a refused write is a failed save.
    auto wrote = [&](bool ok, bool nothing) {
        // A failed write always clears `all`. It marks the save as failed only when the key had
        // something to write.
        if (!ok) {
            all = false;
            if (!nothing) m_writeFailed = true;
        }
    };
    // Values the read refused go first, as they were read: a key the editor
    // has given a value since writes over its line below.
    if (!m_refusedLines.empty()) {
        LibProfile profile;
        // If the profile cannot be opened, every refused line counts as a failed write and sets
        // m_writeFailed.
        const bool open = profile.Open(file, LibProfile::MODE_CREATE);
        for (const auto& [key, value] : m_refusedLines)
            wrote(open && profile.WriteString(own, key.c_str(), value.c_str()), false);
    }
    for (ScriptKeyDisplayFmt* fmt : {&m_instructionFormat, &m_textFormat, &m_imageFormat, &m_finalMessageFormat}) {
        // Writing turns the colours to file order in place: start from the fields.
        fmt->ComposeParams();
        wrote(fmt->WriteKey(file, own, fmt->GetKind()), false);
    }
    // An order with no entries reports failure as having nothing to write, not as a failed save.
    wrote(m_trainingOrder.WriteKey(file, own, "TRAINING_ORDER"), m_trainingOrder.GetOrderCount() == 0);
    wrote(m_trialOrder.WriteKey(file, own, "TRIAL_ORDER"), m_trialOrder.GetOrderCount() == 0);
    wrote(m_input.WriteKey(file, own), m_input.GetChoiceKeyCount() == 0);
    wrote(m_correct.Write(file, own, "CORRECT", 0), false);
    wrote(m_responseFormat.Write(file, own, "RESPONSE_FORMAT", 0), false);
    for (ScriptKeyFeedback* fb : {&m_soundFeedback, &m_displayFeedback, &m_textFeedback}) {
        // The empty-feedback test is taken before WriteKey runs.
        const bool nothing = fb->HoldsNothing();
        wrote(fb->WriteKey(file, own, fb->GetKind()), nothing);
    }
    wrote(m_pause.Write(file, own, "PAUSE", 0), false);
    // Kept lines never share a name with a key written above, because KeepUnwrittenLines skips
    // every name IsWrittenKey lists.
    if (!m_keptLines.empty()) {
        LibProfile profile;
        const bool open = profile.Open(file, LibProfile::MODE_CREATE);
        for (const auto& [key, value] : m_keptLines)
            wrote(open && profile.WriteString(own, key.c_str(), value.c_str()), false);
    }
    return all;
}

int ScriptSectionSettings::GetPause() const {
    // For example, PAUSE=<500> gives 500 from the parameter.
    if (m_pause.GetParamCount() > 0) return platform::AtoI(m_pause.GetParam(0).c_str());
    const std::string head = m_pause.GetHead();
    if (!head.empty()) return platform::AtoI(head.c_str());
    return 0;
}

// The value is replaced as a whole, so any head or extra parameters from the file are dropped.
void ScriptSectionSettings::SetPause(int ms) { m_pause.SetValue(platform::FormatInt(ms).c_str()); }

void ScriptSectionSettings::SetResponseFormat(const char* text) { m_responseFormat.SetValue(text ? text : ""); }

void ScriptSectionSettings::SetResponseFormatFields(const std::vector<std::string>& fields) {
    m_responseFormat.Clear();
    // Clear removes the head and any old fields first. Field i becomes parameter i, so three
    // fields give parameters 0 to 2.
    for (std::size_t i = 0; i < fields.size(); ++i) m_responseFormat.SetParam(static_cast<int>(i), fields[i].c_str());
}

// A null text is stored as an empty parameter 0.
void ScriptSectionSettings::SetCorrect(const char* text) { m_correct.SetParam(0, text ? text : ""); }

int ScriptSectionSettings::GetInstructionFormatSource() const {
    // 0 is the value given to GetSource and returned as the result.
    int source = 0;
    m_instructionFormat.GetSource(source);
    return source;
}

namespace {

// The text formats share every field; only instructions and the final message
// name a file of their own.
void SetTextFields(ScriptKeyDisplayFmt& k, int position, COLORREF bkColor, COLORREF txtColor, const char* font,
                   int size, int source) {
    k.SetPosition(position);
    k.SetBkColor(bkColor);
    k.SetTxtColor(txtColor);
    k.SetFont(font);
    k.SetSize(size);
    k.SetSource(source);
    // ComposeParams comes last so that the key's value is built from the fields set just above.
    k.ComposeParams();
}

}  // namespace

void ScriptSectionSettings::SetInstructionFormat(const char* file, int position, COLORREF bkColor, COLORREF txtColor,
                                                 const char* font, int size, int source) {
    m_instructionFormat.SetFile(file);
    SetTextFields(m_instructionFormat, position, bkColor, txtColor, font, size, source);
}

void ScriptSectionSettings::SetFinalMessageFormat(const char* file, int position, COLORREF bkColor, COLORREF txtColor,
                                                  const char* font, int size, int source) {
    m_finalMessageFormat.SetFile(file);
    SetTextFields(m_finalMessageFormat, position, bkColor, txtColor, font, size, source);
}

void ScriptSectionSettings::SetTextFormat(int position, COLORREF bkColor, COLORREF txtColor, const char* font, int size,
                                          int source) {
    SetTextFields(m_textFormat, position, bkColor, txtColor, font, size, source);
}

// An image format sets only position, background and source; text colour, font and size are left
// as they were.
void ScriptSectionSettings::SetImageFormat(int position, COLORREF bkColor, int source) {
    ScriptKeyDisplayFmt& k = m_imageFormat;
    k.SetPosition(position);
    k.SetBkColor(bkColor);
    k.SetSource(source);
    k.ComposeParams();
}

ScriptKeyResponseItem ScriptSectionSettings::GetResponseItem(int i) const {
    // Index 0 is the empty slot left by ReadResponseItems. Any index outside the list gives a
    // default item instead of reading out of bounds.
    if (i < 0 || i >= GetResponseItemCount()) return ScriptKeyResponseItem();
    return m_responseItems[static_cast<std::size_t>(i)];
}

int ScriptSectionSettings::GetResponseItemNumber(int i) const {
    if (i < 0 || i >= GetResponseItemCount()) return 0;
    return m_responseItems[static_cast<std::size_t>(i)].GetNumber();
}

std::string ScriptSectionSettings::GetResponseItemLabel(int i) const {
    if (i < 0 || i >= GetResponseItemCount()) return "";
    return m_responseItems[static_cast<std::size_t>(i)].GetItem();
}

int ScriptSectionSettings::GetResponseItemValueCount(int i) const {
    if (i < 0 || i >= GetResponseItemCount()) return 0;
    return m_responseItems[static_cast<std::size_t>(i)].GetValueCount();
}

std::string ScriptSectionSettings::GetResponseItemValue(int i, int j) const {
    if (i < 0 || i >= GetResponseItemCount()) return "";
    return m_responseItems[static_cast<std::size_t>(i)].GetValueAt(j);
}

std::string ScriptSectionSettings::GetResponseItemCorrect(int i) const {
    if (i < 0 || i >= GetResponseItemCount()) return "";
    return m_responseItems[static_cast<std::size_t>(i)].GetCorrect();
}
