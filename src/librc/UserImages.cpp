#include "UserImages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

UserImages& UserImages::Process() {
    static UserImages images;
    return images;
}

void UserImages::LoadForFrame() {
    UserImages& images = Process();
    if (!images.IsLoaded()) images.Load(QStringLiteral("./UserImages.bmp"));
}

bool UserImages::Load(const QString& path) {
    m_images.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The size is checked before anything is read: the limit keeps a stray
    // large file from being decoded at every start.
    if (file.size() > MAX_FILE_SIZE) return false;
    QByteArray bytes = file.read(MAX_FILE_SIZE + 1);
    if (bytes.size() > MAX_FILE_SIZE || !bytes.startsWith("BM")) return false;
    // Only the bitmap reader: another format renamed to .bmp is no bitmap.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setDecideFormatFromContent(false);
    const QImage strip = reader.read();
    if (strip.isNull() || strip.width() < CELL_WIDTH || strip.height() < CELL_HEIGHT) return false;
    for (int x = 0; x + CELL_WIDTH <= strip.width(); x += CELL_WIDTH)
        m_images.push_back(strip.copy(x, 0, CELL_WIDTH, CELL_HEIGHT));
    return true;
}

QPixmap UserImages::Image(int index) const {
    if (index < 0 || index >= Count()) return QPixmap();
    return QPixmap::fromImage(m_images[static_cast<std::size_t>(index)]);
}
