// Which files a page loads move by themselves, judged from their bytes: the
// animated forms of each picture format, their still forms, what does not
// move, and what cannot be judged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileMotion.h"
#include "PictureBytes.h"

namespace {

using namespace picturebytes;
using Kind = FileMotion::Kind;

// Gives each Kind a word, so that a mismatch prints as "still" against "moving" rather than as two
// enum values; "?" is reached only by a value outside the four cases.
const char* Name(Kind kind) {
    switch (kind) {
        case Kind::Still:
            return "still";
        case Kind::Moving:
            return "moving";
        case Kind::Text:
            return "text";
        case Kind::Unknown:
            return "unknown";
    }
    return "?";
}

// Each row pairs bytes built by the PictureBytes helpers with the kind Judge must give them. Cut,
// truncated or unrecognised forms must come out Unknown rather than Still. Plain text, even text
// that starts with a binary signature or is empty, must come out Text.
TEST(FileMotion, EachFormatIsStillOrMovingAsItsBlocksSay) {
    // One row: `what` names the row in failure messages, `bytes` is the whole file and `kind` is
    // the expected verdict.
    struct Case {
        const char* what;
        std::string bytes;
        Kind kind;
    } cases[] = {
        {"a GIF of one image", Gif(1), Kind::Still},
        {"a GIF of one image that loops", Gif(1, true), Kind::Still},
        {"a GIF of two images", Gif(2), Kind::Moving},
        {"a looping GIF of three images", Gif(3, true), Kind::Moving},
        {"a GIF without its trailer", Gif(1, false, false), Kind::Unknown},
        {"a GIF cut inside its image", Gif(1).substr(0, 30), Kind::Unknown},
        {"a GIF without an image", Gif(0), Kind::Unknown},
        {"a GIF with an unknown block", Gif(1).substr(0, 19) + Bytes({1}) + Gif(1).substr(19), Kind::Unknown},
        {"a PNG", Png(), Kind::Still},
        {"an APNG", Png(true), Kind::Moving},
        {"an animation chunk after the image data", Png(true, true), Kind::Moving},
        {"a PNG without its end", Png(false, false, false), Kind::Unknown},
        {"a PNG whose chunk runs past the end", Png().substr(0, 40), Kind::Unknown},
        {"a WebP", WebP(WebPKind::Simple), Kind::Still},
        {"a WebP with its extended header", WebP(WebPKind::Extended), Kind::Still},
        {"an animated WebP", WebP(WebPKind::Animated), Kind::Moving},
        {"a WebP with frames but no flag", WebP(WebPKind::FramesOnly), Kind::Moving},
        {"a WebP whose header claims an animation", WebP(WebPKind::FlagOnly), Kind::Moving},
        {"a WebP without an image", Riff("WEBP", RiffChunk("EXIF", "x")), Kind::Unknown},
        {"a WebP whose chunk runs past the end", WebP(WebPKind::Simple).substr(0, 24), Kind::Unknown},
        {"an AVIF", AvifStill(), Kind::Still},
        {"an AVIF image sequence", AvifSequence(), Kind::Moving},
        {"an AVIF of the still brand with a movie", IsoMedia("avif", "avifmif1", true), Kind::Moving},
        {"an AVIF with the sequence brand only", IsoMedia("avif", "avifmsf1", false), Kind::Moving},
        {"a HEIC", IsoMedia("heic", "mif1heic", false), Kind::Unknown},
        {"an MP4 video", IsoMedia("isom", "isomavc1mp41", true), Kind::Unknown},
        {"an AVIF whose box runs past the end", AvifStill().substr(0, 40), Kind::Unknown},
        {"a JPEG", Jpeg(), Kind::Still},
        {"a BMP", Bmp(), Kind::Still},
        {"an icon", Icon(), Kind::Still},
        {"a WOFF2 font", Woff2(), Kind::Still},
        {"a TrueType font", TrueType(), Kind::Still},
        {"a wave sound", Wave(), Kind::Still},
        {"an MP3 sound", Mp3Frame(), Kind::Still},
        {"an MP3 sound with its tags", Mp3WithTags(), Kind::Still},
        {"an Ogg sound", Ogg(), Kind::Still},
        {"a FLAC sound", Flac(), Kind::Still},
        {"a WebM video", WebM(), Kind::Unknown},
        {"a compressed SVG", Bytes({0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3}), Kind::Unknown},
        {"an animated cursor", Riff("ACON", RiffChunk("anih", std::string(36, '\0'))), Kind::Unknown},
        {"bytes with a NUL", std::string("p { color: red }\0", 17), Kind::Unknown},
        {"a style sheet", "p { color: red; background: url(a.png) }\r\n", Kind::Text},
        {"an SVG", "<?xml version=\"1.0\"?>\n<svg><rect width=\"9\" height=\"9\"/></svg>", Kind::Text},
        // Texts whose first letters are a picture's, a font's or a sound's
        // signature are read as texts.
        {"a text that begins with BM", "BMW { color: red }", Kind::Text},
        {"a text that begins with true", "true { color: red }", Kind::Text},
        {"a text that begins with OTTO", "OTTO { color: red }", Kind::Text},
        {"a text that begins with ID3", "ID3 { color: red }", Kind::Text},
        {"an empty file", "", Kind::Text},
    };
    // Each row is judged on its own, so one failing row does not hide the others.
    for (const Case& c : cases) {
        const FileMotion motion = FileMotion::Judge(c.bytes);
        // The message carries Judge's own explanation, so a wrong verdict shows why it was
        // reached.
        EXPECT_STREQ(Name(motion.kind), Name(c.kind)) << c.what << ": " << motion.what;
        // Every verdict, Unknown and Text included, must come with a non-empty reason.
        EXPECT_FALSE(motion.what.empty()) << c.what;
    }
}

// A picture is read block by block, whatever its blocks hold: a large GIF or
// PNG costs steps in proportion to its size at most, a PNG's data nothing.
TEST(FileMotion, EachFileIsReadInOnePass) {
    // The first 19 bytes of a one-image GIF, followed by five-byte blocks until the file reaches 1
    // MiB. That is about 210 thousand blocks, each of which the reader must step over.
    std::string manyBlocks = Gif(1).substr(0, 19);
    while (manyBlocks.size() < (1u << 20)) manyBlocks += Bytes({0x21, 0xfe, 1, 'x', 0});
    // Inserted at offset 33, which is after the 8-byte PNG signature and the 25-byte IHDR chunk.
    // The 1 MiB IDAT chunk gets a budget of 200 steps in total, so its data must be skipped by its
    // length, not scanned.
    std::string bigData = Png();
    bigData.insert(33, PngChunk("IDAT", std::string(1u << 20, 'x')));
    // Same 33-byte start, then 13-byte tEXt chunks (4 length, 4 type, 1 data, 4 CRC) until 1 MiB.
    // Chunk count, not size, drives the cost here.
    std::string manyChunks = Png().substr(0, 33);
    while (manyChunks.size() < (1u << 20)) manyChunks += PngChunk("tEXt", "a");
    // `steps` is the budget for a single pass; the check below allows twice that.
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t steps;
    } cases[] = {
        {"a GIF of many comment blocks", manyBlocks, manyBlocks.size()},
        {"a PNG with a large image chunk", bigData, 200},
        {"a PNG of many chunks", manyChunks, manyChunks.size()},
        {"a text", std::string(1u << 20, 'x'), 1u << 20},
    };
    // For example, the 1 MiB text may take at most 2 MiB steps, and the large-IDAT PNG at most
    // 400.
    for (const Case& c : cases) EXPECT_LE(FileMotion::Judge(c.bytes).steps, 2 * c.steps) << c.what;
}

}  // namespace
