/*
 * Adds a signal's type, unit, thirteen descriptive texts and speaker fields to DataSignalBase, and
 * reads and writes them in four file layouts. DetectFormat tries RIFF, then a text header line,
 * then the recorder and tape headers. LoadByFormat dispatches on the code it stored, and the
 * binary loaders probe first and reread the header before using it. RIFF reading keeps the parsed
 * chunk tree in m_tree, with m_riffRoot pointing inside it, so the two are cleared together.
 * Speaker fields travel as header keys or packed into the comment text, and ParseTextHeader and
 * SaveTextWithHeader convert between the two.
 */
#include "DataRichSignal.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "FileReplace.h"
#include "LibErrorMessage.h"
#include "Numbers.h"
#include "SystemAppVersion.h"

namespace {

// One row per known signal type. An empty unit means the type stores no unit.
struct SignalType {
    ChunkCode code;
    const char* name;
    const char* unit;
};

// GetTypeName and GetTypeUnit search this table in order and the first matching code wins, so a
// repeated code further down would never be found.
constexpr SignalType kSignalTypeTable[] = {
    {MakeChunkCode("oaf "), "Oral Airflow", "dm3/s"},
    {MakeChunkCode("naf "), "Nasal Airflow", "dm3/s"},
    {MakeChunkCode("f0  "), "Fundamental frequency", "Hz"},
    {MakeChunkCode("glo "), "Glottographic", ""},
    {MakeChunkCode("iop "), "Intra-oral pressure", "hPa"},
    {MakeChunkCode("sgp "), "Sub-glottal pressure", "hPa"},
    {MakeChunkCode("wave"), "Sound Wave", ""},
    {MakeChunkCode("wav2"), "Sound Wave #2", ""},
    {MakeChunkCode("wav3"), "Sound Wave #3", ""},
    {MakeChunkCode("wav4"), "Sound Wave #4", ""},
    {MakeChunkCode("myo "), "Electromyographic #1", ""},
    {MakeChunkCode("myo2"), "Electromyographic #2", ""},
    {MakeChunkCode("myo3"), "Electromyographic #3", ""},
    {MakeChunkCode("myo4"), "Electromyographic #4", ""},
    {MakeChunkCode("myo5"), "Electromyographic #5", ""},
    {MakeChunkCode("myo6"), "Electromyographic #6", ""},
    {MakeChunkCode("int "), "Intensity RMS", "dB"},
    {MakeChunkCode("sf  "), "Singing formant intensity", "dB"},
    {MakeChunkCode("paus"), "Pause", ""},
    {MakeChunkCode("eggw"), "EGG closed quotient", ""},
    {MakeChunkCode("dstb"), "Distrib", "%"},
    {MakeChunkCode("plot"), "Plot", ""},
    {MakeChunkCode("time"), "Timing", ""},
    {MakeChunkCode("fft "), "Fast Fourier Transform", ""},
    {MakeChunkCode("movx"), "x axis movement", ""},
    {MakeChunkCode("movy"), "y axis movement", ""},
    {MakeChunkCode("zcr "), "Zero Crossing Ratio", ""},
};

// Information chunk and text-header key of each descriptive text, in field
// order (the engineer has no header key).
struct InfoField {
    ChunkCode chunk;
    // Null for the engineer, so ParseTextHeader never matches that text by key and
    // SaveTextWithHeader never writes it.
    const char* key;
};

// Indexed by InfoText, so the row order must follow the enum; InfoChunkCode, LoadRiff and
// ParseTextHeader all index it that way.
constexpr InfoField kInfoFields[DataRichSignal::INFO_COUNT] = {
    {MakeChunkCode("INAM"), "NAME"},      {MakeChunkCode("ICRD"), "CREATION_DATE"},
    {MakeChunkCode("ICOP"), "COPYRIGHT"}, {MakeChunkCode("ISFT"), "SOFTWARE"},
    {MakeChunkCode("ICMT"), "COMMENT"},   {MakeChunkCode("IARL"), "LOCATION"},
    {MakeChunkCode("IKEY"), "KEYWORDS"},  {MakeChunkCode("ISBJ"), "SUBJECT"},
    {MakeChunkCode("IMED"), "MEDIUM"},    {MakeChunkCode("ISRC"), "SOURCE"},
    {MakeChunkCode("ISRF"), "SRC_FORM"},  {MakeChunkCode("ITCH"), "TECHNICIAN"},
    {MakeChunkCode("IENG"), nullptr},
};

// The speaker fields' text-header keys, by index (the comment and the keywords
// are written under the texts' own keys).
constexpr const char* kSpeakerKeys[] = {"SPEAKER_NAME", "SPEAKER_FIRST_NAME", "SPEAKER_GENDER", "SPEAKER_AGE",
                                        "CONTENT"};

// ReadTextHeaderLine takes a line as the header only when every one of these occurs in it as a
// substring, in any order.
const char* const kRequiredHeaderKeys[] = {"V_UNIT", "SAMPLING_RATE", "DATA_COUNT", "DATA_VAR_FORMAT"};

// Fixed header sizes in bytes before the samples of the recorder and tape layouts; the probes
// count the remaining bytes two per sample.
constexpr std::size_t kRecorderHeader = 149;
constexpr std::size_t kTapeHeader = 20;

// Returns an empty string when the text is all blanks, otherwise the span from the first to the
// last non-blank character; for example, "  ab c " gives "ab c".
std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string TrimRight(const std::string& text) {
    const std::size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// Keeps empty parts and always returns at least one part: "a,,b" gives {"a", "", "b"} and "" gives
// {""}.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// A value written into the one-line header: a tab or a line break inside it
// would cut the line and shift every value after it.
std::string HeaderValue(const std::string& value) {
    std::string out = value;
    for (char& c : out) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

// A text field of a binary header: up to its first NUL or its end.
std::string FieldText(const unsigned char* field, std::size_t width) {
    // A field filled to its full width yields all width bytes, so no terminator is needed.
    std::size_t n = 0;
    while (n < width && field[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

// Reads two little-endian bytes as a signed value: 0xFF 0xFF gives -1, and 0x34 0x12 gives 4660.
int Le16Signed(const unsigned char* in) { return static_cast<std::int16_t>(in[0] | in[1] << 8); }

std::uint32_t Le32(const unsigned char* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// The first bytes of a file and its size; false with errno set when it cannot
// be opened or sized.
bool ReadHead(const char* path, unsigned char* head, std::size_t want, std::size_t& got, std::uint64_t& size) {
    got = 0;
    size = 0;
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return false;
    struct stat info {};
    // errno is saved around fclose so that the caller still sees the fstat failure.
    if (::fstat(fileno(file), &info) != 0) {
        const int error = errno;
        std::fclose(file);
        errno = error;
        return false;
    }
    // A negative size is reported as 0.
    size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    // A short file gives a smaller got but still returns true; callers compare got themselves.
    got = std::fread(head, 1, want, file);
    std::fclose(file);
    return true;
}

// The header of a file a probe accepted; the file may have changed since.
bool ReadWholeHead(const char* path, unsigned char* head, std::size_t want) {
    std::size_t got = 0;
    std::uint64_t size = 0;
    // A short read counts as a failure. When nothing has set errno, EIO is put there so the
    // SetError(0) report has a cause.
    if (ReadHead(path, head, want, got, size) && got == want) return true;
    if (errno == 0) errno = EIO;
    DataSignalBase::SetError(0);
    return false;
}

}  // namespace

// Returns 0 for any value outside the table, including INFO_COUNT itself.
ChunkCode DataRichSignal::InfoChunkCode(InfoText text) {
    return text >= 0 && text < INFO_COUNT ? kInfoFields[text].chunk : 0;
}

// Starts as a "wave" signal with the table's name and unit, no texts, no speaker fields and no
// tree.
DataRichSignal::DataRichSignal() { InitRich(); }

DataRichSignal::DataRichSignal(const char* path, bool) {
    InitRich();
    // On success m_valid comes from the load. When no format is recognised, the load is skipped
    // and m_valid is not assigned here.
    if (IsReadable(path)) {
        m_path = path;
        m_formatCode = DetectFormat(path);
        if (m_formatCode != 0) m_valid = LoadByFormat(path, true);
    } else {
        SetError(LibErrorMessage::ERROR_OPEN_FAILED);
        m_valid = false;
    }
}

// Names its own Reset explicitly, because a virtual call from a destructor does not reach
// overrides in derived classes.
DataRichSignal::~DataRichSignal() { DataRichSignal::Reset(true); }

void DataRichSignal::InitRich() {
    m_typeCode = MakeChunkCode("wave");
    m_unit = GetTypeUnit(m_typeCode);
    m_typeName = GetTypeName(m_typeCode);
    m_tree.reset();
    m_riffRoot = nullptr;
    m_speaker.clear();
    for (std::string& text : m_info) text.clear();
}

void DataRichSignal::Reset(bool) {
    m_speaker.clear();
    m_tree.reset();
    m_riffRoot = nullptr;
}

// An unknown code gives an empty name, while GetTypeUnit gives "?" for the same code.
std::string DataRichSignal::GetTypeName(ChunkCode code) {
    for (const SignalType& row : kSignalTypeTable) {
        if (row.code == code) return row.name;
    }
    return {};
}

std::string DataRichSignal::GetTypeUnit(ChunkCode code) {
    for (const SignalType& row : kSignalTypeTable) {
        if (row.code == code) return row.unit;
    }
    return "?";
}

// The factor multiplies stored values into the shown unit. Airflow stored in dm3/s is shown in
// cm3/s (x1000), pressure in hPa is shown in Pa (x100), and the EGG quotient is shown as a
// percentage (x100). Any other type gets an empty unit and a factor of 0.
void DataRichSignal::GetDisplayUnit(std::string& unit, double& factor) const {
    const ChunkCode t = m_typeCode;
    if (t == MakeChunkCode("f0  ")) {
        unit = "Hz";
        factor = 1;
    } else if (t == MakeChunkCode("sf  ") || t == MakeChunkCode("int ")) {
        unit = "dB";
        factor = 1;
    } else if (t == MakeChunkCode("naf ") || t == MakeChunkCode("oaf ")) {
        unit = "cm3/s";
        factor = 1000;
    } else if (t == MakeChunkCode("sgp ") || t == MakeChunkCode("iop ")) {
        unit = "Pa";
        factor = 100;
    } else if (t == MakeChunkCode("eggw")) {
        unit = '%';
        factor = 100;
    } else {
        unit.clear();
        factor = 0;
    }
}

// Never touches m_unit. With alsoName false, the current name stays even if it belongs to another
// type.
void DataRichSignal::SetSignalType(ChunkCode code, bool alsoName) {
    m_typeCode = code;
    if (alsoName) m_typeName = GetTypeName(code);
}

// Uses the local date as day-month-year, with the day and month padded to two digits and the full
// year.
void DataRichSignal::SetCreationDateToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    m_info[INFO_CREATION_DATE] =
        platform::FormatC("%02d-%02d-%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

// Leaves the text as it was when the version information is not valid; SetCopyrightFromVersion
// does the same.
void DataRichSignal::SetSoftwareFromVersion() {
    SystemAppVersion version;
    if (version.IsValid()) m_info[INFO_SOFTWARE] = version.GetInternalName() + " " + version.GetProductVersion(4);
}

void DataRichSignal::SetCopyrightFromVersion() {
    SystemAppVersion version;
    if (version.IsValid()) m_info[INFO_COPYRIGHT] = version.GetLegalCopyright();
}

// Returns an empty string for a negative index or one past the fields set so far.
std::string DataRichSignal::GetSpeakerField(int index) const {
    return index >= 0 && index < static_cast<int>(m_speaker.size()) ? m_speaker[static_cast<std::size_t>(index)]
                                                                    : std::string();
}

void DataRichSignal::SetSpeakerField(int index, const std::string& text) {
    if (index < 0 || index >= SPEAKER_FIELD_COUNT) return;
    // Grows the list just enough to hold the index, so fields skipped on the way become empty
    // strings; indices past the seventh field are ignored.
    if (static_cast<std::size_t>(index) >= m_speaker.size()) m_speaker.resize(static_cast<std::size_t>(index) + 1);
    m_speaker[static_cast<std::size_t>(index)] = text;
}

// Returns an empty string when no field was ever set. Otherwise it always writes all seven fields,
// with unset ones as "[]": only a name "Doe" gives "[Doe][][][][][][]".
std::string DataRichSignal::BuildSpeakerComment() const {
    if (m_speaker.empty()) return {};
    std::string text;
    for (int i = 0; i < SPEAKER_FIELD_COUNT; ++i) {
        text += '[';
        text += GetSpeakerField(i);
        text += ']';
    }
    return text;
}

bool DataRichSignal::SpeakerFieldsOf(const std::string& text, const std::string& name,
                                     std::vector<std::string>& fields) {
    const std::size_t firstComma = text.find(',');
    // Rejects text that neither starts with '[' nor has a comma after its first character.
    if ((text.empty() || text[0] != '[') && (firstComma == std::string::npos || firstComma == 0)) return false;
    // Bracket form: seven bracketed parts, the last one ending the text.
    std::vector<std::string> parts;
    std::size_t stop = 0;
    for (int k = 0; k < SPEAKER_FIELD_COUNT; ++k) {
        const std::size_t open = text.find('[', stop);
        if (open == std::string::npos) break;
        const std::size_t close = text.find(']', open + 1);
        if (close == std::string::npos) break;
        // Each part is trimmed, so "[ Doe ]" yields "Doe"; a missing '[' or ']' stops collecting
        // early.
        parts.push_back(Trim(text.substr(open + 1, close - open - 1)));
        stop = close + 1;
    }
    // Accepted only with seven parts and nothing after the last ']'; otherwise the comma form is
    // tried.
    if (parts.size() == SPEAKER_FIELD_COUNT && stop == text.size()) {
        fields = parts;
        return true;
    }
    // Comma form: "name, first name, age, gender".
    std::size_t commas = 0;
    // Counts only the commas after the last bracketed part read, yet splits the whole text below,
    // which must then give exactly four pieces.
    for (std::size_t i = stop; i < text.size(); ++i) commas += text[i] == ',';
    if (commas < 3) return false;
    std::vector<std::string> pieces = SplitAt(text, ',');
    if (pieces.size() != 4) return false;
    for (std::string& piece : pieces) piece = Trim(piece);
    // Age and gender swap places to fit the field order, and the name argument fills the comment
    // slot. For example, "Doe, Jane, 34, F" gives {"Doe", "Jane", "F", "34", "", name, ""}.
    fields = {pieces[0], pieces[1], pieces[3], pieces[2], "", name, ""};
    return true;
}

bool DataRichSignal::ParseSpeakerComment(const std::string& text) {
    std::vector<std::string> fields;
    // Uses the current name text for the comment-form fallback. m_speaker is replaced only when
    // parsing succeeds.
    if (!SpeakerFieldsOf(text, m_info[INFO_NAME], fields)) return false;
    m_speaker = fields;
    return true;
}

bool DataRichSignal::HasInfoText() const {
    for (const std::string& text : m_info) {
        if (!text.empty()) return true;
    }
    return false;
}

bool DataRichSignal::AddInfoChunks(DataChunk* list) {
    if (!list) return false;
    static constexpr InfoText kOrder[] = {
        INFO_NAME,    INFO_COMMENT, INFO_CREATION_DATE, INFO_COPYRIGHT,   INFO_SOFTWARE,   INFO_LOCATION, INFO_KEYWORDS,
        INFO_SUBJECT, INFO_MEDIUM,  INFO_SOURCE,        INFO_SOURCE_FORM, INFO_TECHNICIAN, INFO_ENGINEER};
    bool ok = true;
    for (InfoText text : kOrder) {
        if (m_info[text].empty()) continue;
        // On success the chunk is left to the list. A failed allocation or add deletes it, marks
        // the result false and goes on with the remaining texts.
        DataChunk* chunk = new (std::nothrow) DataChunk(kInfoFields[text].chunk, m_info[text].c_str());
        if (!chunk || !list->AddChunk(chunk)) {
            delete chunk;
            ok = false;
        }
    }
    return ok;
}

std::string DataRichSignal::GetInfoText(ChunkCode code) {
    m_scratch.clear();
    DataChunk* chunk = m_riffRoot ? m_riffRoot->Find(code) : nullptr;
    // Returns an empty string when no tree was kept or the chunk is missing; otherwise the text
    // runs up to the chunk's first NUL or its size.
    if (chunk && chunk->GetData()) m_scratch = FieldText(chunk->GetData(), chunk->GetSize());
    return m_scratch;
}

DataChunk* DataRichSignal::OpenRiffTree(const char* path) {
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        SetError(0);
        return nullptr;
    }
    // The tree is built while the file is open, so the file can be closed at once. An invalid tree
    // is deleted and gives null without setting an error.
    DataChunk* tree = new (std::nothrow) DataChunk(file, nullptr);
    std::fclose(file);
    if (!tree) {
        SetError(LibErrorMessage::ERROR_NOT_ENOUGH_MEMORY);
        Reset(true);
        return nullptr;
    }
    if (!tree->IsValid()) {
        delete tree;
        return nullptr;
    }
    return tree;
}

ChunkCode DataRichSignal::GetRiffFormType(const char* path) {
    std::unique_ptr<DataChunk> tree(OpenRiffTree(path));
    // The temporary tree is freed on return. 0 means the file is not a valid chunk tree.
    return tree ? tree->GetFormType() : 0;
}

bool DataRichSignal::LoadRiff(const char* path) {
    // Drops the old tree first, so m_riffRoot never points into a tree that is gone.
    Reset(true);
    m_tree.reset(OpenRiffTree(path));
    if (!m_tree) return false;
    m_formatCode = m_tree->GetFormType();
    m_riffRoot = m_tree->Find(DataChunk::RIFF);
    // Without a RIFF chunk, the texts keep their earlier values. Otherwise all thirteen are
    // overwritten, and absent ones become empty.
    if (!m_riffRoot) return true;
    for (int i = 0; i < INFO_COUNT; ++i) m_info[i] = GetInfoText(kInfoFields[i].chunk);
    return true;
}

bool DataRichSignal::WriteRiff(const char* path, ChunkCode formType, DataChunk* const* children) {
    // The children are ours from here on, whatever happens.
    std::unique_ptr<DataChunk> root(new (std::nothrow) DataChunk(DataChunk::RIFF, formType, children));
    if (!root) {
        // The root was never built to take the children, so they are freed here to keep the
        // ownership rule.
        for (int i = 0; children && children[i]; ++i) delete children[i];
        SetError(LibErrorMessage::ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // Drops the kept tree and its root pointer together before writing, whatever the write's
    // outcome.
    m_tree.reset();
    m_riffRoot = nullptr;
    if (!root->IsValid()) {
        SetError(LibErrorMessage::ERROR_INVALID_DATA);
        return false;
    }
    // Serialises the whole file to memory first, so the file on disk is replaced in one step and
    // is not left half written.
    std::string bytes(root->GetWrittenSize(), '\0');
    if (root->WriteToMemory(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()) != 0) {
        errno = EIO;
        SetError(0);
        return false;
    }
    if (!platform::ReplaceFile(path ? path : "", bytes)) {
        SetError(0);
        return false;
    }
    // m_path follows the new file only after the write succeeded.
    m_path = path;
    return true;
}

ChunkCode DataRichSignal::DetectFormat(const char* path) {
    if (!IsReadable(path)) {
        SetError(LibErrorMessage::ERROR_OPEN_FAILED);
        m_valid = false;
        return 0;
    }
    // The order matters: a RIFF tree is tried first, then a text header line, then the recorder
    // header and last the tape header. The first format found wins.
    if (ChunkCode form = GetRiffFormType(path)) return form;
    if (ChunkCode text = DetectTextFormat(path)) return text;
    unsigned count = 0;
    if (ProbeRecorderFile(path, count) == PHYS) return PHYS;
    if (ProbeTapeFile(path, count) == DTAP) return DTAP;
    // No format matched: the speaker fields and tree are dropped and 0 is returned.
    Reset(true);
    return 0;
}

bool DataRichSignal::LoadByFormat(const char* path, bool readSamples) {
    if (m_formatCode == TXTF || m_formatCode == TXTI) return LoadTextWithHeader(path, m_formatCode, readSamples);
    if (m_formatCode == DTAP) return LoadTapeFile(path, readSamples);
    if (m_formatCode == PHYS) return LoadRecorderFile(path, readSamples);
    // Every other code, including a RIFF form type, is read as RIFF.
    return LoadRiff(path);
}

bool DataRichSignal::SaveByFormat(const char* path, ChunkCode formatCode) {
    if (formatCode == TXTF || formatCode == TXTI) return SaveTextWithHeader(path, formatCode);
    return SaveFile(path, formatCode);
}

bool DataRichSignal::SaveTextWithHeader(const char* path, ChunkCode formatCode) {
    std::string code = ChunkCodeText(m_typeCode);
    // Cuts the text at its first NUL, then upper-cases it. For example, "f0  " is written as "F0
    // ".
    code.resize(std::strlen(code.c_str()));
    for (char& c : code) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    // The four required keys always come first, with the type code and name ahead of them, so
    // ReadTextHeaderLine can find this line again.
    std::string header =
        platform::FormatC("%s\t%s\t%s\t%s\t%s\t%u\t%s\t%u", code.c_str(), HeaderValue(m_typeName).c_str(), "V_UNIT",
                          HeaderValue(m_unit).c_str(), "SAMPLING_RATE", m_rate, "DATA_COUNT", m_count);
    header += platform::FormatC("\t%s\t%s", "DATA_VAR_FORMAT", formatCode == TXTI ? "int16_intel" : "float_intel");

    std::vector<std::string> speaker(SPEAKER_FIELD_COUNT);
    speaker[SPEAKER_COMMENT] = m_info[INFO_COMMENT];
    speaker[SPEAKER_KEYWORDS] = m_info[INFO_KEYWORDS];
    std::vector<std::string> parsed;
    // When the comment holds packed speaker fields, they replace the plain comment and keywords.
    // Gender is normalised: 1, m or M give M, 2, f or F give F, and anything else gives X.
    if (SpeakerFieldsOf(m_info[INFO_COMMENT], m_info[INFO_NAME], parsed)) {
        speaker = parsed;
        std::string& gender = speaker[SPEAKER_GENDER];
        if (gender == "1" || gender == "m" || gender == "M")
            gender = "M";
        else if (gender == "2" || gender == "f" || gender == "F")
            gender = "F";
        else
            gender = "X";
    }
    const std::pair<const char*, std::string> values[] = {
        {"SPEAKER_FIRST_NAME", speaker[SPEAKER_FIRST_NAME]},
        {"SPEAKER_NAME", speaker[SPEAKER_NAME]},
        {"SPEAKER_GENDER", speaker[SPEAKER_GENDER]},
        {"SPEAKER_AGE", speaker[SPEAKER_AGE]},
        {"CONTENT", speaker[SPEAKER_CONTENT]},
        {"COMMENT", speaker[SPEAKER_COMMENT]},
        {"KEYWORDS", speaker[SPEAKER_KEYWORDS]},
        {"NAME", m_info[INFO_NAME]},
        {"CREATION_DATE", m_info[INFO_CREATION_DATE]},
        {"SOFTWARE", m_info[INFO_SOFTWARE]},
        {"COPYRIGHT", m_info[INFO_COPYRIGHT]},
        {"LOCATION", m_info[INFO_LOCATION]},
        {"SUBJECT", m_info[INFO_SUBJECT]},
        {"MEDIUM", m_info[INFO_MEDIUM]},
        {"SOURCE", m_info[INFO_SOURCE]},
        {"SRC_FORM", m_info[INFO_SOURCE_FORM]},
        {"TECHNICIAN", m_info[INFO_TECHNICIAN]},
    };
    // Empty values are left out entirely, so reading back leaves those texts untouched.
    for (const auto& [key, value] : values) {
        if (!value.empty()) header += std::string("\t") + key + "\t" + HeaderValue(value);
    }
    return WriteTextFile(path, formatCode, header + "\n");
}

std::string DataRichSignal::ReadTextHeaderLine(const char* path) {
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        SetError(0);
        return {};
    }
    std::string found;
    char* line = nullptr;
    std::size_t capacity = 0;
    // Only the first ten lines are searched. The first line holding all four required keys is
    // taken, and no match gives an empty string.
    for (int i = 0; i < 10; ++i) {
        const ssize_t length = ::getline(&line, &capacity, file);
        if (length < 0) break;
        std::string text(line, static_cast<std::size_t>(length));
        if (!text.empty() && text.back() == '\n') text.pop_back();
        bool all = true;
        for (const char* key : kRequiredHeaderKeys) all = all && text.find(key) != std::string::npos;
        if (all) {
            found = text;
            break;
        }
    }
    std::free(line);
    std::fclose(file);
    return found;
}

ChunkCode DataRichSignal::DetectTextFormat(const char* path) {
    const std::string header = ReadTextHeaderLine(path);
    // int16_intel is checked first, so a line naming both formats counts as TXTI.
    if (header.find("int16_intel") != std::string::npos) return TXTI;
    if (header.find("float_intel") != std::string::npos) return TXTF;
    return 0;
}

bool DataRichSignal::ParseTextHeader(const char* path) {
    const std::string header = ReadTextHeaderLine(path);
    if (header.empty()) return false;
    std::vector<std::string> fields = SplitAt(header, '\t');
    // SplitAt always returns at least one field, so this index is valid. A type code that is not
    // exactly four characters rejects the header.
    if (fields[0].size() != 4) return false;
    // Builds the type code with the first character in the lowest byte.
    m_typeCode = static_cast<ChunkCode>(static_cast<unsigned char>(fields[0][0])) |
                 static_cast<ChunkCode>(static_cast<unsigned char>(fields[0][1])) << 8 |
                 static_cast<ChunkCode>(static_cast<unsigned char>(fields[0][2])) << 16 |
                 static_cast<ChunkCode>(static_cast<unsigned char>(fields[0][3])) << 24;
    if (fields.size() > 1) m_typeName = fields[1];
    // The last value runs to the end of the line and loses its line break.
    if (fields.size() > 2) fields.back() = TrimRight(fields.back());
    // Reads key and value pairs from field 2 onward. A key with no value after it is ignored.
    for (std::size_t i = 2; i + 1 < fields.size(); i += 2) {
        const std::string& key = fields[i];
        const std::string& value = fields[i + 1];
        const int number = platform::AtoI(value.c_str());
        if (key == "V_UNIT") {
            m_unit = value;
        } else if (key == "SAMPLING_RATE") {
            // A non-numeric, zero or negative value gives 0.
            m_rate = number > 0 ? static_cast<unsigned>(number) : 0;
        } else if (key == "DATA_COUNT") {
            m_count = number > 0 ? static_cast<unsigned>(number) : 0;
        } else if (key == "DATA_VAR_FORMAT") {
            m_formatCode = value.find("int16_intel") != std::string::npos   ? TXTI
                           : value.find("float_intel") != std::string::npos ? TXTF
                                                                            : 0;
        } else {
            // A key that is neither a built-in key nor a descriptive text is looked up among the
            // first five speaker keys. Unknown keys are skipped.
            bool known = false;
            for (int t = 0; t < INFO_COUNT && !known; ++t) {
                if (kInfoFields[t].key && key == kInfoFields[t].key) {
                    m_info[t] = value;
                    known = true;
                }
            }
            for (int s = 0; s < SPEAKER_COMMENT && !known; ++s) {
                if (key == kSpeakerKeys[s]) {
                    SetSpeakerField(s, value);
                    known = true;
                }
            }
        }
    }
    // Once any speaker key was read, the comment and keywords move into the speaker fields. The
    // comment then becomes the packed bracket form and the keywords text is cleared.
    if (!m_speaker.empty()) {
        SetSpeakerField(SPEAKER_COMMENT, m_info[INFO_COMMENT]);
        SetSpeakerField(SPEAKER_KEYWORDS, m_info[INFO_KEYWORDS]);
        m_info[INFO_KEYWORDS].clear();
        m_info[INFO_COMMENT] = BuildSpeakerComment();
    }
    return true;
}

bool DataRichSignal::LoadTextWithHeader(const char* path, ChunkCode formatCode, bool readSamples) {
    // Only the header's DATA_COUNT may announce the count.
    m_count = 0;
    // The header's result is not checked, so a file without a usable header still goes to
    // ReadText, with a count of 0.
    ParseTextHeader(path);
    return ReadText(path, formatCode, readSamples, m_count);
}

bool DataRichSignal::ReadSamplesFrom(const char* path, std::size_t offset) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        SetError(0);
        return false;
    }
    // Fails when the bytes after the offset hold fewer than m_count samples. For example, 10 bytes
    // after the header with m_count 6 give 5 < 6.
    if (bytes.size() < offset || (bytes.size() - offset) / 2 < m_count) {
        errno = EIO;
        SetError(0);
        Reset(true);
        return false;
    }
    std::unique_ptr<std::int16_t[]> samples(new (std::nothrow) std::int16_t[m_count]);
    if (!samples) {
        SetError(LibErrorMessage::ERROR_NOT_ENOUGH_MEMORY);
        Reset(true);
        return false;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    // Each sample is two little-endian bytes, independent of the host's byte order.
    for (unsigned i = 0; i < m_count; ++i) samples[i] = static_cast<std::int16_t>(in[2 * i] | in[2 * i + 1] << 8);
    // The sample buffer's ownership passes to the base class.
    TakeSamples(std::move(samples), m_count);
    return true;
}

ChunkCode DataRichSignal::ProbeRecorderFile(const char* path, unsigned& count) {
    count = 0;
    unsigned char head[kRecorderHeader];
    std::size_t got = 0;
    std::uint64_t size = 0;
    const bool read = ReadHead(path, head, sizeof head, got, size);
    if (read && got == sizeof head) {
        // Year, day and month come from fixed header positions. The file is accepted only with day
        // < 32, month <= 12, a year above 1984 and up to 2020, an even body length and a count
        // that fits in 32 bits.
        const int year = Le16Signed(head + 80);
        const int day = static_cast<signed char>(head[82]);
        const int month = static_cast<signed char>(head[83]);
        if (day < 32 && month <= 12 && year > 1984 && year <= 2020 && (size - kRecorderHeader) % 2 == 0 &&
            (size - kRecorderHeader) / 2 <= 0xFFFFFFFFu) {
            count = static_cast<unsigned>((size - kRecorderHeader) / 2);
            return PHYS;
        }
    }
    // A short or unreadable file and a failed check both record invalid data.
    SetError(LibErrorMessage::ERROR_INVALID_DATA);
    return 0;
}

bool DataRichSignal::LoadRecorderFile(const char* path, bool readSamples) {
    unsigned count = 0;
    if (ProbeRecorderFile(path, count) != PHYS) return false;
    unsigned char head[kRecorderHeader];
    // Rereads the header rather than reusing the probe's copy; a file now shorter than the header
    // fails here.
    if (!ReadWholeHead(path, head, sizeof head)) return false;
    m_formatCode = PHYS;
    const int rate = Le16Signed(head + 134);
    // Values below 200 are scaled by 1000, so 20 gives 20000, while 22050 is kept as it is. Zero
    // or negative values give 0.
    m_rate = rate <= 0 ? 0u : rate < 200 ? static_cast<unsigned>(rate) * 1000u : static_cast<unsigned>(rate);
    m_count = count;
    m_info[INFO_CREATION_DATE] = platform::FormatC("%d/%d/%d", static_cast<signed char>(head[82]),
                                                   static_cast<signed char>(head[83]), Le16Signed(head + 80));
    m_info[INFO_SOFTWARE] = "Corvellith";
    m_info[INFO_NAME] = FieldText(head, 80);
    static const char* const kTypes[] = {"oaf ", "wave", "myo ", "time", "fft ", "int ", "spec", "epg "};
    const int index = Le16Signed(head + 126);
    m_typeCode = 0;
    // Type indices 1 to 8 pick a code from the list. Any other value leaves the type code at 0,
    // which GetTypeName does not find.
    if (index >= 1 && index <= 8) {
        const char* t = kTypes[index - 1];
        m_typeCode = static_cast<ChunkCode>(static_cast<unsigned char>(t[0])) |
                     static_cast<ChunkCode>(static_cast<unsigned char>(t[1])) << 8 |
                     static_cast<ChunkCode>(static_cast<unsigned char>(t[2])) << 16 |
                     static_cast<ChunkCode>(static_cast<unsigned char>(t[3])) << 24;
    }
    // For "epg " the count is divided by four, so 100 sample words give 25.
    if (m_typeCode == MakeChunkCode("epg ")) m_count /= 4;
    m_typeName = FieldText(head + 86, 40);
    m_unit = FieldText(head + 144, 5);
    m_offset = static_cast<std::int16_t>(Le16Signed(head + 136));
    const std::uint32_t bits = Le32(head + 140);
    float physical = 0;
    std::memcpy(&physical, &bits, sizeof physical);
    m_physicalFullScale = physical;
    // The integer full scale is kept relative to the offset, which lines it up with the shifted
    // samples below.
    m_integerFullScale = Le16Signed(head + 138) - m_offset;
    if (!readSamples) return true;
    if (!ReadSamplesFrom(path, kRecorderHeader)) return false;
    // Subtracts the offset from every sample once and then zeroes it, so the stored samples and
    // the offset stay consistent.
    if (m_offset != 0) {
        for (unsigned i = 0; i < m_count; ++i) m_samples[i] = static_cast<std::int16_t>(m_samples[i] - m_offset);
        m_offset = 0;
    }
    return true;
}

ChunkCode DataRichSignal::ProbeTapeFile(const char* path, unsigned& count) {
    count = 0;
    unsigned char head[kTapeHeader];
    std::size_t got = 0;
    std::uint64_t size = 0;
    if (!ReadHead(path, head, sizeof head, got, size) || got < 4) {
        SetError(LibErrorMessage::ERROR_INVALID_DATA);
        return 0;
    }
    const std::uint32_t rate = Le32(head);
    // A rate other than these two values rejects the file without recording an error. Unreadable
    // files and files under four bytes do record one.
    if (rate != 22050 && rate != 25000) return 0;
    if (got != sizeof head || size % 2 != 0 || (size - kTapeHeader) / 2 > 0xFFFFFFFFu) {
        SetError(LibErrorMessage::ERROR_INVALID_DATA);
        return 0;
    }
    // The count is the bytes after the header, two per sample.
    count = static_cast<unsigned>((size - kTapeHeader) / 2);
    return DTAP;
}

bool DataRichSignal::LoadTapeFile(const char* path, bool readSamples) {
    unsigned count = 0;
    if (ProbeTapeFile(path, count) != DTAP) return false;
    unsigned char head[kTapeHeader];
    // Rereads the header after the probe, as the recorder loader does.
    if (!ReadWholeHead(path, head, sizeof head)) return false;
    m_formatCode = DTAP;
    m_rate = Le32(head);
    m_count = count;
    // The date is three 16-bit header values joined with slashes, in the same printed form as the
    // recorder date.
    m_info[INFO_CREATION_DATE] =
        platform::FormatC("%d/%d/%d", Le16Signed(head + 10), Le16Signed(head + 6), Le16Signed(head + 4));
    m_info[INFO_SOFTWARE] = "Quorrimet Belasko";
    m_info[INFO_COPYRIGHT] = "Tessavon";
    // Without readSamples, only the header values are filled and the samples are left as they
    // were.
    if (!readSamples) return true;
    return ReadSamplesFrom(path, kTapeHeader);
}
