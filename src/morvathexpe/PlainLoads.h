#pragma once
// Whether a page, with everything it loads, can move before the subject sees
// it: the judge of a page to be prepared behind the page shown. Prepared
// there, the browser loads the page's style sheets and pictures at once, and
// an animation they hold (a sheet's key frames, a GIF's frames) runs out of
// sight: the subject would see it already advanced. A page is plain only when
// its own text is (PlainPage) and so is everything it names, judged before it
// is prepared; a wrong "acts" costs speed only.
//
// What a text names is found anywhere in it, as PlainPage reads it: every
// url() of CSS (backgrounds, list images, cursors, border images, fonts,
// masks), every @import, and the value of every attribute that loads or
// links (src, srcset, href, poster, background, imagesrcset, lowsrc,
// dynsrc, icon, manifest, codebase, archive; xlink:href as href), in any tag
// (img, picture/source, input type=image, link, video, SVG image, use,
// feImage...). An image-set() or cross-fade(), whose strings are addresses
// too, an @import or url() whose address cannot be read, and an attribute
// value without its end act.
//
// An address is resolved as the browser resolves it against the file that
// names it (the page, or a style sheet in its own folder): its query and
// fragment dropped, its %-escapes decoded, "." and ".." applied; a file
// address of this machine is taken as its path. Nothing is loaded for an
// empty address, a fragment of the same document or a command. An address
// of another scheme (data:, http: ...) or host acts, and so does one the
// browser and this reading could take for two files: with a character
// reference, a backslash, a tab or line end, a broken or NUL or slash
// escape, or bytes outside ASCII that are not UTF-8.
//
// Each file is read only as a regular file of the page folders (PageFileRule,
// on the path it resolves to) and judged by its bytes (FileMotion): a still
// picture, a font or a sound is plain; an animated picture acts; a text (a
// style sheet, an SVG picture, another page) is read by a page's rules
// (PlainPage::ReadLoadedText) and what it names is judged in turn, against
// its own folder, each file once. A file of the folders that is not there
// shows nothing that moves (a template's picture named by a placeholder that
// its trial fills in, when the page written ahead is judged again). A file
// that cannot be read (outside the folders, not a regular file, larger than
// its bound) or judged (another format, a broken picture) acts. So does a page that names more
// than MAX_FILES files, more than MAX_TOTAL_BYTES of them, or texts nested
// deeper than MAX_DEPTH: it loads at its time. Every file and text is read in
// a bounded number of passes: the judging is linear in what it reads.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class PageFileRule;

struct PlainLoads {
    // At most this many files read for one page.
    static constexpr std::size_t MAX_FILES = 64;
    // At most this many bytes in one file (a text: PlainPage::MAX_BYTES)...
    static constexpr std::size_t MAX_FILE_BYTES = std::size_t{16} << 20;
    // ...and in all the files of one page.
    static constexpr std::size_t MAX_TOTAL_BYTES = std::size_t{64} << 20;
    // A page (0) names a sheet (1) that imports a sheet (2)...
    static constexpr int MAX_DEPTH = 8;

    bool plain = false;
    // What acts, and in which file; empty when plain.
    std::string cause;
    // The files read.
    std::size_t files = 0;
    // The bytes looked at, in the page and the files it loads.
    std::size_t steps = 0;

    // A page file at its path, with its bytes: its text (PlainPage::Read)
    // and everything it loads.
    static PlainLoads Judge(const PageFileRule& rule, const std::string& pagePath, std::string_view bytes);
    // A body written into the page at pagePath: its text (PlainPage::ReadText)
    // and everything it loads.
    static PlainLoads JudgeText(const PageFileRule& rule, const std::string& pagePath, std::string_view text);

    // What a text names: each address as written, in order; `unread` says
    // what was found that cannot be read here (and acts).
    struct Named {
        std::vector<std::string_view> addresses;
        std::string_view unread;
        std::size_t steps = 0;
    };
    static Named NamedIn(std::string_view text);

    // Where an address written in a file of `folder` (an absolute path) leads.
    struct Target {
        enum class Kind { Path, Nothing, Acts };
        Kind kind = Kind::Acts;
        // Path: the file's absolute path, "." and ".." applied, links not
        // followed.
        std::string path;
        // Acts: why.
        std::string_view cause;
    };
    static Target Resolve(const std::string& folder, std::string_view address);
};
