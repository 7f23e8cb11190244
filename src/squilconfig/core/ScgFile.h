#pragma once
// The configuration file (.scg): an INI file whose section SUBJECTS holds one
// key per subject, "[code][group][first name][last name][information]", and
// whose section SCRIPTS holds, for script n, the keys Script<n>, DirStimuli<n>
// and DirResponse<n>. A section PATH, written by hand, gives the defaults of
// the script folder and of the two run folders; it is only read.
#include <string>
#include <vector>

#include "ConfigRecords.h"

class ScgFile {
public:
    // The fields of a subject value: each field starts after a '[' and ends
    // before the first ']' after it (at the value's end when none follows);
    // the search for the next field starts after that ']'. Text outside the
    // brackets is ignored.
    static std::vector<std::string> SplitFields(const std::string& value);

    // Appends the subjects of the file in file order. A value without any
    // field adds no subject; its key goes to skippedKeys when given. Fewer
    // than five fields leave the others empty, more are ignored. False when
    // the section has no key.
    static bool ReadSubjects(const std::string& path, std::vector<STRUCTSUBJECT>& subjects,
                             std::vector<std::string>* skippedKeys = nullptr);
    // Replaces the list with the scripts of the file: every key whose name
    // starts with "Script" (any case) and has a value; a path without a folder
    // takes the DirScript folder of PATH; the folders come from the keys
    // DirStimuli and DirResponse with the same suffix, else from PATH.
    static bool ReadScripts(const std::string& path, std::vector<STRUCTSCRIPT>& scripts);

    // Writes the two lists in place of the sections SUBJECTS and SCRIPTS, in
    // one save of the whole file (temp file renamed over it), so that every
    // other section stays as it was, byte for byte, and a failed save leaves
    // the old file. A file is made even for two empty lists. False when any
    // part of the save failed.
    static bool Save(const std::string& path, const std::vector<STRUCTSUBJECT>& subjects,
                     const std::vector<STRUCTSCRIPT>& scripts);

    // "[%s][%s][%s][%s][%s]" of the five fields.
    static std::string SubjectValue(const STRUCTSUBJECT& subject);
};
