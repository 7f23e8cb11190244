#pragma once
// Whether a page's text is plain: nothing in it can act before the subject
// sees it. Only a plain page is prepared behind the page shown; any other
// loads at its time, so a wrong guess here costs speed, never a line or a
// wrong page. What the page loads (its style sheets, its pictures) is judged
// apart, by PlainLoads, with these same rules for every text it loads.
//
// The reading errs towards "acts". It reads the bytes as plain text, without
// case, and looks for what may act anywhere in them, not only in the tags a
// parser would find: quoting, comments and a stray ">" hide nothing. A page is
// plain only when it is an .htm or .html file of at most MAX_BYTES in an
// encoding whose ASCII bytes are the characters the browser reads (no
// UTF-16/32 byte-order mark, no NUL, no escape byte, no declared charset but
// the ASCII-compatible ones), with no processing instruction and none of:
// script, event handler (on...=), frame, object, embed, applet, base,
// refresh or any http-equiv, autoplay, animation, transition or a starting
// style, marquee, a progress bar (without a value it sweeps), SVG animation,
// an XML entity, a script address, a character reference inside a tag (a
// refresh spelled with one; only "=" and blanks before a quote open a quoted
// value, as the browser reads a tag), a CSS escape of a letter (an animation
// spelled "anim\61tion") or a data: address (a style sheet or picture whose
// content is not read here). These words, the escapes of letters, and the
// CSS that loads a file (url(), @import) when a decoding spelled it, are
// looked for on the text as the browser decodes it too: character
// references decoded (numeric, hexadecimal, and the named ones that give
// ASCII: "anim&#97;tion" in an SVG style, "transi&bsol;74ion"), CSS escapes
// of any character ("@starting\-style"), or both. A reference never makes
// markup, so "&lt;?" stays text. A data: address is found however the
// browser's parsers would make it one: character references decoded
// ("da&Tab;ta&colon;"), CSS escapes of any character ("data\:", "data\3a "),
// and the tabs and line ends that URL parsing drops; "data:" in a sentence is
// no address. A field with autofocus
// stays plain: its caret blinks, but nothing else moves. Each byte is looked
// at a bounded number of times: the reading is linear in the page's size.
#include <cstddef>
#include <string_view>

struct PlainPage {
    // A page larger than this is never judged plain (nor read whole by the
    // engine to judge it); nor is a text it loads.
    static constexpr std::size_t MAX_BYTES = std::size_t{1} << 20;

    bool plain = false;
    // What made the page act ("script", "on...=", "size", ...); empty when plain.
    std::string_view cause;
    // The bytes looked at, counted each time: at most a small multiple of the
    // page's size.
    std::size_t steps = 0;

    // A page file: its name (only its extension counts) and its bytes.
    static PlainPage Read(std::string_view fileName, std::string_view bytes);
    // A text alone, as a body written ahead: what may act in it, whatever its
    // size and name.
    static PlainPage ReadText(std::string_view text);
    // A text a page loads (a style sheet, an SVG picture): as ReadText, but it
    // may open with an XML declaration whose encoding keeps ASCII.
    static PlainPage ReadLoadedText(std::string_view text);
};
