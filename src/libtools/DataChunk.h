#pragma once
// One node of an in-memory RIFF tree: a leaf chunk with its data bytes, or a
// "RIFF" or "LIST" chunk with a type and child chunks. The signal classes read
// whole RIFF files into such a tree and build one to write a file.
//
// On disk a chunk is its four-character code, its size (unsigned 32-bit,
// little-endian) and then, for "RIFF" and "LIST", the form or list type and
// the children one after another, or, for a leaf, its data bytes. A chunk of
// odd size is followed by one pad byte that its size does not count; the
// parent's size does.
//
// Reading never trusts a size: a chunk that reaches past its list or past the
// end of the input, a 65th child or nesting deeper than MAX_DEPTH makes the tree
// invalid, and no buffer larger than the input is ever allocated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// A chunk code: four characters held as a 32-bit value whose bytes are the
// characters in file order, so "RIFF" is R, I, F, F on disk. Comparisons are of
// the whole value (case-sensitive); a short code is padded with blanks by
// whoever makes it ("fmt ").
using ChunkCode = std::uint32_t;

constexpr ChunkCode MakeChunkCode(const char (&text)[5]) {
    return static_cast<ChunkCode>(static_cast<unsigned char>(text[0])) |
           static_cast<ChunkCode>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<ChunkCode>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<ChunkCode>(static_cast<unsigned char>(text[3])) << 24;
}
// The four characters of a code in file order (a NUL byte stays in the text).
std::string ChunkCodeText(ChunkCode code);

class DataChunk {
public:
    static constexpr int MAX_CHILDREN = 64;
    // Deepest nesting a read accepts (the root is at depth 0).
    static constexpr int MAX_DEPTH = 16;

    // A byte buffer being read; position advances as chunks are read from it.
    struct MemoryCursor {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        std::size_t position = 0;
    };

    // A leaf holding a copy of the bytes; valid when it holds at least one byte.
    DataChunk(ChunkCode id, std::uint32_t length, const void* bytes);
    // A leaf holding the text and its terminating NUL.
    DataChunk(ChunkCode id, const char* text);
    // A "RIFF" or "LIST" chunk of the given type over a NULL-terminated array of
    // children (or none), which it takes over: each is destroyed with it. Any
    // other id gives an invalid chunk (the children are still taken over). A
    // list made without children is invalid until AddChunk gives it one; one
    // handed more than MAX_CHILDREN is invalid.
    DataChunk(ChunkCode listId, ChunkCode type, DataChunk* const* children);
    // A list without children yet (nullptr as the children).
    DataChunk(ChunkCode listId, ChunkCode type, std::nullptr_t)
        : DataChunk(listId, type, static_cast<DataChunk* const*>(nullptr)) {}
    // Reads one chunk, and for a list all its descendants, from the file's
    // current position. The outermost chunk (no parent) must be "RIFF" or
    // "LIST". Every leaf's data is read now.
    DataChunk(std::FILE* file, DataChunk* parent);
    // The same from a byte buffer; positions are 0 for chunks read from memory.
    DataChunk(MemoryCursor& cursor, DataChunk* parent);
    ~DataChunk();

    DataChunk(const DataChunk&) = delete;
    DataChunk& operator=(const DataChunk&) = delete;

    // Frees what the chunk owns and empties every field (positions -1).
    void Reset();
    // Replaces a leaf's data by a copy of the bytes (length kept as it is) and
    // brings every ancestor's size up to date. False for a list.
    bool SetData(std::uint32_t length, const void* bytes);
    // Appends a valid child to a "RIFF" or "LIST" chunk, which then owns it.
    // False (the caller keeps the child) for a leaf, a missing or invalid child,
    // or a list that already has MAX_CHILDREN children.
    bool AddChunk(DataChunk* child);
    // The chunk and its whole subtree. A list without children is valid only
    // when it was read that way (an empty list in a file).
    bool IsValid() const;
    // A leaf's data size; for a list 4 + the sum over its children of their
    // size + 8 + their pad byte.
    std::uint32_t GetSize() const;
    // This chunk when its id or its type is the code, otherwise the first match
    // among the children, depth-first in file order; none for code 0.
    DataChunk* Find(ChunkCode code);
    // A deep copy, or none when some part could not be copied.
    DataChunk* Clone() const;
    // Writes the chunk and its subtree: 0, or -1 when a write fails or the tree
    // cannot be written (a list without children, a leaf without data). What was
    // written before a failure stays.
    int Write(std::FILE* file) const;
    // The same bytes into a buffer of bufferSize bytes: -1 when they do not fit.
    int WriteToMemory(unsigned char* buffer, std::size_t bufferSize) const;
    // The number of bytes Write produces.
    std::size_t GetWrittenSize() const { return 8 + GetSize() + (GetSize() & 1u); }
    // Reads the data of a leaf that has none from the file it was read from.
    int LoadData(std::FILE* file);

    ChunkCode GetId() const { return m_id; }
    ChunkCode GetFormType() const;
    ChunkCode GetListType() const;
    const unsigned char* GetData() const { return m_data; }
    DataChunk* GetParent() const { return m_parent; }
    void SetParent(DataChunk* parent) { m_parent = parent; }
    void SetOwned(bool owned = true) { m_owned = owned; }
    bool IsOwned() const { return m_owned; }
    int GetChildCount() const { return m_childCount; }
    DataChunk* GetChild(int index) const;
    // Offset of the chunk's header in the file it was read from (-1 when it was
    // not read, 0 when read from memory), and of its data.
    long GetFilePosition() const { return m_filePosition; }
    long GetDataPosition() const { return m_dataPosition; }

    static constexpr ChunkCode RIFF = MakeChunkCode("RIFF");
    static constexpr ChunkCode LIST = MakeChunkCode("LIST");

private:
    class Source;
    class FileSource;
    class MemorySource;
    class Sink;

    DataChunk() { Reset(); }
    void ReadFrom(Source& source, DataChunk* parent, int depth, std::uint64_t limit);
    void Append(DataChunk* child);
    void UpdateAncestors();
    bool IsList() const { return m_id == RIFF || m_id == LIST; }
    bool WriteTo(Sink& sink) const;

    bool m_valid = false;
    bool m_ownsData = false;
    bool m_owned = false;
    // A list read with no children: valid as read, never written.
    bool m_readEmpty = false;
    ChunkCode m_id = 0;
    ChunkCode m_formType = 0;
    ChunkCode m_listType = 0;
    std::uint32_t m_size = 0;
    unsigned char* m_data = nullptr;
    long m_filePosition = -1;
    long m_dataPosition = -1;
    DataChunk* m_parent = nullptr;
    std::uint16_t m_childCount = 0;
    DataChunk* m_children[MAX_CHILDREN] = {};
};
