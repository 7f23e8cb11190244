#pragma once
// The folder picker: the desktop's folder chooser, owned by the program's main
// window; the user may also type a folder name. Gives the chosen folder's path,
// or "" after Cancel or a choice that is no existing folder.
#include <QString>
#include <functional>
#include <string>

class QWidget;

class DirBrowseDlg {
public:
    DirBrowseDlg();
    virtual ~DirBrowseDlg();

    // Shows the chooser with the title, open on startFolder when that is a
    // folder, else on the user's home folder; the path stays valid until the
    // next call or the object's end. Its bytes are the file system's.
    const char* BrowseForFolder(const char* title, const std::string& startFolder = std::string());

    // Tests stand in for the desktop's chooser: the function gets the owner,
    // the title and the folder it opens on, and returns what the user chose
    // ("" for Cancel). An empty function restores the real chooser. Returns
    // the previous one.
    using Chooser = std::function<QString(QWidget* owner, const QString& title, const QString& start)>;
    static Chooser SetChooserForTests(Chooser chooser);

private:
    std::string m_folder;
};
