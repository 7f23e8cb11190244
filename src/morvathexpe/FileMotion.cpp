#include "FileMotion.h"

#include <algorithm>
#include <cstdint>

namespace {

using Kind = FileMotion::Kind;

// A reader of a file's bytes that counts what it looks at and never reads
// past the end.
class Bytes {
public:
    explicit Bytes(std::string_view bytes) : m_bytes(bytes) {}

    std::size_t Size() const { return m_bytes.size(); }
    std::size_t Steps() const { return m_steps; }
    bool Has(std::uint64_t at, std::uint64_t count) const {
        return at <= m_bytes.size() && count <= m_bytes.size() - at;
    }
    std::uint8_t At(std::uint64_t at) {
        ++m_steps;
        return static_cast<std::uint8_t>(m_bytes[static_cast<std::size_t>(at)]);
    }
    bool Is(std::uint64_t at, std::string_view text) {
        if (!Has(at, text.size())) return false;
        m_steps += text.size();
        return m_bytes.substr(static_cast<std::size_t>(at), text.size()) == text;
    }
    std::uint32_t Big32(std::uint64_t at) {
        return static_cast<std::uint32_t>(At(at)) << 24 | static_cast<std::uint32_t>(At(at + 1)) << 16 |
               static_cast<std::uint32_t>(At(at + 2)) << 8 | At(at + 3);
    }
    std::uint32_t Little32(std::uint64_t at) {
        return static_cast<std::uint32_t>(At(at + 3)) << 24 | static_cast<std::uint32_t>(At(at + 2)) << 16 |
               static_cast<std::uint32_t>(At(at + 1)) << 8 | At(at);
    }
    std::uint16_t Big16(std::uint64_t at) { return static_cast<std::uint16_t>(At(at) << 8 | At(at + 1)); }

private:
    std::string_view m_bytes;
    std::size_t m_steps = 0;
};

// GIF: a header, a screen descriptor and its colour table, then blocks up to
// the trailer: an image (descriptor, colour table, data in sub-blocks) or an
// extension (sub-blocks). More than one image is an animation.
FileMotion Gif(Bytes& in) {
    if (!in.Has(6, 7)) return {Kind::Unknown, "broken GIF"};
    const std::uint8_t screen = in.At(10);
    std::uint64_t at = 13;
    if (screen & 0x80) at += 3u << ((screen & 7) + 1);
    // The sub-blocks up to their empty one; false past the end.
    const auto skipBlocks = [&]() {
        for (;;) {
            if (!in.Has(at, 1)) return false;
            const std::uint8_t length = in.At(at++);
            if (length == 0) return true;
            at += length;
        }
    };
    int images = 0;
    for (;;) {
        if (!in.Has(at, 1)) return {Kind::Unknown, "broken GIF"};
        const std::uint8_t block = in.At(at++);
        if (block == 0x3b) break;
        if (block == 0x2c) {
            if (!in.Has(at, 10)) return {Kind::Unknown, "broken GIF"};
            const std::uint8_t image = in.At(at + 8);
            at += 9;
            if (image & 0x80) at += 3u << ((image & 7) + 1);
            at += 1;  // the code size of its data
            if (!skipBlocks()) return {Kind::Unknown, "broken GIF"};
            if (++images > 1) return {Kind::Moving, "animated GIF"};
        } else if (block == 0x21) {
            at += 1;  // the label
            if (!skipBlocks()) return {Kind::Unknown, "broken GIF"};
        } else {
            return {Kind::Unknown, "broken GIF"};
        }
    }
    if (images == 0) return {Kind::Unknown, "GIF without an image"};
    return {Kind::Still, "GIF"};
}

// PNG: chunks up to IEND; any chunk of an animation makes an APNG, wherever
// it stands (the browser heeds acTL only before the image data: an
// animation chunk after it costs speed only).
FileMotion Png(Bytes& in) {
    std::uint64_t at = 8;
    for (;;) {
        if (!in.Has(at, 12)) return {Kind::Unknown, "broken PNG"};
        const std::uint64_t length = in.Big32(at);
        if (!in.Has(at + 8, length + 4)) return {Kind::Unknown, "broken PNG"};
        if (in.Is(at + 4, "acTL") || in.Is(at + 4, "fcTL") || in.Is(at + 4, "fdAT")) return {Kind::Moving, "APNG"};
        if (in.Is(at + 4, "IEND")) return {Kind::Still, "PNG"};
        at += 12 + length;
    }
}

// WebP: RIFF chunks; an extended header with its animation flag, or an
// animation or frame chunk, is an animation; a still one has its image chunk.
FileMotion WebP(Bytes& in) {
    const std::uint64_t end = std::min<std::uint64_t>(8 + static_cast<std::uint64_t>(in.Little32(4)), in.Size());
    bool image = false;
    std::uint64_t at = 12;
    while (at + 8 <= end) {
        const std::uint64_t length = in.Little32(at + 4);
        if (length > end - at - 8) return {Kind::Unknown, "broken WebP"};
        if (in.Is(at, "VP8X")) {
            if (length < 10) return {Kind::Unknown, "broken WebP"};
            if (in.At(at + 8) & 0x02) return {Kind::Moving, "animated WebP"};
        }
        if (in.Is(at, "ANIM") || in.Is(at, "ANMF")) return {Kind::Moving, "animated WebP"};
        if (in.Is(at, "VP8 ") || in.Is(at, "VP8L")) image = true;
        at += 8 + length + (length & 1);
    }
    if (!image) return {Kind::Unknown, "broken WebP"};
    return {Kind::Still, "WebP"};
}

// ISO media (AVIF, HEIF, MP4): the brands of its file-type box and its
// top-level boxes. An AVIF still has the "avif" brand, neither sequence
// brand and no movie box; HEIC, which Chromium does not show, and other
// media (a video) are not judged.
FileMotion IsoMedia(Bytes& in) {
    const std::uint64_t typeEnd = in.Big32(0);
    if (typeEnd < 16 || typeEnd % 4 != 0 || !in.Has(0, typeEnd)) return {Kind::Unknown, "broken ISO media"};
    bool avif = false;
    bool sequence = false;
    bool movie = false;
    for (std::uint64_t brand = 8; brand < typeEnd; brand += 4) {
        if (brand == 12) continue;  // the minor version
        avif = avif || in.Is(brand, "avif");
        sequence = sequence || in.Is(brand, "avis") || in.Is(brand, "msf1");
    }
    std::uint64_t at = 0;
    while (at < in.Size()) {
        if (!in.Has(at, 8)) return {Kind::Unknown, "broken ISO media"};
        std::uint64_t length = in.Big32(at);
        if (length == 1) {
            if (!in.Has(at, 16)) return {Kind::Unknown, "broken ISO media"};
            length = static_cast<std::uint64_t>(in.Big32(at + 8)) << 32 | in.Big32(at + 12);
        } else if (length == 0) {
            length = in.Size() - at;
        }
        if (length < 8 || !in.Has(at, length)) return {Kind::Unknown, "broken ISO media"};
        movie = movie || in.Is(at + 4, "moov");
        at += length;
    }
    if (!avif && !sequence) return {Kind::Unknown, "ISO media that is no AVIF picture"};
    if (sequence || movie) return {Kind::Moving, "AVIF image sequence"};
    return {Kind::Still, "AVIF"};
}

// The header of a Windows bitmap: its size field and a known header length
// (a text that begins with "BM" is none).
bool IsBitmap(Bytes& in) {
    if (!in.Is(0, "BM") || !in.Has(0, 18)) return false;
    const std::uint32_t header = in.Little32(14);
    return in.Little32(2) == in.Size() && (header == 12 || header == 40 || header == 52 || header == 56 ||
                                           header == 64 || header == 108 || header == 124);
}

// A font's header: a table count a font may have, or a WOFF's own length.
bool IsFont(Bytes& in) {
    if (in.Is(0, "wOFF") || in.Is(0, "wOF2")) return in.Has(0, 12) && in.Big32(8) == in.Size();
    if (in.Is(0, "ttcf")) return in.Has(0, 8) && in.At(4) == 0 && in.At(6) == 0 && in.At(7) == 0;
    if (in.Is(0, "true") || in.Is(0, "OTTO") || in.Is(0, std::string_view("\0\1\0\0", 4))) {
        if (!in.Has(0, 6)) return false;
        const std::uint16_t tables = in.Big16(4);
        return tables > 0 && tables < 256;
    }
    return false;
}

// A sound's header: a wave file, ID3 tags or an MPEG audio frame, Ogg, FLAC.
bool IsSound(Bytes& in) {
    if (in.Is(0, "RIFF") && in.Is(8, "WAVE")) return true;
    if (in.Is(0, "ID3")) return in.Has(0, 5) && in.At(3) >= 2 && in.At(3) <= 4 && in.At(4) == 0;
    if (in.Is(0, "OggS")) return in.Has(0, 5) && in.At(4) == 0;
    if (in.Is(0, "fLaC")) return in.Has(0, 5) && (in.At(4) & 0x7f) == 0;
    if (!in.Has(0, 3) || in.At(0) != 0xff) return false;
    const std::uint8_t second = in.At(1);
    const std::uint8_t third = in.At(2);
    // AAC in ADTS frames: twelve sync bits and layer 0.
    if ((second & 0xf6) == 0xf0) return true;
    // An MPEG audio frame: eleven sync bits, a version, a layer, a bit rate
    // and a sampling rate that exist.
    return (second & 0xe0) == 0xe0 && ((second >> 3) & 3) != 1 && ((second >> 1) & 3) != 0 && (third >> 4) != 15 &&
           ((third >> 2) & 3) != 3;
}

// Text: no control byte but the blanks and line ends of text (an escape
// byte is left to the text's own reading, which refuses it).
bool IsText(Bytes& in) {
    for (std::uint64_t i = 0; i < in.Size(); ++i) {
        const std::uint8_t c = in.At(i);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1b) return false;
    }
    return true;
}

FileMotion Judge(Bytes& in) {
    if (in.Is(0, "GIF87a") || in.Is(0, "GIF89a")) return Gif(in);
    if (in.Is(0, "\x89PNG\r\n\x1a\n")) return Png(in);
    if (in.Is(0, "RIFF") && in.Is(8, "WEBP")) return WebP(in);
    if (in.Is(4, "ftyp")) return IsoMedia(in);
    if (in.Has(0, 3) && in.At(0) == 0xff && in.At(1) == 0xd8 && in.At(2) == 0xff) return {Kind::Still, "JPEG"};
    if (IsBitmap(in)) return {Kind::Still, "BMP"};
    if (in.Has(0, 6) && in.At(0) == 0 && in.At(1) == 0 && (in.At(2) == 1 || in.At(2) == 2) && in.At(3) == 0 &&
        (in.At(4) != 0 || in.At(5) != 0))
        return {Kind::Still, "icon"};
    if (IsFont(in)) return {Kind::Still, "font"};
    if (IsSound(in)) return {Kind::Still, "sound"};
    if (IsText(in)) return {Kind::Text, "text"};
    return {Kind::Unknown, "a format not judged"};
}

}  // namespace

FileMotion FileMotion::Judge(std::string_view bytes) {
    Bytes in(bytes);
    FileMotion result = ::Judge(in);
    result.steps = in.Steps();
    return result;
}
