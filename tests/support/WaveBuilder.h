#pragma once
// Builds wave and other RIFF files byte by byte, so each test shows the layout
// it checks.
#include <cstdint>
#include <string>

namespace wavetest {

inline std::string Le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

inline std::string Le16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A chunk with its declared size (by default the content's), padded to even.
inline std::string Chunk(const std::string& id, const std::string& content, std::int64_t declared = -1,
                         bool pad = true) {
    std::uint32_t size =
        declared < 0 ? static_cast<std::uint32_t>(content.size()) : static_cast<std::uint32_t>(declared);
    std::string c = id + Le32(size) + content;
    if (pad && (content.size() & 1)) c += '\0';
    return c;
}

// "fmt " content: the 16-byte PCM form, cut to `bytes`.
inline std::string Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                       std::size_t bytes = 16, std::int32_t alignOverride = -1) {
    std::uint16_t align = alignOverride >= 0 ? static_cast<std::uint16_t>(alignOverride)
                                             : static_cast<std::uint16_t>(channels * bits / 8);
    std::string f = Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
    return f.substr(0, bytes);
}

// RIFF around the chunks, of form type WAVE unless told; riffSize < 0 means
// the true size.
inline std::string Riff(const std::string& chunks, std::int64_t riffSize = -1, const std::string& form = "WAVE") {
    std::uint32_t size =
        riffSize < 0 ? static_cast<std::uint32_t>(4 + chunks.size()) : static_cast<std::uint32_t>(riffSize);
    return "RIFF" + Le32(size) + form + chunks;
}

// A LIST chunk of the given type around the chunks; listSize < 0 means the
// true size.
inline std::string List(const std::string& type, const std::string& chunks, std::int64_t listSize = -1) {
    std::uint32_t size =
        listSize < 0 ? static_cast<std::uint32_t>(4 + chunks.size()) : static_cast<std::uint32_t>(listSize);
    return "LIST" + Le32(size) + type + chunks;
}

// Bytes from hexadecimal digits; blanks and '|' between them are ignored.
inline std::string Hex(const std::string& digits) {
    std::string out;
    int high = -1;
    for (char c : digits) {
        int v = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    return out;
}

// 16-bit samples of one constant value, `frames` frames of `channels`.
inline std::string Constant16(std::int16_t value, std::size_t frames, int channels = 1) {
    std::string s;
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i)
        s += Le16(static_cast<std::uint16_t>(value));
    return s;
}

}  // namespace wavetest
