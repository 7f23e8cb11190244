/*
 * Always chooses the software scene graph and builds the log's description of it, adding the lab's
 * request only when that request names another graph.
 */
#include "SceneGraphChoice.h"

#include <algorithm>
#include <cctype>

bool SceneGraphChoice::NamesSoftware(std::string_view labBackend) {
    const std::size_t equals = labBackend.find('=');
    // With no '=', the whole text is the value, so "QT_QUICK_BACKEND=Software" and "software" both
    // compare as "software" once lowered.
    std::string value(equals == std::string_view::npos ? labBackend : labBackend.substr(equals + 1));
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value == "software" || value == "softwarecontext";
}

SceneGraphChoice SceneGraphChoice::Choose(std::string_view labBackend) {
    SceneGraphChoice choice;
    choice.description = "Qt's software scene graph";
    if (!labBackend.empty() && !NamesSoftware(labBackend))
        choice.description +=
            " (not " + std::string(labBackend) + ": only on the software one is a page's frame proven by its pixels)";
    return choice;
}
