#include "IniFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <unordered_map>

#include "AsciiCase.h"
#include "Clock.h"
#include "FileReplace.h"
#include "IniLine.h"

namespace platform {

namespace {

// Names are indexed by this form: the ASCII letters in capitals, other bytes
// as they are, so two names share an entry exactly when EqualsNoCase says
// they are the same.
std::string IndexForm(std::string_view s) { return ToUpperAscii(std::string(s)); }

using Line = IniLine;
using Kind = IniLine::Kind;

Line MakeLine(std::string text) {
    Line line;
    line.text = std::move(text);
    line.eol = "\r\n";
    line.Classify(false);
    return line;
}

struct Section {
    Line head;
    std::vector<Line> body;                        // every line up to the next head
    std::unordered_map<std::string, size_t> keys;  // IndexForm(name) -> body index of its first key line

    void Reindex() {
        keys.clear();
        for (size_t i = 0; i < body.size(); ++i)
            if (body[i].kind == Kind::Key) keys.emplace(IndexForm(body[i].name), i);
    }
    const Line* FindKey(std::string_view key) const {
        auto it = keys.find(IndexForm(key));
        return it == keys.end() ? nullptr : &body[it->second];
    }
};

struct Model {
    std::vector<Line> preamble;                     // lines before the first head (their keys belong to no section)
    std::vector<Section> sections;                  // in file order, duplicates included
    std::unordered_map<std::string, size_t> index;  // IndexForm(name) -> first section of that name

    void Reindex() {
        index.clear();
        for (size_t i = 0; i < sections.size(); ++i) index.emplace(IndexForm(sections[i].head.name), i);
    }
    const Section* Find(std::string_view name) const {
        auto it = index.find(IndexForm(name));
        return it == index.end() ? nullptr : &sections[it->second];
    }
    Section* Find(std::string_view name) {
        auto it = index.find(IndexForm(name));
        return it == index.end() ? nullptr : &sections[it->second];
    }
    Line* LastLine() {
        for (auto s = sections.rbegin(); s != sections.rend(); ++s) return s->body.empty() ? &s->head : &s->body.back();
        return preamble.empty() ? nullptr : &preamble.back();
    }
    std::string Serialize() const {
        size_t total = 0;
        auto count = [&](const Line& l) { total += l.text.size() + l.eol.size(); };
        for (const Line& l : preamble) count(l);
        for (const Section& s : sections) {
            count(s.head);
            for (const Line& l : s.body) count(l);
        }
        std::string out;
        out.reserve(total);
        auto add = [&](const Line& l) { out.append(l.text).append(l.eol); };
        for (const Line& l : preamble) add(l);
        for (const Section& s : sections) {
            add(s.head);
            for (const Line& l : s.body) add(l);
        }
        return out;
    }
};

std::atomic<unsigned long> g_parseCount{0};

Model Parse(const std::string& c) {
    ++g_parseCount;
    Model m;
    std::vector<Line>* into = &m.preamble;
    for (Line& line : SplitIniLines(c)) {
        if (line.kind == Kind::Section) {
            m.sections.push_back(Section{std::move(line), {}, {}});
            into = &m.sections.back().body;
        } else {
            into->push_back(std::move(line));
        }
    }
    for (Section& s : m.sections) s.Reindex();
    m.Reindex();
    return m;
}

// A file as read and its parsed form.
struct Snapshot {
    std::string content;
    Model model;
};

// One change a write makes.
enum class Op : unsigned char { Set, DeleteKey, DeleteSection, EnsureSection };

struct Change {
    Op op = Op::Set;
    std::string section;  // trimmed
    std::string key;      // trimmed
    std::string value;
};

// A line we write after the last line of the file needs that line ended.
void EndLastLine(Model& m) {
    Line* last = m.LastLine();
    if (last && (last->eol.empty() || last->eol.back() != '\n')) last->eol = "\r\n";
}

// Applies one change to the model; false when nothing changes.
bool ApplyChange(Model& m, const Change& c) {
    switch (c.op) {
        case Op::DeleteSection: {
            if (!m.Find(c.section)) return false;
            // Every section of that name goes, so none resurfaces.
            std::erase_if(m.sections, [&](const Section& s) { return EqualsNoCase(s.head.name, c.section); });
            m.Reindex();
            return true;
        }
        case Op::DeleteKey: {
            Section* s = m.Find(c.section);
            if (!s || !s->FindKey(c.key)) return false;
            std::erase_if(s->body, [&](const Line& l) { return l.kind == Kind::Key && EqualsNoCase(l.name, c.key); });
            s->Reindex();
            return true;
        }
        case Op::EnsureSection: {
            if (m.Find(c.section)) return false;
            EndLastLine(m);
            m.sections.push_back(Section{MakeLine("[" + c.section + "]"), {}, {}});
            m.index.emplace(IndexForm(c.section), m.sections.size() - 1);
            return true;
        }
        case Op::Set:
            break;
    }
    std::string text;
    text.reserve(c.key.size() + 1 + c.value.size());
    text.append(c.key).append("=").append(c.value);
    Section* s = m.Find(c.section);
    if (!s) {
        EndLastLine(m);
        Section added{MakeLine("[" + c.section + "]"), {}, {}};
        added.body.push_back(MakeLine(std::move(text)));
        added.Reindex();
        m.sections.push_back(std::move(added));
        m.index.emplace(IndexForm(c.section), m.sections.size() - 1);
        return true;
    }
    std::string name = IndexForm(c.key);
    auto it = s->keys.find(name);
    if (it != s->keys.end()) {
        // The first duplicate takes the value; its line end stays.
        Line& line = s->body[it->second];
        if (line.text == text) return false;
        line.text = std::move(text);
        // A CR ending the value would be read as part of a lone CR or CR LF
        // line end and lost: the line then ends with CR LF, after it.
        if (line.text.back() == '\r') line.eol = "\r\n";
        line.Classify(false);
        return true;
    }
    // After the last key of the section, or right after its head; blank and
    // comment lines after the last key stay after it, so no key moves.
    size_t at = s->body.size();
    while (at > 0 && s->body[at - 1].kind != Kind::Key) --at;
    Line& before = at == 0 ? s->head : s->body[at - 1];
    if (before.eol.empty() || before.eol.back() != '\n') before.eol = "\r\n";
    s->body.insert(s->body.begin() + static_cast<std::ptrdiff_t>(at), MakeLine(std::move(text)));
    s->keys.emplace(std::move(name), at);
    return true;
}

// ---- Cache of parsed files ------------------------------------------------

// When a file was last found as cached: a number of the sequence below,
// and the platform clock's time, both taken before the file system was asked.
struct Stamp {
    unsigned long long seq = 0;
    long long ns = 0;
};

struct CacheEntry {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec verified{};  // when the bytes were last read (taken before the read)
    Stamp checked;
    std::shared_ptr<const Snapshot> snapshot;
};

std::mutex g_cacheMutex;
std::map<std::string, CacheEntry> g_cache;

// Orders the checks of files, the starts of phases and the ends of our
// writes, so that a phase trusts only checks made after it began and after
// the last write of this process.
std::atomic<unsigned long long> g_sequence{0};
std::atomic<unsigned long long> g_lastWrite{0};
std::atomic<unsigned long> g_checkCount{0};

struct Phase {
    bool active = false;
    unsigned long long start = 0;
    long long intervalNs = 0;
};
thread_local Phase t_phase;

Stamp TakeStamp() {
    Stamp s;
    s.seq = ++g_sequence;
    s.ns = GetClock().NowNs();
    return s;
}

// Called with the cache locked.
void NoteChecked(CacheEntry& e, const Stamp& s) {
    if (s.seq > e.checked.seq) e.checked = s;
}

// The cached file this thread's phase lets a read take without asking the
// file system; null outside a phase or when the file must be checked.
std::shared_ptr<const Snapshot> Trusted(const std::string& path) {
    if (!t_phase.active) return nullptr;
    const long long now = GetClock().NowNs();
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = g_cache.find(path);
    if (it == g_cache.end()) return nullptr;
    const Stamp& c = it->second.checked;
    // A clock set back (another clock installed) trusts nothing.
    if (c.seq <= t_phase.start || c.seq <= g_lastWrite.load() || now < c.ns || now - c.ns >= t_phase.intervalNs)
        return nullptr;
    return it->second.snapshot;
}

timespec Now() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

long long Nanos(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

// File times advance in steps (a clock tick; a whole second or two on some
// file systems): a same-size rewrite within the step of the cached mtime
// keeps (size, mtime). Any write made after the bytes were read gets an mtime
// of at least that moment less one step, so once the mtime is older than that
// moment by more than a step, a rewrite must change it. Whole-second mtimes
// hint at a coarse file system and get a wider margin.
bool Settled(const timespec& mtime, const timespec& verified) {
    const long long margin = mtime.tv_nsec == 0 ? 3000000000LL : 100000000LL;
    return Nanos(verified) - Nanos(mtime) >= margin;
}

bool SameStat(const CacheEntry& e, const struct stat& st) {
    return e.dev == st.st_dev && e.ino == st.st_ino && e.size == st.st_size && e.mtime.tv_sec == st.st_mtim.tv_sec &&
           e.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

void Remember(const std::string& path, const struct stat& st, const timespec& verified, const Stamp& checked,
              std::shared_ptr<const Snapshot> snapshot) {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    if (g_cache.size() > 256) g_cache.clear();
    CacheEntry& e = g_cache[path];
    e.dev = st.st_dev;
    e.ino = st.st_ino;
    e.size = st.st_size;
    e.mtime = st.st_mtim;
    e.verified = verified;
    e.checked = checked;
    e.snapshot = std::move(snapshot);
}

void Forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache.erase(path);
}

bool ReadFd(int fd, std::string& out) {
    out.clear();
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
}

std::shared_ptr<const Model> ModelOf(std::shared_ptr<const Snapshot> s) {
    const Model* m = &s->model;
    return std::shared_ptr<const Model>(std::move(s), m);
}

// The parsed file; an empty one when it is missing or unreadable.
std::shared_ptr<const Model> Load(const std::string& path) {
    static const std::shared_ptr<const Model> empty = std::make_shared<const Model>();
    if (auto trusted = Trusted(path)) return ModelOf(std::move(trusted));
    const Stamp checked = TakeStamp();
    ++g_checkCount;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        auto it = g_cache.find(path);
        if (it != g_cache.end() && SameStat(it->second, st) && Settled(st.st_mtim, it->second.verified)) {
            NoteChecked(it->second, checked);
            return ModelOf(it->second.snapshot);
        }
    }
    const timespec verified = Now();
    // Never waits: the open of a pipe put where the file was (the language
    // file, a settings file) would wait for a writer, and the program's
    // texts with it. What is no regular file reads as nothing.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return empty;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return empty;
    }
    std::shared_ptr<const Snapshot> cached;
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        auto it = g_cache.find(path);
        if (it != g_cache.end() && SameStat(it->second, st)) cached = it->second.snapshot;
    }
    std::string content;
    bool ok = ReadFd(fd, content);
    ::close(fd);
    if (!ok) return empty;
    if (cached && cached->content == content) {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        auto it = g_cache.find(path);
        if (it != g_cache.end() && it->second.snapshot == cached) {
            if (Nanos(it->second.verified) < Nanos(verified)) it->second.verified = verified;
            NoteChecked(it->second, checked);
        }
        return ModelOf(std::move(cached));
    }
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->model = Parse(content);
    snapshot->content = std::move(content);
    Remember(path, st, verified, checked, snapshot);
    return ModelOf(std::move(snapshot));
}

// Text that cannot be written as it is: a LF would end the line (a CR LF
// holds one), and a NUL cuts the text short for anyone reading it as a C
// string. A lone CR is no line end to the reader, so a value holding one is
// written back as it was read.
bool HasBreak(std::string_view s) { return s.find_first_of(std::string_view("\n\0", 2)) != std::string_view::npos; }

// Builds the model of the file as it stands (content) with the changes made;
// true when something changed.
using Updater = std::function<bool(const std::string& content, Model& out)>;

// Runs one read-modify-write of the file under an exclusive flock, saving
// through ReplaceFile. A missing file is created only when
// create is set.
bool ExclusiveUpdate(const std::string& givenPath, bool create, const Updater& update) {
    const std::string path = ReplaceTargetOf(givenPath);
    // Not even opened: the open of a pipe would wait for its other end, and
    // that of a device may do something of its own.
    if (!CheckSaveTarget(givenPath)) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
        if (fd < 0) {
            // Nothing to change in a file that does not exist.
            return !create && errno == ENOENT;
        }
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd);
                return false;
            }
        }
        const timespec readAt = Now();
        const Stamp readStamp = TakeStamp();
        struct stat locked {
        }, current{};
        if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            ::close(fd);
            return false;
        }
        if (::stat(path.c_str(), &current) != 0 || current.st_ino != locked.st_ino || current.st_dev != locked.st_dev) {
            // Another writer replaced the file while we waited: lock the new one.
            ::close(fd);
            continue;
        }
        auto snapshot = std::make_shared<Snapshot>();
        if (!ReadFd(fd, snapshot->content)) {
            ::close(fd);
            return false;
        }
        std::string updated;
        bool changed = update(snapshot->content, snapshot->model);
        if (changed) {
            updated = snapshot->model.Serialize();
            changed = updated != snapshot->content;
        }
        if (!changed) {
            Remember(path, locked, readAt, readStamp, snapshot);
            ::close(fd);
            return true;
        }
        // The file keeps its mode, owner and group; in a folder we may not
        // add files to it is rewritten in place, still locked.
        struct stat written {};
        const bool ok = ReplaceFile(path, updated, fd, &written);
        if (ok) {
            const timespec writtenAt = Now();
            const Stamp writtenStamp = TakeStamp();
            snapshot->content = std::move(updated);
            Remember(path, written, writtenAt, writtenStamp, snapshot);
            if (path != givenPath) Remember(givenPath, written, writtenAt, writtenStamp, snapshot);
        } else {
            Forget(path);
            Forget(givenPath);
        }
        // The file may be known under other names too (a relative path, another
        // link): no phase takes any cached file unchecked after this write.
        g_lastWrite.store(++g_sequence);
        ::close(fd);
        return ok;
    }
    return false;
}

}  // namespace

// ---- Batches ----------------------------------------------------------------

struct IniFile::Batch::State {
    std::string path;      // as given
    std::string resolved;  // symlinks followed
    std::string base;      // the file's bytes when the batch read it
    Model model;           // base with the batched changes
    std::vector<Change> changes;
    bool changed = false;  // some change altered the model
    bool create = false;   // some change adds text (a missing file is then made)
    pid_t owner = 0;       // a child made by fork inherits the list, not the batch
};

namespace {

// The batches of this thread; few, so a list does.
thread_local std::vector<std::unique_ptr<IniFile::Batch::State>> t_batches;

// The newest first: a draft stands in for a batch of its file made before it.
IniFile::Batch::State* BatchOf(const std::string& path) {
    if (t_batches.empty()) return nullptr;
    const pid_t self = ::getpid();
    for (auto b = t_batches.rbegin(); b != t_batches.rend(); ++b)
        if ((*b)->owner == self && (*b)->path == path) return b->get();
    const std::string resolved = ReplaceTargetOf(path);
    for (auto b = t_batches.rbegin(); b != t_batches.rend(); ++b)
        if ((*b)->owner == self && (*b)->resolved == resolved) return b->get();
    return nullptr;
}

// Takes a state out of the thread's list; null when it is no longer there.
std::unique_ptr<IniFile::Batch::State> Unlist(IniFile::Batch::State* state) {
    for (auto it = t_batches.begin(); it != t_batches.end(); ++it) {
        if (it->get() == state) {
            std::unique_ptr<IniFile::Batch::State> owned = std::move(*it);
            t_batches.erase(it);
            return owned;
        }
    }
    return nullptr;
}

// The model reads see: the thread's batch of the file, else the file.
std::shared_ptr<const Model> View(const std::string& path) {
    if (IniFile::Batch::State* b = BatchOf(path))
        return std::shared_ptr<const Model>(std::shared_ptr<void>(), &b->model);
    return Load(path);
}

bool Submit(const std::string& path, Change change) {
    if (IniFile::Batch::State* b = BatchOf(path)) {
        b->changed = ApplyChange(b->model, change) || b->changed;
        b->create = b->create || change.op == Op::Set || change.op == Op::EnsureSection;
        b->changes.push_back(std::move(change));
        return true;
    }
    const bool create = change.op == Op::Set || change.op == Op::EnsureSection;
    return ExclusiveUpdate(path, create, [&](const std::string& content, Model& out) {
        out = Parse(content);
        return ApplyChange(out, change);
    });
}

}  // namespace

IniFile::Batch::Batch(const std::string& path) {
    if (path.empty() || BatchOf(path)) return;  // joins the batch already open
    auto state = std::make_unique<State>();
    state->path = path;
    state->resolved = ReplaceTargetOf(path);
    state->owner = ::getpid();
    // A pipe's open would wait for a writer; the commit refuses it anyway.
    int fd = SaveTargetAt(path) == SaveTarget::Regular ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ReadFd(fd, state->base)) state->base.clear();
        ::close(fd);
    }
    state->model = Parse(state->base);
    m_state = state.get();
    t_batches.push_back(std::move(state));
}

IniFile::Batch::~Batch() { Commit(); }

bool IniFile::Batch::Commit() {
    if (!m_state) return true;
    std::unique_ptr<State> state = Unlist(m_state);
    m_state = nullptr;
    if (!state || state->changes.empty()) return true;
    if (state->owner != ::getpid()) return false;  // the parent process saves its own batch
    return ExclusiveUpdate(state->path, state->create, [&](const std::string& content, Model& out) {
        if (content == state->base) {
            out = std::move(state->model);
            return state->changed;
        }
        // Someone saved the file meanwhile: our writes go onto theirs.
        out = Parse(content);
        bool changed = false;
        for (const Change& c : state->changes) changed = ApplyChange(out, c) || changed;
        return changed;
    });
}

IniFile::Draft::Draft(const std::string& path, std::string_view start) {
    auto state = std::make_unique<Batch::State>();
    state->path = path;
    state->resolved = ReplaceTargetOf(path);
    state->owner = ::getpid();
    state->base.assign(start);
    state->model = Parse(state->base);
    m_state = state.get();
    t_batches.push_back(std::move(state));
}

IniFile::Draft::~Draft() { Unlist(m_state); }

std::string IniFile::Draft::Content() const { return m_state->model.Serialize(); }

// ---- Reads and writes -------------------------------------------------------

bool IniFile::ReadString(const std::string& path, const char* section, const char* key, std::string& out) {
    out.clear();
    if (!section || !key) return false;
    auto p = View(path);
    const Section* s = p->Find(TrimBlanks(section));
    if (!s) return false;
    const Line* line = s->FindKey(TrimBlanks(key));
    if (!line) return false;
    out = line->value;
    return true;
}

std::string IniFile::GetString(const std::string& path, const char* section, const char* key,
                               const std::string& defaultValue) {
    std::string value;
    return ReadString(path, section, key, value) ? value : defaultValue;
}

std::vector<std::string> IniFile::GetSectionNames(const std::string& path) {
    auto p = View(path);
    std::vector<std::string> names;
    for (size_t i = 0; i < p->sections.size(); ++i) {
        const std::string& name = p->sections[i].head.name;
        if (p->index.at(IndexForm(name)) == i) names.push_back(name);
    }
    return names;
}

std::vector<std::string> IniFile::GetKeyNames(const std::string& path, const char* section) {
    std::vector<std::string> names;
    if (!section) return names;
    auto p = View(path);
    const Section* s = p->Find(TrimBlanks(section));
    if (!s) return names;
    for (size_t i = 0; i < s->body.size(); ++i) {
        const Line& line = s->body[i];
        if (line.kind == Kind::Key && s->keys.at(IndexForm(line.name)) == i) names.push_back(line.name);
    }
    return names;
}

bool IniFile::SectionExists(const std::string& path, const char* section) {
    if (!section) return false;
    return View(path)->Find(TrimBlanks(section)) != nullptr;
}

bool IniFile::Write(const std::string& path, std::string_view section, bool hasKey, std::string_view key, bool hasValue,
                    std::string_view value) {
    if (path.empty()) return false;
    section = TrimBlanks(section);
    if (HasBreak(section) || section.find(']') != std::string_view::npos) return false;
    if (hasKey) {
        key = TrimBlanks(key);
        if (key.empty() || HasBreak(key) || key.find('=') != std::string_view::npos || key[0] == '[' || key[0] == ';')
            return false;
    }
    if (hasKey && hasValue && HasBreak(value)) return false;
    Change change;
    change.op = !hasKey ? Op::DeleteSection : !hasValue ? Op::DeleteKey : Op::Set;
    change.section = std::string(section);
    if (hasKey) change.key = std::string(key);
    if (hasKey && hasValue) change.value = std::string(value);
    return Submit(path, std::move(change));
}

bool IniFile::WriteString(const std::string& path, const char* section, const char* key, const char* value) {
    if (!section) return false;
    return Write(path, section, key != nullptr, key ? key : "", value != nullptr, value ? value : "");
}

bool IniFile::EnsureSection(const std::string& path, const char* section) {
    if (!section || path.empty()) return false;
    std::string_view name = TrimBlanks(section);
    if (HasBreak(name) || name.find(']') != std::string_view::npos) return false;
    // In a batch the section is ensured at the commit too: another writer may
    // remove it meanwhile.
    if (!BatchOf(path) && SectionExists(path, section)) return true;
    Change change;
    change.op = Op::EnsureSection;
    change.section = std::string(name);
    return Submit(path, std::move(change));
}

IniFile::SteadyPhase::SteadyPhase(long long intervalNs)
    : m_outerActive(t_phase.active), m_outerStart(t_phase.start), m_outerInterval(t_phase.intervalNs) {
    t_phase.active = true;
    t_phase.start = ++g_sequence;
    t_phase.intervalNs = intervalNs;
}

IniFile::SteadyPhase::~SteadyPhase() {
    t_phase.active = m_outerActive;
    t_phase.start = m_outerStart;
    t_phase.intervalNs = m_outerInterval;
}

bool IniFile::Readable(const std::string& path, bool existOnly) {
    if (path.empty()) return false;
    if (Trusted(path)) return true;
    ++g_checkCount;
    return ::access(path.c_str(), existOnly ? F_OK : R_OK) == 0;
}

void IniFile::ClearCache() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache.clear();
}

unsigned long IniFile::ParseCount() { return g_parseCount.load(); }

unsigned long IniFile::CheckCount() { return g_checkCount.load(); }

}  // namespace platform
