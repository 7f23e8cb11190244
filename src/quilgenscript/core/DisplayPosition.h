#pragma once
// The display-format page's two radio groups and the position bits of a
// display format: horizontal 0 left, 1 centre, 2 right; vertical 0 top,
// 1 centre, 2 bottom.
#include <string>

namespace displayposition {

// The position bits of two choices; -1 when either is outside 0 to 2.
int PositionOf(int horizontal, int vertical);
// The choices of a position; false, choices untouched, when the position is
// not one of the nine.
bool ChoicesOf(int position, int& horizontal, int& vertical);
// The font size typed into the size box: the number it starts with
// ("12pt" is 12), 0 when it starts with none.
int SizeOf(const std::string& text);
// The file name of a chosen path, without its folder: the runners take text
// files from the stimuli folder.
std::string FileNameOf(const std::string& path);

}  // namespace displayposition
