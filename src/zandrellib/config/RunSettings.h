#pragma once
// The ten values of the suite's settings that the next run takes: the
// folders, the subject and the input flags, as the configuration program
// writes them under the package key and a runner reads them
// (PackageConfig::ReadSettings and WriteSettings). The script path is not one
// of them: it reaches the runner on its command line.
#include <string>

struct RunSettings {
    std::string dirStimuli;
    std::string dirResponse;
    std::string subjectCode;
    std::string subjectGroup;
    std::string firstName;
    std::string lastName;
    std::string subjectInfo;
    int joystick = 0;
    int keyboard = 1;
    int authoriseResponseOverwriting = 0;
};
