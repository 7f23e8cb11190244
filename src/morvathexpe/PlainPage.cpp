#include "PlainPage.h"

#include <array>

#include "AsciiCase.h"

namespace {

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
constexpr std::array<std::string_view, 12> kActingWords = {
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
    // What moves by itself, and the events of its moves.
    "animation",
    "keyframes",
    "transition",
    "marquee",
    "xml-stylesheet",
    // "<" in UTF-7.
    "+adw-",
};

// Elements that run code, hold a page of their own, change where addresses
// lead, or move by themselves; a namespace prefix is no disguise.
bool IsActingElement(std::string_view name) {
    if (name.substr(0, 7) == "animate") return true;
    for (std::string_view acting : {"script", "iframe", "frame", "frameset", "fencedframe", "portal", "object", "embed",
                                    "applet", "base", "set", "discard", "handler", "listener", "bgsound"})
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

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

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
        for (size_t i = 0; i < n; ++i) {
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
                    }
                }
            } else if (inTag) {
                if (quote == 0 && (c == '"' || c == '\''))
                    quote = c;
                else if (c == quote)
                    quote = 0;
                else if (quote == 0 && c == '>')
                    inTag = false;
                else if (c == '&' && i + 1 < n && m_text[i + 1] == '#')
                    return "character reference in a tag";
            }
            // A style sheet spells a letter as an escape ("anim\61tion"), so
            // no word can be looked for behind one.
            if (c == '\\' && EscapedLetter(i + 1)) return "CSS escape of a letter";
            // What a data: address holds (a style sheet, an SVG, a moving
            // picture), maybe in base64, is not read here.
            if (ToLowerAscii(c) == 'd' && StartsWithNoCase(m_text, i, "data") && DataAddressAt(i))
                return "data: address";
            if (ToLowerAscii(c) == 'o' && (i == 0 || !IsAsciiAlnum(m_text[i - 1])) && Handler(i)) return "on...=";
            if (ToLowerAscii(c) == 'c' && StartsWithNoCase(m_text, i, "charset") && !CharsetAt(i + 7)) return "charset";
        }
        return {};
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

    // "data" at `at` begins an address: a colon follows (or a reference that
    // may spell one), and before it, blanks aside, the text, a quote, "=",
    // "(" or "," (a value, a url(), a srcset). A "data:" in a sentence is
    // no address.
    bool DataAddressAt(size_t at) {
        const size_t after = at + 4;
        if (after >= m_text.size() || (At(after) != ':' && m_text[after] != '&')) return false;
        size_t i = at;
        while (i > 0 && IsHtmlSpace(At(i - 1))) --i;
        if (i == 0) return true;
        const char before = m_text[i - 1];
        return before == '"' || before == '\'' || before == '=' || before == '(' || before == ',';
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
    size_t m_steps = 0;
    char m_buffer[32] = {};
};

}  // namespace

PlainPage PlainPage::ReadText(std::string_view text) { return Reader(text).Read(); }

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
