#pragma once
// What the feedback page shows of a feedback key and writes back: the
// POSITIVE and NEGATIVE lists, each one line of items separated by blanks,
// as the script holds them. The NO_RESPONSE list, which the page does not
// show, is kept.
#include <string>
#include <vector>

class ScriptKeyFeedback;

namespace feedbackitems {

// The items of a list joined by single blanks.
std::string BoxOf(const ScriptKeyFeedback& key, int listFlag);
// The items of a box: cut at blanks, empty items dropped (an empty item
// would end the list when the script is read again).
std::vector<std::string> ItemsOf(const std::string& box);
// box + " " + text, or text alone when the box holds nothing but blanks.
std::string Append(const std::string& box, const std::string& text);
// The bare file names of chosen paths, joined by blanks; false, with the
// first name holding a blank in *blankName, when one does (it would become
// two items).
bool FileNames(const std::vector<std::string>& paths, std::string& names, std::string* blankName);
// A trial-data column as an item: "#" + its FIELDS name, or "#" + its
// 1-based number when it has none.
std::string ColumnReference(const std::string& fieldName, int column);
// The key's POSITIVE and NEGATIVE lists become the boxes' items; its
// NO_RESPONSE list stays. The items are appended without composing the value
// (the page's group copy composes it when it is handed back).
void Write(ScriptKeyFeedback& key, const std::string& positive, const std::string& negative);

}  // namespace feedbackitems
