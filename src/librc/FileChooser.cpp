/*
 * Implements FileChooser with a Qt dialog, and holds the process-wide switch that lets another
 * chooser replace it. Paths cross the seam as file system bytes, converted with QFile's name
 * encoding, while caption, filter and extension are taken as UTF-8. GetFileChooser answers with
 * the installed chooser or, when none is installed, the static Qt one. The installed pointer lives
 * in an atomic, read and swapped without a lock.
 */
#include "FileChooser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <atomic>

namespace {

QString FromBytes(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

std::string ToBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

class QtFileChooser final : public FileChooser {
public:
    bool Choose(const FileChooserRequest& request, std::vector<std::string>& paths) override {
        // Cleared first so that a cancelled dialog leaves paths empty.
        paths.clear();
        QFileDialog dialog(request.parent, QString::fromStdString(request.caption));
        dialog.setNameFilter(QString::fromStdString(request.filter));
        if (!request.defaultExtension.empty())
            dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
        dialog.setDirectory(FromBytes(StartFolder(request)));
        // A pattern such as "*.spt" is the filter's business, not a name.
        if (!request.fileName.empty() && request.fileName.find('*') == std::string::npos)
            dialog.selectFile(FromBytes(request.fileName));
        switch (request.kind) {
            case FileChooserRequest::Kind::Open:
                dialog.setAcceptMode(QFileDialog::AcceptOpen);
                dialog.setFileMode(QFileDialog::ExistingFile);
                break;
            case FileChooserRequest::Kind::OpenMany:
                dialog.setAcceptMode(QFileDialog::AcceptOpen);
                dialog.setFileMode(QFileDialog::ExistingFiles);
                break;
            case FileChooserRequest::Kind::Save:
                dialog.setAcceptMode(QFileDialog::AcceptSave);
                dialog.setFileMode(QFileDialog::AnyFile);
                // The option is the inverse of overwritePrompt, so the default true keeps Qt's
                // question before replacing a file.
                dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
                break;
        }
        if (dialog.exec() != QDialog::Accepted) return false;
        // Each selection is made absolute before it becomes bytes; an accepted dialog with nothing
        // selected still gives false.
        for (const QString& file : dialog.selectedFiles()) paths.push_back(ToBytes(QFileInfo(file).absoluteFilePath()));
        return !paths.empty();
    }
};

QtFileChooser g_qtChooser;
std::atomic<FileChooser*> g_chooser{nullptr};

}  // namespace

std::string StartFolder(const FileChooserRequest& request) {
    // Without a folder of its own the dialog would open where the program was
    // started, often the root of the file system when the launcher starts it.
    if (!request.folder.empty() && QFileInfo(FromBytes(request.folder)).isDir()) return request.folder;
    return ToBytes(QDir::homePath());
}

FileChooser& GetFileChooser() {
    FileChooser* chooser = g_chooser.load();
    // A null pointer means nothing is installed, and the static Qt chooser answers.
    return chooser ? *chooser : g_qtChooser;
}

// The previous chooser is returned so a test can put it back when it ends.
FileChooser* SetFileChooser(FileChooser* chooser) { return g_chooser.exchange(chooser); }
