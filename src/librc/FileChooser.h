#pragma once
// The platform's file chooser, behind a seam. A program asks through
// GetFileChooser(); the Qt dialog answers by default and tests install a
// recording fake (tests/support/ui) that answers from a script.
//
// How a program uses it:
//     FileChooserRequest request;
//     request.kind = FileChooserRequest::Kind::Save;
//     request.filter = "Scripts (*.spt)";
//     request.defaultExtension = "spt";
//     std::vector<std::string> paths;
//     if (GetFileChooser().Choose(request, paths)) Save(paths[0]);
#include <string>
#include <vector>

class QWidget;

struct FileChooserRequest {
    enum class Kind { Open, OpenMany, Save };
    Kind kind = Kind::Open;
    std::string caption;           // UTF-8; "" for the platform's own
    std::string folder;            // starting folder (bytes of the file system); see StartFolder
    std::string fileName;          // proposed name, may hold a pattern ("*.spt")
    std::string filter;            // UTF-8, Qt form: "Scripts (*.spt);;Tous (*)"
    std::string defaultExtension;  // without dot, added to a typed name without one
    bool overwritePrompt = true;   // Save: ask before replacing a file
    QWidget* parent = nullptr;
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // True when the user chose; paths then holds the chosen full paths (one,
    // or several for OpenMany), as bytes of the file system.
    virtual bool Choose(const FileChooserRequest& request, std::vector<std::string>& paths) = 0;
};

// The folder the chooser opens on: the request's when it is a folder, else the
// user's home folder.
std::string StartFolder(const FileChooserRequest& request);

// The process-wide chooser: the Qt dialog until another one is installed.
FileChooser& GetFileChooser();
// Installs a chooser (nullptr restores the Qt dialog); returns the previous one.
FileChooser* SetFileChooser(FileChooser* chooser);
