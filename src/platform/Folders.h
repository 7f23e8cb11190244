#pragma once
// Where the suite keeps its files, and folder listings.
#include <string>
#include <vector>

namespace platform {

// ${TMPDIR:-/tmp}/zandrel-<uid>/ with the final '/'; created with mode 0700 when
// missing. Empty when it cannot be created, or when it exists but is not a real
// folder owned by us with no access for others (someone else could plant files
// there).
std::string TempFolder();

// The folder of the running program (/proc/self/exe), with the final '/'.
std::string ProgramFolder();
// Replaces ProgramFolder's answer (tests); an empty text restores the real one.
void SetProgramFolderForTests(const std::string& folder);
// The file name of the running program without folder (e.g. "SZandrelExperiment").
std::string ProgramName();

// Names in a folder, sorted by byte value (so case-sensitive). Empty when the
// folder cannot be read.
// Sub-folders: every folder, hidden ones too; includeDots keeps "." and "..".
// Files: regular files (links followed); hidden ones (name starting with '.')
// are left out.
std::vector<std::string> ListSubFolders(const std::string& folder, bool includeDots = true);
std::vector<std::string> ListFiles(const std::string& folder);
// Files whose name matches a wildcard pattern ('*', '?'), compared with case;
// "*.*" matches every name.
std::vector<std::string> ListFilesMatching(const std::string& folder, const std::string& pattern);

// Creates a folder and its parents with the given mode; true when it exists.
bool MakeFolders(const std::string& folder, unsigned mode = 0777);

}  // namespace platform
