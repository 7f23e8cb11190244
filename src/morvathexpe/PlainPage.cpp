#include "PlainPage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "AsciiCase.h"
#include "Numbers.h"

namespace {

using platform::HexValue;
using platform::IsAsciiAlnum;
using platform::IsAsciiLetter;
using platform::IsHtmlSpace;
using platform::ToLowerAscii;
// What a tag or attribute name, or a charset's name, is made of.
bool IsNameChar(char c) { return IsAsciiAlnum(c) || c == ':' || c == '-' || c == '_' || c == '.'; }

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view lowered) {
    if (text.size() - at < lowered.size()) return false;
    for (size_t i = 0; i < lowered.size(); ++i)
        if (ToLowerAscii(text[at + i]) != lowered[i]) return false;
    return true;
}

bool EndsWithNoCase(std::string_view text, std::string_view lowered) {
    return text.size() >= lowered.size() && StartsWithNoCase(text, text.size() - lowered.size(), lowered);
}

// Words that make a page act wherever they stand: in a tag, a style sheet, a
// script or the text (a lab page that speaks of a refresh only loses its
// preparing).
constexpr std::array<std::string_view, 14> kActingWords = {
    // A processing instruction: an XML declaration, a style sheet of XSLT.
    "<?",
    // A refresh, and every other header a page may claim.
    "http-equiv",
    "refresh",
    // Script addresses, however their colon is spelled.
    "javascript",
    "vbscript",
    // Media that start by themselves. (A field that takes the focus only
    // shows its caret: the window proves the page's frame by its pixels, so
    // a blink neither starts nor moves the reaction clock.)
    "autoplay",
    // What moves by itself, and the events of its moves (a starting style
    // is where a transition begins).
    "animation",
    "keyframes",
    "transition",
    "starting-style",
    "marquee",
    "xml-stylesheet",
    // An XML entity may stand for any text, an animation or a script.
    "<!entity",
    // "<" in UTF-7.
    "+adw-",
};

// Elements that run code, hold a page of their own, change where addresses
// lead, or move by themselves (a progress bar without a value sweeps); a
// namespace prefix is no disguise.
bool IsActingElement(std::string_view name) {
    if (name.substr(0, 7) == "animate") return true;
    for (std::string_view acting : {"script", "iframe", "frame", "frameset", "fencedframe", "portal", "object", "embed",
                                    "applet", "base", "set", "discard", "handler", "listener", "bgsound", "progress"})
        if (name == acting) return true;
    return false;
}

// Charsets whose ASCII bytes are ASCII characters and that the browser never
// reads otherwise.
bool IsAsciiCompatibleCharset(std::string_view name) {
    for (std::string_view exact : {"utf-8", "utf8", "us-ascii", "ascii", "latin1", "latin-1"})
        if (name == exact) return true;
    for (std::string_view family : {"iso-8859-", "iso8859-", "iso_8859-", "windows-125", "cp125", "x-cp125"})
        if (name.size() > family.size() && name.substr(0, family.size()) == family) return true;
    return false;
}

// ---- The text as the browser reads it ----
//
// Qt WebEngine takes a text through up to three decodings: an attribute
// value, the text and an SVG style have their character references decoded
// ("da&Tab;ta&colon;", "anim&#97;tion"), a style sheet its CSS escapes
// ("data\:", "data\3a "), and URL parsing drops every tab and line end
// ("da<tab>ta:") and the blanks and controls in front. The text is read
// through these stages wherever it stands, once with its references decoded
// (an attribute, a style attribute, an SVG style) and once without (a style
// element or sheet), and what acts is looked for in each reading: "data:",
// the acting words, an import or a url() that a decoding spelled. Each stage
// takes one character at a time and keeps at most a word's length back, so
// the readings cost no further pass over the bytes.

// A character a stage hands on: an ASCII one as itself, any other as this.
constexpr int kOtherChar = 0x80;

// Which decoding made a character (none: it stood so in the bytes).
constexpr unsigned kFromReference = 1;
constexpr unsigned kFromEscape = 2;

// One stage of a reading: takes the characters of the stage before it.
class CharSink {
public:
    virtual ~CharSink() = default;
    virtual void Put(int c, unsigned made) = 0;
    virtual void End() {}
};

// Hands each character to two stages.
class Tee : public CharSink {
public:
    Tee(CharSink& first, CharSink& second) : m_first(first), m_second(second) {}
    void Put(int c, unsigned made) override {
        m_first.Put(c, made);
        m_second.Put(c, made);
    }
    void End() override {
        m_first.End();
        m_second.End();
    }

private:
    CharSink& m_first;
    CharSink& m_second;
};

int AsAddressChar(std::uint32_t code) { return code > 0 && code < 0x80 ? static_cast<int>(code) : kOtherChar; }

// The last stage: tabs and line ends dropped as URL parsing drops them, and
// "data:" found where an address begins: at the start of a value (after
// "=", a quote, "(" or "," of a srcset), blanks and controls aside. A
// "data:" in a sentence is no address.
class DataAddressFinder : public CharSink {
public:
    bool Found() const { return m_found; }

    void Put(int c, unsigned) override {
        if (c == '\t' || c == '\n' || c == '\r') return;
        static constexpr std::string_view kData = "data:";
        const int lower = c < 0x80 ? ToLowerAscii(static_cast<char>(c)) : c;
        if (lower == kData[m_matched]) {
            if (m_matched == 0) m_before = m_last;
            if (++m_matched == kData.size()) {
                m_found = m_found || BeginsAddress(m_before);
                m_matched = 0;
            }
        } else if (lower == 'd') {
            m_before = m_last;
            m_matched = 1;
        } else {
            m_matched = 0;
        }
        if (c > ' ') m_last = c;
    }

private:
    static bool BeginsAddress(int before) {
        return before == kNothing || before == '"' || before == '\'' || before == '=' || before == '(' || before == ',';
    }

    static constexpr int kNothing = -1;
    size_t m_matched = 0;
    int m_last = kNothing;
    int m_before = kNothing;
    bool m_found = false;
};

// CSS escapes: a backslash and up to six hexadecimal digits (and one blank
// after them) stand for that code, a backslash and a line end for nothing,
// a backslash and any other character for it.
class CssUnescaper : public CharSink {
public:
    explicit CssUnescaper(CharSink& next) : m_next(next) {}

    void Put(int c, unsigned made) override {
        switch (m_state) {
            case State::Text:
                if (c == '\\') {
                    m_state = State::Backslash;
                    m_made = made | kFromEscape;
                } else {
                    m_next.Put(c, made);
                }
                return;
            case State::Backslash:
                if (c == '\n' || c == '\f') {
                    m_state = State::Text;
                } else if (c == '\r') {
                    m_state = State::AfterReturn;
                } else if (HexValue(c) >= 0) {
                    m_code = static_cast<std::uint32_t>(HexValue(c));
                    m_digits = 1;
                    m_state = State::Hex;
                } else {
                    m_state = State::Text;
                    m_next.Put(c, m_made | made);
                }
                return;
            case State::Hex:
                if (HexValue(c) >= 0 && m_digits < 6) {
                    m_code = m_code * 16 + static_cast<std::uint32_t>(HexValue(c));
                    ++m_digits;
                    return;
                }
                m_next.Put(AsAddressChar(m_code), m_made);
                if (c == '\r') {
                    m_state = State::AfterReturn;
                } else {
                    m_state = State::Text;
                    if (c != ' ' && c != '\t' && c != '\n' && c != '\f') Put(c, made);
                }
                return;
            case State::AfterReturn:
                m_state = State::Text;
                if (c != '\n') Put(c, made);
                return;
        }
    }

    void End() override {
        if (m_state == State::Hex) m_next.Put(AsAddressChar(m_code), m_made);
        m_state = State::Text;
        m_next.End();
    }

private:
    enum class State { Text, Backslash, Hex, AfterReturn };
    CharSink& m_next;
    State m_state = State::Text;
    std::uint32_t m_code = 0;
    int m_digits = 0;
    unsigned m_made = 0;
};

// The named references whose character is ASCII: every other one stands for
// a character outside ASCII, which no address's scheme holds. Names are
// compared without case, and a name is taken with or without its ";":
// decoding more than the browser does only finds more addresses.
struct NamedReference {
    std::string_view name;
    char c;
};
constexpr NamedReference kAsciiReferences[] = {
    {"tab", '\t'},
    {"newline", '\n'},
    {"excl", '!'},
    {"quot", '"'},
    {"num", '#'},
    {"dollar", '$'},
    {"percnt", '%'},
    {"amp", '&'},
    {"apos", '\''},
    {"lpar", '('},
    {"rpar", ')'},
    {"ast", '*'},
    {"midast", '*'},
    {"plus", '+'},
    {"comma", ','},
    {"period", '.'},
    {"sol", '/'},
    {"colon", ':'},
    {"semi", ';'},
    {"lt", '<'},
    {"nvlt", '<'},
    {"equals", '='},
    {"bne", '='},
    {"gt", '>'},
    {"nvgt", '>'},
    {"quest", '?'},
    {"commat", '@'},
    {"lbrack", '['},
    {"lsqb", '['},
    {"bsol", '\\'},
    {"rbrack", ']'},
    {"rsqb", ']'},
    {"hat", '^'},
    {"lowbar", '_'},
    {"underbar", '_'},
    {"grave", '`'},
    {"diacriticalgrave", '`'},
    {"lbrace", '{'},
    {"lcub", '{'},
    {"verbar", '|'},
    {"vert", '|'},
    {"verticalline", '|'},
    {"rbrace", '}'},
    {"rcub", '}'},
};

// Character references: "&#" and decimal digits, "&#x" and hexadecimal
// ones, "&" and a name; an "&" that begins none stays as it stands.
class ReferenceDecoder {
public:
    explicit ReferenceDecoder(CharSink& next) : m_next(next) {}

    void Put(char byte) {
        const int c = static_cast<unsigned char>(byte);
        switch (m_state) {
            case State::Text:
                if (c == '&')
                    m_state = State::Amp;
                else
                    m_next.Put(c, 0);
                return;
            case State::Amp:
                if (c == '#') {
                    m_state = State::Hash;
                } else if (IsAsciiAlnum(byte)) {
                    m_name[0] = ToLowerAscii(byte);
                    m_length = 1;
                    m_state = State::Name;
                } else {
                    Literal("&");
                    Put(byte);
                }
                return;
            case State::Hash:
                m_code = 0;
                if (c == 'x' || c == 'X') {
                    m_hex = true;
                    m_state = State::NumberStart;
                } else if (c >= '0' && c <= '9') {
                    m_hex = false;
                    m_state = State::Number;
                    Put(byte);
                } else {
                    Literal("&#");
                    Put(byte);
                }
                return;
            case State::NumberStart:
                if (HexValue(c) >= 0) {
                    m_state = State::Number;
                    Put(byte);
                } else {
                    Literal("&#x");
                    Put(byte);
                }
                return;
            case State::Number: {
                const int digit = m_hex ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
                if (digit >= 0) {
                    // Past the last code point every value is the same one.
                    m_code = std::min<std::uint32_t>(m_code * (m_hex ? 16 : 10) + static_cast<std::uint32_t>(digit),
                                                     0x110000);
                    return;
                }
                m_state = State::Text;
                m_next.Put(AsAddressChar(m_code), kFromReference);
                if (c != ';') Put(byte);
                return;
            }
            case State::Name:
                if (IsAsciiAlnum(byte) && m_length < sizeof m_name) {
                    m_name[m_length++] = ToLowerAscii(byte);
                    return;
                }
                if (!EndName(c == ';')) Put(byte);
                return;
        }
    }

    void End() {
        switch (m_state) {
            case State::Amp:
                Literal("&");
                break;
            case State::Hash:
                Literal("&#");
                break;
            case State::NumberStart:
                Literal("&#x");
                break;
            case State::Number:
                m_next.Put(AsAddressChar(m_code), kFromReference);
                break;
            case State::Name:
                EndName(false);
                break;
            case State::Text:
                break;
        }
        m_state = State::Text;
        m_next.End();
    }

private:
    enum class State { Text, Amp, Hash, NumberStart, Number, Name };

    void Literal(std::string_view text) {
        m_state = State::Text;
        for (char c : text) m_next.Put(static_cast<unsigned char>(c), 0);
    }

    // The longest name of the table that the letters and digits read begin
    // with stands for its character, the rest for themselves. A ";" right
    // after the whole name belongs to it: true when it was taken.
    bool EndName(bool semicolon) {
        const std::string_view read(m_name, m_length);
        size_t best = 0;
        char decoded = 0;
        for (const NamedReference& reference : kAsciiReferences)
            if (reference.name.size() > best && read.substr(0, reference.name.size()) == reference.name) {
                best = reference.name.size();
                decoded = reference.c;
            }
        m_state = State::Text;
        if (best == 0)
            m_next.Put('&', 0);
        else
            m_next.Put(static_cast<unsigned char>(decoded), kFromReference);
        for (char c : read.substr(best)) m_next.Put(static_cast<unsigned char>(c), 0);
        return best > 0 && best == read.size() && semicolon;
    }

    CharSink& m_next;
    State m_state = State::Text;
    std::uint32_t m_code = 0;
    bool m_hex = false;
    char m_name[20] = {};
    size_t m_length = 0;
};

// CSS that loads a file: spelled by a decoding, it would be a name the
// reading of what a page loads (PlainLoads) never finds.
constexpr std::array<std::string_view, 4> kLoadingWords = {"url(", "@import", "image-set(", "cross-fade("};

// What acts in one reading of the text: an acting word wherever it stands
// (a decoding never makes markup, so "<?" and the like are looked for in the
// bytes alone), CSS that loads a file where a decoding spelled it, and, in
// the reading through references, a letter spelled by a CSS escape.
class WordFinder : public CharSink {
public:
    explicit WordFinder(bool escapedLetters) : m_escapedLetters(escapedLetters) {}

    std::string_view Cause() const { return m_cause; }

    void Put(int c, unsigned made) override {
        if (!m_cause.empty()) return;
        const char lowered = c < 0x80 ? ToLowerAscii(static_cast<char>(c)) : '\x80';
        m_chars[m_at] = lowered;
        m_made[m_at] = made;
        m_at = (m_at + 1) % kKept;
        if (m_count < kKept) ++m_count;
        if (m_escapedLetters && (made & kFromEscape) && IsAsciiLetter(lowered)) {
            m_cause = "CSS escape of a letter";
            return;
        }
        for (std::string_view word : kActingWords) {
            if (word[0] == '<' || word[0] == '+') continue;
            if (Ends(word, nullptr)) {
                m_cause = word;
                return;
            }
        }
        for (std::string_view word : kLoadingWords) {
            unsigned spelled = 0;
            if (Ends(word, &spelled) && spelled != 0) {
                m_cause = "CSS that loads, spelled by a reference or an escape";
                return;
            }
        }
    }

private:
    // The characters kept end with the word; made: what made them.
    bool Ends(std::string_view word, unsigned* made) const {
        if (word.back() != m_chars[(m_at + kKept - 1) % kKept] || word.size() > m_count) return false;
        unsigned all = 0;
        for (size_t k = 0; k < word.size(); ++k) {
            const size_t i = (m_at + kKept - word.size() + k) % kKept;
            if (m_chars[i] != word[k]) return false;
            all |= m_made[i];
        }
        if (made) *made = all;
        return true;
    }

    // At least the longest word.
    static constexpr size_t kKept = 16;
    bool m_escapedLetters = false;
    char m_chars[kKept] = {};
    unsigned m_made[kKept] = {};
    size_t m_at = 0;
    size_t m_count = 0;
    std::string_view m_cause;
};

class Reader {
public:
    // loaded: a text a page loads, which may open with an XML declaration.
    Reader(std::string_view text, bool loaded) : m_text(text), m_loaded(loaded) {}

    PlainPage Read() {
        PlainPage result;
        result.cause = Acting();
        result.plain = result.cause.empty();
        result.steps = m_steps;
        return result;
    }

private:
    char At(size_t i) {
        ++m_steps;
        return m_text[i];
    }

    std::string_view Acting() {
        const size_t n = m_text.size();
        bool inTag = false;
        char quote = 0;
        // In a tag, where an attribute's value may begin: only there does a
        // quote open one ("a=b'c" is a value with a quote in it).
        bool valueStarts = false;
        size_t start = 0;
        if (m_loaded) {
            const std::optional<size_t> after = AfterXmlDeclaration();
            if (!after) return "charset";
            start = *after;
        }
        for (size_t i = start; i < n; ++i) {
            const char c = At(i);
            // A NUL is a UTF-16 or UTF-32 page, or bytes the browser may read
            // in another way; an escape byte switches ISO-2022 sets, and may
            // join what it splits.
            if (c == '\0') return "NUL byte";
            if (c == '\x1b') return "escape byte";
            for (std::string_view word : kActingWords)
                if (ToLowerAscii(c) == word[0] && StartsWithNoCase(m_text, i, word)) return word;
            if (c == '<') {
                if (ActingElementAt(i + 1)) return "acting element";
                // A "<" in a quoted value of a tag is text of that value.
                if (i + 1 < n && !(inTag && quote != 0)) {
                    const char next = m_text[i + 1];
                    if (IsAsciiLetter(next) || next == '/' || next == '!') {
                        inTag = true;
                        quote = 0;
                        valueStarts = false;
                    }
                }
            } else if (inTag) {
                if (quote != 0) {
                    if (c == quote) quote = 0;
                } else if (valueStarts && (c == '"' || c == '\'')) {
                    quote = c;
                } else if (c == '>') {
                    inTag = false;
                }
                if (c == '&' && i + 1 < n && m_text[i + 1] == '#') return "character reference in a tag";
                valueStarts = quote == 0 && (c == '=' || (valueStarts && IsHtmlSpace(c)));
            }
            // A style sheet spells a letter as an escape ("anim\61tion"), so
            // no word can be looked for behind one.
            if (c == '\\' && EscapedLetter(i + 1)) return "CSS escape of a letter";
            // What a data: address holds (a style sheet, an SVG, a moving
            // picture), maybe in base64, is not read here.
            m_references.Put(c);
            m_escapesAlone.Put(static_cast<unsigned char>(c), 0);
            if (const std::string_view decoded = ActingInReadings(); !decoded.empty()) return decoded;
            if (ToLowerAscii(c) == 'o' && (i == 0 || !IsAsciiAlnum(m_text[i - 1])) && Handler(i)) return "on...=";
            if (ToLowerAscii(c) == 'c' && StartsWithNoCase(m_text, i, "charset") && !CharsetAt(i + 7)) return "charset";
        }
        m_references.End();
        m_escapesAlone.End();
        return ActingInReadings();
    }

    // What the readings of the text through its decodings found.
    std::string_view ActingInReadings() const {
        if (m_withReferences.Found() || m_withoutReferences.Found()) return "data: address";
        for (const WordFinder* words : {&m_wordsAfterReferences, &m_wordsAfterAll, &m_wordsAfterEscapes})
            if (!words->Cause().empty()) return words->Cause();
        return {};
    }

    // An SVG picture or another XML file opens with a declaration, which
    // names at most its encoding: where the text after it begins (0 without
    // one, or with one too long to be a declaration alone, whose "<?" then
    // acts); none when it names an encoding that does not keep ASCII.
    std::optional<size_t> AfterXmlDeclaration() {
        constexpr size_t kLongest = 256;
        size_t open = 0;
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF") open = 3;
        if (!StartsWithNoCase(m_text, open, "<?xml") || open + 5 >= m_text.size() || !IsHtmlSpace(m_text[open + 5]))
            return 0;
        const std::string_view head = m_text.substr(open, kLongest);
        const size_t close = head.find("?>");
        if (close == std::string_view::npos) return 0;
        m_steps += close + 2;
        for (size_t i = 0; i + 8 <= close; ++i)
            if (StartsWithNoCase(head, i, "encoding") && !CharsetAt(open + i + 8)) return std::nullopt;
        return open + close + 2;
    }

    // The name after a "<", lowered, without its namespace prefix. A name
    // longer than any element's is read no further and taken as acting (its
    // end may hide a prefixed one).
    bool ActingElementAt(size_t at) {
        size_t length = 0;
        for (size_t i = at; i < m_text.size() && i - at <= sizeof m_buffer && IsNameChar(At(i)); ++i) {
            if (i - at == sizeof m_buffer) return true;
            const char c = ToLowerAscii(m_text[i]);
            if (c == ':')
                length = 0;
            else
                m_buffer[length++] = c;
        }
        return IsActingElement(std::string_view(m_buffer, length));
    }

    // "on", letters, blanks, "=": an event handler, in whatever tag, after
    // whatever quote or slash.
    bool Handler(size_t at) {
        if (at + 1 >= m_text.size() || ToLowerAscii(At(at + 1)) != 'n') return false;
        size_t i = at + 2;
        while (i < m_text.size() && IsAsciiLetter(At(i))) ++i;
        if (i == at + 2) return false;
        while (i < m_text.size() && IsHtmlSpace(At(i))) ++i;
        return i < m_text.size() && At(i) == '=';
    }

    // The character a CSS escape after a backslash stands for is an ASCII
    // letter: up to six hexadecimal digits give its code, any other
    // character stands for itself.
    bool EscapedLetter(size_t at) {
        if (at >= m_text.size()) return false;
        unsigned code = 0;
        size_t i = at;
        for (; i < m_text.size() && i - at < 6; ++i) {
            const char c = ToLowerAscii(At(i));
            if (c >= '0' && c <= '9')
                code = code * 16 + static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code = code * 16 + static_cast<unsigned>(c - 'a' + 10);
            else
                break;
        }
        if (i == at) return IsAsciiLetter(m_text[at]);
        return code < 0x80 && IsAsciiLetter(static_cast<char>(code));
    }

    // The charset named after "charset" (as an attribute, in a content type
    // or a style sheet) is one whose ASCII bytes stay ASCII; a "charset" that
    // names nothing declares nothing.
    bool CharsetAt(size_t at) {
        size_t i = at;
        while (i < m_text.size() && IsHtmlSpace(At(i))) ++i;
        if (i < m_text.size() && m_text[i] == '=') ++i;
        while (i < m_text.size() && IsHtmlSpace(At(i))) ++i;
        if (i < m_text.size() && (m_text[i] == '"' || m_text[i] == '\'')) ++i;
        // A name longer than any charset's is none of the known ones, and is
        // read no further (a run of "charset" must not be read again from
        // each of its words).
        size_t end = i;
        while (end < m_text.size() && IsNameChar(At(end))) {
            if (end - i == sizeof m_buffer) return false;
            m_buffer[end - i] = ToLowerAscii(m_text[end]);
            ++end;
        }
        if (end == i) return true;
        return IsAsciiCompatibleCharset(std::string_view(m_buffer, end - i));
    }

    std::string_view m_text;
    bool m_loaded = false;
    size_t m_steps = 0;
    char m_buffer[32] = {};
    // The readings of the text through its decodings (see CharSink): its
    // references decoded, then its CSS escapes; its CSS escapes alone.
    DataAddressFinder m_withReferences;
    WordFinder m_wordsAfterAll{true};
    Tee m_afterAll{m_wordsAfterAll, m_withReferences};
    CssUnescaper m_escapesAfterReferences{m_afterAll};
    WordFinder m_wordsAfterReferences{false};
    Tee m_afterReferences{m_wordsAfterReferences, m_escapesAfterReferences};
    ReferenceDecoder m_references{m_afterReferences};
    DataAddressFinder m_withoutReferences;
    WordFinder m_wordsAfterEscapes{false};
    Tee m_afterEscapes{m_wordsAfterEscapes, m_withoutReferences};
    CssUnescaper m_escapesAlone{m_afterEscapes};
};

}  // namespace

PlainPage PlainPage::ReadText(std::string_view text) { return Reader(text, false).Read(); }

PlainPage PlainPage::ReadLoadedText(std::string_view text) { return Reader(text, true).Read(); }

PlainPage PlainPage::Read(std::string_view fileName, std::string_view bytes) {
    PlainPage result;
    // Only a page the browser reads as HTML: another name may be read as
    // XML (with its style sheets) or as something else.
    if (!EndsWithNoCase(fileName, ".htm") && !EndsWithNoCase(fileName, ".html")) {
        result.cause = "not an .htm or .html file";
        return result;
    }
    if (bytes.size() > MAX_BYTES) {
        result.cause = "size";
        return result;
    }
    // A UTF-16 mark (UTF-32's begins the same, or has NULs).
    if (bytes.size() >= 2 &&
        ((bytes[0] == '\xfe' && bytes[1] == '\xff') || (bytes[0] == '\xff' && bytes[1] == '\xfe'))) {
        result.cause = "UTF-16 or UTF-32 byte-order mark";
        return result;
    }
    return ReadText(bytes);
}
