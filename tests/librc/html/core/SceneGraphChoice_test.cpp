// Which scene graph composes the pages: the software one, whatever the
// environment asks, and the log says what it did not follow.
#include <gtest/gtest.h>

#include "SceneGraphChoice.h"

TEST(SceneGraphChoice, TheSoftwareSceneGraphOnEveryMachineAndTheLogNamesARefusedChoice) {
    struct Case {
        const char* lab;
        bool named;  // the log names the lab's setting as not followed
    } cases[] = {
        {"", false},
        {"QT_QUICK_BACKEND=software", false},
        {"QT_QUICK_BACKEND=Software", false},
        {"QMLSCENE_DEVICE=softwarecontext", false},
        {"QT_QUICK_BACKEND=opengl", true},
        {"QT_QUICK_BACKEND=rhi", true},
    };
    for (const Case& c : cases) {
        const SceneGraphChoice choice = SceneGraphChoice::Choose(c.lab);
        EXPECT_EQ(choice.graph, SceneGraphChoice::Graph::Software) << c.lab;
        EXPECT_NE(choice.description.find("software scene graph"), std::string::npos) << choice.description;
        EXPECT_EQ(choice.description.find(c.lab) != std::string::npos && *c.lab, c.named) << choice.description;
    }
}
