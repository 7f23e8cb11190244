/*
 * Pure string functions for the web-page runner: decoding the command that a link or form sends,
 * building the runner's own HTML snippets, and editing a page body that the browser serialised.
 * CommandFromLink upper-cases the address before it checks the prefix and decodes escapes, so the
 * escape table needs only upper-case codes. InsertAtMarks looks only for "</A>", so
 * NormaliseClosingAnchors must run on the body first. NameToHref accepts a match only when it is
 * the value of the name attribute inside an anchor's start tag. The only shared state is the
 * constant escape table.
 */
#include "PageText.h"

#include <cctype>
#include <cstring>

#include "AsciiCase.h"

namespace pagetext {

namespace {

// The escapes a browser writes for characters it does not keep in an address.
char BrowserEscape(char high, char low) {
    // The codes are upper case because the address is upper-cased before lookup, so "%3c" also
    // decodes to '<'. Any pair not listed returns 0, and the caller then copies the escape as it
    // stands.
    static const struct {
        const char* code;
        char c;
    } kEscapes[] = {{"20", ' '}, {"22", '"'}, {"3C", '<'}, {"3E", '>'}, {"5C", '\\'},
                    {"5E", '^'}, {"60", '`'}, {"7B", '{'}, {"7C", '|'}, {"7D", '}'}};
    for (const auto& e : kEscapes) {
        if (e.code[0] == high && e.code[1] == low) return e.c;
    }
    return 0;
}

// Gives false instead of reading past the end when pos or pos plus the word's length exceeds the
// text.
bool StartsWithNoCase(std::string_view text, size_t pos, std::string_view word) {
    if (pos > text.size() || text.size() - pos < word.size()) return false;
    return platform::EqualsNoCase(text.substr(pos, word.size()), word);
}

}  // namespace

std::optional<std::string> CommandFromLink(std::string_view address, std::string_view postData) {
    std::string upper = platform::ToUpperAscii(std::string(address));
    if (upper.compare(0, COMMAND_PREFIX.size(), COMMAND_PREFIX) != 0) return std::nullopt;
    std::string command;
    command.reserve(upper.size());
    for (size_t i = COMMAND_PREFIX.size(); i < upper.size(); ++i) {
        // Index i + 2 must exist. A "%" with fewer than two characters after it is copied
        // literally. For example, "command::a%3Cb" gives "A<B".
        if (upper[i] == '%' && i + 2 < upper.size()) {
            char decoded = BrowserEscape(upper[i + 1], upper[i + 2]);
            if (decoded) {
                command += decoded;
                // Skips both code characters, and the loop's ++i then passes the "%".
                i += 2;
                continue;
            }
        }
        command += upper[i];
    }
    // The posted body is appended as it came, not upper-cased and not unescaped.
    if (!postData.empty()) {
        command += " <";
        command.append(postData.data(), postData.size());
        command += ">";
    }
    return command;
}

std::string MakeTag(const std::string& tag, const std::string& text, int align) {
    // Any align other than 1 leaves the attribute empty, which gives "<P >".
    const char* attribute = align == 1 ? "ALIGN=\"CENTER\"" : "";
    return "<" + tag + " " + attribute + "> " + text + " </" + tag + ">";
}

std::string MakeTitle(const std::string& text, int align) { return "<P></P>" + MakeTag("H1", text, align) + "<P></P>"; }

std::string MakeParagraph(const std::string& text, int align) {
    return "<P></P>" + MakeTag("P", text, align) + "<P></P>";
}

std::string MakeLink(const std::string& address, const std::string& text) {
    return "<A HREF=\"" + address + "\">" + text + "</A>";
}

int ReplaceAll(std::string& body, const std::string& what, const std::string& with) {
    if (what.empty()) return 0;
    int count = 0;
    size_t pos = 0;
    while ((pos = body.find(what, pos)) != std::string::npos) {
        body.replace(pos, what.size(), with);
        // Searching resumes after the inserted text, so a replacement that contains `what` is not
        // matched again. Replacing "a" with "aa" in "aa" gives "aaaa" with a count of 2.
        pos += with.size();
        ++count;
    }
    return count;
}

void NormaliseClosingAnchors(std::string& body) {
    // The replacement has the same length, so positions stay valid, and the next search starts
    // past this tag.
    for (size_t pos = body.find("</"); pos != std::string::npos; pos = body.find("</", pos + 2)) {
        if (StartsWithNoCase(body, pos, "</a>")) body.replace(pos, 4, "</A>");
    }
}

MarkResult InsertAtMarks(std::string& body, const std::string& param, const std::string& value) {
    const std::string mark = "MARKHIDDEN::" + param;
    bool found = false;
    size_t pos = body.find(mark);
    while (pos != std::string::npos) {
        size_t after = pos + mark.size();
        // The name must end here: a quote closing the attribute, or the tag's
        // end for an unquoted one; a longer name is another mark.
        bool ends = after < body.size() && (body[after] == '>' || body[after] == '"' || body[after] == '\'');
        if (!ends) {
            pos = body.find(mark, pos + 1);
            continue;
        }
        found = true;
        size_t tagEnd = body.find('>', after);
        if (tagEnd == std::string::npos) return MarkResult::NoClosingTag;
        size_t closing = body.find("</A>", tagEnd);
        if (closing == std::string::npos) return MarkResult::NoClosingTag;
        size_t insertAt = closing + 4;
        body.insert(insertAt, value);
        // Searching resumes after the inserted value, so a value that contains the mark is not
        // marked again.
        pos = body.find(mark, insertAt + value.size());
    }
    return found ? MarkResult::Inserted : MarkResult::NoMark;
}

bool NameToHref(std::string& body, const std::string& link) {
    if (link.empty()) return false;
    for (size_t pos = body.find(link); pos != std::string::npos; pos = body.find(link, pos + 1)) {
        // The value must be the link exactly: closed by its quote or the tag.
        size_t after = pos + link.size();
        if (after >= body.size()) break;
        char end = body[after];
        if (end != '"' && end != '\'' && end != '>' && !platform::IsHtmlSpace(end)) continue;
        // Inside a start tag: its "<" comes after any ">" before the value.
        size_t open = body.rfind('<', pos);
        if (open == std::string::npos) continue;
        size_t close = body.find('>', open);
        if (close != std::string::npos && close < pos) continue;
        // ... of an anchor.
        if (!(StartsWithNoCase(body, open, "<a") && open + 2 < body.size() && platform::IsHtmlSpace(body[open + 2])))
            continue;
        // ... as the value of its name attribute.
        size_t equals = pos;
        // For ` name="x"`, equals moves back from the x to the quote. The character before must be
        // '=', and "name=" is 5 characters, so name lands on 'n'.
        if (equals > 0 && (body[equals - 1] == '"' || body[equals - 1] == '\'')) --equals;
        if (equals < 5 || body[equals - 1] != '=') continue;
        size_t name = equals - 5;
        if (!StartsWithNoCase(body, name, "name") || name == 0 || !platform::IsHtmlSpace(body[name - 1])) continue;
        // For a value closed by a quote, the opening quote at body[equals] must match it.
        if (end != '>' && !platform::IsHtmlSpace(end) && body[equals] != end) continue;
        body.replace(name, 4, "HREF");
        return true;
    }
    return false;
}

std::string PostToParams(const std::string& text) {
    std::string t = text;
    ReplaceAll(t, "&", "><");
    ReplaceAll(t, "=", " ");
    return t;
}

}  // namespace pagetext
