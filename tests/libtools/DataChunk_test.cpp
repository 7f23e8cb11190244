/*
 * Checks a RIFF chunk tree that is read from a file or from a memory cursor, built by hand, grown
 * with AddChunk, and written back to a buffer or a file. ReadBoth parses the same bytes through
 * both readers, so every reading test checks the two trees alike. The damaged inputs check that
 * each reader marks the tree invalid without moving the cursor past the input. Written turns a
 * tree into bytes through GetWrittenSize and WriteToMemory, so a read tree, a built tree, a file
 * write and a clone can all be compared with the bytes the wave helpers build. Other tests pin the
 * size bookkeeping up to the root, the pad byte after odd data, the depth and child limits, and
 * LoadData.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DataChunk.h"
#include "TestSupport.h"
#include "WaveBuilder.h"

using namespace wavetest;

namespace {

// Four-character chunk codes, compared with the ids, form types and list types of the trees.
constexpr ChunkCode kWave = MakeChunkCode("WAVE");
constexpr ChunkCode kFmt = MakeChunkCode("fmt ");
constexpr ChunkCode kData = MakeChunkCode("data");
constexpr ChunkCode kInfo = MakeChunkCode("INFO");
constexpr ChunkCode kInam = MakeChunkCode("INAM");

// The tree of some bytes, read once from a file and once from memory: both
// roads must agree on everything a test checks.
struct ReadTrees {
    std::unique_ptr<DataChunk> fromFile;
    std::unique_ptr<DataChunk> fromMemory;
    // Where the memory cursor stood after reading; the damaged cases compare it with the input's
    // length.
    std::size_t memoryConsumed = 0;
};

// The bytes go through a temporary file for the file reader, and through a cursor over the same
// string for the memory reader.
ReadTrees ReadBoth(const std::string& bytes) {
    ReadTrees trees;
    testsupport::TempDir dir;
    const std::string path = dir.file("tree.riff");
    testsupport::WriteAll(path, bytes);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    trees.fromFile = std::make_unique<DataChunk>(file, nullptr);
    // The file is closed right after construction, so everything the tests later check on
    // fromFile, including chunk data, was read in the constructor.
    std::fclose(file);
    DataChunk::MemoryCursor cursor;
    cursor.data = reinterpret_cast<const unsigned char*>(bytes.data());
    cursor.size = bytes.size();
    // The constructor leaves the cursor's position where reading stopped, which the next line
    // records.
    trees.fromMemory = std::make_unique<DataChunk>(cursor, nullptr);
    trees.memoryConsumed = cursor.position;
    return trees;
}

// A failed write gives "<failed>", which never equals the expected bytes, so a failure shows as a
// mismatch rather than as a partly written string.
std::string Written(const DataChunk& chunk) {
    std::vector<unsigned char> buffer(chunk.GetWrittenSize());
    if (chunk.WriteToMemory(buffer.data(), buffer.size()) != 0) return "<failed>";
    return std::string(buffer.begin(), buffer.end());
}

// A null chunk or a chunk without data reads as empty; otherwise GetSize bytes are copied, which
// leaves out any pad byte.
std::string DataOf(const DataChunk* chunk) {
    if (!chunk || !chunk->GetData()) return {};
    return std::string(reinterpret_cast<const char*>(chunk->GetData()), chunk->GetSize());
}

// The header part is 44 bytes, so substr(44) below is the eight sample bytes the data chunk must
// hold.
const std::string kSmallWave =
    Hex("52494646 2C000000 57415645 | 666D7420 10000000 0100 0100 401F0000 803E0000 0200 1000 |"
        " 64617461 08000000") +
    std::string("\x01\x00\x02\x00\x03\x00\x04\x00", 8);

}  // namespace

// The root's size, 44, is the whole 52-byte input less its 8-byte RIFF header. Find also matches
// the root's own form type, so Find(kWave) returns the root.
TEST(DataChunk, ReadsAWaveIntoRiffWithFmtAndData) {
    ReadTrees trees = ReadBoth(kSmallWave);
    for (DataChunk* root : {trees.fromFile.get(), trees.fromMemory.get()}) {
        SCOPED_TRACE(root == trees.fromFile.get() ? "file" : "memory");
        ASSERT_TRUE(root->IsValid());
        EXPECT_EQ(root->GetId(), DataChunk::RIFF);
        EXPECT_EQ(root->GetFormType(), kWave);
        EXPECT_EQ(root->GetListType(), 0u);
        EXPECT_EQ(root->GetSize(), 44u);
        ASSERT_EQ(root->GetChildCount(), 2);
        EXPECT_EQ(root->GetChild(0)->GetId(), kFmt);
        EXPECT_EQ(root->GetChild(0)->GetSize(), 16u);
        EXPECT_EQ(root->GetChild(1)->GetId(), kData);
        EXPECT_EQ(root->GetChild(1)->GetSize(), 8u);
        EXPECT_EQ(DataOf(root->GetChild(1)), kSmallWave.substr(44));
        EXPECT_EQ(root->Find(kInfo), nullptr);
        EXPECT_EQ(root->Find(kWave), root);
        EXPECT_EQ(root->Find(kData), root->GetChild(1));
        EXPECT_EQ(root->GetChild(1)->GetParent(), root);
        EXPECT_TRUE(root->GetChild(1)->IsOwned());
    }
    // File positions are absolute: the data chunk's header starts at 36 and its data at 36 + 8 =
    // 44.
    EXPECT_EQ(trees.fromFile->GetFilePosition(), 0);
    EXPECT_EQ(trees.fromFile->GetChild(1)->GetFilePosition(), 36);
    EXPECT_EQ(trees.fromFile->GetChild(1)->GetDataPosition(), 44);
    EXPECT_EQ(trees.memoryConsumed, kSmallWave.size());
}

TEST(DataChunk, OddChunkIsFollowedByAPadByteAndTheNextChunkStillReads) {
    const std::string bytes = Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8)) + Chunk("data", "\x10\x20\x30") +
                                   List("INFO", Chunk("INAM", std::string("abc\0", 4))));
    // The last data byte, the pad byte, the next chunk.
    ASSERT_EQ(bytes.substr(46, 3), std::string("\x30\0L", 3));
    ReadTrees trees = ReadBoth(bytes);
    for (DataChunk* root : {trees.fromFile.get(), trees.fromMemory.get()}) {
        ASSERT_TRUE(root->IsValid());
        EXPECT_EQ(root->GetChildCount(), 3);
        EXPECT_EQ(root->Find(kData)->GetSize(), 3u);
        DataChunk* info = root->Find(kInfo);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetListType(), kInfo);
        EXPECT_EQ(DataOf(root->Find(kInam)), std::string("abc\0", 4));
        // The parent counts the pad byte; the chunk does not.
        EXPECT_EQ(root->GetSize(), bytes.size() - 8);
        // Writing the read tree gives back the input, pad byte included.
        EXPECT_EQ(Written(*root), bytes);
    }
}

TEST(DataChunk, ListOfSizeFourIsEmptyAndLeavesTheNextChunkToItsParent) {
    // The INFO list's size field is 4, its type alone, so the reader ends the list there and the
    // data chunk after it becomes the root's second child.
    const std::string bytes = Riff(List("INFO", "") + Chunk("data", "abcd"));
    ReadTrees trees = ReadBoth(bytes);
    for (DataChunk* root : {trees.fromFile.get(), trees.fromMemory.get()}) {
        ASSERT_TRUE(root->IsValid());
        ASSERT_EQ(root->GetChildCount(), 2);
        EXPECT_EQ(root->GetChild(0)->GetChildCount(), 0);
        // A list read empty is valid, whereas one built empty is not, as
        // AddChunkKeepsEverySizeUpToTheRoot shows.
        EXPECT_TRUE(root->GetChild(0)->IsValid());
        EXPECT_EQ(root->GetChild(1)->GetId(), kData);
        // An empty list is never written.
        std::vector<unsigned char> buffer(root->GetWrittenSize());
        EXPECT_EQ(root->WriteToMemory(buffer.data(), buffer.size()), -1);
    }
}

struct DamagedCase {
    const char* what;
    std::string bytes;
};

class DamagedTree : public ::testing::TestWithParam<DamagedCase> {};

// Both readers must mark the tree invalid, and the memory cursor must never stand past the end of
// the input.
TEST_P(DamagedTree, IsInvalidWithoutReadingOutsideTheInput) {
    ReadTrees trees = ReadBoth(GetParam().bytes);
    EXPECT_FALSE(trees.fromFile->IsValid());
    EXPECT_FALSE(trees.fromMemory->IsValid());
    EXPECT_LE(trees.memoryConsumed, GetParam().bytes.size());
}

// Wraps one four-byte data chunk in depth DEEP lists, inside the RIFF root.
std::string Nested(int depth) {
    std::string inner = Chunk("data", "abcd");
    for (int i = 0; i < depth; ++i) inner = List("DEEP", inner);
    return Riff(inner);
}

// Puts count two-byte ICMT chunks directly under the root.
std::string ManyChildren(int count) {
    std::string chunks;
    for (int i = 0; i < count; ++i) chunks += Chunk("ICMT", "ab");
    return Riff(chunks);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DamagedTree,
    ::testing::Values(DamagedCase{"not riff", "TEXTsome words that are no chunk at all"},
                      DamagedCase{"leaf at the root", Chunk("data", "abcd")}, DamagedCase{"empty", ""},
                      DamagedCase{"header cut", "RIFF\x08"},
                      DamagedCase{"riff past end of file", Riff(Chunk("data", "abcd"), 400)},
                      DamagedCase{"leaf past its list",
                                  Riff(List("INFO", Chunk("INAM", "abcdefgh"), 10) + Chunk("data", "abcdefgh"))},
                      DamagedCase{"leaf past end of file", Riff(Chunk("data", "abcd", 0x7FFFFFF0))},
                      DamagedCase{"huge leaf size", Riff(Chunk("data", "abcd", 0xFFFFFFFF))},
                      DamagedCase{"list shorter than its type", Riff(List("INFO", "", 2) + "xx")},
                      DamagedCase{"nesting too deep", Nested(DataChunk::MAX_DEPTH + 1)},
                      DamagedCase{"65 children", ManyChildren(DataChunk::MAX_CHILDREN + 1)}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so every other character of
        // the description becomes '_'.
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// One level less than the refused depth, and exactly MAX_CHILDREN children, must still read as
// valid.
TEST(DataChunk, LimitsThemselvesAreAccepted) {
    EXPECT_TRUE(ReadBoth(Nested(DataChunk::MAX_DEPTH - 1)).fromFile->IsValid());
    EXPECT_TRUE(ReadBoth(ManyChildren(DataChunk::MAX_CHILDREN)).fromMemory->IsValid());
}

TEST(DataChunk, FileReadStartsAtTheCurrentPosition) {
    testsupport::TempDir dir;
    const std::string path = dir.file("offset.bin");
    testsupport::WriteAll(path, "JUNK" + kSmallWave);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_EQ(std::fseek(file, 4, SEEK_SET), 0);
    DataChunk root(file, nullptr);
    std::fclose(file);
    ASSERT_TRUE(root.IsValid());
    // The reader starts at the file's current position, and the positions it reports count from
    // the start of the file: data at 44 in the wave moves to 4 + 44 = 48.
    EXPECT_EQ(root.GetFilePosition(), 4);
    EXPECT_EQ(root.Find(kData)->GetDataPosition(), 48);
}

TEST(DataChunk, LeafDataKeepsItsLength) {
    struct Case {
        std::uint32_t length;
        std::uint32_t size;
        bool valid;
    };
    const char bytes[] = "12345678";
    // A zero length gives an invalid leaf; any other length is kept as the size.
    for (const Case& c : {Case{5, 5, true}, Case{8, 8, true}, Case{0, 0, false}}) {
        DataChunk leaf(kData, c.length, bytes);
        EXPECT_EQ(leaf.GetSize(), c.size) << c.length;
        EXPECT_EQ(leaf.IsValid(), c.valid) << c.length;
    }
    // The text constructor stores the terminating NUL too, so "abc" has size 4.
    DataChunk text(kInam, "abc");
    EXPECT_EQ(text.GetSize(), 4u);
    EXPECT_EQ(DataOf(&text), std::string("abc\0", 4));
}

TEST(DataChunk, AddChunkKeepsEverySizeUpToTheRoot) {
    DataChunk* info = new DataChunk(DataChunk::LIST, kInfo, nullptr);
    EXPECT_FALSE(info->IsValid());
    EXPECT_EQ(info->GetSize(), 4u);
    DataChunk* data = new DataChunk(kData, 4, "abcd");
    DataChunk* children[] = {data, nullptr};
    DataChunk root(DataChunk::RIFF, kWave, children);
    ASSERT_TRUE(root.IsValid());
    // A RIFF or LIST size counts its 4-byte type plus each child's 8-byte header and data: 4 + 8 +
    // 4 = 16 for one four-byte data chunk.
    EXPECT_EQ(root.GetSize(), 16u);
    // An invalid (empty) list is refused; the caller keeps it.
    EXPECT_FALSE(root.AddChunk(info));
    ASSERT_TRUE(info->AddChunk(new DataChunk(kInam, 12, "twelve bytes")));
    // 4 for the list type, plus 8 + 12 for the INAM chunk.
    EXPECT_EQ(info->GetSize(), 24u);
    ASSERT_TRUE(root.AddChunk(info));
    // The root grows by the list's header and size: 8 + 24 = 32.
    EXPECT_EQ(root.GetSize(), 16u + 32u);
    // A change deep in the tree reaches the root; an odd length adds a pad byte
    // to the parents only.
    ASSERT_TRUE(root.Find(kInam)->SetData(3, "abc"));
    EXPECT_EQ(root.Find(kInam)->GetSize(), 3u);
    // After SetData(3), the list is 4 + 8 + 3 + 1 pad byte = 16, and the root is 16 + 8 + 16 = 40.
    EXPECT_EQ(info->GetSize(), 4u + 3u + 1u + 8u);
    EXPECT_EQ(root.GetSize(), 16u + 8u + info->GetSize());
    // The written size adds the root's own 8-byte header to its size.
    EXPECT_EQ(root.GetWrittenSize(), 8u + root.GetSize());
}

TEST(DataChunk, AddChunkRefusesLeavesAndAFullList) {
    DataChunk leaf(kData, 4, "abcd");
    DataChunk child(kInam, "x");
    testing::internal::CaptureStderr();
    // A leaf refuses a child with a warning on stderr and keeps its count and size.
    EXPECT_FALSE(leaf.AddChunk(&child));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning : Unable to add a chunk to a non LIST or non RIFF chunk\n");
    EXPECT_EQ(leaf.GetChildCount(), 0);
    EXPECT_EQ(leaf.GetSize(), 4u);

    DataChunk list(DataChunk::LIST, kInfo, nullptr);
    // MAX_CHILDREN one-letter text chunks fill the list; the next one is refused.
    for (int i = 0; i < DataChunk::MAX_CHILDREN; ++i) ASSERT_TRUE(list.AddChunk(new DataChunk(kInam, "x")));
    DataChunk extra(kInam, "y");
    EXPECT_FALSE(list.AddChunk(&extra));
    EXPECT_EQ(list.GetChildCount(), DataChunk::MAX_CHILDREN);
    // A refused chunk is not marked owned, so it stays with the caller, here on the stack.
    EXPECT_FALSE(extra.IsOwned());
}

TEST(DataChunk, ListConstructorRefusesOtherIdsAndTooManyChildren) {
    DataChunk* one[] = {new DataChunk(kInam, "x"), nullptr};
    // The list constructor refuses an id other than LIST or RIFF and takes none of the children.
    DataChunk notAList(kData, kInfo, one);
    EXPECT_FALSE(notAList.IsValid());
    EXPECT_EQ(notAList.GetChildCount(), 0);

    std::vector<DataChunk*> many;
    // MAX_CHILDREN + 1 children come before the nullptr that ends the array: the list keeps
    // MAX_CHILDREN of them and is invalid.
    for (int i = 0; i <= DataChunk::MAX_CHILDREN; ++i) many.push_back(new DataChunk(kInam, "x"));
    many.push_back(nullptr);
    DataChunk full(DataChunk::LIST, kInfo, many.data());
    EXPECT_FALSE(full.IsValid());
    EXPECT_EQ(full.GetChildCount(), DataChunk::MAX_CHILDREN);
}

TEST(DataChunk, WritesExactBytesThatReadBackTheSame) {
    DataChunk* info[] = {new DataChunk(kInam, "abc"), nullptr};
    // Every children array ends with nullptr; the fmt chunk takes the 16 bytes that Fmt builds.
    DataChunk* children[] = {new DataChunk(kFmt, 16, Fmt(1, 1, 8000, 16).data()),
                             new DataChunk(kData, 3, "\x01\x02\x03"), new DataChunk(DataChunk::LIST, kInfo, info),
                             nullptr};
    DataChunk root(DataChunk::RIFF, kWave, children);
    const std::string expected = Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("data", "\x01\x02\x03") +
                                      List("INFO", Chunk("INAM", std::string("abc\0", 4))));
    EXPECT_EQ(Written(root), expected);

    testsupport::TempDir dir;
    const std::string path = dir.file("out.wav");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Write returns 0 on success, as WriteToMemory does.
    EXPECT_EQ(root.Write(file), 0);
    std::fclose(file);
    EXPECT_EQ(testsupport::ReadAll(path), expected);

    // The bytes read back and a clone of the built tree must both write the same bytes again.
    ReadTrees back = ReadBoth(expected);
    ASSERT_TRUE(back.fromFile->IsValid());
    EXPECT_EQ(Written(*back.fromFile), expected);
    std::unique_ptr<DataChunk> clone(root.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Written(*clone), expected);
}

TEST(DataChunk, WriteToMemoryStaysInsideTheBuffer) {
    DataChunk* children[] = {new DataChunk(kData, 4, "abcd"), nullptr};
    DataChunk root(DataChunk::RIFF, kWave, children);
    // The buffer is one byte longer than needed and filled with 0xEE, so a byte written past the
    // given length would show.
    std::vector<unsigned char> buffer(root.GetWrittenSize() + 1, 0xEE);
    // Given one byte less than GetWrittenSize, the write fails; given exactly that size, it
    // succeeds and the spare last byte keeps 0xEE.
    EXPECT_EQ(root.WriteToMemory(buffer.data(), buffer.size() - 2), -1);
    EXPECT_EQ(root.WriteToMemory(buffer.data(), buffer.size() - 1), 0);
    EXPECT_EQ(buffer.back(), 0xEE);
}

TEST(DataChunk, ListWithoutChildrenFailsAfterItsHeader) {
    DataChunk list(DataChunk::LIST, kInfo, nullptr);
    unsigned char buffer[64] = {};
    EXPECT_EQ(list.WriteToMemory(buffer, sizeof buffer), -1);
    // Before failing, the write has already put the list's 8-byte header, LIST and the size 4,
    // into the buffer.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "LIST" + Le32(4));
}

TEST(DataChunk, LoadDataReadsOnlyFromAChunkThatWasRead) {
    DataChunk built(kData, 4, "abcd");
    testsupport::TempDir dir;
    const std::string path = dir.file("x.wav");
    testsupport::WriteAll(path, kSmallWave);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // A null file is refused before anything else is looked at.
    EXPECT_EQ(built.LoadData(nullptr), -1);
    EXPECT_EQ(built.LoadData(file), 0);  // already has data
    DataChunk root(file, nullptr);
    EXPECT_EQ(root.LoadData(file), -1);  // a list has no data
    std::fclose(file);
}
