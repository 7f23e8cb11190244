#pragma once
// What tells one runner from the other, fixed when each runner program is
// built: its program name (which also names its single-instance lock), its
// title, its log file and which window-placement defaults it creates.
#include <string>

struct RunnerIdentity {
    enum class Placement { Zandrel, Morvath };

    std::string programName;
    std::string title;
    std::string logName;
    Placement placement = Placement::Zandrel;

    // The main runner.
    static RunnerIdentity Zandrel() {
        return {"SZandrelExperiment", "Zandrel Experiment", "ZandrelExperiment.log", Placement::Zandrel};
    }
    // The web-page runner.
    static RunnerIdentity Morvath() {
        return {"MorvathExpe", "Morvath Experiment", "MorvathExperiment.log", Placement::Morvath};
    }
};
