#pragma once
// Which scene graph the page window composes its pages with: Qt's software
// one, on every machine. On it each web view keeps the image its next paint
// draws, which a grab reads, so a page's frame is proven by its pixels
// before it comes in front (FrameProof); and a covered view still takes its
// page's frames. With Qt's OpenGL scene graph, which Qt picks wherever
// OpenGL runs, a view's frame reaches the screen by another road, with no
// paint to stamp: a lab's own choice (Qt's environment variables
// QT_QUICK_BACKEND or QMLSCENE_DEVICE) is not followed, and the run's log
// says so.
#include <string>
#include <string_view>

struct SceneGraphChoice {
    enum class Graph {
        Software,  // Qt's software scene graph
    };
    Graph graph = Graph::Software;
    // What the run's log says of it.
    std::string description;

    // labBackend: the scene graph the environment asked for, as
    // "NAME=value" ("" for none).
    static SceneGraphChoice Choose(std::string_view labBackend);
    // Whether the environment's value names the software scene graph.
    static bool NamesSoftware(std::string_view labBackend);
};
