/*
 * Runs the folder picker: BrowseForFolder picks an owner window and opens the desktop's directory
 * dialog, or the function installed through SetChooserForTests, on the start folder or the home
 * folder. The answer is kept in m_folder, cleared at each call, only when stat finds a directory.
 */
#include "DirBrowseDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QWidget>
#include <sys/stat.h>

#include "TextCodec.h"

namespace {

DirBrowseDlg::Chooser& TestChooser() {
    static DirBrowseDlg::Chooser chooser;
    return chooser;
}

// The program's main window: the visible top-level window that is no dialog.
QWidget* MainWindow() {
    if (QWidget* active = QApplication::activeWindow()) return active->window();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowType() == Qt::Window) return widget;
    return nullptr;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DirBrowseDlg::DirBrowseDlg() = default;

DirBrowseDlg::~DirBrowseDlg() = default;

DirBrowseDlg::Chooser DirBrowseDlg::SetChooserForTests(Chooser chooser) {
    // The static function is empty only until the next line refills it; an empty chooser sends
    // BrowseForFolder to QFileDialog.
    Chooser previous = std::move(TestChooser());
    TestChooser() = std::move(chooser);
    return previous;
}

const char* DirBrowseDlg::BrowseForFolder(const char* title, const std::string& startFolder) {
    m_folder.clear();
    QWidget* owner = MainWindow();
    // A null title gives an empty caption.
    const QString caption = QString::fromStdString(platform::DecodeForDisplay(title ? title : ""));
    // The root of the file system is a long way from any lab's folders.
    const QString start =
        IsFolder(startFolder) ? QFile::decodeName(QByteArray::fromStdString(startFolder)) : QDir::homePath();
    QString chosen;
    if (TestChooser()) {
        chosen = TestChooser()(owner, caption, start);
    } else {
        chosen = QFileDialog::getExistingDirectory(owner, caption, start,
                                                   QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    }
    if (chosen.isEmpty()) return m_folder.c_str();
    // encodeName gives the file system's bytes, so the stat check and the returned path use the
    // same name.
    const std::string path = QFile::encodeName(chosen).toStdString();
    // A name that is no existing folder leaves the empty result, as after Cancel.
    if (IsFolder(path)) m_folder = path;
    return m_folder.c_str();
}
