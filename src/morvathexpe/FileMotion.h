#pragma once
// Whether a file a page loads can move by itself, judged from its bytes
// alone: the browser, too, knows a picture by its first bytes, whatever its
// name or the element that names it.
//
// A picture is still when its format shows one image: a GIF of one image, a
// PNG without animation chunks (acTL, fcTL, fdAT: an APNG), a WebP without
// its animation flag or frames, an AVIF that is no image sequence (no
// "avis" or "msf1" brand, no movie box), a JPEG, a BMP, an icon or cursor.
// Fonts (TrueType, OpenType, WOFF, WOFF2) and sounds (wave, MP3, Ogg, FLAC)
// do not move: a font only draws letters, and a sound plays only when a
// command or autoplay (which makes a page act) starts it. A file of text
// bytes (a style sheet, an SVG picture, a page) is to be read by the rules
// of a page's text. Anything else is not judged: a broken picture, a video,
// a compressed SVG, another format.
//
// A picture is read block by block (a GIF's blocks, a PNG's chunks, a WebP's
// and an AVIF's boxes) without reading what each holds: the reading is
// linear in the file's size, and far below it for most pictures.
#include <cstddef>
#include <string_view>

struct FileMotion {
    enum class Kind {
        Still,    // a still picture, a font, a sound
        Moving,   // a picture that moves by itself
        Text,     // text to be read as a page's text is
        Unknown,  // bytes not judged: the page may move
    };
    Kind kind = Kind::Unknown;
    // The format, and what was found ("animated GIF", "PNG", "broken WebP").
    std::string_view what;
    // The bytes looked at.
    std::size_t steps = 0;

    static FileMotion Judge(std::string_view bytes);
};
