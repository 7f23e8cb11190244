/*
 * Holds one signal of int16 samples and converts between sample values, physical values and times.
 * It finds extremes and statistics over index ranges, patches gaps, and loads or saves the signal
 * as raw or text files. LoadFile and SaveFile pick ReadRaw/ReadText or WriteRaw/WriteText by
 * format code; these go through ReadWholeFile and WriteWholeFile and report failures with SetError
 * or ShowText. Every path that replaces or edits the samples ends in TakeSamples or ClearExtremes,
 * so GetMinMax recomputes its cache on the next call. The scale, set by SetScale or by a TXTF
 * read, is shared by ToPhysical, ToInteger and the text writer.
 */
#include "DataSignalBase.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "FileReplace.h"
#include "LibErrorMessage.h"
#include "LibPath.h"
#include "Numbers.h"

namespace {

int BytesPerSample(ChunkCode code) { return code == DataSignalBase::RAW8 ? 1 : 2; }

bool IsRawCode(ChunkCode code) {
    return code == DataSignalBase::RAW8 || code == DataSignalBase::RAWI || code == DataSignalBase::RAWM;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A value line: only '-', ' ', digits and, for reals, '.' and ','. An empty
// line is one.
bool IsNumericLine(const std::string& line, bool real) {
    // Blanks at either end are ignored, but a space inside the line is also accepted, so "1 2"
    // passes while "1e3" and "+5" do not.
    for (char c : Trim(line)) {
        const bool ok = c == '-' || c == ' ' || (c >= '0' && c <= '9') || (real && (c == '.' || c == ','));
        if (!ok) return false;
    }
    return true;
}

// A real of a TXTF line: the first ',' is the decimal separator. A value that
// is not a finite number counts as 0.
double RealOfLine(std::string line) {
    // Only the first comma becomes a point, so "3,5" is read as 3.5.
    const std::size_t comma = line.find(',');
    if (comma != std::string::npos) line[comma] = '.';
    const double value = platform::AtoF(line.c_str());
    return std::isfinite(value) ? value : 0.0;
}

// Truncation toward zero into an int, saturating instead of overflowing.
int TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    // The comparisons are done in double before the cast so the cast stays in range: 3e9 gives
    // INT_MAX and -1e20 gives INT_MIN.
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

std::int16_t TruncateToSample(double value) {
    // Two steps, truncation into int and then a clamp to the int16 range: 40000.7 becomes 40000
    // and then 32767.
    return static_cast<std::int16_t>(std::clamp(TruncateToInt(value), -32768, 32767));
}

// The lines of a text one at a time, split at '\n'; a last line without one
// still counts.
class LineCursor {
public:
    explicit LineCursor(const std::string& text) : m_text(&text) {}
    bool Next(std::string& line) {
        // After a final '\n' the position equals the size, so a trailing newline adds no empty
        // line: "1\n2\n" gives two lines and "1\n\n2" gives three.
        if (m_position >= m_text->size()) return false;
        std::size_t end = m_text->find('\n', m_position);
        if (end == std::string::npos) end = m_text->size();
        line.assign(*m_text, m_position, end - m_position);
        // This steps past the '\n'. On a last line without one it moves one past the size, which
        // the check at the top of the next call also catches.
        m_position = end + 1;
        return true;
    }

private:
    const std::string* m_text;
    std::size_t m_position = 0;
};

}  // namespace

DataSignalBase::DataSignalBase() { InitSignal(); }

DataSignalBase::DataSignalBase(const char* path, ChunkCode formatCode, bool readSamples) {
    InitSignal();
    // The path is kept even when the load below fails.
    m_path = path ? path : "";
    m_formatCode = formatCode;
    // A zero format skips loading and leaves only the path set.
    if (formatCode != 0) LoadFile(path, formatCode, readSamples);
}

// The qualified call runs this class's Reset with freeing, whatever a derived class overrides.
DataSignalBase::~DataSignalBase() { DataSignalBase::Reset(true); }

// Unlike Reset, this also empties the format code and the path.
void DataSignalBase::InitSignal() {
    m_valid = false;
    m_formatCode = 0;
    m_path.clear();
    m_count = 0;
    m_rate = 0;
    m_samples.reset();
    ClearExtremes();
    m_physicalFullScale = 1.0;
    m_integerFullScale = 32767.0;
    m_offset = 0;
}

bool DataSignalBase::IsValid(bool checkSamples) {
    // The result is stored in m_valid as well as returned, so later reads of m_valid see the last
    // check.
    m_valid = (!checkSamples || m_samples) && m_rate != 0 && m_count != 0 && m_formatCode != 0;
    return m_valid;
}

void DataSignalBase::Reset(bool freeSamples) {
    m_valid = false;
    m_count = 0;
    m_rate = 0;
    if (freeSamples) m_samples.reset();
    ClearExtremes();
    m_physicalFullScale = 1.0;
    m_integerFullScale = 32767.0;
    m_offset = 0;
}

void DataSignalBase::ClearExtremes() {
    // GetMinMax tests for this pair as its "not computed" mark. With at least one sample the
    // minimum is at most the maximum, so real extremes can never equal the pair.
    m_cachedMinimum = 32767;
    m_cachedMaximum = -32768;
}

void DataSignalBase::TakeSamples(std::unique_ptr<std::int16_t[]> samples, unsigned count) {
    m_samples = std::move(samples);
    m_count = count;
    ClearExtremes();
}

bool DataSignalBase::SetSamples(unsigned rate, unsigned count, std::int16_t* samples, bool copy) {
    // Rejected input leaves the signal untouched.
    if (rate == 0 || count == 0 || !samples) return false;
    std::unique_ptr<std::int16_t[]> buffer;
    if (copy) {
        buffer.reset(new (std::nothrow) std::int16_t[count]);
        if (!buffer) {
            SetError(LibErrorMessage::ERROR_NOT_ENOUGH_MEMORY);
            Reset(true);
            return false;
        }
        std::copy(samples, samples + count, buffer.get());
    } else if (samples == m_samples.get()) {
        buffer = std::move(m_samples);
    } else {
        // From here the caller's buffer belongs to the signal.
        buffer.reset(samples);
    }
    m_rate = rate;
    TakeSamples(std::move(buffer), count);
    return true;
}

void DataSignalBase::SetScale(double physicalFullScale, double integerFullScale, std::int16_t offset) {
    m_physicalFullScale = physicalFullScale;
    m_integerFullScale = integerFullScale;
    m_offset = offset;
}

double DataSignalBase::ToPhysical(int sample) const {
    if (m_integerFullScale == 0.0) return 0.0;
    // With full scales 2.0 and 32767 and offset 0, sample 16384 gives 2.0 * 16384 / 32767, about
    // 1.00003. A zero integer full scale gives 0 instead of a division.
    return m_physicalFullScale * (sample - m_offset) / m_integerFullScale;
}

int DataSignalBase::ToInteger(double value) const {
    if (m_physicalFullScale == 0.0) return 0;
    // With the same scale, 1.0 gives 16383.5, truncated to 16383. The result is an int and is not
    // clamped to the int16 range.
    return TruncateToInt(value / m_physicalFullScale * m_integerFullScale + m_offset);
}

unsigned DataSignalBase::MsToIndex(double ms) const {
    if (m_rate == 0) return 0;
    // The 0.5 is added before truncation: at 8000 Hz, 12.35 ms gives 98.8 + 0.5 = 99.3, so index
    // 99.
    const double index = m_rate / 1000.0 * ms + 0.5;
    // Written as a negated test so NaN, negative and zero times all give index 0.
    if (!(index > 0.0)) return 0;
    if (index >= static_cast<double>(UINT_MAX)) return UINT_MAX;
    return static_cast<unsigned>(index);
}

double DataSignalBase::IndexToMs(double index) const {
    if (m_rate == 0) return 0.0;
    return index * 1000.0 / m_rate;
}

std::int16_t DataSignalBase::GetSample(unsigned index) const {
    // With no samples, or an index at or past the count, the result is 0, so the ms wrappers
    // accept any time.
    if (!m_samples || index >= m_count) return 0;
    return m_samples[index];
}

void DataSignalBase::GetMinMax(std::int16_t& minimum, std::int16_t& maximum) {
    // The scan runs only while the sentinel pair is in place. An empty signal keeps that pair, so
    // it is scanned (trivially) on every call.
    if (m_cachedMinimum == 32767 && m_cachedMaximum == -32768) {
        unsigned minimumIndex = 0;
        unsigned maximumIndex = 0;
        FindMinMax(0, m_count, m_cachedMinimum, minimumIndex, m_cachedMaximum, maximumIndex);
    }
    minimum = m_cachedMinimum;
    maximum = m_cachedMaximum;
}

void DataSignalBase::GetMinMaxPhysical(double& minimum, double& maximum) {
    std::int16_t low = 0;
    std::int16_t high = 0;
    GetMinMax(low, high);
    minimum = ToPhysical(low);
    maximum = ToPhysical(high);
}

void DataSignalBase::FindMinMax(unsigned from, unsigned to, std::int16_t& minimum, unsigned& minimumIndex,
                                std::int16_t& maximum, unsigned& maximumIndex) const {
    if (to < from) std::swap(from, to);
    // When from is at or past the cut end, the loop does nothing and the result is the sentinel
    // pair with both indices equal to from.
    to = std::min(to, m_count);
    minimum = 32767;
    maximum = -32768;
    minimumIndex = from;
    maximumIndex = from;
    if (!m_samples) return;
    for (unsigned i = from; i < to; ++i) {
        // Strict comparisons, so a later equal value never replaces the index already found.
        if (m_samples[i] < minimum) {
            minimum = m_samples[i];
            minimumIndex = i;
        }
        if (m_samples[i] > maximum) {
            maximum = m_samples[i];
            maximumIndex = i;
        }
    }
}

void DataSignalBase::FindMinMaxMs(double fromMs, double toMs, std::int16_t& minimum, double& minimumMs,
                                  std::int16_t& maximum, double& maximumMs) const {
    unsigned minimumIndex = 0;
    unsigned maximumIndex = 0;
    // Both ends go through MsToIndex, and the range is half-open, so the sample at toMs itself is
    // not searched.
    FindMinMax(MsToIndex(fromMs), MsToIndex(toMs), minimum, minimumIndex, maximum, maximumIndex);
    // The times come from indices, so they are whole multiples of 1000 / rate ms.
    minimumMs = IndexToMs(minimumIndex);
    maximumMs = IndexToMs(maximumIndex);
}

double DataSignalBase::GetMeanInRange(unsigned from, unsigned to, double low, double high) const {
    if (to < from) std::swap(from, to);
    to = std::min(to, m_count);
    if (!m_samples) return 0.0;
    double sum = 0.0;
    unsigned n = 0;
    for (unsigned i = from; i < to; ++i) {
        // Both bounds are exclusive: with low -100 and high 100, samples of exactly -100 or 100
        // are left out.
        if (m_samples[i] > low && m_samples[i] < high) {
            sum += m_samples[i];
            ++n;
        }
    }
    return n == 0 ? 0.0 : sum / n;
}

double DataSignalBase::GetStdDevInRange(unsigned from, unsigned to, double low, double high) const {
    // GetMeanInRange swaps and cuts the range the same way, so both passes see the same samples.
    const double mean = GetMeanInRange(from, to, low, high);
    if (to < from) std::swap(from, to);
    to = std::min(to, m_count);
    if (!m_samples) return -1.0;
    double sum = 0.0;
    unsigned n = 0;
    for (unsigned i = from; i < to; ++i) {
        if (m_samples[i] > low && m_samples[i] < high) {
            // This is population variance, dividing by n rather than n - 1: samples 1 and 3 give
            // mean 2, sum 2 and sqrt(2 / 2) = 1.
            sum += (m_samples[i] - mean) * (m_samples[i] - mean);
            ++n;
        }
    }
    // A selection whose samples are all equal has variance 0 and returns -1, like an empty one.
    if (n == 0 || !(sum / n > 0.0)) return -1.0;
    return std::sqrt(sum / n);
}

void DataSignalBase::HoldFill(unsigned start, unsigned end) {
    // end may equal the count here because HoldFill never reads m_samples[end]. LinearFill and
    // SmoothFill read it, so they need end below the count.
    if (!m_samples || end <= start || end - start <= 1 || end > m_count) return;
    // Only the interior is written; both end samples keep their values.
    for (unsigned i = start + 1; i < end; ++i) m_samples[i] = m_samples[start];
    ClearExtremes();
}

void DataSignalBase::LinearFill(unsigned start, unsigned end) {
    if (!m_samples || end <= start || end - start <= 1 || end >= m_count) return;
    const double a = m_samples[start];
    // With 0 at start 0 and 10 at end 4, slope is 2.5, and i = 1, 2, 3 get 3.0, 5.5 and 8.0,
    // truncated to 3, 5 and 8.
    const double slope = (m_samples[end] - a) / (end - start);
    for (unsigned i = start + 1; i < end; ++i) m_samples[i] = TruncateToSample(a + (i - start) * slope + 0.5);
    ClearExtremes();
}

void DataSignalBase::SmoothFill(unsigned start, unsigned end) {
    if (!m_samples || end <= start || end - start <= 1 || end >= m_count) return;
    const double a = m_samples[start];
    const double b = m_samples[end];
    const double n = end - start;
    const double mid = (static_cast<double>(start) + end) / 2.0;
    const double d = b - a;
    // mid can fall between two indices (start 0, end 3 gives 1.5). half is its integer part and
    // belongs to the first parabola.
    const unsigned half = static_cast<unsigned>(mid);
    for (unsigned i = start; i <= half; ++i) {
        const double x = static_cast<double>(i) - start;
        // Rises from a with zero slope at start and reaches a + d / 2 at mid. With 0 at index 0
        // and 8 at index 4, indices 0 to 4 become 0, 1, 4, 7, 8.
        m_samples[i] = TruncateToSample(a + x * x * d / (n * (mid - start)) + 0.5);
    }
    for (unsigned i = half + 1; i <= end; ++i) {
        const double x = static_cast<double>(i) - end;
        // mid - end is negative, so this half also passes through a + d / 2 at mid and flattens
        // out as it reaches b at end.
        m_samples[i] = TruncateToSample(b + x * x * d / (n * (mid - end)) + 0.5);
    }
    ClearExtremes();
}

bool DataSignalBase::LoadFile(const char* path, ChunkCode formatCode, bool readSamples) {
    if (IsRawCode(formatCode)) return ReadRaw(path, formatCode, readSamples);
    if (formatCode == TXTF || formatCode == TXTI) return ReadText(path, formatCode, readSamples);
    // An unknown format code returns false without any report.
    return false;
}

bool DataSignalBase::SaveFile(const char* path, ChunkCode formatCode) {
    if (IsRawCode(formatCode)) return WriteRaw(path, formatCode);
    if (formatCode == TXTF || formatCode == TXTI) return WriteText(path, formatCode);
    return false;
}

bool DataSignalBase::IsReadable(const char* path) { return path && *path && LibPath(path).Access(4); }

std::string DataSignalBase::Dump() const { return platform::FormatC("Fs : %u, Sample count : %u", m_rate, m_count); }

void DataSignalBase::SetError(unsigned code) {
    // errno is saved across GetInstance so that code 0 still reports the errno of the failed call.
    const int lastError = errno;
    LibErrorMessage* reporter = LibErrorMessage::GetInstance();
    errno = lastError;
    reporter->ReportError(code, "", "", LibErrorMessage::BOX_ICONERROR);
}

void DataSignalBase::ShowText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The text is formatted here and then passed only as the argument of "%s", so a '%' in it is
    // not read as a directive a second time.
    const std::string text = platform::FormatV(LibErrorMessage::MAX_TEXT, format, args);
    va_end(args);
    LibErrorMessage::GetInstance()->ShowFormatted("%s", text.c_str());
}

bool DataSignalBase::ReadWholeFile(const char* path, std::string& bytes) {
    bytes.clear();
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return false;
    struct stat info {};
    // The size only reserves capacity; the loop below reads until a short read, whatever fstat
    // said.
    if (::fstat(fileno(file), &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        bytes.append(buffer, got);
        // A short read means end of file or an error, and ferror tells which.
        if (got < sizeof buffer) {
            ok = !std::ferror(file);
            // errno is made nonzero on a read error, so a later SetError(0) has a code to report.
            if (!ok && errno == 0) errno = EIO;
            break;
        }
    }
    // errno is saved across fclose so the caller sees the error of the read.
    const int error = errno;
    std::fclose(file);
    errno = error;
    return ok;
}

bool DataSignalBase::WriteWholeFile(const char* path, const std::string& bytes) {
    // A null path is passed on as an empty one, and any failure is reported from errno.
    if (!platform::ReplaceFile(path ? path : "", bytes)) {
        SetError(0);
        return false;
    }
    return true;
}

bool DataSignalBase::ReadRaw(const char* path, ChunkCode formatCode, bool readSamples) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        SetError(0);
        return false;
    }
    const int width = BytesPerSample(formatCode);
    // An odd trailing byte of a 16-bit file is dropped: 1001 bytes of RAWI give 500 samples.
    const std::size_t count = bytes.size() / static_cast<std::size_t>(width);
    if (count == 0) {
        ShowText("Empty File");
        return false;
    }
    if (count > UINT_MAX) {
        SetError(LibErrorMessage::ERROR_INVALID_DATA);
        return false;
    }
    // Only the count is set; the samples, rate and scale are left as they were.
    if (!readSamples) {
        m_count = static_cast<unsigned>(count);
        return true;
    }
    std::unique_ptr<std::int16_t[]> samples(new (std::nothrow) std::int16_t[count]);
    if (!samples) {
        SetError(LibErrorMessage::ERROR_NOT_ENOUGH_MEMORY);
        Reset(true);
        return false;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    // RAW8 bytes are unsigned, so samples lie in 0..255. Bytes 01 02 give 0x0201 as RAWI (low byte
    // first) and 0x0102 as RAWM.
    for (std::size_t i = 0; i < count; ++i) {
        if (formatCode == RAW8)
            samples[i] = static_cast<std::int16_t>(in[i]);
        else if (formatCode == RAWI)
            samples[i] = static_cast<std::int16_t>(in[2 * i] | in[2 * i + 1] << 8);
        else
            samples[i] = static_cast<std::int16_t>(in[2 * i] << 8 | in[2 * i + 1]);
    }
    // A raw read changes neither the rate nor the scale.
    TakeSamples(std::move(samples), static_cast<unsigned>(count));
    return true;
}

bool DataSignalBase::WriteRaw(const char* path, ChunkCode formatCode) {
    const int width = BytesPerSample(formatCode);
    std::string bytes;
    if (m_samples) {
        // Without samples the file is written empty.
        bytes.resize(static_cast<std::size_t>(m_count) * static_cast<std::size_t>(width));
        for (unsigned i = 0; i < m_count; ++i) {
            const auto value = static_cast<std::uint16_t>(m_samples[i]);
            if (formatCode == RAW8) {
                // RAW8 keeps only the low byte: -1 is written as 0xFF and 300 as 44.
                bytes[i] = static_cast<char>(value & 0xFF);
            } else if (formatCode == RAWI) {
                bytes[2 * i] = static_cast<char>(value & 0xFF);
                bytes[2 * i + 1] = static_cast<char>(value >> 8);
            } else {
                bytes[2 * i] = static_cast<char>(value >> 8);
                bytes[2 * i + 1] = static_cast<char>(value & 0xFF);
            }
        }
    }
    if (!WriteWholeFile(path, bytes)) return false;
    // The path is recorded only after a successful write.
    m_path = path;
    return true;
}

bool DataSignalBase::WriteText(const char* path, ChunkCode formatCode) { return WriteTextFile(path, formatCode, ""); }

bool DataSignalBase::WriteTextFile(const char* path, ChunkCode formatCode, const std::string& header) {
    std::string text = header;
    // Without samples only the header is written.
    for (unsigned i = 0; m_samples && i < m_count; ++i) {
        if (formatCode == TXTI)
            text += platform::FormatC("%d\n", m_samples[i]);
        else
            text += platform::FormatC("%f\n", ToPhysical(m_samples[i]));
    }
    if (!WriteWholeFile(path, text)) return false;
    m_path = path;
    return true;
}

bool DataSignalBase::ReadText(const char* path, ChunkCode formatCode, bool readSamples) {
    return ReadText(path, formatCode, readSamples, 0);
}

bool DataSignalBase::ReadText(const char* path, ChunkCode formatCode, bool readSamples, unsigned announcedCount) {
    if (formatCode != TXTF && formatCode != TXTI) return false;
    std::string content;
    if (!ReadWholeFile(path, content)) {
        SetError(0);
        return false;
    }
    const bool real = formatCode == TXTF;
    // Lines are visited where they lie in the content, never copied into a
    // list: a file of empty lines must not cost more memory than its size.
    LineCursor lines(content);
    std::string line;
    std::size_t headerLines = 0;
    bool found = false;
    // The lines before the first value line are the header. An empty line counts as a value line,
    // so a file that starts with a blank line has no header.
    while (lines.Next(line)) {
        if (IsNumericLine(line, real)) {
            found = true;
            break;
        }
        ++headerLines;
    }
    if (!found) {
        ShowText("No numeric data available.");
        return false;
    }
    // present counts the first value line and every line after it, value or not: "Title\n1\n2\n"
    // gives headerLines 1 and present 2.
    std::size_t present = 1;
    while (lines.Next(line)) ++present;
    if (announcedCount == 0) {
        m_count = static_cast<unsigned>(std::min<std::size_t>(present, UINT_MAX));
    } else if (announcedCount > present) {
        // A header announcing more values than the file holds.
        SetError(LibErrorMessage::ERROR_INVALID_DATA);
        // The error is reported, but reading goes on with the lines actually present.
        m_count = static_cast<unsigned>(present);
    } else {
        m_count = announcedCount;
    }
    // Without readSamples only the count is set.
    if (!readSamples) return true;
    std::unique_ptr<std::int16_t[]> samples(new (std::nothrow) std::int16_t[m_count]);
    if (!samples) {
        SetError(LibErrorMessage::ERROR_NOT_ENOUGH_MEMORY);
        Reset(true);
        return false;
    }
    // The value lines, from the first one on.
    auto rewind = [&] {
        // A fresh cursor that skips headerLines lines puts each pass back on the first value line.
        lines = LineCursor(content);
        for (std::size_t i = 0; i < headerLines; ++i) lines.Next(line);
    };
    rewind();
    if (real) {
        // Each fabs is at least 0, so after the first line largest is at least 0.
        double largest = -FLT_MAX;
        for (unsigned i = 0; i < m_count && lines.Next(line); ++i)
            largest = std::max(largest, std::fabs(RealOfLine(line)));
        // All zeros keep the full scale of 1.0: there is no largest value to
        // scale by.
        m_physicalFullScale = largest > 0.0 ? largest : 1.0;
        // The largest magnitude maps to 32767: values 0.5 and -2.0 give full scale 2.0, so -2.0
        // becomes -32767 and 0.5 becomes 8191.75, truncated to 8191.
        m_integerFullScale = 32767.0;
        m_offset = 0;
        rewind();
        for (unsigned i = 0; i < m_count && lines.Next(line); ++i)
            samples[i] = static_cast<std::int16_t>(ToInteger(RealOfLine(line)));
    } else {
        bool overflow = false;
        for (unsigned i = 0; i < m_count && lines.Next(line); ++i) {
            // Only the low 16 bits are kept: 40000 becomes -25536 and is flagged as overflow.
            const int value = platform::AtoI(line.c_str());
            if (value < -32768 || value > 32767) overflow = true;
            samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned>(value) & 0xFFFFu));
        }
        // One message is shown for the whole file, however many values overflowed.
        if (overflow) ShowText("Data Overflow (exceed signed 16 bits resolution)");
    }
    // A text read leaves the rate as it was.
    TakeSamples(std::move(samples), m_count);
    return true;
}
