#pragma once
// A signal that also knows what it measures and where it comes from: a signal
// type from a fixed table of physiological and acoustic signals, a physical
// unit, thirteen descriptive texts (the RIFF information list) and seven
// speaker fields. Recognises a file's format by its content (RIFF, text with a
// header line, the "PHYS" recorder and "DTAP" tape formats), loads and saves by
// format, and gives DataWave its RIFF reading and writing.
//
// Text files with a header line: line 1 holds tab-separated fields, the type
// code (four characters), the type name, then key and value pairs (V_UNIT,
// SAMPLING_RATE, DATA_COUNT, DATA_VAR_FORMAT int16_intel or float_intel, the
// descriptive texts and the speaker fields); one value per line follows.
//
// Unlike the base class, Reset keeps the samples: it drops the speaker fields
// and the chunk tree of the last RIFF read only.
#include <memory>
#include <string>
#include <vector>

#include "DataChunk.h"
#include "DataSignalBase.h"

class DataRichSignal : public DataSignalBase {
public:
    static constexpr ChunkCode PHYS = MakeChunkCode("PHYS");
    static constexpr ChunkCode DTAP = MakeChunkCode("DTAP");

    // The descriptive texts, in field order.
    enum InfoText {
        INFO_NAME,
        INFO_CREATION_DATE,
        INFO_COPYRIGHT,
        INFO_SOFTWARE,
        INFO_COMMENT,
        INFO_LOCATION,
        INFO_KEYWORDS,
        INFO_SUBJECT,
        INFO_MEDIUM,
        INFO_SOURCE,
        INFO_SOURCE_FORM,
        INFO_TECHNICIAN,
        INFO_ENGINEER,
        INFO_COUNT
    };
    // The speaker fields, by index.
    enum SpeakerField {
        SPEAKER_NAME,
        SPEAKER_FIRST_NAME,
        SPEAKER_GENDER,
        SPEAKER_AGE,
        SPEAKER_CONTENT,
        SPEAKER_COMMENT,
        SPEAKER_KEYWORDS,
        SPEAKER_FIELD_COUNT
    };

    // The RIFF information chunk of each text.
    static ChunkCode InfoChunkCode(InfoText text);

    DataRichSignal();
    // A readable file: its format detected and, when one is found, the file
    // loaded with its samples (IsValid tells the outcome). An unreadable one
    // reports error 110.
    DataRichSignal(const char* path, bool flag);
    ~DataRichSignal() override;

    // The outcome of the path constructor's load (or of the last IsValid).
    bool IsLoaded() const { return m_valid; }
    // Drops the speaker fields and the chunk tree; samples, rate, count, scale,
    // format and texts stay.
    void Reset(bool freeSamples) override;

    // The format code of the file's content, or 0.
    ChunkCode DetectFormat(const char* path);
    // Loads by the current format code: TXTF/TXTI with header, DTAP, PHYS, else
    // RIFF.
    bool LoadByFormat(const char* path, bool readSamples);
    // TXTF/TXTI with a header line; the raw codes as DataSignalBase; others fail.
    bool SaveByFormat(const char* path, ChunkCode formatCode);

    // Reads the file's chunk tree and keeps it; the texts come from its
    // information list.
    bool LoadRiff(const char* path);
    // Writes a RIFF file of that form type over the NULL-terminated children,
    // which it takes over (they are destroyed whatever the outcome).
    bool WriteRiff(const char* path, ChunkCode formType, DataChunk* const* children);
    // The valid chunk tree of a file (the caller owns it), or none.
    DataChunk* OpenRiffTree(const char* path);
    ChunkCode GetRiffFormType(const char* path);
    // The text of an information chunk of the kept tree ("" when absent).
    std::string GetInfoText(ChunkCode code);
    // One text chunk per non-empty descriptive text added to the list.
    bool AddInfoChunks(DataChunk* list);
    bool HasInfoText() const;

    static std::string GetTypeName(ChunkCode code);
    static std::string GetTypeUnit(ChunkCode code);
    // The unit values are shown in and the factor from the stored unit to it.
    void GetDisplayUnit(std::string& unit, double& factor) const;
    void SetSignalType(ChunkCode code, bool alsoName);
    ChunkCode GetSignalType() const { return m_typeCode; }
    const std::string& GetTypeNameText() const { return m_typeName; }
    const std::string& GetUnit() const { return m_unit; }

    void SetCreationDateToday();
    void SetSoftwareFromVersion();
    void SetCopyrightFromVersion();
    const std::string& GetInfo(InfoText text) const { return m_info[text]; }
    void SetInfo(InfoText text, const std::string& value) { m_info[text] = value; }
    std::string GetName() const { return m_info[INFO_NAME]; }
    std::string GetComment() const { return m_info[INFO_COMMENT]; }
    std::string GetKeywords() const { return m_info[INFO_KEYWORDS]; }

    std::string GetSpeakerField(int index) const;
    void SetSpeakerField(int index, const std::string& text);
    int GetSpeakerFieldCount() const { return static_cast<int>(m_speaker.size()); }
    // Refills the speaker fields from "[name][first name][gender][age][content]
    // [comment][keywords]" or from "name, first name, age, gender".
    bool ParseSpeakerComment(const std::string& text);
    std::string BuildSpeakerComment() const;

    bool SaveTextWithHeader(const char* path, ChunkCode formatCode);
    std::string ReadTextHeaderLine(const char* path);
    ChunkCode DetectTextFormat(const char* path);
    bool ParseTextHeader(const char* path);
    bool LoadTextWithHeader(const char* path, ChunkCode formatCode, bool readSamples);

    // Probes: the format code and the sample count, or 0.
    ChunkCode ProbeRecorderFile(const char* path, unsigned& count);
    bool LoadRecorderFile(const char* path, bool readSamples);
    ChunkCode ProbeTapeFile(const char* path, unsigned& count);
    bool LoadTapeFile(const char* path, bool readSamples);

protected:
    // The seven speaker fields a comment holds, or false.
    static bool SpeakerFieldsOf(const std::string& text, const std::string& name, std::vector<std::string>& fields);
    // The signed 16-bit little-endian samples of a file from an offset.
    bool ReadSamplesFrom(const char* path, std::size_t offset);

    ChunkCode m_typeCode = 0;
    std::string m_unit;
    std::string m_typeName;
    std::unique_ptr<DataChunk> m_tree;
    DataChunk* m_riffRoot = nullptr;
    std::string m_info[INFO_COUNT];
    std::vector<std::string> m_speaker;

private:
    void InitRich();
};
