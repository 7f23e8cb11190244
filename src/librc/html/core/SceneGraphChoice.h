#pragma once
// Which scene graph the page window composes its pages with. Qt composes a
// web view's frames with OpenGL unless told otherwise. On a machine without
// a graphics processor, OpenGL is a software rasteriser (Mesa's llvmpipe,
// softpipe or swrast), and composing through it costs a page several times
// what Qt's own software scene graph costs: the page window then uses the
// software one. A lab that chose a scene graph itself (Qt's environment
// variables QT_QUICK_BACKEND or QMLSCENE_DEVICE) keeps its choice.
#include <string>
#include <string_view>

struct SceneGraphChoice {
    enum class Graph {
        Default,   // Qt's own choice: OpenGL where there is one
        Software,  // Qt's software scene graph, chosen here
        Lab,       // what the lab set
    };
    Graph graph = Graph::Default;
    // What the run's log says of it.
    std::string description;

    // labBackend: the scene graph the lab set ("" for none); glRenderer: the
    // OpenGL renderer's name ("" when there is no OpenGL).
    static SceneGraphChoice Choose(std::string_view labBackend, std::string_view glRenderer);
    // An OpenGL renderer that draws on the processor.
    static bool IsSoftwareRasteriser(std::string_view glRenderer);
};
