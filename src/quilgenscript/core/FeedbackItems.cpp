/*
 * Converts between a feedback key's item lists and the single-line boxes of the feedback page.
 * BoxOf and ItemsOf go each way, Append and FileNames build box text from what the user picks, and
 * Write stores two boxes back into the key while carrying its NO_RESPONSE items across the Clear.
 */
#include "FeedbackItems.h"

#include <sstream>

#include "DisplayPosition.h"
#include "ScriptKeyFeedback.h"

namespace feedbackitems {

std::string BoxOf(const ScriptKeyFeedback& key, int listFlag) {
    std::string box;
    // Going through Append joins the items with one blank each; the first item stands alone.
    for (int i = 0; i < key.GetItemCount(listFlag); ++i) box = Append(box, key.GetItem(listFlag, i));
    return box;
}

std::vector<std::string> ItemsOf(const std::string& box) {
    std::vector<std::string> items;
    std::istringstream in(box);
    // Stream extraction splits on any whitespace, so a run of blanks gives no empty item.
    for (std::string item; in >> item;) items.push_back(item);
    return items;
}

std::string Append(const std::string& box, const std::string& text) {
    // Blanks and tabs are trimmed at both ends of the box first: "  a b " with "c" gives "a b c".
    const std::size_t last = box.find_last_not_of(" \t");
    if (last == std::string::npos) return text;
    const std::size_t first = box.find_first_not_of(" \t");
    std::string joined = box.substr(first, last - first + 1);
    joined += ' ';
    joined += text;
    return joined;
}

bool FileNames(const std::vector<std::string>& paths, std::string& names, std::string* blankName) {
    names.clear();
    for (const std::string& path : paths) {
        const std::string name = displayposition::FileNameOf(path);
        // A name holding a blank or tab ends the loop, with names emptied and false returned.
        if (name.find_first_of(" \t") != std::string::npos) {
            if (blankName) *blankName = name;
            names.clear();
            return false;
        }
        if (!names.empty()) names += ' ';
        names += name;
    }
    return true;
}

std::string ColumnReference(const std::string& fieldName, int column) {
    std::string reference(1, '#');
    // The column counts from 0: column 2 without a name gives "#3".
    reference += fieldName.empty() ? std::to_string(column + 1) : fieldName;
    return reference;
}

void Write(ScriptKeyFeedback& key, const std::string& positive, const std::string& negative) {
    std::vector<std::string> late;
    // NO_RESPONSE is copied out first because Clear empties every list; it is added back last,
    // after NEGATIVE and POSITIVE.
    for (int i = 0; i < key.GetItemCount(LIST_NO_RESPONSE); ++i) late.push_back(key.GetItem(LIST_NO_RESPONSE, i));
    key.Clear();
    for (const std::string& item : ItemsOf(negative)) key.AddItem(LIST_NEGATIVE, item.c_str(), false);
    for (const std::string& item : ItemsOf(positive)) key.AddItem(LIST_POSITIVE, item.c_str(), false);
    for (const std::string& item : late) key.AddItem(LIST_NO_RESPONSE, item.c_str(), false);
}

}  // namespace feedbackitems
