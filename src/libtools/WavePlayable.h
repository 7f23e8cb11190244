#pragma once
// Whether the runners' sound players can play a wave file, decided in one
// place. Each runner's verification asks the very questions its player asks
// (the same chunk walk, the same format check, the same bound on what a
// played sound may take), so a run never refuses a file its verification
// passed. Needs no sound device: the verifications run without one.
//
// What the players accept (they convert every sound to the device's format):
// - a RIFF "WAVE" file whose first top-level "fmt " (14 bytes at least) and
//   "data" chunks are found by walking the top-level chunks; a "fmt " or
//   "data" only inside a LIST is not found;
// - PCM (tag 1) of 8, 16, 24 or 32 bits, or IEEE float (tag 3) of 32 bits;
//   an extensible format (tag 0xFFFE) is judged by its sub-format's tag;
// - 1 to 8 channels, a block alignment of whole bytes for every channel;
// - 1,000 to 384,000 samples per second;
// - at least one whole frame, and no more than the device's memory bound
//   once converted;
// - for a segment of the file (the main runner's PLAY_SOUND), the same of
//   the frames the segment holds: it begins inside the data and ends after
//   it begins.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace waveplay {

constexpr std::uint16_t TAG_PCM = 1;
constexpr std::uint16_t TAG_FLOAT = 3;
constexpr std::uint16_t TAG_EXTENSIBLE = 0xFFFE;

// Sample rates a played file may declare: a header that declares 1 Hz would
// turn a small file into hundreds of megabytes once converted.
constexpr std::uint32_t MIN_RATE = 1000;
constexpr std::uint32_t MAX_RATE = 384000;
constexpr std::uint16_t MAX_CHANNELS = 8;

// The format every sound is converted to before it plays (interleaved float),
// and the most memory one converted sound may take.
constexpr int DEVICE_RATE = 44100;
constexpr int DEVICE_CHANNELS = 2;
constexpr std::uint64_t MAX_CONVERTED_BYTES = 256ull * 1024 * 1024;

// The fields of a "fmt " chunk the decision reads.
struct Format {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t bytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;       // 0 when the chunk stops before it
    std::uint16_t subFormat = 0;  // an extensible format's sub-format tag; 0 without one

    // The tag that says how the samples are coded.
    std::uint16_t Coding() const { return tag == TAG_EXTENSIBLE ? subFormat : tag; }
    // Bits of one sample; a chunk without the field has whole bytes.
    unsigned Bits() const;
};

// Where the format and the sound data of a file are.
struct Layout {
    Format format;
    bool hasFormat = false;
    std::size_t dataOffset = 0;
    std::size_t dataSize = 0;  // cut to the bytes the file really has
    bool hasData = false;
};

enum class Refusal { None, File, Layout, Format, Rate, Depth, Length, Segment };

struct Verdict {
    Refusal refusal = Refusal::None;
    // What is wrong, beginning with its kind ("rate: 500 Hz, ..."); empty
    // for a playable file.
    std::string reason;

    bool Playable() const { return refusal == Refusal::None; }
    static Verdict Refuse(Refusal refusal, std::string reason) { return {refusal, std::move(reason)}; }
};

// The players' walk of a wave file held in memory: "fmt " and "data" found
// among the top-level chunks (the first "fmt "; a "data" of 0 bytes gives way
// to a later one). Never reads outside the bytes.
Verdict ReadLayout(const std::uint8_t* bytes, std::size_t size, Layout* out);
// The coding, depth, channels, alignment and rate of a format.
Verdict CheckFormat(const Format& format);
// A sound of that many frames: at least one, within the memory bound.
Verdict CheckFrames(const Format& format, std::uint64_t frames);
// The whole decision for a file played whole, as the web-page runner plays
// its sounds: read, walked, its format and its frames checked.
Verdict CheckFile(const char* path, Layout* out = nullptr);

// The frames of a segment: from beginFrame up to endFrame, which is not in it.
struct Segment {
    std::uint64_t beginFrame = 0;
    std::uint64_t endFrame = 0;
};

// A segment from beginMs to endMs of a sound of that many frames (endMs 0 or
// below: to the end of the data), cut as the main runner's player cuts it:
// rate x ms / 1000 frames, toward zero, an end past the data cut at its end.
// Refused when the sound holds no whole frame, when the segment begins
// before the data or at or after its end, when it holds no whole frame (it
// ends where it begins, or before), or when it is longer than a converted
// sound may be. The verification asks it before it measures, the player
// before it plays: a segment the run would refuse never passes the
// verification. *out gets the frames of a segment that is not refused.
Verdict CheckSegment(const Format& format, std::uint64_t frames, float beginMs, float endMs, Segment* out);

}  // namespace waveplay
