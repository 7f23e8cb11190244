/*
 * Decides, with no sound device, whether a wave file can be played. CheckFile reads the whole file
 * into memory, and ReadLayout walks its top-level RIFF chunks for "fmt " and "data". CheckFormat
 * then judges the coding, depth, channels, alignment and rate. CheckFrames bounds the memory the
 * sound takes once converted to the device format, and CheckSegment applies the same bound to a
 * part given in milliseconds. The first refusal ends the decision and is returned as a Verdict.
 */
#include "WavePlayable.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "DataWave.h"
#include "Numbers.h"

namespace waveplay {

namespace {

// RIFF sizes are little-endian. Callers read only bytes they have bounded: a header lies within
// pos + 8 <= end, and "fmt " fields within present.
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Bytes 24-25 of an extensible "fmt ": the first two bytes of the sub-format
// GUID, which hold the tag of the coding.
constexpr std::size_t kSubFormatAt = 24;

// Whether a LIST among the chunks in [pos, end) holds a chunk of that code,
// at any depth: a file made that way plays in no player and deserves to be
// told so rather than "no fmt chunk".
bool InsideList(const std::uint8_t* bytes, std::uint64_t pos, std::uint64_t end, const char* code, int depth) {
    // Past 16 nested LISTs the search stops and answers false, which bounds the recursion.
    if (depth > 16) return false;
    while (pos + 8 <= end) {
        const std::uint8_t* header = bytes + pos;
        std::uint64_t chunkSize = Le32(header + 4);
        std::uint64_t content = pos + 8;
        std::uint64_t contentEnd = std::min<std::uint64_t>(content + chunkSize, end);
        // depth > 0 keeps a top-level chunk of that code from counting, since only one hidden in a
        // LIST is sought.
        if (depth > 0 && std::memcmp(header, code, 4) == 0) return true;
        // A LIST's content starts with a 4-byte list type, so its chunks begin at content + 4. The
        // inner walk stays within the LIST, itself clipped to end.
        if (std::memcmp(header, "LIST", 4) == 0 && content + 4 <= contentEnd &&
            InsideList(bytes, content + 4, contentEnd, code, depth + 1))
            return true;
        // Chunks are padded to an even size: a 13-byte chunk at 12 moves pos to 12 + 8 + 13 + 1 =
        // 34. The 64-bit positions cannot wrap on a size near 4 GiB.
        pos = content + chunkSize + (chunkSize & 1);
    }
    return false;
}

std::string TagText(std::uint16_t tag) {
    std::string name = DataWave::FormatName(tag);
    char number[16];
    std::snprintf(number, sizeof number, "0x%04X", static_cast<unsigned>(tag));
    return name.empty() ? std::string("tag ") + number : std::string("tag ") + number + " (" + name + ")";
}

}  // namespace

unsigned Format::Bits() const {
    // A 14-byte chunk has no bits field, so the bits come from the block alignment: alignment 4
    // over 2 channels gives 16. With 0 channels the result is 0 instead of a division by zero.
    if (bits != 0) return bits;
    return channels ? blockAlign / channels * 8u : 0u;
}

Verdict ReadLayout(const std::uint8_t* bytes, std::size_t size, Layout* out) {
    *out = Layout{};
    // The 12 header bytes are "RIFF", the 32-bit size and "WAVE".
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return Verdict::Refuse(Refusal::Layout, "layout: not a RIFF WAVE file");
    // The walk stays inside the RIFF size and inside the bytes read.
    const std::uint64_t end = std::min<std::uint64_t>(8ull + Le32(bytes + 4), size);
    std::uint64_t pos = 12;
    while (pos + 8 <= end) {
        const std::uint8_t* header = bytes + pos;
        std::uint64_t chunkSize = Le32(header + 4);
        std::uint64_t content = pos + 8;
        // present counts the content bytes that are really in the buffer. content cannot exceed
        // size, because pos + 8 <= end <= size.
        std::uint64_t present = std::min<std::uint64_t>(chunkSize, size - content);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (!out->hasFormat) {
                // Both the declared size and the bytes present must cover the 14 fields read next.
                if (chunkSize < 14 || present < 14)
                    return Verdict::Refuse(Refusal::Layout, "layout: \"fmt \" chunk shorter than 14 bytes");
                const std::uint8_t* f = bytes + content;
                Format& format = out->format;
                format.tag = Le16(f);
                format.channels = Le16(f + 2);
                format.rate = Le32(f + 4);
                format.bytesPerSec = Le32(f + 8);
                format.blockAlign = Le16(f + 12);
                format.bits = present >= 16 ? Le16(f + 14) : 0;
                // The sub-format is read only from a chunk of 26 bytes or more, such as a 40-byte
                // extensible one.
                format.subFormat = present >= kSubFormatAt + 2 ? Le16(f + kSubFormatAt) : 0;
                out->hasFormat = true;
                // The walk returns as soon as both chunks are known, so later chunks are never
                // examined.
                if (out->hasData) return {};
            }
        } else if (std::memcmp(header, "data", 4) == 0) {
            // A later "fmt " is ignored. A "data" holding 0 bytes in the buffer is replaced by the
            // next one: a chunk declared 100 bytes but cut at its header gives present 0.
            if (!out->hasData || out->dataSize == 0) {
                out->dataOffset = static_cast<std::size_t>(content);
                out->dataSize = static_cast<std::size_t>(present);
                out->hasData = true;
                if (out->hasFormat) return {};
            }
        }
        pos = content + chunkSize + (chunkSize & 1);
    }
    // When both chunks are missing, "fmt " is the one named.
    const char* missing = out->hasFormat ? "data" : "fmt ";
    if (InsideList(bytes, 12, end, missing, 0))
        return Verdict::Refuse(Refusal::Layout, std::string("layout: \"") + missing +
                                                    "\" chunk inside a LIST chunk, not among the top-level chunks");
    return Verdict::Refuse(Refusal::Layout, std::string("layout: no \"") + missing + "\" chunk");
}

Verdict CheckFormat(const Format& format) {
    // A frame of 0 bytes or of no channel cannot be cut (and would divide by 0).
    if (format.channels == 0 || format.channels > MAX_CHANNELS)
        return Verdict::Refuse(Refusal::Layout, "layout: " + std::to_string(format.channels) + " channels, 1 to " +
                                                    std::to_string(MAX_CHANNELS) + " play");
    if (format.blockAlign == 0) return Verdict::Refuse(Refusal::Layout, "layout: block alignment 0");
    // An extensible format is judged by its sub-format tag.
    const std::uint16_t coding = format.Coding();
    if (coding != TAG_PCM && coding != TAG_FLOAT) {
        std::string what =
            format.tag == TAG_EXTENSIBLE ? "extensible format of sub-format " + TagText(coding) : TagText(coding);
        return Verdict::Refuse(Refusal::Format, "format: " + what + ", only PCM and IEEE float play");
    }
    const unsigned bits = format.Bits();
    if (coding == TAG_PCM && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Verdict::Refuse(Refusal::Depth,
                               "depth: " + std::to_string(bits) + "-bit PCM, 8, 16, 24 or 32 bits play");
    if (coding == TAG_FLOAT && bits != 32)
        return Verdict::Refuse(Refusal::Depth, "depth: " + std::to_string(bits) + "-bit float, 32 bits play");
    // Each channel takes whole bytes: 2 channels of 24 bits need alignment 2 x 3 = 6.
    if (format.blockAlign != format.channels * ((bits + 7) / 8))
        return Verdict::Refuse(Refusal::Layout, "layout: block alignment " + std::to_string(format.blockAlign) +
                                                    " for " + std::to_string(format.channels) + " channels of " +
                                                    std::to_string(bits) + " bits");
    if (format.rate < MIN_RATE || format.rate > MAX_RATE)
        return Verdict::Refuse(Refusal::Rate, "rate: " + std::to_string(format.rate) + " Hz, " +
                                                  std::to_string(MIN_RATE) + " to " + std::to_string(MAX_RATE) +
                                                  " Hz play");
    return {};
}

Verdict CheckFrames(const Format& format, std::uint64_t frames) {
    if (frames == 0) return Verdict::Refuse(Refusal::Length, "length: not one whole frame of sound");
    if (format.rate == 0) return Verdict::Refuse(Refusal::Rate, "rate: 0 Hz");
    // The bound is computed in double, so a huge frame count cannot overflow. Example: 44100
    // frames at 22050 Hz become 88200 device frames, x 2 channels x 4 bytes = 705,600 bytes.
    const double converted =
        static_cast<double>(frames) * DEVICE_RATE / static_cast<double>(format.rate) * DEVICE_CHANNELS * sizeof(float);
    if (converted > static_cast<double>(MAX_CONVERTED_BYTES)) {
        // 268,435,456 / (44100 x 2 x 4) is about 760.9, printed as 761 s.
        const double most = static_cast<double>(MAX_CONVERTED_BYTES) / (DEVICE_RATE * DEVICE_CHANNELS * sizeof(float));
        char text[96];
        std::snprintf(text, sizeof text, "length: %.0f s, at most %.0f s play at once",
                      static_cast<double>(frames) / format.rate, most);
        return Verdict::Refuse(Refusal::Length, text);
    }
    return {};
}

Verdict CheckSegment(const Format& format, std::uint64_t frames, float beginMs, float endMs, Segment* out) {
    *out = Segment{};
    // A sound of no frames gets the length refusal from CheckFrames.
    if (frames == 0) return CheckFrames(format, frames);
    const double rate = format.rate;
    // In the C locale: the reason goes into a log that is read anywhere.
    auto ms = [](double value) { return platform::FormatC("%.6g ms", value); };
    const double soundMs = static_cast<double>(frames) * 1000.0 / rate;
    // Frame numbers are compared with the data before they become
    // integers, so no time, however large, is converted out of range.
    if (!(beginMs >= 0.0f))
        return Verdict::Refuse(Refusal::Segment, "segment: begins at " + ms(beginMs) + ", before the sound");
    // Example: at 48000 Hz, 10.5 ms gives 504 frames.
    const double begin = rate * beginMs / 1000.0;
    // Written as a negated comparison, so a NaN is refused along with a begin at or after the end.
    if (!(begin < static_cast<double>(frames)))
        return Verdict::Refuse(Refusal::Segment, "segment: begins at " + ms(beginMs) +
                                                     ", at or after the end of the sound (" + ms(soundMs) + ")");
    Segment segment;
    segment.beginFrame = static_cast<std::uint64_t>(begin);
    segment.endFrame = frames;
    // An endMs of 0 or below keeps the segment's end at the end of the data. An end past the data
    // is also cut to frames.
    if (endMs > 0.0f) {
        const double end = rate * endMs / 1000.0;
        if (end < static_cast<double>(frames)) segment.endFrame = static_cast<std::uint64_t>(end);
    }
    // A segment that ends where it begins plays nothing: a player cannot
    // make a sound of it, so the verification may not pass it either.
    if (segment.endFrame <= segment.beginFrame)
        return Verdict::Refuse(Refusal::Segment,
                               "segment: " + ms(beginMs) + " to " + ms(endMs) + " holds no whole frame of sound");
    // Only the segment's own frames are held to the memory bound.
    Verdict verdict = CheckFrames(format, segment.endFrame - segment.beginFrame);
    if (!verdict.Playable()) return verdict;
    *out = segment;
    return {};
}

Verdict CheckFile(const char* path, Layout* out) {
    // out may be null; in that case the local layout takes the walk's results.
    Layout ignored;
    Layout& layout = out ? *out : ignored;
    layout = Layout{};
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return Verdict::Refuse(Refusal::File, "file: cannot be opened");
    // Only a regular file has a length to read (a folder opens but has none).
    struct stat info {};
    long length = -1;
    // Only a regular file yields a length. Otherwise length stays -1 and the file is refused as
    // unreadable.
    if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode) && std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    std::vector<std::uint8_t> bytes;
    bool failed = length < 0 || std::fseek(file, 0, SEEK_SET) != 0;
    if (!failed) {
        try {
            // A file too large to hold becomes a "cannot be read" refusal instead of an exception.
            bytes.resize(static_cast<std::size_t>(length));
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    }
    // An empty file skips the read, and ReadLayout then refuses it as not RIFF WAVE.
    if (!failed && length > 0) failed = std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size();
    failed = failed || std::ferror(file);
    std::fclose(file);
    if (failed) return Verdict::Refuse(Refusal::File, "file: cannot be read");
    Verdict verdict = ReadLayout(bytes.data(), bytes.size(), &layout);
    if (!verdict.Playable()) return verdict;
    verdict = CheckFormat(layout.format);
    if (!verdict.Playable()) return verdict;
    // The frame count is the data bytes divided by the block alignment, cut toward zero: 1001
    // bytes at alignment 4 give 250 frames. CheckFormat has already refused an alignment of 0.
    return CheckFrames(layout.format, layout.dataSize / layout.format.blockAlign);
}

}  // namespace waveplay
