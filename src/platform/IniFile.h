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
// - outside a SteadyPhase (below) every look-up asks the file system whether
//   the cached file changed, so a change by another program is seen at the
//   next look-up; inside one, at most once per interval of the platform clock;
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

    // The bytes of a file built in memory, for a writer that saves them its
    // own way. While a Draft lives, the writes of the thread that made it to
    // its path change the draft only, and that thread's reads of the path see
    // the draft; a Batch of the path made meanwhile joins it. The file itself
    // is neither read nor written: the draft starts from the bytes it is
    // given, and ends without a save.
    class Draft {
    public:
        explicit Draft(const std::string& path, std::string_view start = {});
        ~Draft();
        Draft(const Draft&) = delete;
        Draft& operator=(const Draft&) = delete;
        // The file's bytes with the draft's writes, as a save would write them.
        std::string Content() const;

    private:
        Batch::State* m_state = nullptr;  // owned by the thread's list of batches
    };

    // A stretch of work that looks up thousands of keys in files that nobody
    // is expected to change meanwhile (a runner's verification or run: each
    // trial reads the script and the language file many times). While a phase
    // lives, the reads of the thread that made it take a cached file as it
    // was when it was last found unchanged, without asking the file system
    // again, when that check was made after the phase began and less than the
    // interval ago on the platform clock. So:
    // - a change made before the phase began is seen at the first read of
    //   the phase (which checks the file as every read outside a phase does);
    // - a change by another program during the phase is seen within one
    //   interval;
    // - a write of this process through IniFile (any thread, any path to the
    //   file) is seen at once: the next read of every file checks it again.
    // Reads of other threads, and of this one outside the phase, check the
    // file each time. Phases nest; the innermost one holds until it ends.
    // A phase is made and ended in one thread.
    class SteadyPhase {
    public:
        static constexpr long long DEFAULT_INTERVAL_NS = 100'000'000;
        explicit SteadyPhase(long long intervalNs = DEFAULT_INTERVAL_NS);
        ~SteadyPhase();
        SteadyPhase(const SteadyPhase&) = delete;
        SteadyPhase& operator=(const SteadyPhase&) = delete;

    private:
        bool m_outerActive;
        unsigned long long m_outerStart;
        long long m_outerInterval;
    };

    // True when the file exists (existOnly) or exists and this process may
    // read it. Inside a steady phase a file that the phase takes as it was
    // last read answers yes without asking the file system.
    static bool Readable(const std::string& path, bool existOnly = false);

    // Forgets every cached file (tests; another process's writes are seen anyway).
    static void ClearCache();
    // How many times a file was parsed since start (lets tests see the cache).
    static unsigned long ParseCount();
    // How many times a read or Readable asked the file system about a file
    // since start: what a phase saves.
    static unsigned long CheckCount();
};

}  // namespace platform
