#pragma once
// The two records of a configuration file: one subject who takes part and one
// script that can be run. Plain values, copied whole into and out of the lists.
#include <cstddef>
#include <string>

// The five subject fields, each kept to at most its width (a longer text is
// cut). The subject value of the file holds them in this order.
struct STRUCTSUBJECT {
    static constexpr size_t CODE_WIDTH = 32;
    static constexpr size_t GROUP_WIDTH = 8;
    static constexpr size_t FIRST_NAME_WIDTH = 63;
    static constexpr size_t LAST_NAME_WIDTH = 63;
    static constexpr size_t INFO_WIDTH = 255;

    std::string code;
    std::string group;
    std::string firstName;
    std::string lastName;
    std::string info;

    // Sets the fields, each cut to its width.
    void Set(const std::string& code, const std::string& group, const std::string& firstName,
             const std::string& lastName, const std::string& info);
    bool operator==(const STRUCTSUBJECT&) const = default;
};

// One script: its file title (shown in the list), its full path and the
// folders of a run of it. Paths are kept whole: cutting one would name
// another file.
struct STRUCTSCRIPT {
    std::string name;
    std::string path;
    std::string dirStimuli;
    std::string dirResponse;

    bool operator==(const STRUCTSCRIPT&) const = default;
};

namespace configrecords {

// The text cut to at most width bytes; a text in UTF-8 is cut before the
// character that would not fit whole.
std::string Cut(const std::string& text, size_t width);

}  // namespace configrecords
