#pragma once
// The texts the web-page runner reads from and writes into its pages, as pure
// functions so that every rule is tested without a browser: the command a
// "COMMAND::" link or form sends, the snippets of the runner's own pages, and
// the edits that trial commands make to a page's body.
//
// A body is the browser's own serialisation of the page (UTF-8, lower-case tag
// names, quoted attributes in any order), never the file as written: the
// edits below find their marks in that form.
#include <optional>
#include <string>
#include <string_view>

namespace pagetext {

// The prefix of every address that names a command instead of a page.
constexpr std::string_view COMMAND_PREFIX = "COMMAND::";

// The command of an address that begins with "command::" (in any case): the
// rest of the address in upper case, with the escapes that browsers put on
// characters an author writes literally ("%3C", "%3E", "%20", "%7B", "%7D",
// "%22", "%7C", "%5C", "%5E", "%60") decoded, every other escape kept. A form
// post adds a blank and its raw body in angle brackets. None for any other
// address (the browser goes there as usual).
std::optional<std::string> CommandFromLink(std::string_view address, std::string_view postData);

// The runner's own page snippets. align 1 centres, 0 does not.
std::string MakeTag(const std::string& tag, const std::string& text, int align);
std::string MakeTitle(const std::string& text, int align);
std::string MakeParagraph(const std::string& text, int align);
std::string MakeLink(const std::string& address, const std::string& text);

// Every occurrence of what (case-sensitive, not empty) replaced by with; later
// matches are searched after the inserted text. Returns the count.
int ReplaceAll(std::string& body, const std::string& what, const std::string& with);

// Every closing anchor tag, in any case, becomes "</A>".
void NormaliseClosingAnchors(std::string& body);

enum class MarkResult { Inserted, NoMark, NoClosingTag };

// SHOW_MARK on one parameter: after each hidden anchor whose name is exactly
// "MARKHIDDEN::" + param (the name ends in a quote or at the tag's ">"), the
// value goes right after the next "</A>". Closing tags must have been
// normalised first. NoMark: no such anchor; NoClosingTag: an anchor without a
// closing tag after it (what came before it was inserted, the rest is left).
MarkResult InsertAtMarks(std::string& body, const std::string& param, const std::string& value);

// SHOW_NEXT_TRIAL_MARK: the first anchor whose name attribute is exactly
// `link` gets that attribute renamed HREF, so the inert anchor becomes a link.
// False when no anchor carries such a name; the body is then unchanged.
bool NameToHref(std::string& body, const std::string& link);

// The command text of a posted form, "POST_RESPONSES <a=1&b=2>", rewritten as
// parameters: "POST_RESPONSES <a 1><b 2>" (every "&" becomes "><", every "="
// a blank). Nothing is decoded: "+" and "%xx" stay as posted.
std::string PostToParams(const std::string& text);

}  // namespace pagetext
