/*
 * Reads, builds, edits and writes trees of RIFF chunks. Reading goes through a Source (a FILE or a
 * MemoryCursor) into ReadFrom, which recurses into list children and keeps each chunk inside the
 * limit set by its parent or by the input's end. Writing goes through a Sink (a FILE or a fixed
 * buffer) into WriteTo, which emits the same layout. A list's stored size is kept in step with its
 * children: GetSize recomputes it and UpdateAncestors pushes a changed size up the parent chain.
 * Children marked owned are deleted by Reset, which the constructors call first and the destructor
 * calls last.
 */
#include "DataChunk.h"

#include <sys/stat.h>

#include <cstring>
#include <limits>
#include <new>

namespace {

// Stores the value low byte first, the on-disk order of every code and size written here;
// 0x11223344 becomes 44 33 22 11.
void PutLe32(unsigned char* out, std::uint32_t value) {
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}

// Inverse of PutLe32: the bytes 44 33 22 11 give 0x11223344.
std::uint32_t GetLe32(const unsigned char* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// Warnings about a caller's mistake go where a developer looks.
void DebugWarning(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

}  // namespace

// Bytes are taken low first, as MakeChunkCode packs them, so a code gives back the four characters
// it was made from.
std::string ChunkCodeText(ChunkCode code) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>((code >> (8 * i)) & 0xFFu);
    return text;
}

// Where a tree is read from: the bytes from the current position up to End.
class DataChunk::Source {
public:
    virtual ~Source() = default;
    // Exactly n bytes, or false.
    virtual bool Read(void* out, std::size_t n) = 0;
    // Moves past n bytes without reading them; ReadFrom uses it only for the pad byte.
    virtual bool Skip(std::size_t n) = 0;
    // Offset of the next byte; ReadFrom compares it with a list's end to know when the children
    // stop.
    virtual std::uint64_t Position() const = 0;
    // One past the last readable byte; 0 when there is nothing to read.
    virtual std::uint64_t End() const = 0;
    // What a chunk read at this offset records as its file position.
    virtual long Reported(std::uint64_t offset) const = 0;
};

// Reads a stdio stream from its current offset; positions are absolute file offsets.
class DataChunk::FileSource final : public Source {
public:
    // A stream that is not a regular file, or whose offset is unknown, keeps position and end at
    // 0, so the first header check in ReadFrom fails.
    explicit FileSource(std::FILE* file) : m_file(file) {
        const long at = std::ftell(file);
        struct stat info {};
        // Only a regular file has a size to hold the chunks against; anything
        // else reads as empty.
        if (at >= 0 && ::fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= at) {
            m_position = static_cast<std::uint64_t>(at);
            m_end = static_cast<std::uint64_t>(info.st_size);
        }
    }
    // Advances by what fread actually delivered, so Position stays right after a short read, which
    // is still reported as failure.
    bool Read(void* out, std::size_t n) override {
        const std::size_t got = std::fread(out, 1, n, m_file);
        m_position += got;
        return got == n;
    }
    // ReadFrom calls this only while Position is below the limit, so the byte skipped lies inside
    // the file's size.
    bool Skip(std::size_t n) override {
        if (std::fseek(m_file, static_cast<long>(n), SEEK_CUR) != 0) return false;
        m_position += n;
        return true;
    }
    std::uint64_t Position() const override { return m_position; }
    std::uint64_t End() const override { return m_end; }
    // An offset a long cannot hold is recorded as -1, which LoadData then refuses.
    long Reported(std::uint64_t offset) const override {
        return offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) ? -1 : static_cast<long>(offset);
    }

private:
    std::FILE* m_file;
    std::uint64_t m_position = 0;
    std::uint64_t m_end = 0;
};

// Reads a caller's buffer through the shared MemoryCursor, so once a tree is read the cursor's
// position lies past it.
class DataChunk::MemorySource final : public Source {
public:
    explicit MemorySource(MemoryCursor& cursor) : m_cursor(cursor) {}
    bool Read(void* out, std::size_t n) override {
        // Written as n > size - position so a large n cannot wrap a sum; a position already past
        // size also fails.
        if (!m_cursor.data || m_cursor.position > m_cursor.size || n > m_cursor.size - m_cursor.position) return false;
        std::memcpy(out, m_cursor.data + m_cursor.position, n);
        m_cursor.position += n;
        return true;
    }
    bool Skip(std::size_t n) override {
        if (m_cursor.position > m_cursor.size || n > m_cursor.size - m_cursor.position) return false;
        m_cursor.position += n;
        return true;
    }
    std::uint64_t Position() const override { return m_cursor.position; }
    // A cursor without data reads as empty, so the header check fails at once.
    std::uint64_t End() const override { return m_cursor.data ? m_cursor.size : 0; }
    // Buffer offsets are not kept: each chunk read from memory records 0 as both of its positions.
    long Reported(std::uint64_t) const override { return 0; }

private:
    MemoryCursor& m_cursor;
};

// Where a tree is written to: a file, or a buffer of a known size.
class DataChunk::Sink {
public:
    // Writes to the file when there is one; otherwise into the buffer, never beyond its size.
    explicit Sink(std::FILE* file) : m_file(file) {}
    Sink(unsigned char* buffer, std::size_t size) : m_buffer(buffer), m_size(size) {}
    bool Put(const void* bytes, std::size_t n) {
        if (m_file) return std::fwrite(bytes, 1, n, m_file) == n;
        // m_used never exceeds m_size, so the subtraction cannot wrap; a piece that would not fit
        // fails without copying any part of it.
        if (!m_buffer || n > m_size - m_used) return false;
        std::memcpy(m_buffer + m_used, bytes, n);
        m_used += n;
        return true;
    }

private:
    std::FILE* m_file = nullptr;
    unsigned char* m_buffer = nullptr;
    std::size_t m_size = 0;
    std::size_t m_used = 0;
};

// Copies the bytes through SetData. No bytes, length 0, a failed allocation or an id of RIFF or
// LIST (SetData refuses lists) all leave the leaf without data and invalid.
DataChunk::DataChunk(ChunkCode id, std::uint32_t length, const void* bytes) {
    Reset();
    m_id = id;
    SetData(length, bytes);
    m_valid = m_data != nullptr && m_size != 0;
}

// The length counts the terminating NUL: "abc" gives 4 bytes. A null text gives an invalid empty
// leaf.
DataChunk::DataChunk(ChunkCode id, const char* text)
    : DataChunk(id, text ? static_cast<std::uint32_t>(std::strlen(text) + 1) : 0u, text) {}

DataChunk::DataChunk(ChunkCode listId, ChunkCode type, DataChunk* const* children) {
    Reset();
    m_valid = true;
    m_owned = true;
    const bool list = listId == RIFF || listId == LIST;
    if (list) {
        m_id = listId;
        (listId == RIFF ? m_formType : m_listType) = type;
    } else {
        m_valid = false;
    }
    // Every child is taken over even when this chunk is invalid: those that cannot be appended (a
    // non-list id, or beyond MAX_CHILDREN) are deleted at once, so the caller must not use any of
    // them afterwards.
    for (int i = 0; children && children[i]; ++i) {
        if (!list || m_childCount >= MAX_CHILDREN) {
            m_valid = false;
            delete children[i];
            continue;
        }
        Append(children[i]);
    }
    // The stored size follows the children only when the whole subtree is valid; a list still
    // without children keeps 0.
    m_size = IsValid() ? GetSize() : 0;
}

// Depth starts at the parent's distance from the root so MAX_DEPTH counts from the tree's top; the
// limit is the file's size.
DataChunk::DataChunk(std::FILE* file, DataChunk* parent) {
    Reset();
    if (!file) return;
    FileSource source(file);
    int depth = 0;
    for (DataChunk* p = parent; p; p = p->m_parent) ++depth;
    ReadFrom(source, parent, depth, source.End());
}

DataChunk::DataChunk(MemoryCursor& cursor, DataChunk* parent) {
    Reset();
    MemorySource source(cursor);
    int depth = 0;
    for (DataChunk* p = parent; p; p = p->m_parent) ++depth;
    ReadFrom(source, parent, depth, source.End());
}

DataChunk::~DataChunk() { Reset(); }

// Deletes only children marked owned; one cleared with SetOwned(false) is just dropped from the
// array. A second call finds nothing left to free.
void DataChunk::Reset() {
    for (int i = 0; i < m_childCount; ++i) {
        if (m_children[i] && m_children[i]->m_owned) delete m_children[i];
        m_children[i] = nullptr;
    }
    if (m_ownsData) delete[] m_data;
    m_valid = false;
    m_ownsData = false;
    m_owned = false;
    m_readEmpty = false;
    m_id = 0;
    m_formType = 0;
    m_listType = 0;
    m_size = 0;
    m_data = nullptr;
    m_filePosition = -1;
    m_dataPosition = -1;
    m_parent = nullptr;
    m_childCount = 0;
}

// Reads one chunk at the source's position and never lets it reach past limit. A failure only
// clears m_valid and returns, leaving children read so far attached and owned; callers learn of it
// through IsValid.
void DataChunk::ReadFrom(Source& source, DataChunk* parent, int depth, std::uint64_t limit) {
    m_valid = true;
    m_owned = parent != nullptr;
    m_parent = parent;
    // Positions are recorded before the header is read, so they hold even for a chunk that later
    // fails.
    const std::uint64_t start = source.Position();
    m_filePosition = source.Reported(start);
    m_dataPosition = source.Reported(start + 8);
    unsigned char header[8];
    // start > limit is tested first so limit - start cannot wrap.
    if (start > limit || limit - start < 8 || !source.Read(header, 8)) {
        m_valid = false;
        return;
    }
    m_id = GetLe32(header);
    // Example: a header at offset 12 inside a list ending at 100 may declare at most 80 bytes; the
    // pad byte is not counted.
    m_size = GetLe32(header + 4);
    // The whole chunk must lie inside its list, or inside the input.
    if (m_size > limit - start - 8) {
        m_valid = false;
        return;
    }
    if (IsList()) {
        unsigned char type[4];
        // A list's size includes its 4-byte type, so a size below 4 cannot be a list.
        if (m_size < 4 || !source.Read(type, 4)) {
            m_valid = false;
            return;
        }
        (m_id == RIFF ? m_formType : m_listType) = GetLe32(type);
        // Children are read until the position reaches this end; a child that would cross it fails
        // its own size check against end.
        const std::uint64_t end = start + 8 + m_size;
        while (source.Position() < end) {
            // Depth counts the parent chain, so a list at depth MAX_DEPTH may not have children; a
            // 65th child also stops the read.
            if (depth >= MAX_DEPTH || m_childCount >= MAX_CHILDREN) {
                m_valid = false;
                return;
            }
            // The child is appended before it is read, so if its read fails it is still owned and
            // freed with this chunk.
            DataChunk* child = new (std::nothrow) DataChunk();
            if (!child) {
                m_valid = false;
                return;
            }
            Append(child);
            child->ReadFrom(source, this, depth + 1, end);
            if (!child->m_valid) {
                m_valid = false;
                return;
            }
        }
        // An empty list is marked so IsValid accepts it as read; WriteTo still refuses it.
        m_readEmpty = m_childCount == 0;
    } else {
        // A file's outermost chunk must be a RIFF or LIST chunk.
        if (!parent) {
            m_valid = false;
            return;
        }
        // Size 0 leaves the leaf without data; the allocation is bounded because the size was
        // already checked against the input's end.
        if (m_size > 0) {
            m_data = new (std::nothrow) unsigned char[m_size];
            if (!m_data) {
                m_valid = false;
                return;
            }
            // Ownership is set before the read, so the buffer of a short read is still freed by
            // Reset.
            m_ownsData = true;
            if (!source.Read(m_data, m_size)) {
                m_valid = false;
                return;
            }
        }
    }
    // The pad byte after an odd-sized chunk; a file may end without it.
    if ((m_size & 1u) && source.Position() < limit && !source.Skip(1)) m_valid = false;
}

// The old owned data is freed before the copy, so a failed allocation leaves the leaf empty with
// size 0. Ancestors are refreshed in every case, and the result is false when length is nonzero
// but nothing was stored.
bool DataChunk::SetData(std::uint32_t length, const void* bytes) {
    if (IsList()) return false;
    if (m_ownsData) delete[] m_data;
    m_data = nullptr;
    m_ownsData = false;
    m_size = 0;
    if (length > 0 && bytes) {
        m_data = new (std::nothrow) unsigned char[length];
        if (m_data) {
            std::memcpy(m_data, bytes, length);
            m_ownsData = true;
            m_size = length;
        }
    }
    UpdateAncestors();
    return m_data != nullptr || length == 0;
}

// No bounds check here: callers test m_childCount against MAX_CHILDREN first. Marking the child
// owned makes Reset delete it with this chunk.
void DataChunk::Append(DataChunk* child) {
    m_children[m_childCount++] = child;
    child->m_parent = this;
    child->m_owned = true;
}

// Each ancestor recomputes from its children rather than adding a difference. Example: a leaf
// growing from 3 to 4 bytes leaves its parent's size as it was, since 3 + 8 + 1 equals 4 + 8.
void DataChunk::UpdateAncestors() {
    for (DataChunk* p = m_parent; p; p = p->m_parent) p->m_size = p->GetSize();
}

bool DataChunk::AddChunk(DataChunk* child) {
    if (!IsList()) {
        DebugWarning("Warning : Unable to add a chunk to a non LIST or non RIFF chunk\n");
        return false;
    }
    // A chunk cannot become its own child.
    if (!child || child == this || !child->IsValid() || m_childCount >= MAX_CHILDREN) return false;
    Append(child);
    // Adding a valid child makes a list built without children valid and clears the read-empty
    // mark.
    m_valid = true;
    m_readEmpty = false;
    m_size = GetSize();
    UpdateAncestors();
    return true;
}

// Walks the whole subtree on every call rather than keeping a result, so its cost grows with the
// tree.
bool DataChunk::IsValid() const {
    if (!m_valid) return false;
    if (!IsList()) return true;
    // A list built without children has m_readEmpty false and so is invalid.
    if (m_childCount == 0) return m_readEmpty;
    for (int i = 0; i < m_childCount; ++i) {
        if (!m_children[i]->IsValid()) return false;
    }
    return true;
}

// Computed from the children each time. Example: children of 3 and 10 bytes give 4 + (3 + 8 + 1) +
// (10 + 8) = 34.
std::uint32_t DataChunk::GetSize() const {
    if (!IsList()) return m_size;
    std::uint32_t size = 4;
    for (int i = 0; i < m_childCount; ++i) {
        const std::uint32_t child = m_children[i]->GetSize();
        size += child + 8 + (child & 1u);
    }
    return size;
}

DataChunk* DataChunk::Find(ChunkCode code) {
    // Code 0 is refused because a leaf's unused type fields hold 0 and would otherwise match every
    // leaf.
    if (code == 0) return nullptr;
    if (m_id == code || m_formType == code || m_listType == code) return this;
    for (int i = 0; i < m_childCount; ++i) {
        if (DataChunk* found = m_children[i]->Find(code)) return found;
    }
    return nullptr;
}

// Leaves are copied by the leaf constructor; lists clone each child into a null-terminated array
// that the list constructor then takes over.
DataChunk* DataChunk::Clone() const {
    if (!IsList()) return new (std::nothrow) DataChunk(m_id, m_size, m_data);
    // One extra slot keeps the array null-terminated even with MAX_CHILDREN children.
    DataChunk* clones[MAX_CHILDREN + 1] = {};
    for (int i = 0; i < m_childCount; ++i) {
        clones[i] = m_children[i]->Clone();
        if (!clones[i]) {
            // Nothing owns the clones yet, so those already made are deleted here.
            for (int j = 0; j < i; ++j) delete clones[j];
            return nullptr;
        }
    }
    const ChunkCode type = m_id == RIFF ? m_formType : m_listType;
    DataChunk* copy = new (std::nothrow) DataChunk(m_id, type, clones);
    if (!copy) {
        // The list constructor never ran to take these over, so they are deleted here.
        for (int i = 0; i < m_childCount; ++i) delete clones[i];
        return nullptr;
    }
    // The list constructor cannot set m_readEmpty, so an empty list that was read keeps the mark
    // here, and its size becomes 4.
    if (m_childCount == 0 && m_readEmpty) {
        copy->m_readEmpty = true;
        copy->m_size = copy->GetSize();
    }
    return copy;
}

bool DataChunk::WriteTo(Sink& sink) const {
    unsigned char header[8];
    PutLe32(header, m_id);
    // A list's size field is recomputed rather than taken from m_size, so the header always
    // matches the children written after it.
    PutLe32(header + 4, IsList() ? GetSize() : m_size);
    if (!sink.Put(header, 8)) return false;
    if (IsList()) {
        // An empty list is refused, even one read that way, after its 8-byte header has been put.
        if (m_childCount == 0) return false;
        unsigned char type[4];
        PutLe32(type, m_id == RIFF ? m_formType : m_listType);
        if (!sink.Put(type, 4)) return false;
        for (int i = 0; i < m_childCount; ++i) {
            if (!m_children[i]->WriteTo(sink)) return false;
        }
        return true;
    }
    // A leaf without data, including one of size 0, cannot be written.
    if (m_size == 0 || !m_data || !sink.Put(m_data, m_size)) return false;
    // The pad byte is not counted in the leaf's size: a 5-byte leaf writes 8 + 5 + 1 = 14 bytes.
    static const unsigned char pad = 0;
    return (m_size & 1u) == 0 || sink.Put(&pad, 1);
}

int DataChunk::Write(std::FILE* file) const {
    if (!file) return -1;
    Sink sink(file);
    return WriteTo(sink) ? 0 : -1;
}

// Each piece is copied whole or not at all, so a buffer smaller than GetWrittenSize() ends with -1
// after the pieces that fitted.
int DataChunk::WriteToMemory(unsigned char* buffer, std::size_t bufferSize) const {
    if (!buffer) return -1;
    Sink sink(buffer, bufferSize);
    return WriteTo(sink) ? 0 : -1;
}

// Returns 0 without touching the file when data is already present; otherwise needs a recorded
// data position and a regular file holding m_size bytes from there.
int DataChunk::LoadData(std::FILE* file) {
    if (!file || IsList()) return -1;
    if (m_data) return 0;
    if (m_dataPosition < 0) return -1;
    struct stat info {};
    // Checked against the file's current length, so a file that has shrunk since the read is
    // refused before any seek.
    if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < m_dataPosition ||
        static_cast<std::uint64_t>(info.st_size - m_dataPosition) < m_size)
        return -1;
    // A zero-size leaf has nothing to load and stays without data.
    if (m_size == 0) return 0;
    if (std::fseek(file, m_dataPosition, SEEK_SET) != 0) return -1;
    unsigned char* data = new (std::nothrow) unsigned char[m_size];
    if (!data) return -1;
    // The buffer is attached only after a full read, so a short read leaves the chunk unchanged;
    // the stream's position is left wherever the read stopped.
    if (std::fread(data, 1, m_size, file) != m_size) {
        delete[] data;
        return -1;
    }
    m_data = data;
    m_ownsData = true;
    return 0;
}

// The id decides which type is reported; any other id gives 0.
ChunkCode DataChunk::GetFormType() const { return m_id == RIFF ? m_formType : 0; }

ChunkCode DataChunk::GetListType() const { return m_id == LIST ? m_listType : 0; }

// An index outside 0 .. count-1 gives null.
DataChunk* DataChunk::GetChild(int index) const {
    return index >= 0 && index < m_childCount ? m_children[index] : nullptr;
}
