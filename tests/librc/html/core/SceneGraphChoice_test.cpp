// Which scene graph composes the pages, from the lab's setting and the
// OpenGL renderer's name.
#include <gtest/gtest.h>

#include "SceneGraphChoice.h"

TEST(SceneGraphChoice, SoftwareRasterisersGetTheSoftwareSceneGraphUnlessTheLabChose) {
    using Graph = SceneGraphChoice::Graph;
    struct Case {
        const char* lab;
        const char* renderer;
        Graph graph;
    } cases[] = {
        {"", "llvmpipe (LLVM 15.0.6, 256 bits)", Graph::Software},
        {"", "softpipe", Graph::Software},
        {"", "Mesa DRI swrast", Graph::Software},
        {"", "Software Rasterizer", Graph::Software},
        {"", "LLVMPIPE", Graph::Software},
        {"", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Graph::Default},
        {"", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", Graph::Default},
        {"", "", Graph::Default},
        {"rhi", "llvmpipe (LLVM 15.0.6, 256 bits)", Graph::Lab},
        {"software", "Mesa Intel(R) UHD Graphics 620", Graph::Lab},
    };
    for (const Case& c : cases) {
        const SceneGraphChoice choice = SceneGraphChoice::Choose(c.lab, c.renderer);
        EXPECT_EQ(choice.graph, c.graph) << c.lab << " / " << c.renderer;
        // The log names what decided.
        EXPECT_NE(choice.description.find(*c.lab ? c.lab : (*c.renderer ? c.renderer : "none")), std::string::npos)
            << choice.description;
    }
}
