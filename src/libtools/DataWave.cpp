/*
 * Reads and writes mono or stereo PCM wave files on top of the signal and chunk-tree handling of
 * the base classes. Loading builds a chunk tree, and DecodeWave reads the "fmt " header into
 * m_header and sets the rate and frame count. ReadSampleData then splits the frames into the first
 * channel's samples and m_second, after which the tree is dropped. Saving writes one RIFF file per
 * channel, each as mono 16-bit PCM, and puts m_header back afterwards. SetFormat keeps the derived
 * header fields in step with rate, channels and bits.
 */
#include "DataWave.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Folders.h"
#include "LibErrorMessage.h"
#include "LibPath.h"
#include "Prompt.h"

namespace {

struct WaveFormatName {
    std::uint32_t tag;
    const char* name;
};

// The rows FormatName searches in order, one tag per name.
constexpr WaveFormatName kWaveFormatTable[] = {
    {0, "Unknown format"},   {1, "Ms Windows PCM"},
    {2, "Ms Windows ADPCM"}, {3, "IEEE float"},
    {5, "IBM CVSD"},         {6, "A-law"},
    {7, "Mu-law"},           {16, "OKI ADPCM"},
    {17, "Intel DVI ADPCM"}, {18, "Videologic ADPCM"},
    {19, "Sierra ADPCM"},    {20, "Antex G723 ADPCM"},
    {23, "Dialogic ADPCM"},  {24, "Media Vision ADPCM"},
    {32, "Yamaha ADPCM"},    {80, "MPEG"},
    {85, "ISO/MPEG Layer3"}, {512, "Creative ADPCM"},
};

constexpr ChunkCode kFmt = MakeChunkCode("fmt ");
constexpr ChunkCode kFact = MakeChunkCode("fact");
constexpr ChunkCode kData = MakeChunkCode("data");
constexpr ChunkCode kInfo = MakeChunkCode("INFO");

// Little-endian: low byte first.
void Put16(unsigned char* out, std::uint16_t v) {
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v));
    Put16(out + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

WAVE_HEADER WAVE_HEADER::FromBytes(const unsigned char* bytes, std::size_t available) {
    // The buffer is zero-filled and only min(available, BYTES) bytes are copied, so a short or
    // null input leaves the fields it cannot reach at 0.
    unsigned char b[BYTES] = {};
    if (bytes) std::memcpy(b, bytes, std::min(available, BYTES));
    WAVE_HEADER h;
    h.formatTag = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    h.channels = static_cast<std::uint16_t>(b[2] | b[3] << 8);
    h.samplesPerSec = static_cast<std::uint32_t>(b[4]) | static_cast<std::uint32_t>(b[5]) << 8 |
                      static_cast<std::uint32_t>(b[6]) << 16 | static_cast<std::uint32_t>(b[7]) << 24;
    h.avgBytesPerSec = static_cast<std::uint32_t>(b[8]) | static_cast<std::uint32_t>(b[9]) << 8 |
                       static_cast<std::uint32_t>(b[10]) << 16 | static_cast<std::uint32_t>(b[11]) << 24;
    h.blockAlign = static_cast<std::uint16_t>(b[12] | b[13] << 8);
    h.bitsPerSample = static_cast<std::uint16_t>(b[14] | b[15] << 8);
    h.extraSize = static_cast<std::uint16_t>(b[16] | b[17] << 8);
    return h;
}

void WAVE_HEADER::ToBytes(unsigned char out[BYTES]) const {
    Put16(out, formatTag);
    Put16(out + 2, channels);
    Put32(out + 4, samplesPerSec);
    Put32(out + 8, avgBytesPerSec);
    Put16(out + 12, blockAlign);
    Put16(out + 14, bitsPerSample);
    Put16(out + 16, extraSize);
}

DataWave::DataWave() { InitWave(); }

DataWave::DataWave(unsigned rate, std::uint16_t channels) {
    InitWave();
    // The rate is set first because SetFormat copies m_rate into the header.
    m_rate = rate;
    SetFormat(1, channels, 16);
}

DataWave::DataWave(const char* path, bool readSamples) : DataRichSignal(path, true) {
    // InitWave overwrites m_formatCode with WAVE, so a nonzero code found by the base constructor
    // is saved and put back.
    const ChunkCode detected = m_formatCode;
    InitWave();
    if (detected != 0) m_formatCode = detected;
    // Decoding runs only when the base load marked the signal valid and left a tree.
    if (m_valid && m_tree) m_valid = DecodeWave(readSamples);
}

DataWave::~DataWave() = default;

void DataWave::InitWave() {
    m_rate = 22050;
    m_formatCode = WAVE;
    SetFormat(1, 1, 16);
    SetSignalType(MakeChunkCode("wave"), true);
    m_second.reset();
}

void DataWave::SetFormat(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits) {
    m_header.formatTag = tag;
    m_header.channels = channels;
    m_header.bitsPerSample = bits;
    m_header.samplesPerSec = m_rate;
    // For 22050 Hz, 2 channels and 16 bits: 88200 bytes per second and blockAlign 4. Below 8 bits,
    // bits / 8 is 0.
    m_header.avgBytesPerSec = static_cast<std::uint32_t>(bits / 8) * m_rate * channels;
    m_header.blockAlign = static_cast<std::uint16_t>(channels * (bits / 8));
    // Other tags keep whatever extraSize they had.
    if (tag == 1) m_header.extraSize = 0;
}

void DataWave::SetStereo(bool stereo) { SetFormat(1, stereo ? 2 : 1, 16); }

void DataWave::SetRate(unsigned rate) {
    m_rate = rate;
    SetFormat(1, m_header.channels, 16);
}

bool DataWave::SetSamples(unsigned rate, unsigned count, std::int16_t* samples, bool copy) {
    const bool ok = DataSignalBase::SetSamples(rate, count, samples, copy);
    // The header is reset to mono 16-bit PCM at m_rate, which the base call changes only on
    // success.
    SetFormat(1, 1, 16);
    return ok;
}

std::string DataWave::GetFormatName() const { return FormatName(m_header.formatTag); }

std::string DataWave::FormatName(std::uint16_t tag) {
    for (const WaveFormatName& row : kWaveFormatTable) {
        if (row.tag == tag) return row.name;
    }
    // A tag not in the table gives an empty name.
    return {};
}

bool DataWave::Load(const char* path, bool readSamples) {
    if (!LoadByFormat(path, readSamples)) return false;
    return DecodeWave(readSamples);
}

bool DataWave::DecodeWave(bool readSamples) {
    const DataChunk* fmt = m_tree && m_formatCode == WAVE ? m_tree->Find(kFmt) : nullptr;
    const DataChunk* data = m_tree && m_formatCode == WAVE ? m_tree->Find(kData) : nullptr;
    // The whole PCM part of the header must be there; a LIST typed "fmt " or
    // "data" holds no data of its own.
    bool ok = fmt && data && fmt->GetData() && fmt->GetSize() >= 16 && data->GetId() == kData;
    WAVE_HEADER header;
    unsigned count = 0;
    if (ok) {
        header = WAVE_HEADER::FromBytes(fmt->GetData(), fmt->GetSize());
        // A nonzero channel count allows the division below, and blockAlign >= channels keeps the
        // per-sample width at least 1.
        ok = header.channels != 0 && header.blockAlign >= header.channels;
    }
    if (ok) {
        const unsigned bytesPerSample = header.blockAlign / header.channels;
        // blockAlign 4 with 2 channels and 1000 data bytes gives 2 bytes per sample and 1000 / 2 /
        // 2 = 250 frames; leftover bytes are dropped.
        count = data->GetSize() / bytesPerSample / header.channels;
        ok = count != 0 && header.samplesPerSec != 0;
    }
    if (!ok) {
        SetError(LibErrorMessage::ERROR_INVALID_DATA);
        Reset(true);
        return false;
    }
    m_header = header;
    m_rate = header.samplesPerSec;
    // Old samples are dropped and only the count is kept, so a header-only load has no samples.
    TakeSamples(nullptr, count);
    m_second.reset();
    bool result = true;
    if (readSamples) result = ReadSampleData(data);
    // The tree is released after decoding even when reading the samples failed, and m_riffRoot is
    // cleared along with it.
    m_tree.reset();
    m_riffRoot = nullptr;
    return result;
}

bool DataWave::ReadSampleData(const DataChunk* data) {
    // Mono and stereo are the two layouts this class reads.
    if (m_header.formatTag != 1 || m_header.channels > 2) {
        SetError(LibErrorMessage::ERROR_INVALID_DATA);
        Reset(true);
        return false;
    }
    const unsigned channels = m_header.channels;
    // The trailing () zero-fills both arrays, so frames that are not read stay 0.
    std::unique_ptr<std::int16_t[]> first(new (std::nothrow) std::int16_t[m_count]());
    std::unique_ptr<std::int16_t[]> second;
    if (channels == 2) second.reset(new (std::nothrow) std::int16_t[m_count]());
    if (!first || (channels == 2 && !second)) {
        SetError(LibErrorMessage::ERROR_NOT_ENOUGH_MEMORY);
        Reset(true);
        return false;
    }
    const unsigned char* in = data->GetData();
    const std::size_t size = in ? data->GetSize() : 0;
    const unsigned bits = m_header.bitsPerSample;
    if (bits == 8 || bits == 16) {
        const std::size_t width = bits / 8;
        // Frames past the end of the data chunk stay 0: a header may claim
        // more than the chunk holds.
        const std::size_t frames = std::min<std::size_t>(m_count, size / (width * channels));
        if (bits == 8) {
            std::string caption = platform::ProgramName();
            const int answer =
                platform::GetPrompt().Show(caption.empty() ? "Wave" : caption, EXPAND_QUESTION,
                                           platform::PromptButtons::YesNo, platform::PromptIcon::Question);
            // Yes scales bytes to the 16-bit range; no keeps them in -128..127.
            const int factor = answer == platform::IDYES ? 256 : 1;
            for (std::size_t i = 0; i < frames; ++i) {
                // Unsigned bytes are centered on 128: 200 gives 72, or 18432 when scaled by 256.
                // In stereo, the second byte of each frame goes to the second channel.
                first[i] = static_cast<std::int16_t>(factor * (in[i * channels] - 128));
                if (channels == 2) second[i] = static_cast<std::int16_t>(factor * (in[i * 2 + 1] - 128));
            }
        } else {
            for (std::size_t i = 0; i < frames; ++i) {
                const unsigned char* frame = in + i * 2 * channels;
                // Little-endian 16-bit values; the second channel is at bytes 2 and 3 of the
                // frame.
                first[i] = static_cast<std::int16_t>(frame[0] | frame[1] << 8);
                if (channels == 2) second[i] = static_cast<std::int16_t>(frame[2] | frame[3] << 8);
            }
        }
    }
    // m_count from DecodeWave stays the count.
    TakeSamples(std::move(first), m_count);
    m_second = std::move(second);
    // The header now says 16-bit PCM, matching the int16 samples held.
    SetFormat(1, static_cast<std::uint16_t>(channels), 16);
    return true;
}

bool DataWave::Save(const char* path, ChunkCode formatCode, bool withInfo) {
    // Formats other than WAVE go to SaveByFormat.
    if (formatCode != WAVE) return SaveByFormat(path, formatCode);
    if (m_header.channels == 1) return WriteWaveFile(path ? path : "", withInfo, 1);
    LibPath name(path ? path : "");
    const std::string title = name.GetFileTitle();
    // Stereo is saved as two mono files, whose titles get "1" for the first channel and "2" for
    // the second.
    name.SetFileTitle((title + "1").c_str());
    const bool first = WriteWaveFile(name.GetFullPath(), withInfo, 1);
    // The name is rebuilt from the path, so the second title is made from the original one.
    name.SetPath(path ? path : "");
    name.SetFileTitle((title + "2").c_str());
    // The second file is written even when the first failed; the result is true only when both
    // succeed.
    const bool second = WriteWaveFile(name.GetFullPath(), withInfo, 2);
    return first && second;
}

bool DataWave::WriteWaveFile(const std::string& path, bool withInfo, int channel) {
    // The header is kept and restored at the end, so writing leaves it as it was.
    const WAVE_HEADER kept = m_header;
    SetFormat(1, 1, 16);
    DataChunk* children[5] = {};
    int n = 0;
    unsigned char header[WAVE_HEADER::BYTES];
    m_header.ToBytes(header);
    // The fmt chunk holds 16 bytes for PCM, otherwise the whole header plus extraSize.
    children[n++] = new (std::nothrow)
        DataChunk(kFmt, m_header.formatTag == 1 ? 16u : WAVE_HEADER::BYTES + m_header.extraSize, header);
    if (m_header.formatTag != 1) {
        unsigned char count[4];
        Put32(count, m_count);
        children[n++] = new (std::nothrow) DataChunk(kFact, 4, count);
    }
    // Channel 2 uses m_second when it exists and falls back to the first channel otherwise.
    const std::int16_t* source = channel == 2 && m_second ? m_second.get() : m_samples.get();
    std::string bytes;
    // Without samples, or with more than that many, the data chunk is empty.
    if (source && m_count <= 0x7FFFFFF0u / 2) {
        bytes.resize(static_cast<std::size_t>(m_count) * 2);
        for (unsigned i = 0; i < m_count; ++i)
            Put16(reinterpret_cast<unsigned char*>(&bytes[2 * i]), static_cast<std::uint16_t>(source[i]));
    }
    children[n++] = new (std::nothrow) DataChunk(kData, static_cast<std::uint32_t>(bytes.size()), bytes.data());
    // An information list only when there is something to put in it: an empty
    // list is not a valid chunk.
    if (withInfo && HasInfoText()) {
        DataChunk* list = new (std::nothrow) DataChunk(DataChunk::LIST, kInfo, nullptr);
        if (list) AddInfoChunks(list);
        // A failed list allocation is stored as null and caught by the check below.
        children[n++] = list;
    }
    bool complete = true;
    // Every allocation is checked before anything is written.
    for (int i = 0; i < n; ++i) complete = complete && children[i] != nullptr;
    bool ok = false;
    if (complete) {
        ok = WriteRiff(path.c_str(), WAVE, children);
    } else {
        // On failure the chunks created here are deleted before the error is reported.
        for (int i = 0; i < n; ++i) delete children[i];
        SetError(LibErrorMessage::ERROR_NOT_ENOUGH_MEMORY);
    }
    // Restored on both the success and the failure path.
    m_header = kept;
    return ok;
}
