// ScriptBase: the settings in use, those of the current group: files and
// display formats by their fallback rules, orders, response fields and
// feedback items resolved for a trial.
#include "ScriptBase.h"

#include <initializer_list>

std::string ScriptBase::GetCorrectResponse(int, int) { return std::string(); }

// The instruction key's file wins. Otherwise the name is built from the script path: the folder is
// cut at the last slash of either kind, then the last extension is cut, and ".txt" is added. For
// example, "C:\tests\colour.scr" gives "colour.txt", and "run" gives "run.txt".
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

// Unlike the instruction file, no name is derived from the script path. The result is whatever the
// final-message key's GetFile left in a string that starts empty.
std::string ScriptBase::GetFinalMessageFile() const {
    std::string file;
    m_settings.GetFinalMessageFormatKey()->GetFile(file);
    return file;
}

namespace {

// Copies a text into a record field of a fixed size.
std::string Cut(const std::string& text, std::size_t max) { return text.size() > max ? text.substr(0, max) : text; }

// Each field comes from the first key that sets it.
void TakeText(DISPLAY_FORMAT* out, std::initializer_list<const ScriptKeyDisplayFmt*> keys) {
    // Each of the four fields is taken on its own from the first key in the list that sets it. If
    // the instruction key sets only the size and the text key sets the font, the size comes from
    // the first and the font from the second. A field no key sets keeps its value from Defaults,
    // and a font is cut to 63 characters.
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

// Background colour has its own list because its fallback order differs from the text fields'. The
// instruction display, for one, falls back through the image key before the text key.
void TakeBackground(DISPLAY_FORMAT* out, std::initializer_list<const ScriptKeyDisplayFmt*> keys) {
    for (const ScriptKeyDisplayFmt* k : keys)
        if (k->GetBkColor(out->bkColor)) break;
}

// Text displays start white on black and image displays start with a text colour of 0. Both start
// centred horizontally and vertically, with no source.
void Defaults(DISPLAY_FORMAT* out, bool text) {
    *out = DISPLAY_FORMAT();
    out->txtColor = text ? 0xFFFFFF : 0;
    out->bkColor = 0;
    out->position = POS_HCENTER + POS_VCENTER;
    out->source = SOURCE_NONE;
}

}  // namespace

// The file and the source come only from the instruction key. Text fields fall back to the text
// key, and the background falls back to the image key and then the text key.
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

// The text display falls back to the instruction key but, unlike the instruction display, never to
// the image key for its background.
void ScriptBase::GetTextDisplay(DISPLAY_FORMAT* out) const {
    if (!out) return;
    Defaults(out, true);
    const auto* ins = m_settings.GetInstructionFormatKey();
    const auto* txt = m_settings.GetTextFormatKey();
    TakeText(out, {txt, ins});
    TakeBackground(out, {txt, ins});
    txt->GetSource(out->source);
}

// Only the position, background and source are taken. Font, size and text colour stay as Defaults
// set them for an image.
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

// Every field is looked up in the final-message key first, then the instruction key, then the text
// key.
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

// This uses the same order as the background in GetImageDisplay, and returns 0 when no key sets a
// colour.
COLORREF ScriptBase::GetImageBkColor() const {
    COLORREF color = 0;
    for (const ScriptKeyDisplayFmt* k :
         {m_settings.GetImageFormatKey(), m_settings.GetTextFormatKey(), m_settings.GetInstructionFormatKey()})
        if (k->GetBkColor(color)) return color;
    return 0;
}

// Each setter changes only the working copy. It reaches a group when StoreGroup copies that copy
// back, and reaches the file on the next save.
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

// A number above the trial data's row count gives -1, while a number equal to it is returned. For
// example, with 12 rows an order entry of 13 gives -1 and 12 gives 12.
int ScriptBase::GetTrialNumber(int position, bool training) const {
    const int number = training ? m_settings.GetTrainingOrderAt(position) : m_settings.GetTrialOrderAt(position);
    return number > m_trialData.GetRowCount() ? -1 : number;
}

// A field that cannot be resolved for the trial gives an empty string, whereas the feedback
// getters below fall back to the raw text.
std::string ScriptBase::GetResponseField(int i, int trial) {
    std::string text = m_settings.GetResponseFormatField(i);
    return ResolveTrialField(text, trial) ? text : std::string();
}

namespace {

// Resolution works on a copy, so a failed resolution returns the original text untouched rather
// than whatever the attempt left behind.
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

// The settings' item accessors take the index first, so the two arguments are passed in the
// reverse of these methods' order.
std::string ScriptBase::GetSoundFeedbackRaw(int listFlag, int i) const {
    return m_settings.GetSoundFeedbackItem(i, listFlag);
}
std::string ScriptBase::GetDisplayFeedbackRaw(int listFlag, int i) const {
    return m_settings.GetDisplayFeedbackItem(i, listFlag);
}
std::string ScriptBase::GetTextFeedbackRaw(int listFlag, int i) const {
    return m_settings.GetTextFeedbackItem(i, listFlag);
}

// The check is delegated to the current settings together with the script's path, and their int
// result is returned unchanged.
int ScriptBase::SettingsKeyExists(const char* key) const { return m_settings.HasKey(m_path.c_str(), key); }
