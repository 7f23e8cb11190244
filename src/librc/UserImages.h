#pragma once
// The toolbars' user images: one strip of toolbar-button cells (16 x 15
// pixels, left to right) that the user draws and puts as "UserImages.bmp" in
// the folder a program starts in. The first frame a process builds loads it;
// the customise dialog then offers its images for the commands of user
// toolbars. A file that is missing, unreadable, larger than 819,200 bytes or
// not a bitmap gives no images, and nobody is told: the file is optional.
// The header is read before any pixel: a strip the file cannot hold (a file
// cut short) or one larger than a file of the limit could hold (a small
// compressed file that claims a huge strip) is refused, not decoded.
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <vector>

class UserImages {
public:
    static constexpr qint64 MAX_FILE_SIZE = 819200;
    static constexpr int CELL_WIDTH = 16;
    static constexpr int CELL_HEIGHT = 15;

    // The process's collection.
    static UserImages& Process();
    // Loads "./UserImages.bmp" into the process's collection unless it already
    // holds images (a frame built after a failed load tries again).
    static void LoadForFrame();

    // Replaces the collection with the cells of the strip at path; false (and
    // an empty collection) when the file cannot be used.
    bool Load(const QString& path);
    void Clear() { m_images.clear(); }
    bool IsLoaded() const { return !m_images.empty(); }
    int Count() const { return static_cast<int>(m_images.size()); }
    // True when the bitmap's headers describe a strip that these bytes hold
    // whole and that a file of the size limit could hold uncompressed.
    static bool HeaderFits(const QByteArray& bytes);
    // Image index (0 = leftmost cell); a null pixmap outside the collection.
    QPixmap Image(int index) const;

private:
    // Images, not pixmaps: the collection outlives the application object.
    std::vector<QImage> m_images;
};
