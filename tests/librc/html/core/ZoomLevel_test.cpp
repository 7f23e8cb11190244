// The text size the subject steps through in the page window.
#include <gtest/gtest.h>

#include <string>

#include "ZoomLevel.h"

TEST(ZoomLevel, StepsStopAtTheEndsAndTheMenuChecksOnlyAChosenLevel) {
    struct Case {
        const char* keys;  // + and - steps, digits a level set from the menu
        int level;
        double factor;
    } cases[] = {
        {"", 2, 1.0},     {"+", 3, 1.25},    {"++", 4, 1.5}, {"+++", 4, 1.5}, {"-", 1, 0.9},
        {"---", 0, 0.75}, {"----+", 1, 0.9}, {"0", 0, 0.75}, {"4-", 3, 1.25}, {"9", 4, 1.5},
    };
    for (const Case& c : cases) {
        ZoomLevel zoom;
        for (const char* k = c.keys; *k; ++k) {
            if (*k == '+') zoom.Change(+1);
            if (*k == '-') zoom.Change(-1);
            if (*k >= '0' && *k <= '9') zoom.Set(*k - '0');
        }
        EXPECT_EQ(zoom.Level(), c.level) << c.keys;
        EXPECT_DOUBLE_EQ(zoom.Factor(), c.factor) << c.keys;
        for (int level = 0; level < ZoomLevel::COUNT; ++level)
            EXPECT_EQ(zoom.Checked(level), *c.keys && level == c.level) << c.keys << " entry " << level;
    }
}
