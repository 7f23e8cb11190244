/*
 * Maps the display-format page's two radio choices to position bits and back, reads the number
 * typed into the size box, and strips the folder from a chosen path.
 */
#include "DisplayPosition.h"

#include "DisplayFormat.h"
#include "Numbers.h"

namespace displayposition {
namespace {

constexpr int kHorizontal[3] = {POS_LEFT, POS_HCENTER, POS_RIGHT};
constexpr int kVertical[3] = {POS_TOP, POS_VCENTER, POS_BOTTOM};

}  // namespace

// Each choice picks one entry of its table and the two are ORed, so horizontal 2 and vertical 0
// give POS_RIGHT | POS_TOP.
int PositionOf(int horizontal, int vertical) {
    if (horizontal < 0 || horizontal > 2 || vertical < 0 || vertical > 2) return -1;
    return kHorizontal[horizontal] | kVertical[vertical];
}

bool ChoicesOf(int position, int& horizontal, int& vertical) {
    // Tries all nine pairs through PositionOf and takes the first that matches.
    for (int h = 0; h < 3; ++h)
        for (int v = 0; v < 3; ++v)
            if (PositionOf(h, v) == position) {
                horizontal = h;
                vertical = v;
                return true;
            }
    return false;
}

int SizeOf(const std::string& text) { return platform::AtoI(text.c_str()); }

std::string FileNameOf(const std::string& path) {
    // Cuts after the last slash or backslash, so "a\b/c.txt" gives "c.txt".
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace displayposition
