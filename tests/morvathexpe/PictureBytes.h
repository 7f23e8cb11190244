#pragma once
// Tiny picture, font, sound and video files, built byte by byte: the
// headers and blocks that tell a still picture from a moving one, around
// image data that nothing here decodes.
#include <cstdint>
#include <string>
#include <string_view>

namespace picturebytes {

inline std::string Big32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string Little32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// A GIF of 1 x 1 pixels with its images, each shown for 500 ms; `loop`
// adds the extension that makes an animation repeat.
inline std::string Gif(int images, bool loop = false, bool trailer = true) {
    std::string g = "GIF89a" + Bytes({1, 0, 1, 0, 0x80, 0, 0}) + Bytes({0xff, 0xff, 0xff, 0, 0, 0});
    if (loop) g += Bytes({0x21, 0xff, 0x0b}) + "NETSCAPE2.0" + Bytes({3, 1, 0, 0, 0});
    for (int i = 0; i < images; ++i) {
        g += Bytes({0x21, 0xf9, 4, 4, 0x32, 0, 0, 0});
        g += Bytes({0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0});
        g += Bytes({2, 2, 0x44, 1, 0});
    }
    if (trailer) g += ';';
    return g;
}

inline std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffff;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}
inline std::string PngChunk(std::string_view type, std::string_view data) {
    const std::string body = std::string(type) + std::string(data);
    return Big32(static_cast<std::uint32_t>(data.size())) + body + Big32(Crc32(body));
}

// A PNG of 1 x 1 pixels; an APNG of two frames with `animated`, its
// animation chunks before the image data, or after it with `late`.
inline std::string Png(bool animated = false, bool late = false, bool end = true) {
    const std::string header = Big32(1) + Big32(1) + Bytes({8, 2, 0, 0, 0});
    const std::string control = PngChunk("acTL", Big32(2) + Big32(0));
    const std::string frame =
        PngChunk("fcTL", Big32(0) + Big32(1) + Big32(1) + Big32(0) + Big32(0) + Bytes({0, 50, 0, 100, 0, 0}));
    const std::string data = PngChunk("IDAT", Bytes({0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0, 0, 3, 1, 1, 0}));
    std::string png = "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", header);
    if (animated && !late) png += control + frame;
    png += data;
    if (animated && late) png += control;
    if (end) png += PngChunk("IEND", "");
    return png;
}

inline std::string RiffChunk(std::string_view fourcc, const std::string& data) {
    return std::string(fourcc) + Little32(static_cast<std::uint32_t>(data.size())) + data +
           (data.size() % 2 ? std::string(1, '\0') : std::string());
}
inline std::string Riff(std::string_view form, const std::string& chunks) {
    return "RIFF" + Little32(static_cast<std::uint32_t>(4 + chunks.size())) + std::string(form) + chunks;
}

// WebP of 1 x 1 pixels: lossless and simple, still with the extended header,
// animated (its flag, two frames), with frames but no flag, or with the flag
// but one image and no frames.
enum class WebPKind { Simple, Extended, Animated, FramesOnly, FlagOnly };
inline std::string WebP(WebPKind kind) {
    const std::string image = RiffChunk("VP8L", Bytes({0x2f, 0, 0, 0, 0x10, 0x07, 0x10, 0x11, 0x11, 0x88, 0x88}));
    const auto extended = [](int flags) { return RiffChunk("VP8X", Bytes({flags, 0, 0, 0, 0, 0, 0, 0, 0, 0})); };
    const std::string frame = RiffChunk("ANMF", Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf4, 1, 0, 0}) + image);
    const std::string animation = RiffChunk("ANIM", Bytes({0, 0, 0, 0, 0, 0}));
    switch (kind) {
        case WebPKind::Simple:
            return Riff("WEBP", image);
        case WebPKind::Extended:
            return Riff("WEBP", extended(0) + image);
        case WebPKind::Animated:
            return Riff("WEBP", extended(0x02) + animation + frame + frame);
        case WebPKind::FramesOnly:
            return Riff("WEBP", extended(0) + animation + frame + frame);
        case WebPKind::FlagOnly:
            return Riff("WEBP", extended(0x02) + image);
    }
    return {};
}

// ISO media: a file-type box of the brands given, then boxes.
inline std::string Box(std::string_view type, const std::string& data) {
    return Big32(static_cast<std::uint32_t>(8 + data.size())) + std::string(type) + data;
}
inline std::string IsoMedia(std::string_view major, std::string_view compatible, bool movie) {
    std::string file = Box("ftyp", std::string(major) + Big32(0) + std::string(compatible));
    file += Box("meta", Big32(0) + Box("hdlr", Big32(0) + Big32(0) + "pict" + std::string(13, '\0')));
    if (movie) file += Box("moov", Box("mvhd", std::string(100, '\0')));
    return file + Box("mdat", std::string(16, '\x55'));
}
inline std::string AvifStill() { return IsoMedia("avif", "avifmif1miaf", false); }
inline std::string AvifSequence() { return IsoMedia("avis", "avifavismsf1miaf", true); }

inline std::string Jpeg() {
    return Bytes({0xff, 0xd8, 0xff, 0xe0, 0, 16}) + "JFIF" + std::string(9, '\0') + Bytes({0xff, 0xd9});
}
inline std::string Bmp() {
    std::string info = Little32(40) + Little32(1) + Little32(1) + Bytes({1, 0, 24, 0}) + std::string(24, '\0');
    std::string pixels = Bytes({0, 0, 0xff, 0});
    return "BM" + Little32(static_cast<std::uint32_t>(14 + info.size() + pixels.size())) + Little32(0) + Little32(54) +
           info + pixels;
}
inline std::string Icon() { return Bytes({0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0}) + Little32(40) + Little32(22); }
inline std::string Woff2() {
    std::string font = "wOF2" + Big32(0x00010000) + Big32(48) + std::string(36, '\0');
    return font;
}
inline std::string TrueType() { return Big32(0x00010000) + Bytes({0, 4, 0, 64, 0, 2, 0, 0}) + std::string(64, '\0'); }
inline std::string Wave() {
    return Riff("WAVE", RiffChunk("fmt ", Bytes({1, 0, 1, 0, 0x40, 0x1f, 0, 0, 0x40, 0x1f, 0, 0, 1, 0, 8, 0})) +
                            RiffChunk("data", std::string(8, '\x80')));
}
inline std::string Mp3Frame() { return Bytes({0xff, 0xfb, 0x90, 0x44}) + std::string(413, '\0'); }
inline std::string Mp3WithTags() { return "ID3" + Bytes({3, 0, 0, 0, 0, 0, 0}) + Mp3Frame(); }
inline std::string Ogg() { return "OggS" + Bytes({0, 2}) + std::string(22, '\0'); }
inline std::string Flac() { return "fLaC" + Bytes({0x80, 0, 0, 34}) + std::string(34, '\0'); }
inline std::string WebM() { return Bytes({0x1a, 0x45, 0xdf, 0xa3, 0x9f, 0x42, 0x86, 0x81, 1}) + "webm"; }

}  // namespace picturebytes
