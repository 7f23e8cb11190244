#pragma once
// INI files with the behaviour the suite's files have always had:
// - section and key names are compared without regard to ASCII case;
// - names and values are trimmed of blanks and tabs; the first duplicate wins;
//   a UTF-8 byte-order mark at the start of the file is skipped;
// - name lists come in file order, without duplicates;
// - a missing file, section or key reads as absent;
// - a null value deletes a key, a null key deletes a section (every section of
//   that name); a new section goes at the end, a new key after the last key of
//   its section; lines not touched by a write are kept byte for byte; lines we
//   write end with CRLF;
// - parsed files are cached and re-read only when the file changed (device,
//   inode, size, mtime), so reading many keys parses a file once; a look-up
//   of a section or key costs the same in a large file as in a small one;
// - file times advance in steps, so a rewrite of the same size within one step
//   keeps (size, mtime): while a cached file's mtime is not yet older, by a
//   safe margin, than the moment its bytes were last read, each look-up
//   compares the bytes again; after that the file times are trusted;
// - a save writes a temp file beside the target and renames it over the old
//   one, while holding an flock on the target, so concurrent writers in several
//   processes lose no update and a crash leaves the old file.
// A section, key or value holding LF (a CR LF too) or NUL is refused (the
// write returns false), as is a key holding '=' or a section name holding ']':
// such text would otherwise add keys or sections to the file. A lone CR is no
// line end when a file is read, so text holding one is written as it stands
// and reads back the same (a line whose value ends with CR ends with CR LF).
// All functions are thread-safe.
// A run of many writes to one file is made linear by a Batch (below).
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile {
public:
    // True when the key exists in the section (its value may be empty); the
    // trimmed value goes to out (emptied when false).
    static bool ReadString(const std::string& path, const char* section, const char* key, std::string& out);
    // The trimmed value, or the default when the key is missing.
    static std::string GetString(const std::string& path, const char* section, const char* key,
                                 const std::string& defaultValue = std::string());
    // Section names in file order, first spelling of each, as they stand
    // (a name holding a blank is one entry).
    static std::vector<std::string> GetSectionNames(const std::string& path);
    // Key names of the first section of that name, in file order.
    static std::vector<std::string> GetKeyNames(const std::string& path, const char* section);
    static bool SectionExists(const std::string& path, const char* section);

    // Writes key=value into the section, creating file, section and key as
    // needed. value == nullptr deletes the key; key == nullptr deletes the
    // section. Deleting from a missing file succeeds and creates nothing.
    // Returns false when the text is refused or the file cannot be written.
    static bool WriteString(const std::string& path, const char* section, const char* key, const char* value);
    // The same with counted texts (a NUL inside is refused); a null view is
    // given by hasKey/hasValue = false.
    static bool Write(const std::string& path, std::string_view section, bool hasKey, std::string_view key,
                      bool hasValue, std::string_view value);
    // Adds an empty section head when the section is missing (true when the
    // section exists afterwards).
    static bool EnsureSection(const std::string& path, const char* section);

    // While a Batch lives, the writes of the thread that made it to its file
    // (WriteString, Write, EnsureSection) change an in-memory copy only, and
    // that thread's reads of the file see them. Commit(), or the destructor,
    // saves the file once, the way a single write does (lock, temp file,
    // rename). A text a single write refuses is refused the same way and not
    // kept. When the file changed since the batch first read it (another
    // writer saved meanwhile), the batch's writes are applied again, in their
    // order, to the file as it stands under the lock, so that writer's update
    // is kept and ours win where both touched the same key. A batch that holds
    // no writes saves nothing. A second batch of the same file in the same
    // thread joins the first one: its Commit() saves nothing and returns true.
    // A batch is made, used and ended in one thread; a child made by fork
    // neither sees nor saves it.
    class Batch {
    public:
        explicit Batch(const std::string& path);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Saves the batched writes; false when the file could not be written.
        // Later writes go straight to the file again.
        bool Commit();

        struct State;

    private:
        State* m_state = nullptr;  // owned by the thread's list of batches; null when joined or done
    };

    // Forgets every cached file (tests; another process's writes are seen anyway).
    static void ClearCache();
    // How many times a file was parsed since start (lets tests see the cache).
    static unsigned long ParseCount();
};

}  // namespace platform
