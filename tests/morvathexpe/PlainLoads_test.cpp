// What a page loads, judged before the page is prepared behind the page
// shown: each kind of file a page names, from where it is named, how its
// address leads to a file, and the bounds that make a page load at its time.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PageFileRule.h"
#include "PictureBytes.h"
#include "PlainLoads.h"
#include "PlainPage.h"
#include "TestSupport.h"

namespace {

using namespace picturebytes;
namespace fs = std::filesystem;

// An experiment's page folders (its script's and its stimuli) in a fresh
// folder, and one beside them that is not theirs. "{root}" in a page
// stands for the fresh folder.
class Folders {
public:
    // The three folders are siblings in a fresh temporary folder. Judge's rule lists only
    // "scripts" and "stimuli", so a file in "outside" stands for one beyond the experiment's
    // folders.
    Folders() {
        for (const char* folder : {"scripts", "stimuli", "outside"}) fs::create_directory(dir.path() / folder);
    }
    std::string Path(const std::string& relative) const { return (dir.path() / relative).string(); }
    void Write(const std::string& relative, const std::string& bytes) const {
        // Parents are made first, so a row can write "stimuli/css/img/b.gif" without naming its
        // folders. For folders that already exist this changes nothing.
        fs::create_directories(fs::path(Path(relative)).parent_path());
        testsupport::WriteAll(Path(relative), bytes);
    }
    // The page stimuli/page.htm, judged with what it loads.
    PlainLoads Judge(std::string page) const {
        for (size_t at; (at = page.find("{root}")) != std::string::npos;) page.replace(at, 6, dir.path().string());
        // The page is also written as a file at the path the judge is given. Relative addresses
        // start from its folder, and a sheet that names "page.htm" back finds it there.
        Write("stimuli/page.htm", page);
        // The judge gets the allowed folders, the page's path and its text. It returns whether
        // anything loaded can move, the cause if so, and counts of files read and steps taken.
        return PlainLoads::Judge(PageFileRule({Path("scripts"), Path("stimuli")}), Path("stimuli/page.htm"), page);
    }

    // Each Folders owns its own fresh folder, so every row of the tables below starts with no
    // files from another row.
    testsupport::TempDir dir;
};

struct File {
    std::string path;  // under the fresh folder
    std::string bytes;
};

// A file of `size` bytes that begins as `head` and holds no data beyond it.
void Sparse(const Folders& folders, const std::string& path, const std::string& head, std::uintmax_t size) {
    // resize_file extends the head with bytes that read as zero. A file can so be made at exactly
    // a size bound, such as MAX_FILE_BYTES, from a header a few bytes long.
    folders.Write(path, head);
    fs::resize_file(folders.Path(path), size);
}

// Each row writes its files, runs its make hook, and judges the page. Pictures are judged by their
// bytes, not their names: an animated GIF named .png is moving. A missing picture inside the
// folders is plain, but one outside them is not. A symbolic link is judged by its target. A video,
// a remote address or an image-set is not plain, and a linked page is judged as a text.
TEST(PlainLoads, APageIsPlainOnlyWhenNothingItLoadsMoves) {
    const std::string still = Gif(1);
    // Three images with the loop extension, against one image for the still GIF.
    const std::string moving = Gif(3, true);
    // The same linking page serves the three @import chains, which differ only in what their last
    // sheet holds.
    const std::string chain = "<link rel=\"stylesheet\" href=\"first.css\">";
    struct Case {
        const char* what;
        std::vector<File> files;
        std::string page;
        bool plain;
        // Runs after the files are written, for what bytes alone cannot set up: symbolic links, a
        // folder in a picture's place, or sparse files at the size bounds.
        std::function<void(const Folders&)> make = nullptr;
    } cases[] = {
        // Pictures, by their bytes.
        {"a still GIF", {{"stimuli/a.gif", still}}, "<img src=\"a.gif\">", true},
        {"an animated GIF", {{"stimuli/a.gif", moving}}, "<img src=\"a.gif\">", false},
        {"a PNG", {{"stimuli/a.png", Png()}}, "<img src=\"a.png\">", true},
        {"an APNG", {{"stimuli/a.png", Png(true)}}, "<img src=\"a.png\">", false},
        {"a WebP", {{"stimuli/a.webp", WebP(WebPKind::Simple)}}, "<img src=\"a.webp\">", true},
        {"a WebP with its extended header",
         {{"stimuli/a.webp", WebP(WebPKind::Extended)}},
         "<img src=\"a.webp\">",
         true},
        {"an animated WebP", {{"stimuli/a.webp", WebP(WebPKind::Animated)}}, "<img src=\"a.webp\">", false},
        {"an AVIF", {{"stimuli/a.avif", AvifStill()}}, "<img src=\"a.avif\">", true},
        {"an AVIF image sequence", {{"stimuli/a.avif", AvifSequence()}}, "<img src=\"a.avif\">", false},
        {"a JPEG and a BMP",
         {{"stimuli/a.jpg", Jpeg()}, {"stimuli/b.bmp", Bmp()}},
         "<img src=\"a.jpg\"><img src=\"b.bmp\">",
         true},
        {"an animated GIF named .png", {{"stimuli/a.png", moving}}, "<img src=\"a.png\">", false},
        // Style sheets, by a page's rules, and what they load from their own
        // folder.
        {"a style sheet without animation",
         {{"stimuli/look.css", "body { background: #808080; color: white }"}},
         "<link rel=\"stylesheet\" href=\"look.css\">",
         true},
        {"a style sheet with an animation",
         {{"stimuli/look.css", "@keyframes fade { from { opacity: 0 } } p { animation: fade 500ms }"}},
         "<link rel=\"stylesheet\" href=\"look.css\">",
         false},
        {"a style sheet with an animation spelled with an escape",
         {{"stimuli/look.css", "p { anim\\61tion: x 1s }"}},
         "<link rel=\"stylesheet\" href=\"look.css\">",
         false},
        {"a style sheet with a data: picture",
         {{"stimuli/look.css", "p { background: url(data\\:image/gif;base64,R0lGODlh) }"}},
         "<link rel=\"stylesheet\" href=\"look.css\">",
         false},
        {"a sheet's still background, found from the sheet's folder",
         {{"stimuli/css/look.css", "body { background: url(img/b.gif) }"},
          {"stimuli/css/img/b.gif", still},
          {"stimuli/img/b.gif", moving}},
         "<link rel=stylesheet href=css/look.css>",
         true},
        {"a sheet's moving background, found from the sheet's folder",
         {{"stimuli/css/look.css", "body { background: url(img/b.gif) }"},
          {"stimuli/css/img/b.gif", moving},
          {"stimuli/img/b.gif", still}},
         "<link rel=stylesheet href=css/look.css>",
         false},
        {"an @import chain to a still picture",
         {{"stimuli/first.css", "@import \"deep/second.css\";"},
          {"stimuli/deep/second.css", "@import url('third.css') screen; p { color: red }"},
          {"stimuli/deep/third.css", "body { background: url(../bg.png) }"},
          {"stimuli/bg.png", Png()}},
         chain,
         true},
        {"an @import chain to an APNG",
         {{"stimuli/first.css", "@import \"deep/second.css\";"},
          {"stimuli/deep/second.css", "@import url('third.css') screen; p { color: red }"},
          {"stimuli/deep/third.css", "body { background: url(../bg.png) }"},
          {"stimuli/bg.png", Png(true)}},
         chain,
         false},
        {"an @import chain to an animation",
         {{"stimuli/first.css", "@import \"deep/second.css\";"},
          {"stimuli/deep/second.css", "@import url('third.css');"},
          {"stimuli/deep/third.css", "p { transition: color 2s }"}},
         chain,
         false},
        // SVG pictures, by a page's rules.
        {"an SVG picture",
         {{"stimuli/s.svg",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "width=\"9\" height=\"9\"><rect width=\"9\" height=\"9\" fill=\"red\"/></svg>"}},
         "<img src=\"s.svg\">",
         true},
        {"an SVG picture that animates",
         {{"stimuli/s.svg", "<svg><circle r=\"5\"><animate attributeName=\"r\" to=\"9\" dur=\"1s\"/></circle></svg>"}},
         "<img src=\"s.svg\">",
         false},
        {"an SVG picture with a style that animates",
         {{"stimuli/s.svg", "<svg><style>rect { animation: x 1s }</style><rect/></svg>"}},
         "<div style=\"background: url(s.svg)\">x</div>",
         false},
        {"an SVG picture whose style spells its animation with references",
         {{"stimuli/s.svg",
           "<svg xmlns=\"http://www.w3.org/2000/svg\"><style>rect{anim&#97;tion:f 1s}"
           "@key&#102;rames f{from{opacity:0}}</style><rect width=\"9\" height=\"9\"/></svg>"}},
         "<img src=\"s.svg\">",
         false},
        {"an SVG picture that scripts",
         {{"stimuli/s.svg", "<svg onload=\"go()\"><rect/></svg>"}},
         "<img src=\"s.svg\">",
         false},
        {"an SVG use of a moving sprite",
         {{"stimuli/sprites.svg", "<svg><set attributeName=\"x\" to=\"1\"/></svg>"}},
         "<svg><use href=\"sprites.svg#dot\"/></svg>",
         false},
        {"an SVG image and a filter's picture",
         {{"stimuli/a.png", Png()}, {"stimuli/b.gif", still}},
         "<svg><image xlink:href=\"a.png\"/><filter><feImage href=\"b.gif\"/></filter></svg>",
         true},
        // Every place that names a picture.
        {"a moving picture in a srcset",
         {{"stimuli/a.webp", WebP(WebPKind::Simple)},
          {"stimuli/b.webp", WebP(WebPKind::Animated)},
          {"stimuli/a.png", Png()}},
         "<picture><source srcset=\"a.webp 1x, b.webp 2x\"><img src=\"a.png\"></picture>",
         false},
        {"a moving image button", {{"stimuli/go.gif", moving}}, "<input type=\"image\" src=\"go.gif\">", false},
        {"a cursor, a list image and a border image",
         {{"stimuli/c.cur", Icon()}, {"stimuli/dot.png", Png()}, {"stimuli/frame.gif", still}},
         "<style>body { cursor: url(c.cur), auto } ul { list-style-image: url(dot.png) } "
         "div { border-image: url(\"frame.gif\") 30 }</style>",
         true},
        {"a moving border image",
         {{"stimuli/c.cur", Icon()}, {"stimuli/dot.png", Png()}, {"stimuli/frame.gif", moving}},
         "<style>body { cursor: url(c.cur), auto } ul { list-style-image: url(dot.png) } "
         "div { border-image: url(\"frame.gif\") 30 }</style>",
         false},
        {"a moving body background",
         {{"stimuli/bg.gif", moving}},
         "<body background=\"bg.gif\"><p>x</p></body>",
         false},
        {"a moving video poster", {{"stimuli/p.gif", moving}}, "<video poster=\"p.gif\"></video>", false},
        // Fonts and sounds do not move; a video is not judged.
        {"a font and a sound",
         {{"stimuli/f.woff2", Woff2()}, {"stimuli/tone.wav", Wave()}},
         "<style>@font-face { font-family: F; src: url(f.woff2) format(\"woff2\") }</style>"
         "<audio src=\"tone.wav\" controls></audio>",
         true},
        {"a video",
         {{"stimuli/clip.webm", WebM()}, {"stimuli/p.jpg", Jpeg()}},
         "<video src=\"clip.webm\" poster=\"p.jpg\"></video>",
         false},
        // Where the file is, and whether it can be read.
        // A picture not there shows nothing that moves (a template's
        // placeholder that its trial fills in), unless outside the folders.
        {"a missing picture", {}, "<img src=\"gone.gif\">", true},
        {"a missing picture outside the folders", {}, "<img src=\"../outside/gone.gif\">", false},
        {"a picture outside the folders", {{"outside/a.gif", still}}, "<img src=\"../outside/a.gif\">", false},
        {"a link in the folders to a picture outside",
         {{"outside/a.gif", still}},
         "<img src=\"a.gif\">",
         false,
         [](const Folders& f) { fs::create_symlink(f.Path("outside/a.gif"), f.Path("stimuli/a.gif")); }},
        {"a link in the folders to a picture in them",
         {{"scripts/a.gif", still}},
         "<img src=\"a.gif\">",
         true,
         [](const Folders& f) { fs::create_symlink(f.Path("scripts/a.gif"), f.Path("stimuli/a.gif")); }},
        {"a folder named as a picture",
         {},
         "<img src=\"a.gif\">",
         false,
         [](const Folders& f) { fs::create_directory(f.Path("stimuli/a.gif")); }},
        {"a picture in the script's folder", {{"scripts/a.gif", still}}, "<img src=\"../scripts/a.gif\">", true},
        {"a picture by its file address",
         {{"scripts/a b.gif", still}},
         "<img src=\"file://{root}/scripts/a%20b.gif\">",
         true},
        {"a picture of the largest size judged",
         {},
         "<img src=\"big.jpg\">",
         true,
         [](const Folders& f) { Sparse(f, "stimuli/big.jpg", Jpeg(), PlainLoads::MAX_FILE_BYTES); }},
        {"a picture too large",
         {},
         "<img src=\"big.jpg\">",
         false,
         [](const Folders& f) { Sparse(f, "stimuli/big.jpg", Jpeg(), PlainLoads::MAX_FILE_BYTES + 1); }},
        {"a style sheet larger than a page",
         {{"stimuli/look.css", "p {}" + std::string(PlainPage::MAX_BYTES, ' ')}},
         "<link rel=\"stylesheet\" href=\"look.css\">",
         false},
        {"a picture named with escapes",
         {{"stimuli/my cat.gif", moving}, {"stimuli/my%20cat.gif", still}},
         "<img src=\"my%20cat.gif\">",
         false},
        {"a picture named with a query and a fragment",
         {{"stimuli/a.gif", moving}},
         "<img src=\"a.gif?v=2#x\">",
         false},
        // Addresses that load nothing, and those that act.
        {"commands, fragments and empty addresses",
         {},
         "<a href=\"COMMAND::NEXT_TRIAL\">n</a><a href=\"#top\">t</a><img src=\"\">"
         "<svg><rect fill=\"url(#g)\"/></svg><form action=\"COMMAND::POST_RESPONSES\"></form>",
         true},
        {"a remote picture", {}, "<img src=\"http://example.org/a.gif\">", false},
        {"a picture with a reference in its address", {{"stimuli/a&b.gif", still}}, "<img src=\"a&amp;b.gif\">", false},
        {"an image-set", {{"stimuli/a.png", Png()}}, "<div style=\"background: image-set('a.png' 1x)\">x</div>", false},
        // Another page is judged as a text too: a link is followed only by a
        // click, but what it leads to is judged all the same.
        {"a linked page",
         {{"stimuli/next.htm", "<p>Next</p><img src=\"a.gif\">"}, {"stimuli/a.gif", still}},
         "<a href=\"next.htm\">next</a>",
         true},
        {"a linked page with a moving picture",
         {{"stimuli/next.htm", "<p>Next</p><img src=\"a.gif\">"}, {"stimuli/a.gif", moving}},
         "<a href=\"next.htm\">next</a>",
         false},
    };
    // A fresh Folders per row, so a file written for one row cannot change another row's
    // judgement.
    for (const Case& c : cases) {
        Folders folders;
        for (const File& file : c.files) folders.Write(file.path, file.bytes);
        // The hook comes after the files: a symbolic link to "outside/a.gif" needs its target
        // already there.
        if (c.make) c.make(folders);
        const PlainLoads loads = folders.Judge(c.page);
        EXPECT_EQ(loads.plain, c.plain) << c.what << ": " << loads.cause;
        // The cause must be empty exactly when the page is plain: every refusal names why, and a
        // plain page gives no cause.
        EXPECT_EQ(loads.cause.empty(), c.plain) << c.what;
    }
}

// The example experiment's pages, as a lab writes them, stay plain with
// what they load.
TEST(PlainLoads, TheExamplePagesStayPlain) {
    // The macro is a string literal, so "/words" is joined to it at compile time. The rule allows
    // the example folder and its stimuli, as Judge's rule does for a sandbox.
    const std::string words = ZANDREL_EXAMPLES_DIR "/words";
    const PageFileRule rule({words, words + "/stimuli"});
    // Both the instruction page and the trial page are read whole from their files and judged with
    // their own paths.
    for (const std::string& page : {words + "/intro.htm", words + "/stimuli/word.htm"}) {
        const PlainLoads loads = PlainLoads::Judge(rule, page, testsupport::ReadAll(page));
        EXPECT_TRUE(loads.plain) << page << ": " << loads.cause;
    }
}

// A body written into a prepared page is judged as its file was: what the
// writes name, from the page's folder.
TEST(PlainLoads, AWrittenBodyIsJudgedWithWhatItNames) {
    // JudgeText judges a body as if it stood at the given path, without it being written there.
    // Only the pictures it names must exist.
    struct Case {
        const char* what;
        std::string body;
        bool plain;
    } cases[] = {
        {"a still picture written in", "<p>Is it a cat?</p><img src=\"still.gif\">", true},
        {"a moving picture written in", "<p>Is it a cat?</p><img src=\"moving.gif\">", false},
        {"a browser's serialisation of a command link", "<a href=\"COMMAND::PLAY_SOUND<tone.wav>\">Hear</a>", true},
        {"an animation written in", "<p style=\"animation: x 1s\">x</p>", false},
    };
    Folders folders;
    folders.Write("stimuli/still.gif", Gif(1));
    // Two images and no loop extension: the "moving.gif" row still expects not plain, so more than
    // one image is enough to count as moving.
    folders.Write("stimuli/moving.gif", Gif(2));
    const PageFileRule rule({folders.Path("scripts"), folders.Path("stimuli")});
    for (const Case& c : cases) {
        // "stimuli/page.htm" is never written in this test; the path only gives the folder that
        // relative names start from.
        const PlainLoads loads = PlainLoads::JudgeText(rule, folders.Path("stimuli/page.htm"), c.body);
        EXPECT_EQ(loads.plain, c.plain) << c.what << ": " << loads.cause;
    }
}

// NamedIn lists, in order, what src, srcset and imagesrcset in any case, href, xlink:href, poster,
// background, url() and @import name. Look-alikes such as data-src, xsrc, src-set, src:x and plain
// words are not taken. Commands and fragments are listed too; Resolve decides later that they load
// nothing. Text it cannot read sets unread to a reason, and in every such row no address is
// listed.
TEST(PlainLoads, EveryPlaceThatNamesAFileIsFound) {
    using Addresses = std::vector<std::string>;
    struct Case {
        const char* what;
        std::string text;
        Addresses addresses;
        // Empty when the whole text was read. Otherwise it holds a short reason such as
        // "image-set()" or "url() without its end".
        std::string unread = "";
    } cases[] = {
        {"a picture, its srcset and an attribute after them",
         "<img src=\"a.png\" SRCSET=\"b.png 1x,c.png 2x\" alt=x>",
         {"a.png", "b.png", "c.png"}},
        {"unquoted and spaced values",
         "<img src=a.png><img/src = 'b.png'><IMG\nSrc\t=\n\"c.png\">",
         {"a.png", "b.png", "c.png"}},
        {"SVG references",
         "<image xlink:href=\"a.png\"/><feImage href=\"f.svg#x\"/><use href=\"#dot\"/>",
         {"a.png", "f.svg#x", "#dot"}},
        {"a poster, a video, a background and a link",
         "<video poster=\"p.jpg\" src=\"v.webm\"></video><table background=\"t.gif\"><link href=\"s.css\">",
         {"p.jpg", "v.webm", "t.gif", "s.css"}},
        {"a preloaded srcset",
         "<link rel=\"preload\" as=\"image\" imagesrcset=\"a.png 1x, b.png 2x\">",
         {"a.png", "b.png"}},
        // As the browser reads one: a comma inside an address is part of it.
        {"a srcset's commas and descriptors",
         "<img srcset=\"a.png, b.png,c.png 2x, d.png (x,y) 3x ,e.png,,\">",
         {"a.png", "b.png,c.png", "d.png", "e.png"}},
        {"CSS addresses",
         "<div style=\"background:URL( 'a.png' )\">x</div><style>p{b:url(b.png) url( \"c d.png\" )}",
         {"a.png", "b.png", "c d.png"}},
        {"imports", "@import \"a.css\"; @import url(b.css); @import 'c.css' screen;", {"a.css", "b.css", "c.css"}},
        {"a command and a fragment",
         "<a href=\"COMMAND::NEXT_TRIAL\">n</a><rect fill=\"url(#g)\"/>",
         {"COMMAND::NEXT_TRIAL", "#g"}},
        {"other attributes and words",
         "<img data-src=\"a.png\" srcdoc=\"x\" xsrc=\"b.png\" src-set=\"c\" src:x=\"d\">"
         "<p>The src of it, a href, url (x)</p>",
         {}},
        {"an image-set", "p { background: -webkit-image-set(\"a.png\" 1x) }", {}, "image-set()"},
        {"a cross-fade", "p { background: cross-fade(url(a.png), url(b.png), 50%) }", {}, "cross-fade()"},
        {"a url() without its end", "p { background: url(a.png }", {}, "url() without its end"},
        {"a url() string without its end", "p { background: url(\"a.png\n) }", {}, "url() without its end"},
        {"a url() in a url()", "p { background: url(url(a.png)) }", {}, "url() without its end"},
        {"an @import of no address", "@import a.css;", {}, "@import of no address"},
        {"an attribute value without its end", "<img src=\"a.png>", {}, "an attribute value without its end"},
        {"an unquoted address with =", "<img src=a.png?v=2>", {}, "an unquoted address with \"=\""},
    };
    for (const Case& c : cases) {
        const PlainLoads::Named named = PlainLoads::NamedIn(c.text);
        // Copied into a vector so that the order of the addresses, not just the set, must match.
        EXPECT_EQ(Addresses(named.addresses.begin(), named.addresses.end()), c.addresses) << c.what;
        EXPECT_EQ(named.unread, c.unread) << c.what;
    }
}

TEST(PlainLoads, AnAddressLeadsWhereTheBrowserTakesIt) {
    using Kind = PlainLoads::Target::Kind;
    const std::string folder = "/lab/stimuli";
    struct Case {
        std::string address;
        Kind kind;
        // Empty for Nothing and Acts: only a Path has a file to name.
        std::string path = "";
    } cases[] = {
        {"a.png", Kind::Path, "/lab/stimuli/a.png"},
        {" \ta.png\x01 ", Kind::Path, "/lab/stimuli/a.png"},
        {"img/../b.png", Kind::Path, "/lab/stimuli/b.png"},
        {"./img/./c.png", Kind::Path, "/lab/stimuli/img/c.png"},
        {"../scripts/a.png", Kind::Path, "/lab/scripts/a.png"},
        {"/lab/x.png", Kind::Path, "/lab/x.png"},
        {"my%20cat.png", Kind::Path, "/lab/stimuli/my cat.png"},
        {"%2e%2e/a.png", Kind::Path, "/lab/a.png"},
        {"a.png?v=1#x", Kind::Path, "/lab/stimuli/a.png"},
        {"1a:b.png", Kind::Path, "/lab/stimuli/1a:b.png"},
        {"\xc3\xa9t\xc3\xa9.png", Kind::Path, "/lab/stimuli/\xc3\xa9t\xc3\xa9.png"},
        {"file:///lab/scripts/a.png", Kind::Path, "/lab/scripts/a.png"},
        {"FILE://localhost/lab/a%20b.png", Kind::Path, "/lab/a b.png"},
        {"", Kind::Nothing},
        {"   ", Kind::Nothing},
        {"#top", Kind::Nothing},
        {"?x=1", Kind::Nothing},
        {"COMMAND::NEXT_TRIAL", Kind::Nothing},
        {"command::show_template%3Cp.htm%3E", Kind::Nothing},
        {"COMMAND::{ID=2}PLAY_SOUND&lt;tone.wav&gt;", Kind::Nothing},
        {"&Tab;COMMAND::NEXT_TRIAL", Kind::Acts},
        {"http://example.org/a.png", Kind::Acts},
        {"HTTPS://example.org/a.png", Kind::Acts},
        {"data:image/gif;base64,R0lGODlh", Kind::Acts},
        {"blob:x", Kind::Acts},
        {"c:/pictures/a.png", Kind::Acts},
        {"//example.org/a.png", Kind::Acts},
        {"file://example.org/lab/a.png", Kind::Acts},
        {"file:a.png", Kind::Acts},
        {"a&amp;b.png", Kind::Acts},
        {"a\\b.png", Kind::Acts},
        {"a\tb.png", Kind::Acts},
        {"a\nb.png", Kind::Acts},
        {"a%zz.png", Kind::Acts},
        {"a%2Fb.png", Kind::Acts},
        {"a%00.png", Kind::Acts},
        {"a%2", Kind::Acts},
        {"\xe9t\xe9.png", Kind::Acts},
    };
    for (const Case& c : cases) {
        const PlainLoads::Target target = PlainLoads::Resolve(folder, c.address);
        // Kinds are compared as integers so that a failure prints them as numbers. The cause is
        // streamed to show why an address acts.
        EXPECT_EQ(static_cast<int>(target.kind), static_cast<int>(c.kind)) << c.address << ": " << target.cause;
        EXPECT_EQ(target.path, c.path) << c.address;
        // A cause is given exactly for Acts, the kind that makes the page load at its time.
        EXPECT_EQ(target.cause.empty(), c.kind != Kind::Acts) << c.address;
    }
}

// A page that names too much is loaded at its time: more files, more bytes
// or texts nested deeper than are judged. A file named twice, or a sheet
// that imports itself back, is read once.
TEST(PlainLoads, APageThatNamesTooMuchLoadsAtItsTime) {
    // Writes p0.gif up to p<count-1>.gif, each a still GIF, so only the count of files can make
    // the page not plain.
    const auto pictures = [](int count) {
        return [count](const Folders& f) {
            for (int i = 0; i < count; ++i) f.Write("stimuli/p" + std::to_string(i) + ".gif", Gif(1));
        };
    };
    const auto pictureTags = [](int count) {
        std::string page;
        for (int i = 0; i < count; ++i) page += "<img src=\"p" + std::to_string(i) + ".gif\">";
        return page;
    };
    // Each is a sparse JPEG of 15 << 20 = 15,728,640 bytes, so a few files reach the total-byte
    // bound without writing their bytes.
    const auto bigPictures = [](int count) {
        return [count](const Folders& f) {
            for (int i = 0; i < count; ++i) Sparse(f, "stimuli/b" + std::to_string(i) + ".jpg", Jpeg(), 15u << 20);
        };
    };
    const auto bigTags = [](int count) {
        std::string page;
        for (int i = 0; i < count; ++i) page += "<img src=\"b" + std::to_string(i) + ".jpg\">";
        return page;
    };
    // s1.css imports s2.css ... up to the last, which imports nothing.
    const auto sheets = [](int count) {
        return [count](const Folders& f) {
            for (int i = 1; i <= count; ++i)
                f.Write("stimuli/s" + std::to_string(i) + ".css",
                        i < count ? "@import \"s" + std::to_string(i + 1) + ".css\";" : "p { color: red }");
        };
    };
    const std::string firstSheet = "<link rel=\"stylesheet\" href=\"s1.css\">";
    const int files = static_cast<int>(PlainLoads::MAX_FILES);
    // Integer division: this many 15 MiB pictures fit in MAX_TOTAL_BYTES and one more does not. If
    // the bound were 64 MiB this would be 4 (60 MiB), and 5 pictures would make 75 MiB.
    const int totalPictures = static_cast<int>(PlainLoads::MAX_TOTAL_BYTES / (15u << 20));
    struct Case {
        const char* what;
        std::function<void(const Folders&)> make;
        std::string page;
        bool plain;
        std::size_t filesRead;
    } cases[] = {
        {"as many pictures as are judged", pictures(files), pictureTags(files), true, PlainLoads::MAX_FILES},
        {"one picture more", pictures(files + 1), pictureTags(files + 1), false, PlainLoads::MAX_FILES},
        {"as many bytes as are judged", bigPictures(totalPictures), bigTags(totalPictures), true,
         static_cast<std::size_t>(totalPictures)},
        {"one picture of bytes more", bigPictures(totalPictures + 1), bigTags(totalPictures + 1), false,
         static_cast<std::size_t>(totalPictures + 1)},
        {"sheets nested as deep as are judged", sheets(PlainLoads::MAX_DEPTH), firstSheet, true,
         static_cast<std::size_t>(PlainLoads::MAX_DEPTH)},
        {"one sheet deeper", sheets(PlainLoads::MAX_DEPTH + 1), firstSheet, false,
         static_cast<std::size_t>(PlainLoads::MAX_DEPTH + 1)},
        {"one picture named many times", pictures(1),
         [] {
             std::string page;
             for (int i = 0; i < 10'000; ++i) page += "<img src=\"p0.gif\"><img src=\"./p0.gif\">";
             return page;
         }(),
         true, 1},
        {"sheets that import each other",
         [](const Folders& f) {
             f.Write("stimuli/s1.css", "@import \"s2.css\";");
             f.Write("stimuli/s2.css", "@import \"s1.css\"; p { background: url(page.htm) }");
         },
         firstSheet, true, 2},
    };
    for (const Case& c : cases) {
        Folders folders;
        c.make(folders);
        // Every row is judged as a whole page. files is the count of distinct files read, checked
        // against each bound's row.
        const PlainLoads loads = folders.Judge(c.page);
        EXPECT_EQ(loads.plain, c.plain) << c.what << ": " << loads.cause;
        EXPECT_EQ(loads.files, c.filesRead) << c.what;
    }
}

// Each byte of the page and of what it loads is looked at a bounded number
// of times, whatever the text: the judge runs on the experiment thread while
// the subject answers.
TEST(PlainLoads, EveryTextIsReadInABoundedNumberOfPasses) {
    // 262,144 bytes per text. repeat adds whole units until it reaches at least n, so a text may
    // run a unit past n.
    constexpr size_t n = 262'144;
    auto repeat = [](const std::string& unit) {
        std::string text;
        while (text.size() < n) text += unit;
        return text;
    };
    // Each text repeats a value or address that opens and never properly ends, or a near-name, so
    // a scan that restarted after each failed match would look at the same bytes again and again.
    // The run of 'u' is one letter only.
    const std::vector<std::string> texts = {
        repeat("src=\""),      repeat("src='src=\""), repeat("url('"),         repeat("url(\"url('"),
        repeat(" href = "),    repeat("srcset=\"a,"), repeat("@import \""),    repeat("xlink:href=\"#a\" "),
        repeat("url(#a)"),     repeat("src=src="),    repeat("url(url("),      std::string(n, 'u'),
        repeat("<img src=#>"), repeat("a:a:a:"),      repeat("srcsetsrcset="), repeat("@import url(#a) "),
    };
    // Each byte: once by the pass, once in a name, once in a value of each
    // quote, once more in a value without one.
    for (const std::string& text : texts) {
        const PlainLoads::Named named = PlainLoads::NamedIn(text);
        // At n = 262,144 the bound is 1,572,864 steps, linear in the text; substr keeps the
        // failure message short.
        EXPECT_LE(named.steps, 6 * text.size()) << text.substr(0, 24);
    }
    Folders folders;
    folders.Write("stimuli/a.gif", Gif(1));
    std::string page;
    while (page.size() < PlainPage::MAX_BYTES - 100) page += "<img src=\"a.gif\" alt=\"a\">";
    const PlainLoads loads = folders.Judge(page);
    EXPECT_TRUE(loads.plain) << loads.cause;
    // The page names one file thousands of times; it must stay plain, and the whole judgement,
    // page scan and resolving its repeats included, must stay within 8 steps per page byte.
    EXPECT_LE(loads.steps, 8 * page.size());
}

}  // namespace
