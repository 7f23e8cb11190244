#include "PlainLoads.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "AsciiCase.h"
#include "FileMotion.h"
#include "PageFileRead.h"
#include "PageFileRule.h"
#include "PlainPage.h"

namespace {

using platform::EqualsNoCase;
using platform::IsAsciiAlnum;
using platform::IsAsciiLetter;
using platform::IsHtmlSpace;
using platform::ToLowerAscii;

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view lowered) {
    if (text.size() - at < lowered.size()) return false;
    for (size_t i = 0; i < lowered.size(); ++i)
        if (ToLowerAscii(text[at + i]) != lowered[i]) return false;
    return true;
}

// The attributes whose value the browser loads (or may follow, for href:
// a link, a style sheet, an SVG picture or use), without case.
bool IsLoadingAttribute(std::string_view lowered) {
    for (std::string_view name : {"src", "srcset", "href", "poster", "background", "imagesrcset", "lowsrc", "dynsrc",
                                  "icon", "manifest", "codebase", "archive"})
        if (lowered == name) return true;
    return false;
}

// Characters that carry a name on: "data-src" or "srcdoc" is another
// attribute than "src" (a prefix before ":" is no other name).
bool IsNameGoingOn(char c) { return IsAsciiAlnum(c) || c == '-' || c == '_' || c == '.' || c == ':'; }

bool IsCssSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The addresses a text names, read in one pass; a value is read from where
// it begins to its end, and values of one quote do not overlap, so each
// byte is looked at a bounded number of times.
class AddressFinder {
public:
    explicit AddressFinder(std::string_view text) : m_text(text) {}

    PlainLoads::Named Find() {
        const size_t n = m_text.size();
        for (size_t i = 0; i < n && m_named.unread.empty(); ++i) {
            const char c = ToLowerAscii(At(i));
            if (c == 'u' && StartsWithNoCase(m_text, i, "url("))
                Url(i + 4);
            else if (c == '@' && StartsWithNoCase(m_text, i, "@import"))
                Import(i + 7);
            // Their strings are addresses, with no url() around them.
            else if (c == 'i' && StartsWithNoCase(m_text, i, "image-set("))
                m_named.unread = "image-set()";
            else if (c == 'c' && StartsWithNoCase(m_text, i, "cross-fade("))
                m_named.unread = "cross-fade()";
            // A name begins after anything that does not carry one on, or
            // after its prefix (xlink:href).
            if (IsAsciiLetter(c) && (i == 0 || m_text[i - 1] == ':' || !IsNameGoingOn(m_text[i - 1]))) Attribute(i);
        }
        m_named.steps = m_steps;
        return std::move(m_named);
    }

private:
    char At(size_t i) {
        ++m_steps;
        return m_text[i];
    }

    void Add(std::string_view address) { m_named.addresses.push_back(address); }

    // A quoted string from `open` (its quote) to its closing quote; none
    // when a line end or the text's end comes first (no browser loads it,
    // but where it ends is not known either).
    std::optional<std::string_view> Quoted(size_t open, bool lineEnds) {
        const char quote = m_text[open];
        for (size_t i = open + 1; i < m_text.size(); ++i) {
            const char c = At(i);
            if (c == quote) return m_text.substr(open + 1, i - open - 1);
            if (lineEnds && (c == '\n' || c == '\r' || c == '\f')) return std::nullopt;
        }
        return std::nullopt;
    }

    size_t SkipCssSpace(size_t i) {
        while (i < m_text.size() && IsCssSpace(At(i))) ++i;
        return i;
    }

    // url( "a" ), url('a'), url(a): an unquoted address ends at ")", and
    // holds no "(" (which the browser would not load, and which would make
    // url(url(url( be read again and again).
    void Url(size_t at) {
        size_t i = SkipCssSpace(at);
        if (i < m_text.size() && (m_text[i] == '"' || m_text[i] == '\'')) {
            const std::optional<std::string_view> address = Quoted(i, true);
            if (!address) {
                m_named.unread = "url() without its end";
                return;
            }
            Add(*address);
            return;
        }
        const size_t start = i;
        for (; i < m_text.size(); ++i) {
            const char c = At(i);
            if (c == ')') {
                Add(m_text.substr(start, i - start));
                return;
            }
            if (c == '(') break;
        }
        m_named.unread = "url() without its end";
    }

    // @import "a" or @import url(a) (which the loop finds by itself).
    void Import(size_t at) {
        const size_t i = SkipCssSpace(at);
        if (i < m_text.size() && (m_text[i] == '"' || m_text[i] == '\'')) {
            const std::optional<std::string_view> address = Quoted(i, true);
            if (address)
                Add(*address);
            else
                m_named.unread = "@import without its end";
            return;
        }
        if (!StartsWithNoCase(m_text, i, "url(")) m_named.unread = "@import of no address";
    }

    // A name that loads, "=", and its value: quoted, or up to a blank or
    // ">". An unquoted value with "=" in it acts: it may hide the start of
    // another value, which would then be read again.
    void Attribute(size_t at) {
        constexpr size_t kLongest = 11;
        char name[kLongest];
        size_t i = at;
        for (; i < m_text.size() && IsAsciiLetter(At(i)); ++i) {
            if (i - at == kLongest) return;
            name[i - at] = ToLowerAscii(m_text[i]);
        }
        if (i < m_text.size() && IsNameGoingOn(m_text[i])) return;
        if (!IsLoadingAttribute(std::string_view(name, i - at))) return;
        const bool list = std::string_view(name, i - at).ends_with("srcset");
        while (i < m_text.size() && IsHtmlSpace(At(i))) ++i;
        if (i >= m_text.size() || m_text[i] != '=') return;
        ++i;
        while (i < m_text.size() && IsHtmlSpace(At(i))) ++i;
        std::string_view value;
        if (i < m_text.size() && (m_text[i] == '"' || m_text[i] == '\'')) {
            const std::optional<std::string_view> quoted = Quoted(i, false);
            if (!quoted) {
                m_named.unread = "an attribute value without its end";
                return;
            }
            value = *quoted;
        } else {
            const size_t start = i;
            while (i < m_text.size() && !IsHtmlSpace(At(i)) && m_text[i] != '>') ++i;
            value = m_text.substr(start, i - start);
            if (value.find('=') != std::string_view::npos) {
                m_named.unread = "an unquoted address with \"=\"";
                return;
            }
        }
        if (list)
            Candidates(value);
        else
            Add(value);
    }

    // A srcset: candidates apart by commas, each an address and its
    // descriptors ("2x", "100w", in which a "(...)" may hold commas).
    void Candidates(std::string_view value) {
        size_t i = 0;
        for (;;) {
            while (i < value.size() && (IsHtmlSpace(value[i]) || value[i] == ',')) ++i;
            if (i >= value.size()) return;
            const size_t start = i;
            while (i < value.size() && !IsHtmlSpace(value[i])) ++i;
            std::string_view address = value.substr(start, i - start);
            m_steps += address.size();
            if (address.back() == ',') {
                while (!address.empty() && address.back() == ',') address.remove_suffix(1);
                if (!address.empty()) Add(address);
                continue;
            }
            Add(address);
            bool inParentheses = false;
            for (; i < value.size(); ++i) {
                ++m_steps;
                const char c = value[i];
                if (inParentheses)
                    inParentheses = c != ')';
                else if (c == '(')
                    inParentheses = true;
                else if (c == ',')
                    break;
            }
        }
    }

    std::string_view m_text;
    PlainLoads::Named m_named;
    size_t m_steps = 0;
};

bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || (length == 2 && c < 0xc2) || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
        i += length;
    }
    return true;
}

std::string Normal(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The judging of one page: the files it has read, and the bytes.
class Judgement {
public:
    Judgement(const PageFileRule& rule, PlainLoads& result, const std::string& pagePath)
        : m_rule(rule), m_result(result) {
        m_files.insert(Normal(pagePath));
    }

    // What a text of the file at `path` names, each file once.
    bool Names(const std::string& path, std::string_view text, int depth) {
        const std::string folder = FolderOf(path);
        PlainLoads::Named named = PlainLoads::NamedIn(text);
        m_result.steps += named.steps;
        if (!named.unread.empty()) return Acts(named.unread, path);
        for (std::string_view address : named.addresses) {
            // The same address in the same folder leads to the same file.
            if (!m_addresses.insert(folder + '\n' + std::string(address)).second) continue;
            const PlainLoads::Target target = PlainLoads::Resolve(folder, address);
            if (target.kind == PlainLoads::Target::Kind::Nothing) continue;
            if (target.kind == PlainLoads::Target::Kind::Acts)
                return Acts(std::string(target.cause) + " \"" + std::string(address) + "\"", path);
            if (!m_files.insert(target.path).second) continue;
            if (!File(target.path, depth + 1)) return false;
        }
        return true;
    }

private:
    bool File(const std::string& path, int depth) {
        if (m_result.files >= PlainLoads::MAX_FILES) return Acts("more files than are judged", path);
        ++m_result.files;
        const std::size_t room = PlainLoads::MAX_TOTAL_BYTES - m_bytes;
        const std::optional<std::string> bytes = ReadPageFile(m_rule, path, std::min(PlainLoads::MAX_FILE_BYTES, room));
        // A file of the folders that is not there shows nothing that moves:
        // a template's picture named by a placeholder its trial fills in.
        std::error_code missing;
        if (!bytes && !std::filesystem::exists(path, missing) && !missing && m_rule.AllowsPath(path)) return true;
        if (!bytes)
            return Acts("a file that cannot be read (outside the folders, not a regular file or too large)", path);
        m_bytes += bytes->size();
        const FileMotion motion = FileMotion::Judge(*bytes);
        m_result.steps += motion.steps;
        switch (motion.kind) {
            case FileMotion::Kind::Still:
                return true;
            case FileMotion::Kind::Moving:
            case FileMotion::Kind::Unknown:
                return Acts(motion.what, path);
            case FileMotion::Kind::Text:
                break;
        }
        if (bytes->size() > PlainPage::MAX_BYTES) return Acts("a text larger than a page may be", path);
        if (depth > PlainLoads::MAX_DEPTH) return Acts("texts named from texts too deep", path);
        const PlainPage text = PlainPage::ReadLoadedText(*bytes);
        m_result.steps += text.steps;
        if (!text.plain) return Acts(text.cause, path);
        return Names(path, *bytes, depth);
    }

    bool Acts(std::string_view what, const std::string& path) {
        m_result.cause = std::string(what) + " in " + path;
        return false;
    }

    const PageFileRule& m_rule;
    PlainLoads& m_result;
    std::set<std::string> m_files;
    std::set<std::string> m_addresses;
    std::size_t m_bytes = 0;
};

PlainLoads JudgeAfter(const PlainPage& text, const PageFileRule& rule, const std::string& pagePath,
                      std::string_view bytes) {
    PlainLoads result;
    result.steps = text.steps;
    if (!text.plain) {
        result.cause = std::string(text.cause) + " in " + pagePath;
        return result;
    }
    result.plain = Judgement(rule, result, pagePath).Names(pagePath, bytes, 0);
    return result;
}

}  // namespace

PlainLoads PlainLoads::Judge(const PageFileRule& rule, const std::string& pagePath, std::string_view bytes) {
    return JudgeAfter(PlainPage::Read(pagePath, bytes), rule, pagePath, bytes);
}

PlainLoads PlainLoads::JudgeText(const PageFileRule& rule, const std::string& pagePath, std::string_view text) {
    return JudgeAfter(PlainPage::ReadText(text), rule, pagePath, text);
}

PlainLoads::Named PlainLoads::NamedIn(std::string_view text) { return AddressFinder(text).Find(); }

PlainLoads::Target PlainLoads::Resolve(const std::string& folder, std::string_view address) {
    Target target;
    // URL parsing drops the blanks and controls around an address.
    while (!address.empty() && static_cast<unsigned char>(address.front()) <= ' ') address.remove_prefix(1);
    while (!address.empty() && static_cast<unsigned char>(address.back()) <= ' ') address.remove_suffix(1);
    const auto acts = [&](std::string_view cause) {
        target.cause = cause;
        return target;
    };
    const auto nothing = [&]() {
        target.kind = Target::Kind::Nothing;
        return target;
    };
    if (address.empty() || address.front() == '#') return nothing();
    size_t scheme = 0;
    if (IsAsciiLetter(address.front())) {
        scheme = 1;
        while (scheme < address.size() && (IsAsciiAlnum(address[scheme]) || address[scheme] == '+' ||
                                           address[scheme] == '-' || address[scheme] == '.'))
            ++scheme;
        if (scheme == address.size() || address[scheme] != ':') scheme = 0;
    }
    // A command is no load, whatever follows its name ("COMMAND::X&lt;a&gt;").
    if (scheme > 0 && EqualsNoCase(address.substr(0, scheme), "command")) return nothing();
    if (address.find_first_of("\t\n\r") != std::string_view::npos) return acts("a tab or line end in the address");
    if (address.find('&') != std::string_view::npos) return acts("a character reference in the address");
    if (address.find('\\') != std::string_view::npos) return acts("a backslash in the address");
    if (!IsUtf8(address)) return acts("a byte outside ASCII and UTF-8 in the address");
    std::string path;
    if (scheme > 0) {
        if (!EqualsNoCase(address.substr(0, scheme), "file")) return acts("an address of another scheme");
        const std::optional<std::string> local = PageFileRule::LocalPath(address);
        if (!local) return acts("a file address of another host, or read in two ways");
        path = *local;
    } else {
        if (address.substr(0, 2) == "//") return acts("an address of another host");
        const std::string_view part = address.substr(0, address.find_first_of("?#"));
        // The document itself, with another query.
        if (part.empty()) return nothing();
        const std::optional<std::string> decoded = PageFileRule::Unescaped(part);
        if (!decoded) return acts("a broken escape, or one of a NUL or slash, in the address");
        path = decoded->front() == '/' ? *decoded : folder + "/" + *decoded;
    }
    target.kind = Target::Kind::Path;
    target.path = Normal(path);
    return target;
}
