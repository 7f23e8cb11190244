#include "SceneGraphChoice.h"

#include <algorithm>
#include <cctype>

namespace {

bool ContainsNoCase(std::string_view text, std::string_view word) {
    const auto lower = [](unsigned char c) { return std::tolower(c); };
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [&](char a, char b) {
               return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned char>(b));
           }) != text.end();
}

}  // namespace

bool SceneGraphChoice::IsSoftwareRasteriser(std::string_view glRenderer) {
    // Mesa names its rasterisers in the renderer string ("llvmpipe (LLVM 15.0.6,
    // 256 bits)", "softpipe", "Software Rasterizer" for the old swrast).
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (ContainsNoCase(glRenderer, name)) return true;
    return false;
}

SceneGraphChoice SceneGraphChoice::Choose(std::string_view labBackend, std::string_view glRenderer) {
    SceneGraphChoice choice;
    if (!labBackend.empty()) {
        choice.graph = Graph::Lab;
        choice.description = "the lab's choice (" + std::string(labBackend) + ")";
        return choice;
    }
    const std::string renderer = glRenderer.empty() ? std::string("none") : std::string(glRenderer);
    if (IsSoftwareRasteriser(glRenderer)) {
        choice.graph = Graph::Software;
        choice.description = "Qt's software scene graph (OpenGL renderer: " + renderer + ")";
    } else {
        choice.graph = Graph::Default;
        choice.description = "Qt's default scene graph (OpenGL renderer: " + renderer + ")";
    }
    return choice;
}
