#pragma once
// One sampled signal: signed 16-bit samples with their rate, the linear scale
// that maps sample values to a physical quantity, cached extremes, and the
// file the signal came from. Reads and writes the headerless raw files
// ("RAW8" unsigned bytes, "RAWI" little-endian and "RAWM" big-endian 16-bit)
// and the plain text files ("TXTI" integers, "TXTF" reals, one per line).
//
// physical = physical full scale * (sample - offset) / integer full scale
// sample   = physical / physical full scale * integer full scale + offset,
//            truncated toward zero
//
// Failures return false and are reported through LibErrorMessage; nothing is
// thrown, and a failed save leaves the signal as it was. Files are written
// under a temporary name and renamed over the target. A signal object belongs
// to one thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DataChunk.h"

class DataSignalBase {
public:
    static constexpr ChunkCode RAW8 = MakeChunkCode("RAW8");
    static constexpr ChunkCode RAWI = MakeChunkCode("RAWI");
    static constexpr ChunkCode RAWM = MakeChunkCode("RAWM");
    static constexpr ChunkCode TXTF = MakeChunkCode("TXTF");
    static constexpr ChunkCode TXTI = MakeChunkCode("TXTI");

    DataSignalBase();
    // The defaults, then the path and the format; with a format, LoadFile.
    DataSignalBase(const char* path, ChunkCode formatCode, bool readSamples);
    virtual ~DataSignalBase();
    DataSignalBase(const DataSignalBase&) = delete;
    DataSignalBase& operator=(const DataSignalBase&) = delete;

    // True (and stored) when rate, count and format are set and, with
    // checkSamples, samples are present.
    virtual bool IsValid(bool checkSamples);
    // Empties count and rate, the cached extremes and the scale; the samples are
    // freed only with freeSamples. The format and the path stay.
    virtual void Reset(bool freeSamples);
    // Replaces the samples: a copy, or (copy false) the caller's buffer, which
    // must come from new int16_t[] and belongs to the signal from then on.
    // False when rate, count or samples is 0.
    virtual bool SetSamples(unsigned rate, unsigned count, std::int16_t* samples, bool copy);

    void SetScale(double physicalFullScale, double integerFullScale, std::int16_t offset);
    double ToPhysical(int sample) const;
    int ToInteger(double value) const;
    unsigned MsToIndex(double ms) const;
    double IndexToMs(double index) const;
    double GetDurationMs() const { return IndexToMs(m_count); }
    unsigned GetCount() const { return m_count; }
    unsigned GetRate() const { return m_rate; }
    const std::int16_t* GetSamples() const { return m_samples.get(); }
    // 0 beyond the samples.
    std::int16_t GetSample(unsigned index) const;
    std::int16_t GetSampleAtMs(double ms) const { return GetSample(MsToIndex(ms)); }
    double GetValue(unsigned index) const { return ToPhysical(GetSample(index)); }
    double GetValueAtMs(double ms) const { return ToPhysical(GetSampleAtMs(ms)); }
    double GetPhysicalFullScale() const { return m_physicalFullScale; }
    double GetIntegerFullScale() const { return m_integerFullScale; }
    std::int16_t GetOffset() const { return m_offset; }

    // Extremes of the whole signal, computed once and kept until the samples
    // change.
    void GetMinMax(std::int16_t& minimum, std::int16_t& maximum);
    void GetMinMaxPhysical(double& minimum, double& maximum);
    // Over [from, to) (swapped when to < from, cut to the count); equal values
    // keep the earlier index.
    void FindMinMax(unsigned from, unsigned to, std::int16_t& minimum, unsigned& minimumIndex, std::int16_t& maximum,
                    unsigned& maximumIndex) const;
    void FindMinMaxMs(double fromMs, double toMs, std::int16_t& minimum, double& minimumMs, std::int16_t& maximum,
                      double& maximumMs) const;
    // Over the same range, the samples strictly between low and high: their
    // mean (0 when none) and standard deviation (-1 when none or 0).
    double GetMeanInRange(unsigned from, unsigned to, double low, double high) const;
    double GetStdDevInRange(unsigned from, unsigned to, double low, double high) const;
    // Rewrite the samples strictly between start and end (nothing when
    // end - start <= 1, or when end is past what the fill reads).
    void HoldFill(unsigned start, unsigned end);
    void LinearFill(unsigned start, unsigned end);
    // Two half-parabolas meeting at the middle; start and end are rewritten too.
    void SmoothFill(unsigned start, unsigned end);

    bool LoadFile(const char* path, ChunkCode formatCode, bool readSamples);
    bool SaveFile(const char* path, ChunkCode formatCode);
    static bool IsReadable(const char* path);

    ChunkCode GetFormatCode() const { return m_formatCode; }
    void SetFormatCode(ChunkCode formatCode) { m_formatCode = formatCode; }
    const std::string& GetPath() const { return m_path; }
    // "Fs : <rate>, Sample count : <count>".
    std::string Dump() const;

    // Reports an error code through LibErrorMessage (0: this thread's errno).
    static void SetError(unsigned code);
    // Shows a formatted text through LibErrorMessage (at most 511 characters).
    static void ShowText(const char* format, ...) __attribute__((format(printf, 1, 2)));

protected:
    bool ReadRaw(const char* path, ChunkCode formatCode, bool readSamples);
    bool WriteRaw(const char* path, ChunkCode formatCode);
    bool ReadText(const char* path, ChunkCode formatCode, bool readSamples);
    // With the count a header announced (0: every line from the first value
    // line on); an announced count above the lines present is cut to them.
    bool ReadText(const char* path, ChunkCode formatCode, bool readSamples, unsigned announcedCount);
    bool WriteText(const char* path, ChunkCode formatCode);
    // The header as it stands, then one value per line: "%d" of the samples
    // (TXTI) or "%f" of their physical values.
    bool WriteTextFile(const char* path, ChunkCode formatCode, const std::string& header);
    // Writes the bytes under a temporary name renamed over the path; reports
    // and returns false on failure.
    static bool WriteWholeFile(const char* path, const std::string& bytes);
    // The whole content of a file; false with errno set when it cannot be
    // opened or read.
    static bool ReadWholeFile(const char* path, std::string& bytes);
    // The samples from now on; the cached extremes are forgotten.
    void TakeSamples(std::unique_ptr<std::int16_t[]> samples, unsigned count);
    void ClearExtremes();

    bool m_valid = false;
    ChunkCode m_formatCode = 0;
    std::string m_path;
    unsigned m_count = 0;
    unsigned m_rate = 0;
    std::unique_ptr<std::int16_t[]> m_samples;
    std::int16_t m_cachedMinimum = 32767;
    std::int16_t m_cachedMaximum = -32768;
    double m_physicalFullScale = 1.0;
    double m_integerFullScale = 32767.0;
    std::int16_t m_offset = 0;
    std::string m_scratch;

private:
    void InitSignal();
};
