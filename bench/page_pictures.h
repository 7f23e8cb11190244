/*
 * Builds picture files in memory as byte strings. Quartered fills an Rgb pixel grid. Png wraps its
 * rows in zlib stored blocks inside IHDR, IDAT and IEND chunks. Jpeg turns the grid into a
 * baseline JPEG through colour conversion, an 8x8 DCT, quantisation and Huffman coding.
 * AnimatedGif works from a list of flat colours instead of a grid, and JpegOfSize reruns Quartered
 * and the encoder with a changing number of noise rows until the file's size lands in a byte
 * range.
 */
#pragma once
// The pictures the web-page benchmark puts into its pages, written by the
// benchmark itself so that it needs no image library and downloads nothing:
// a PNG whose data is deflate's stored (uncompressed) blocks, an animated GIF
// whose codes never grow past three bits, and a baseline JPEG (4:4:4,
// the standard tables). Each picture is one colour where the probe looks and
// may carry noise elsewhere, which is what makes a picture heavy to read and
// decode.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

// The picture's pixels, 0xRRGGBB, row by row.
struct Rgb {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    // Row-major, so pixels holds width * height values; At does no bounds check, so x must lie in
    // [0, width) and y in [0, height).
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A picture of one colour in its top-left quarter (where the probe looks,
// a quarter of the way into the screen), the given ground elsewhere and
// random colours in its last noiseRows rows outside that quarter.
inline Rgb Quartered(int width, int height, std::uint32_t colour, std::uint32_t ground, int noiseRows,
                     std::uint32_t seed) {
    Rgb p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t& v = p.pixels[static_cast<std::size_t>(y) * width + x];
            // Integer halves: a width of 5 gives quarter columns 0 and 1. The quarter is tested
            // first, so noise never covers it.
            if (x < width / 2 && y < height / 2) {
                v = colour;
            } else if (height - 1 - y < noiseRows) {
                // A linear congruential step on the caller's seed, so the same seed gives the same
                // noise; shifting out the low 8 bits leaves 24 bits, one 0xRRGGBB value.
                seed = seed * 1664525u + 1013904223u;
                v = seed >> 8;
            } else {
                v = ground;
            }
        }
    return p;
}

// Four bytes, most significant first, the order PNG stores lengths, sizes and checksums in.
inline void Put32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}
// Two bytes, least significant first, for GIF sizes and deflate block lengths.
inline void Put16Le(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Table-driven CRC-32 of bytes from `from` to the end; the table is built once, on the first call.
// The offset lets PngChunk leave out the length field in front of the type.
inline std::uint32_t Crc32(const std::string& bytes, std::size_t from) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i)
        c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends one chunk: the big-endian data length, the four-character type, the data, then the CRC.
inline void PngChunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers type and data but not the length, so it starts after the length is written.
    const std::size_t start = out.size();
    out += type;
    out += data;
    Put32(out, Crc32(out, start));
}

// A true-colour PNG of the picture, its data in stored deflate blocks: as
// large on disk as in memory, and read and checked whole by the browser.
inline std::string Png(const Rgb& p) {
    std::string raw;
    // Each row is one filter byte plus three bytes per pixel: a 100 x 100 picture gives 100 * 301
    // = 30,100 bytes.
    raw.reserve(static_cast<std::size_t>(p.height) * (3 * p.width + 1));
    for (int y = 0; y < p.height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t v = p.At(x, y);
            raw += static_cast<char>(v >> 16);
            raw += static_cast<char>((v >> 8) & 0xFF);
            raw += static_cast<char>(v & 0xFF);
        }
    }
    // zlib wrapping: a two-byte header here, and the Adler-32 of the raw rows after the blocks.
    std::string z = "\x78\x01";
    // Adler-32: a sums the bytes and b sums the running values of a, both modulo 65521.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // Stored blocks of at most 65,535 bytes each (a picture has at least
    // one row, so at least one block).
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        // The header byte is 1 on the last block and 0 otherwise, both meaning stored. LEN and its
        // complement NLEN follow, little-endian. 70,000 raw bytes give blocks of 65,535 and 4,465.
        z += static_cast<char>(at + n == raw.size() ? 1 : 0);
        Put16Le(z, static_cast<unsigned>(n));
        Put16Le(z, static_cast<unsigned>(~n & 0xFFFF));
        z.append(raw, at, n);
        at += n;
    }
    // b goes in the high half and a in the low half, written big-endian.
    Put32(z, b << 16 | a);
    std::string ihdr;
    Put32(ihdr, static_cast<std::uint32_t>(p.width));
    Put32(ihdr, static_cast<std::uint32_t>(p.height));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter set, no interlace
    std::string out = "\x89PNG\r\n\x1a\n";
    PngChunk(out, "IHDR", ihdr);
    PngChunk(out, "IDAT", z);
    PngChunk(out, "IEND", "");
    return out;
}

// An animated GIF of flat frames, played once (no loop extension): each
// frame one colour, shown for its delay in hundredths of a second. At most
// four colours. The codes are the literal pixels, with a clear code after
// every two of them, so that the code width never grows past three bits.
inline std::string AnimatedGif(int width, int height, const std::vector<std::uint32_t>& colours,
                               const std::vector<int>& delays) {
    std::string out = "GIF89a";
    Put16Le(out, static_cast<unsigned>(width));
    Put16Le(out, static_cast<unsigned>(height));
    out += static_cast<char>(0x91);  // a global table of 4 colours
    out += '\0';
    out += '\0';
    // The global table always has four entries, padded with 0 when fewer colours are given.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t c = i < colours.size() ? colours[i] : 0;
        out += static_cast<char>(c >> 16);
        out += static_cast<char>((c >> 8) & 0xFF);
        out += static_cast<char>(c & 0xFF);
    }
    // One frame per colour, drawn with palette index f. delays needs at least as many entries as
    // colours.
    for (std::size_t f = 0; f < colours.size(); ++f) {
        out += "\x21\xF9\x04";
        out += static_cast<char>(0x04);  // leave the frame in place
        Put16Le(out, static_cast<unsigned>(delays[f]));
        out += '\0';
        out += '\0';
        out += '\x2C';
        // Each frame covers the whole screen from (0, 0) and has no local colour table.
        Put16Le(out, 0);
        Put16Le(out, 0);
        Put16Le(out, static_cast<unsigned>(width));
        Put16Le(out, static_cast<unsigned>(height));
        out += '\0';
        out += '\x02';  // minimum code size: 2 bits of colour index
        std::string data;
        std::uint32_t bits = 0;
        int count = 0;
        // Packs 3-bit codes least significant bit first and flushes whole bytes, so count stays
        // below 8 between calls.
        auto code = [&](unsigned c) {
            bits |= c << count;
            count += 3;
            while (count >= 8) {
                data += static_cast<char>(bits & 0xFF);
                bits >>= 8;
                count -= 8;
            }
        };
        const long pixels = static_cast<long>(width) * height;
        for (long i = 0; i < pixels; ++i) {
            // With two colour bits, the clear code is 4, the end code is 5, and codes start 3 bits
            // wide. After a clear, the decoder adds no entry for the first code and one for the
            // second, so the next free code only reaches 7. A 4 x 1 frame gives clear, f, f,
            // clear, f, f, end: 21 bits, 3 bytes.
            if (i % 2 == 0) code(4);  // clear
            code(static_cast<unsigned>(f));
        }
        code(5);  // end of information
        // Flushes the last partial byte; its unused high bits are zero.
        if (count > 0) data += static_cast<char>(bits & 0xFF);
        // Sub-blocks of at most 255 bytes, each led by its length; the zero byte after them ends
        // the frame's data.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            out += static_cast<char>(n);
            out.append(data, at, n);
        }
        out += '\0';
    }
    out += '\x3B';
    return out;
}

// A baseline JPEG of the picture: three components sampled alike, the
// standard tables scaled to the quality (1 to 100, as the common encoders
// read it).
class Jpeg {
public:
    // A fresh encoder for each call: Write appends to m_out and leaves pending bits in m_acc, so
    // one object encodes one picture.
    static std::string Encode(const Rgb& p, int quality) {
        Jpeg j(quality);
        return j.Write(p);
    }

private:
    // code and size are indexed by symbol value. bits (16 counts of codes per length) and values
    // are kept as given, for the DHT segment.
    struct Huffman {
        std::array<std::uint16_t, 256> code{};
        std::array<std::uint8_t, 256> size{};
        std::vector<std::uint8_t> bits, values;
    };

    explicit Jpeg(int quality) {
        static const int luma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
        static const int chroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                       24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
        // Quality 90 gives scale 20, so a table entry of 16 becomes (16 * 20 + 50) / 100 = 3.
        // Quality 50 keeps the tables as they are, and quality 25 (scale 200) doubles them.
        quality = std::min(100, std::max(1, quality));
        const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        for (int i = 0; i < 64; ++i) {
            // Clamped to 1..255 so each step fits an 8-bit table entry and Block never divides by
            // zero.
            m_quant[0][i] = std::min(255, std::max(1, (luma[i] * scale + 50) / 100));
            m_quant[1][i] = std::min(255, std::max(1, (chroma[i] * scale + 50) / 100));
        }
        // One 8-point DCT basis value. Block applies it along rows, then along columns, and the
        // two 0.5 factors with sqrt(0.5) at frequency zero give the JPEG forward DCT's 1/4
        // C(u)C(v) scaling.
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x)
                m_cos[u][x] = 0.5 * (u == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * x + 1) * u * M_PI / 16);
        static const std::uint8_t dcLumaBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
        static const std::uint8_t dcChromaBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
        static const std::uint8_t acLumaBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
        static const std::uint8_t acChromaBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
        static const std::uint8_t acLumaValues[162] = {
            0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
            0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
            0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
            0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
            0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
            0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
            0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
            0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
            0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
        static const std::uint8_t acChromaValues[162] = {
            0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
            0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
            0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
            0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
            0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
            0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
            0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
            0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
            0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
        static const std::uint8_t dcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        Build(m_dc[0], dcLumaBits, dcValues, 12);
        Build(m_dc[1], dcChromaBits, dcValues, 12);
        Build(m_ac[0], acLumaBits, acLumaValues, 162);
        Build(m_ac[1], acChromaBits, acChromaValues, 162);
    }

    // Canonical codes: within a length, each symbol takes the next code, and the code doubles when
    // moving on to the next length. With counts starting {0, 2, 1}, two symbols get 00 and 01 and
    // the next one gets 100.
    static void Build(Huffman& h, const std::uint8_t* bits, const std::uint8_t* values, int count) {
        h.bits.assign(bits, bits + 16);
        h.values.assign(values, values + count);
        unsigned code = 0;
        int k = 0;
        for (int length = 1; length <= 16; ++length) {
            for (int i = 0; i < bits[length - 1]; ++i, ++k) {
                h.code[values[k]] = static_cast<std::uint16_t>(code++);
                h.size[values[k]] = static_cast<std::uint8_t>(length);
            }
            code <<= 1;
        }
    }

    // ZIGZAG[k] is the row-major index of the k-th coefficient in zigzag order; the DQT segment
    // and the AC coding both walk it.
    static constexpr int ZIGZAG[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

    // Appends count bits of value, most significant first. A 0xFF byte is followed by 0 so a
    // decoder does not read it as a marker. Masking leaves fewer than 8 pending bits, so with
    // count at most 16 the accumulator cannot overflow.
    void Bits(unsigned value, int count) {
        m_acc = m_acc << count | (value & ((1u << count) - 1));
        m_count += count;
        while (m_count >= 8) {
            const auto byte = static_cast<unsigned char>((m_acc >> (m_count - 8)) & 0xFF);
            m_out += static_cast<char>(byte);
            if (byte == 0xFF) m_out += '\0';
            m_count -= 8;
        }
        m_acc &= (1u << m_count) - 1;
    }

    // Bits needed for |v|: 0 gives 0, 5 and -5 give 3, 255 gives 8.
    static int Category(int v) {
        int a = v < 0 ? -v : v, n = 0;
        while (a) {
            ++n;
            a >>= 1;
        }
        return n;
    }

    void Coefficient(int v, int category) {
        // A negative value is sent as v + 2^category - 1: -5 in category 3 becomes 2, bits 010.
        // Category 0 sends nothing.
        if (category) Bits(static_cast<unsigned>(v < 0 ? v + (1 << category) - 1 : v), category);
    }

    // f is a level-shifted 8x8 block. table selects luma (0) or chroma (1) for both the
    // quantisation and the Huffman tables. previousDc holds the component's last DC value and is
    // replaced by this block's.
    void Block(const double (&f)[64], int table, int& previousDc) {
        double rows[64];
        for (int y = 0; y < 8; ++y)
            for (int u = 0; u < 8; ++u) {
                double s = 0;
                for (int x = 0; x < 8; ++x) s += m_cos[u][x] * f[y * 8 + x];
                rows[y * 8 + u] = s;
            }
        int q[64];
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) {
                double s = 0;
                for (int y = 0; y < 8; ++y) s += m_cos[v][y] * rows[y * 8 + u];
                // Second pass, down the columns of the row results; then each value is divided by
                // its step and rounded to the nearest integer.
                q[v * 8 + u] = static_cast<int>(std::lround(s / m_quant[table][v * 8 + u]));
            }
        // The DC is coded as the difference from the previous block of the same component: its
        // category's code, then the value bits.
        const int diff = q[0] - previousDc;
        previousDc = q[0];
        const int dcCategory = Category(diff);
        Bits(m_dc[table].code[dcCategory], m_dc[table].size[dcCategory]);
        Coefficient(diff, dcCategory);
        int run = 0;
        for (int k = 1; k < 64; ++k) {
            const int v = q[ZIGZAG[k]];
            if (v == 0) {
                ++run;
                continue;
            }
            // Runs over 15 need one 0xF0 symbol per 16 zeros. 20 zeros before a 3 give one 0xF0,
            // then symbol 0x42, then bits 11.
            while (run > 15) {
                Bits(m_ac[table].code[0xF0], m_ac[table].size[0xF0]);
                run -= 16;
            }
            const int category = Category(v);
            const int symbol = run << 4 | category;
            Bits(m_ac[table].code[symbol], m_ac[table].size[symbol]);
            Coefficient(v, category);
            run = 0;
        }
        // Trailing zeros end with symbol 0; a block whose last coefficient is nonzero needs none.
        if (run) Bits(m_ac[table].code[0], m_ac[table].size[0]);
    }

    std::string Write(const Rgb& p) {
        // Each segment is 0xFF, the marker byte, then a big-endian length that counts the body
        // plus these two length bytes.
        auto marker = [this](unsigned m, const std::string& body) {
            m_out += '\xFF';
            m_out += static_cast<char>(m);
            m_out += static_cast<char>((body.size() + 2) >> 8);
            m_out += static_cast<char>((body.size() + 2) & 0xFF);
            m_out += body;
        };
        m_out = "\xFF\xD8";
        marker(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
        // Table 0 (luma) and table 1 (chroma), entries in zigzag order.
        for (int t = 0; t < 2; ++t) {
            std::string dqt(1, static_cast<char>(t));
            for (int k = 0; k < 64; ++k) dqt += static_cast<char>(m_quant[t][ZIGZAG[k]]);
            marker(0xDB, dqt);
        }
        // Height and width are written as two bytes each, so they must fit 16 bits.
        std::string sof = "\x08";
        sof += static_cast<char>(p.height >> 8);
        sof += static_cast<char>(p.height & 0xFF);
        sof += static_cast<char>(p.width >> 8);
        sof += static_cast<char>(p.width & 0xFF);
        sof += std::string("\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 10);
        marker(0xC0, sof);
        // Luma DC and AC, then chroma DC and AC; classes gives each table its class and id byte.
        const Huffman* tables[4] = {&m_dc[0], &m_ac[0], &m_dc[1], &m_ac[1]};
        const char classes[4] = {0x00, 0x10, 0x01, 0x11};
        for (int t = 0; t < 4; ++t) {
            std::string dht(1, classes[t]);
            for (std::uint8_t b : tables[t]->bits) dht += static_cast<char>(b);
            for (std::uint8_t v : tables[t]->values) dht += static_cast<char>(v);
            marker(0xC4, dht);
        }
        // The entropy-coded data follows the scan header directly, with no restart markers in it.
        marker(0xDA, std::string("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10));
        // One DC predictor per component, each starting at 0.
        int dc[3] = {0, 0, 0};
        for (int by = 0; by < p.height; by += 8)
            for (int bx = 0; bx < p.width; bx += 8) {
                double c[3][64];
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        // Edge blocks repeat the last row and column.
                        const std::uint32_t v = p.At(std::min(bx + x, p.width - 1), std::min(by + y, p.height - 1));
                        const double r = v >> 16, g = (v >> 8) & 0xFF, b = v & 0xFF;
                        // Y is shifted down by 128 to centre it on zero; Cb and Cr come out
                        // already centred, so they get no shift.
                        c[0][y * 8 + x] = 0.299 * r + 0.587 * g + 0.114 * b - 128;
                        c[1][y * 8 + x] = -0.168736 * r - 0.331264 * g + 0.5 * b;
                        c[2][y * 8 + x] = 0.5 * r - 0.418688 * g - 0.081312 * b;
                    }
                Block(c[0], 0, dc[0]);
                Block(c[1], 1, dc[1]);
                Block(c[2], 1, dc[2]);
            }
        // m_count is between 1 and 7 here; Bits keeps only the low 8 - m_count bits of 0x7F, and
        // all of them are ones.
        if (m_count > 0) Bits(0x7F, 8 - m_count);  // pad with ones
        m_out += "\xFF\xD9";
        return m_out;
    }

    // Row-major steps, [0] for luma and [1] for chroma; Write reorders them to zigzag for the
    // file.
    int m_quant[2][64]{};
    double m_cos[8][8]{};
    Huffman m_dc[2], m_ac[2];
    std::string m_out;
    // The bits not yet written as a byte; m_count of them, fewer than 8 between calls.
    std::uint32_t m_acc = 0;
    int m_count = 0;
};

// A JPEG of the quartered picture whose size lies in [low, high] bytes, its
// noise rows found by halving; the nearest one made when none does.
inline std::string JpegOfSize(int width, int height, std::uint32_t colour, std::uint32_t ground, std::size_t low,
                              std::size_t high, std::uint32_t seed) {
    // Halving over noise rows in [0, height] assumes that more rows give a larger file. The seed
    // is the same on each try, so a given row count always gives the same picture.
    int lo = 0, hi = height;
    std::string best;
    // At most 20 tries. With height 600 the first try uses 300 rows; a file that is too small
    // moves lo to 301.
    for (int step = 0; step < 20 && lo <= hi; ++step) {
        const int rows = (lo + hi) / 2;
        std::string j = Jpeg::Encode(Quartered(width, height, colour, ground, rows, seed), 90);
        auto miss = [&](const std::string& s) {
            // How far the size lies outside [low, high]; 0 inside.
            return s.size() < low ? low - s.size() : s.size() > high ? s.size() - high : 0;
        };
        // The first try is always kept; a later try replaces it only when it is strictly nearer.
        if (best.empty() || miss(j) < miss(best)) best = j;
        if (j.size() < low) {
            lo = rows + 1;
        } else if (j.size() > high) {
            hi = rows - 1;
        } else {
            break;
        }
    }
    return best;
}

}  // namespace pictures
