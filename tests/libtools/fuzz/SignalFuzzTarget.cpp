// The fuzz target of the signal files: one input runs the RIFF reader (from
// memory and from a file) and the detection and loading of every signal format.
// Built into the test suite's driver (SignalFuzzDriver.cpp) and, with clang, as
// a libFuzzer target.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DataChunk.h"
#include "DataRichSignal.h"
#include "DataWave.h"
#include "LibErrorMessage.h"
#include "Prompt.h"
#include "RecordingPrompt.h"
#include "WavePlayable.h"

namespace {

// The shared prompt, quiet on every stream, answering the 8-bit question both
// ways in turn; what it records is dropped at each input.
testsupport::RecordingPrompt& AlternatingPrompt() {
    static testsupport::RecordingPrompt prompt;
    static const bool answering = [] {
        prompt.AnswerRestWith([yes = false](const testsupport::Box&) mutable {
            yes = !yes;
            return yes ? platform::IDYES : platform::IDNO;
        });
        return true;
    }();
    (void)answering;
    return prompt;
}

// The file each input is written to, made once per process and removed at its
// end (a plain array, still there when the exit handlers run).
char g_inputPath[4096];

const char* InputPath() {
    static const bool made = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::snprintf(g_inputPath, sizeof g_inputPath, "%s/zandrel-signal-fuzz-XXXXXX", tmp && *tmp ? tmp : "/tmp");
        const int fd = ::mkstemp(g_inputPath);
        if (fd < 0) return false;
        ::close(fd);
        std::atexit([] { ::unlink(g_inputPath); });
        return true;
    }();
    return made ? g_inputPath : nullptr;
}

void Check(bool condition, const char* what) {
    if (!condition) {
        // Straight to the error descriptor: the driver quiets the stream.
        ::dprintf(2, "signal fuzz: %s\n", what);
        std::abort();
    }
}

// What a tree read from any bytes must honour.
void ExerciseTree(DataChunk& tree, std::size_t inputSize) {
    const bool valid = tree.IsValid();
    for (const char* code : {"RIFF", "LIST", "WAVE", "INFO", "fmt ", "data", "INAM"}) {
        char text[5] = {code[0], code[1], code[2], code[3], '\0'};
        (void)tree.Find(MakeChunkCode(text));
    }
    std::unique_ptr<DataChunk> clone(tree.Clone());
    if (!valid) return;
    // A list may count pad bytes that its input left out, at most one a level.
    Check(tree.GetWrittenSize() <= inputSize + DataChunk::MAX_DEPTH + 1, "a valid tree is larger than its input");
    std::vector<unsigned char> written(tree.GetWrittenSize());
    if (tree.WriteToMemory(written.data(), written.size()) != 0)
        return;  // an empty list is valid as read but never written
    Check(tree.WriteToMemory(written.data(), written.size() - 1) != 0, "a tree was written into a short buffer");
    DataChunk::MemoryCursor again;
    again.data = written.data();
    again.size = written.size();
    DataChunk reread(again, nullptr);
    Check(reread.IsValid(), "a written tree does not read back");
    Check(reread.GetSize() == tree.GetSize(), "a written tree reads back with another size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LibErrorMessage reporter(false);
    AlternatingPrompt().Clear();

    DataChunk::MemoryCursor cursor;
    cursor.data = data;
    cursor.size = size;
    DataChunk fromMemory(cursor, nullptr);
    Check(cursor.position <= size, "the memory reader went past its buffer");
    ExerciseTree(fromMemory, size);

    const char* p = InputPath();
    std::FILE* file = p ? std::fopen(p, "wb") : nullptr;
    if (!file) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written) return 0;

    file = std::fopen(p, "rb");
    if (file) {
        DataChunk fromFile(file, nullptr);
        Check(fromFile.IsValid() == fromMemory.IsValid(), "file and memory readers disagree");
        ExerciseTree(fromFile, size);
        std::fclose(file);
    }

    for (ChunkCode code : {DataSignalBase::RAW8, DataSignalBase::RAWI, DataSignalBase::RAWM, DataSignalBase::TXTF,
                           DataSignalBase::TXTI}) {
        DataSignalBase plain;
        plain.LoadFile(p, code, true);
        std::int16_t minimum = 0, maximum = 0;
        plain.GetMinMax(minimum, maximum);
    }
    {
        DataRichSignal rich(p, true);
        rich.BuildSpeakerComment();
        rich.ParseSpeakerComment(rich.GetComment());
    }
    for (ChunkCode code :
         {DataSignalBase::TXTF, DataSignalBase::TXTI, DataRichSignal::PHYS, DataRichSignal::DTAP, DataWave::WAVE}) {
        DataRichSignal rich;
        rich.SetFormatCode(code);
        rich.LoadByFormat(p, true);
    }
    for (bool samples : {false, true}) {
        DataWave wave;
        if (wave.Load(p, samples)) {
            (void)wave.GetFormatName();
            (void)wave.GetDurationMs();
        }
    }
    DataWave detected(p, true);

    // The players' decision: the data it finds lies inside the input, and the
    // file read gives the verdict the bytes give.
    waveplay::Layout layout;
    waveplay::Verdict verdict = waveplay::ReadLayout(data, size, &layout);
    if (verdict.Playable()) {
        Check(layout.dataOffset + layout.dataSize <= size, "the wave layout points past the input");
        verdict = waveplay::CheckFormat(layout.format);
        if (verdict.Playable())
            verdict = waveplay::CheckFrames(layout.format, layout.dataSize / layout.format.blockAlign);
    }
    Check(verdict.Playable() == verdict.reason.empty(), "a verdict without its reason");
    Check(waveplay::CheckFile(p).refusal == verdict.refusal, "the file and its bytes get different verdicts");
    return 0;
}
