#include "UserImages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cstdint>

namespace {

uint32_t U16(const QByteArray& b, qsizetype at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1]))
                                                                    << 8;
}

uint32_t U32(const QByteArray& b, qsizetype at) { return U16(b, at) | U16(b, at + 2) << 16; }

int32_t S32(const QByteArray& b, qsizetype at) { return static_cast<int32_t>(U32(b, at)); }

}  // namespace

bool UserImages::HeaderFits(const QByteArray& bytes) {
    // File header (14 bytes), then the information header, whose first field
    // is its own size: 12 for the old core form, 40 and more for the others.
    constexpr qsizetype kFileHeader = 14;
    if (bytes.size() < kFileHeader + 4 || !bytes.startsWith("BM")) return false;
    const int64_t size = bytes.size();
    const uint32_t declared = U32(bytes, 2);
    const uint32_t offset = U32(bytes, 10);
    const uint32_t infoSize = U32(bytes, 14);
    // A file cut short: it holds less than its header says it does.
    if (declared > size) return false;
    if (infoSize != 12 && infoSize < 40) return false;
    if (kFileHeader + static_cast<int64_t>(infoSize) > size) return false;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t planes = 0;
    uint32_t bits = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    if (infoSize == 12) {
        width = U16(bytes, 18);
        height = static_cast<int16_t>(U16(bytes, 20));
        planes = U16(bytes, 22);
        bits = U16(bytes, 24);
    } else {
        width = S32(bytes, 18);
        height = S32(bytes, 22);
        planes = U16(bytes, 26);
        bits = U16(bytes, 28);
        compression = U32(bytes, 30);
        imageSize = U32(bytes, 34);
    }
    if (height < 0) height = -height;
    if (width < CELL_WIDTH || height < CELL_HEIGHT || planes != 1) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
    const bool rle = compression == kRle8 || compression == kRle4;
    if (compression == kRle8 && bits != 8) return false;
    if (compression == kRle4 && bits != 4) return false;
    if (!rle && compression != kRgb && compression != kBitFields) return false;
    if (offset < kFileHeader + infoSize || offset > size) return false;
    // The pixels as rows of whole 32-bit words, as the file stores them
    // uncompressed. A strip larger than a file of the limit could hold is
    // refused even when compression lets a small file describe it: the
    // decoder would make the whole strip first.
    const int64_t rowBytes = (width * bits + 31) / 32 * 4;
    const int64_t pixelBytes = rowBytes * height;
    if (pixelBytes > MAX_FILE_SIZE) return false;
    if (rle) return imageSize == 0 || offset + static_cast<int64_t>(imageSize) <= size;
    // Uncompressed: every row must be in the file.
    return offset + pixelBytes <= size;
}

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
    if (bytes.size() > MAX_FILE_SIZE || !HeaderFits(bytes)) return false;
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
