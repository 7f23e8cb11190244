#pragma once
// The signal class of RIFF WAVE sound files: reads a wave file through the
// chunk tree, decodes its format header, reads 8- and 16-bit PCM samples into
// 16-bit buffers (mono, or the two channels of a stereo file), and writes mono
// 16-bit PCM files with an optional information list. A stereo signal is saved
// as two mono files, "<title>1" and "<title>2".
#include <cstdint>
#include <memory>
#include <string>

#include "DataRichSignal.h"

// The first 18 bytes of a "fmt " chunk, little-endian, in this order.
struct WAVE_HEADER {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;

    static constexpr std::size_t BYTES = 18;
    // The fields from the first `available` bytes (at most 18); missing ones 0.
    static WAVE_HEADER FromBytes(const unsigned char* bytes, std::size_t available);
    void ToBytes(unsigned char out[BYTES]) const;
};

class DataWave : public DataRichSignal {
public:
    static constexpr ChunkCode WAVE = MakeChunkCode("WAVE");

    // 22050 Hz, mono 16-bit PCM.
    DataWave();
    DataWave(unsigned rate, std::uint16_t channels);
    // The file's format detected and loaded; a valid wave is decoded too.
    DataWave(const char* path, bool readSamples);
    ~DataWave() override;

    // Reads a wave file: its header, rate, count and information texts, and with
    // readSamples its samples. False for a file that cannot be opened, is not a
    // valid wave file, or (with readSamples) whose samples cannot be read.
    virtual bool Load(const char* path, bool readSamples);
    // "WAVE" writes mono 16-bit PCM (two files for a stereo signal); any other
    // code is saved by DataRichSignal. A failed save changes nothing.
    virtual bool Save(const char* path, ChunkCode formatCode, bool withInfo);
    // The base class's SetSamples, then mono 16-bit PCM.
    bool SetSamples(unsigned rate, unsigned count, std::int16_t* samples, bool copy) override;
    virtual void SetRate(unsigned rate);

    void SetStereo(bool stereo);
    // Tag, channels and bits; rate, bytes per second and block alignment follow.
    void SetFormat(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits);
    std::uint16_t GetFormatTag() const { return m_header.formatTag; }
    std::uint16_t GetChannels() const { return m_header.channels; }
    // The name of the header's format tag, "" for a tag not in the table.
    std::string GetFormatName() const;
    static std::string FormatName(std::uint16_t tag);
    const WAVE_HEADER& GetHeader() const { return m_header; }
    // The second (right) channel of a stereo file read with its samples.
    const std::int16_t* GetSecondChannel() const { return m_second.get(); }

    static constexpr const char* EXPAND_QUESTION = "8 bits data. Do you want to expand to 16 bits ?";

protected:
    bool DecodeWave(bool readSamples);
    bool ReadSampleData(const DataChunk* data);
    bool WriteWaveFile(const std::string& path, bool withInfo, int channel);

    WAVE_HEADER m_header;
    std::unique_ptr<std::int16_t[]> m_second;

private:
    void InitWave();
};
