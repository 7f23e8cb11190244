// Which page files are plain enough to be prepared behind the page shown: the
// pages that acted unseen when a reader of tags judged them plain, the pages
// a lab writes, which stay plain, and texts that would make a reader slow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlainPage.h"
#include "TestSupport.h"

namespace {

using namespace std::string_literals;

// Each row must come back not plain and with a cause. The rows cover markup that acts only once it
// is parsed, encodings in which ASCII bytes mean something else, files of other kinds than HTML
// pages, and a page past the size bound.
TEST(PlainPage, EveryPageThatMayActBeforeItIsSeenActs) {
    // One row per page: a label for messages, the file name handed to Read, and the page's bytes.
    struct Case {
        // Streamed after each failed expectation, so a failure names its row rather than a
        // position in the array.
        const char* what;
        // The name is judged with the bytes. "an XHTML file" holds only "<p>x</p>", markup the
        // lab-pages test accepts as p.htm, and it must still be rejected for its .xhtml name.
        std::string name;
        // A std::string rather than a char pointer, because several rows hold NUL bytes. The "s"
        // literals keep every byte, where a plain C string would stop at the first NUL, and the
        // UTF-16 and NUL-byte rows would then test a shorter text.
        std::string bytes;
    } cases[] = {
        {"a > in a quoted value before a handler", "p.htm", R"h(<img src=x alt=">" onerror="go()">)h"},
        {"the same on a div with an animation", "p.htm", R"h(<div title=">" style="animation: spin 1s">x</div>)h"},
        {"the same before an SVG animation", "p.htm",
         R"h(<svg><rect title=">" width="9" height="9"><animate attributeName="x" to="9" dur="1s"/></rect></svg>)h"},
        {"a handler right after a quote", "p.htm", R"h(<img src=x alt="x"onerror="go()">)h"},
        {"a handler right after a slash", "p.htm", R"h(<img src=x/onerror=go()>)h"},
        {"a handler in capitals, blanks before its =", "p.htm", "<BODY\nONLOAD\t = \"go()\">"},
        {"a handler in a comment", "p.htm", R"h(<!-- <body onload="go()"> -->)h"},
        {"a refresh spelled with a character reference", "p.htm",
         R"h(<meta http-equiv="&#114;efresh" content="1; url=page2.htm">)h"},
        {"a refresh with its content first", "p.htm", R"h(<meta content="1; url=page2.htm" http-equiv="refresh">)h"},
        {"any http-equiv", "p.htm", R"h(<meta http-equiv="Content-Type" content="text/html; charset=utf-8">)h"},
        {"a character reference inside a tag", "p.htm", R"h(<a title="x" rel="&#110;ext">x</a>)h"},
        {"a UTF-16 page with its mark", "p.htm", "\xff\xfe<\0p\0>\0x\0<\0/\0p\0>\0"s},
        {"a UTF-16 page, big end first", "p.htm", "\xfe\xff\0<\0p\0>"s},
        {"a UTF-16 page without its mark", "p.htm", "<\0p\0>\0"s},
        {"ISO-2022-JP whose escapes split <script>", "p.htm",
         "<meta charset=\"iso-2022-jp\"><p>\x1b$B$3$s\x1b(B</p><scr\x1b(Bipt>go()</scr\x1b(Bipt>"},
        {"the same undeclared", "p.htm", "<p>\x1b$B$3$s\x1b(B</p><scr\x1b(Bipt>go()</scr\x1b(Bipt>"},
        {"a UTF-7 page", "p.htm", "<meta charset=\"utf-7\"><p>+ADw-script+AD4-go()+ADw-/script+AD4-</p>"},
        {"UTF-7 undeclared", "p.htm", "<p>+ADw-script+AD4-go()+ADw-/script+AD4-</p>"},
        {"a charset that is not ASCII's", "p.htm", "<meta charset='UTF-16'><p>x</p>"},
        {"a charset in a content type", "p.htm", "<meta name=x content=\"text/html; charset=ISO-2022-KR\">"},
        {"a charset named by a long name", "p.htm", "<meta charset=" + std::string(40, 'a') + ">"},
        {"XML with an XSLT style sheet", "p.xml",
         R"h(<?xml version="1.0"?><?xml-stylesheet type="text/xsl" href="s.xsl"?><page>x</page>)h"},
        {"the same named .htm", "p.htm", R"h(<?xml-stylesheet type="text/xsl" href="s.xsl"?><page>x</page>)h"},
        {"an XML declaration", "p.html", R"h(<?xml version="1.0" encoding="utf-8"?><html><body>x</body></html>)h"},
        {"XHTML with a prefixed script", "p.html",
         R"h(<x:html xmlns:x="http://www.w3.org/1999/xhtml"><x:body><x:script>go()</x:script></x:body></x:html>)h"},
        {"an XHTML file", "p.xhtml", "<p>x</p>"},
        {"a page of another kind", "p.svg", "<svg><rect width='9' height='9'/></svg>"},
        {"a 12 MB page", "p.htm", "<p>" + std::string(12 << 20, 'x') + "</p>"},
        {"a div with an animation", "p.htm", R"h(<div style="animation-name: blink">x</div>)h"},
        {"key frames in a style sheet", "p.htm", "<style>@KEYFRAMES spin { to { color: red } }</style>"},
        {"a transition", "p.htm", "<style>p { transition: color 2s }</style>"},
        {"an SVG animation", "p.htm",
         R"h(<svg><circle r="5"><animate attributeName="r" to="9" dur="1s"/></circle></svg>)h"},
        {"an SVG set", "p.htm", R"h(<svg><rect><set attributeName="fill" to="red" begin="1s"/></rect></svg>)h"},
        {"a script", "p.htm", "<SCRIPT src=\"timer.js\"></SCRIPT>"},
        {"a script in a comment", "p.htm", "<!-- <script>go()</script> -->"},
        {"a script in a quoted value", "p.htm", "<p title='<script>go()</script>'>x</p>"},
        {"a script address", "p.htm", R"h(<a href="JavaScript:go()">x</a>)h"},
        {"a frame", "p.htm", R"h(<iframe src="other.htm"></iframe>)h"},
        {"a frame set", "p.htm", R"h(<frameset><frame src="a.htm"></frameset>)h"},
        {"an object", "p.htm", R"h(<object data="clip.swf"></object>)h"},
        {"an embed", "p.htm", R"h(<embed src="clip.swf">)h"},
        {"an applet", "p.htm", R"h(<applet code="A.class"></applet>)h"},
        {"a base", "p.htm", R"h(<base href="file:///etc/"><a href="passwd">x</a>)h"},
        {"media that play by themselves", "p.htm", R"h(<audio src="tone.wav" autoplay></audio>)h"},
        {"a marquee", "p.htm", "<marquee>x</marquee>"},
        {"a progress bar that sweeps", "p.htm", "<progress></progress>"},
        {"an XML entity", "p.htm", "<!DOCTYPE html [<!ENTITY a \"&#60;script&#62;\">]><p>&a;</p>"},
        {"a NUL byte", "p.htm", "<p>x\0</p>"s},
        {"a name too long to be read", "p.htm", "<" + std::string(60, 'a') + ":script>go()</x:script>"},
        // Qt WebEngine runs what a style sheet spells with escapes, and
        // whatever a data: address holds.
        {"an animation spelled with a CSS escape", "p.htm", R"h(<style>p { anim\61tion: spin 1s }</style>)h"},
        {"an escape of six digits and its blank", "p.htm", R"h(<div style="\000074 ransition: color 2s">x</div>)h"},
        {"a letter escaped as itself", "p.htm", R"h(<style>p { a\nimation-name: spin }</style>)h"},
        {"key frames with an escaped letter", "p.htm", R"h(<style>@\6B eyframes spin { to { color: red } }</style>)h"},
        {"a data: style sheet", "p.htm",
         R"h(<link rel="stylesheet" href="data:text/css;base64,cCB7IGFuaW1hdGlvbjogc3BpbiAxcyB9">)h"},
        {"an imported data: style sheet", "p.htm",
         R"h(<style>@import url( "DATA:text/css;base64,cCB7IGFuaW1hdGlvbjogc3BpbiAxcyB9" );</style>)h"},
        {"a data: SVG picture", "p.htm", R"h(<img src='data:image/svg+xml;base64,PHN2Zz48YW5pbWF0ZS8+PC9zdmc+'>)h"},
        {"a data: SVG as a background", "p.htm",
         R"h(<div style="background: url(data:image/svg+xml;base64,PHN2Zz48YW5pbWF0ZS8+PC9zdmc+)">x</div>)h"},
        {"a data: address unquoted", "p.htm", "<img src=data:image/gif;base64,R0lGODlh>"},
        {"a data: address whose colon is a reference", "p.htm",
         R"h(<img src="data&colon;image/svg+xml;base64,PHN2Zz48L3N2Zz4=">)h"},
        {"a data: picture in a srcset", "p.htm",
         R"h(<img src="a.png" srcset="a.png 1x,data:image/gif;base64,R0lGODlh 2x">)h"},
        // The browser decodes character references in text, in attribute
        // values and in an SVG style: what acts is judged on the text as
        // it reads it, and a quote in an unquoted value opens nothing.
        {"an animation and key frames spelled with references in an SVG style", "p.htm",
         "<svg><style>p{anim&#97;tion:f 3s}@key&#102;rames f{from{opacity:0}}</style></svg><p>w</p>"},
        {"an animation spelled with a hexadecimal reference", "p.htm",
         "<svg><style>p { anim&#x61;tion: f 3s }</style></svg><p>w</p>"},
        {"a backslash spelled as a reference before a letter's code", "p.htm",
         R"h(<p style="transi&bsol;74ion:opacity 3s">w</p>)h"},
        {"quotes in unquoted values before a reference", "p.htm",
         R"h(<p a=b'c d='>' style="transi&#116;ion:opacity 3s">w</p>)h"},
        {"the same before a picture named with a reference", "p.htm",
         R"h(<p a=b'c d='>' style="background:u&#114;l(moving.gif)">w</p>)h"},
        {"a picture named through a url() spelled with a reference", "p.htm",
         "<svg><style>p { background: u&#114;l(moving.gif) }</style></svg><p>w</p>"},
        {"an import spelled with a reference", "p.htm", "<svg><style>@imp&#111;rt \"look.css\";</style></svg>"},
        {"a starting style", "p.htm", "<style>@starting-style { p { opacity: 0 } }</style><p>w</p>"},
        {"a starting style with an escaped hyphen", "p.htm",
         R"h(<style>@starting\-style { p { opacity: 0 } }</style><p>w</p>)h"},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it. The 12 MB row
    // is 12 << 20 = 12,582,912 bytes of x inside seven bytes of tags.
    for (const Case& c : cases) {
        const PlainPage page = PlainPage::Read(c.name, c.bytes);
        EXPECT_FALSE(page.plain) << c.what;
        // A rejection must also say why. An empty cause fails the row even when plain is false, so
        // each rule that rejects this set has to fill it in.
        EXPECT_FALSE(page.cause.empty()) << c.what;
    }
}

// Qt WebEngine takes each of these for a data: address and runs what it
// holds: the browser's HTML and URL parsers, and its CSS escapes, all make
// "data:" of them. The first seven are the spellings a reader of "data"
// followed by a colon let through.
TEST(PlainPage, EverySpellingOfADataAddressActs) {
    // The type and payload shared by the style-sheet rows. They put "data", or a spelling of it,
    // with its colon in front of this, so only the spelling of the address differs between them.
    const std::string sheet = "text/css;base64,cCB7IGFuaW1hdGlvbjogc3BpbiAxcyB9";
    struct Case {
        const char* what;
        // Every row is read as p.htm, so these bytes alone decide.
        std::string bytes;
    } cases[] = {
        {"a colon escaped as itself", "<div style=\"background: url(data\\:image/svg+xml;base64,PHN2Zy8+)\">x</div>"},
        {"a colon escaped by its code", "<style>p { background: url(data\\3a image/svg+xml;base64,PHN2Zy8+) }</style>"},
        {"an import with an escaped colon", "<style>@import \"data\\:" + sheet + "\";</style>"},
        {"a named tab inside the word", "<link rel=\"stylesheet\" href=\"da&Tab;ta:" + sheet + "\">"},
        {"a raw tab inside the word", "<link rel=\"stylesheet\" href=\"da\tta:" + sheet + "\">"},
        {"a named line feed inside the word", "<img src=\"dat&NewLine;a:image/gif;base64,R0lGODlh\">"},
        {"a raw line feed inside the word", "<img src=\"d\nata:image/gif;base64,R0lGODlh\">"},
        {"a raw carriage return before the colon", "<img src=\"data\r:image/gif;base64,R0lGODlh\">"},
        {"a colon escaped by six digits",
         "<style>p { background: url(data\\00003A image/gif;base64,R0lGODlh) }</style>"},
        {"an escape ended by CR LF", "<style>p { background: url(\"data\\3a\r\nimage/gif;base64,R0lGODlh\") }</style>"},
        {"a CSS string continued past a form feed",
         "<style>p { background: url(\"da\\\fta:image/gif;base64,R0lGODlh\") }</style>"},
        {"an escape ended by a tab", "<style>@import \"data\\3a\t" + sheet + "\";</style>"},
        {"an escape of a tab inside the word", "<style>@import \"da\\9 ta:" + sheet + "\";</style>"},
        {"a backslash spelled as a reference, then a code",
         "<div style=\"background: url(data&bsol;3a image/gif;base64,R0lGODlh)\">x</div>"},
        {"a quote spelled as a reference before it",
         "<div style=\"background: url(&quot;data:image/gif;base64,R0lGODlh&quot;)\">x</div>"},
        {"a reference without its semicolon", "<img src=\"da&Tabta:image/gif;base64,R0lGODlh\">"},
        {"tabs and controls before the address", "<img src=\"&Tab;\x01 data:image/gif;base64,R0lGODlh\">"},
        {"capitals and an escape", "<style>@import \"DATA\\3A " + sheet + "\";</style>"},
        {"a srcset candidate", "<img src=\"a.png\" srcset=\"a.png 1x, da&NewLine;ta:image/gif;base64,R0lGODlh 2x\">"},
        {"an SVG picture's address", "<svg><image href=\"da&Tab;ta:image/gif;base64,R0lGODlh\"/></svg>"},
        {"the text ending on its escape", "<style>@import \"data\\3a"},
    };
    for (const Case& c : cases) {
        const PlainPage page = PlainPage::Read("p.htm", c.bytes);
        EXPECT_FALSE(page.plain) << c.what;
        // Any rejection is not enough: the cause must be exactly "data: address", so a row caught
        // by another rule fails here even though plain is false. The last row ends on "\3a" with
        // nothing after it, and still must be caught by this rule.
        EXPECT_EQ(page.cause, std::string_view("data: address")) << c.what;
    }
}

// Pages from the example folder and hand-written templates must all come back plain, with command
// links, forms, comments, charsets that keep ASCII, references, and words such as "on" and "data"
// in text. The same test also pins the size bound from both sides.
TEST(PlainPage, ThePagesALabWritesStayPlain) {
    // The macro is joined to "/words" as adjacent string literals, so it must expand to a string
    // literal. Both example pages are read from under this folder.
    const std::string words = ZANDREL_EXAMPLES_DIR "/words";
    struct Case {
        const char* what;
        // "Trial.HTML" is passed here, so a name in capitals is expected to count as a page.
        std::string name;
        // Read from files at run time for the first two rows, written inline for the rest.
        std::string bytes;
    } cases[] = {
        {"the example's instructions", "intro.htm", testsupport::ReadAll(words + "/intro.htm")},
        {"the example's word page", "word.htm", testsupport::ReadAll(words + "/stimuli/word.htm")},
        {"a template with command links and a form", "Trial.HTML",
         "<!DOCTYPE html>\r\n<html><head><meta charset=\"windows-1252\"><title>Essai</title>\r\n"
         "<style>p { color: #333; font-family: sans-serif } .button { padding: 4px }</style></head>\r\n"
         "<body><!-- the word comes here -->\r\n<h1>WORD</h1><p>R\xe9ponse : cliquez sur le bouton.</p>\r\n"
         "<form action=\"COMMAND::POST_RESPONSES\" method=\"post\">\r\n"
         "<input type=\"radio\" name=\"answer\" value=\"yes\"> Yes <input type=\"radio\" name=\"answer\" "
         "value=\"no\"> No\r\n<select name=\"how\"><option>sure</option><option>unsure</option></select>\r\n"
         "<input type=\"submit\" value=\"Send\"><input type=\"image\" name=\"go\" src=\"go.png\"></form>\r\n"
         "<p><a href=\"COMMAND::{ID=2}PLAY_SOUND&lt;tone.wav&gt;\">Listen</a> "
         "<a href=\"command::show_template%3Cpage2.htm%3E\">More</a></p>\r\n"
         "<p>You: <a name=\"MARKHIDDEN::$RESPONSE1\"></a>. <a name=\"COMMAND::NEXT_TRIAL\" "
         "class=\"button\">Next</a></p>\r\n<img src=\"cat.png\" alt=\"A cat on a mat\" width=\"200\">\r\n"
         "<audio src=\"tone.wav\" controls></audio><p>&#233;t&#233; &amp; automne</p>\r\n</body></html>\r\n"},
        {"names with on inside and text with on", "p.htm",
         "<meta name=\"description\" content=\"x\"><p class=onward title=\"on=\">Click on the button, "
         "one by one.</p><a name=\"onward\">x</a>"},
        {"charsets that keep ASCII", "p.htm",
         "<meta charset=\"UTF-8\"><p>x</p><style>@charset \"iso-8859-15\";</style><p>charset</p>"},
        {"a page of exactly the size bound", "p.htm", "<p>" + std::string(PlainPage::MAX_BYTES - 7, 'x') + "</p>"},
        {"an empty page", "p.htm", ""},
        {"a field that takes the focus", "p.htm",
         R"h(<form action="COMMAND::POST_RESPONSES"><input name="answer" autofocus></form>)h"},
        {"CSS escapes of quotes and of other characters", "p.htm",
         R"h(<style>q::before { content: "\201C" } q::after { content: "\201D\"" }</style><q>x</q>)h"},
        {"a folder of Windows in the text", "p.htm", R"h(<p>Files in C:\data\2024\ and D:\ff</p>)h"},
        {"data: in sentences", "p.htm", "<p>Your data: name and age.</p><p>metadata:x</p><p>data</p>"},
        {"references and escapes that make no address", "p.htm",
         "<p>Your data&colon; name, the metadata&Tab;: none, &amp;data&amp;colon;</p>"
         "<style>p::after { content: \"data\" }</style><p title=\"da&amp;Tab;ta:\">&ltdata&gt;</p>"},
        {"a meter and a field's caret", "p.htm",
         "<p>Trial 3 of 20</p><meter value=\"3\" max=\"20\"></meter><input name=\"x\" autofocus>"},
        // A reference never makes markup: these are text.
        {"markup spelled with references in the text", "p.htm",
         "<p>Type &lt;?xml, &lt;!ENTITY or &#60;script&#62; and &amp;#116; as they stand.</p>"},
        {"a quote in an unquoted value, then references in the text", "p.htm",
         "<p title=it's>x</p><p>&#201;t&#233; &amp; automne</p>"},
    };
    for (const Case& c : cases) {
        // Only a row named p.htm may be empty. An empty page is plain, so an example file that
        // came back empty would pass without testing anything; the test stops at that row instead.
        ASSERT_FALSE(c.bytes.empty() && c.name != "p.htm") << c.what;
        // Each name is passed as it stands, capitals included.
        const PlainPage page = PlainPage::Read(c.name, c.bytes);
        // The cause is printed, so a page wrongly rejected shows which rule caught it.
        EXPECT_TRUE(page.plain) << c.what << ": " << page.cause;
    }
    // One byte past the bound. "<p>" and "</p>" take 7 bytes, so MAX_BYTES - 7 above fills the
    // page to exactly MAX_BYTES and stays plain. MAX_BYTES - 6 here gives MAX_BYTES + 1, which
    // must not be plain.
    EXPECT_FALSE(PlainPage::Read("p.htm", "<p>" + std::string(PlainPage::MAX_BYTES - 6, 'x') + "</p>").plain);
}

// A text a page loads, an SVG picture above all, may open with an XML
// declaration; a page may not, and nothing else in either may be one.
TEST(PlainPage, ALoadedTextMayOpenWithAnXmlDeclaration) {
    // An SVG document with no declaration, animation or script. Each row puts something before it
    // or builds on it, so any rejection comes from what was added.
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"9\" height=\"9\"/></svg>";
    struct Case {
        const char* what;
        std::string text;
        // Expected from ReadLoadedText, for a text that a page loads.
        bool plainLoaded;
        // Expected from ReadText, for a page. It is true only in the row "no declaration", so any
        // declaration at all, even a well-formed one, must make a page not plain.
        bool plainPage;
    } cases[] = {
        {"a declaration", "<?xml version=\"1.0\"?>\n" + svg, true, false},
        {"a declaration of UTF-8 after its mark", "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>" + svg, true,
         false},
        {"a declaration standing alone", "<?xml version=\"1.0\" standalone=\"no\"?>" + svg, true, false},
        {"no declaration", svg, true, true},
        {"a declaration of UTF-16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + svg, false, false},
        {"a declaration of Shift_JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>" + svg, false, false},
        {"a style sheet after the declaration", "<?xml version=\"1.0\"?><?xml-stylesheet href=\"a.css\"?>" + svg, false,
         false},
        {"a declaration after the start", " <?xml version=\"1.0\"?>" + svg, false, false},
        {"a declaration without its end", "<?xml version=\"1.0\" " + std::string(300, ' ') + "?>" + svg, false, false},
        {"an animation after the declaration",
         "<?xml version=\"1.0\"?><svg><rect><animate attributeName=\"x\" to=\"9\" dur=\"1s\"/></rect></svg>", false,
         false},
        {"an animation spelled with references after the declaration",
         "<?xml version=\"1.0\"?><svg><style>rect{anim&#97;tion:f 1s}@key&#x66;rames f{to{opacity:0}}</style>"
         "<rect/></svg>",
         false, false},
    };
    for (const Case& c : cases) {
        // Both readers get the same text. In the first three rows only ReadLoadedText accepts it,
        // and that allowance for one leading declaration is the whole difference between them. The
        // rows from UTF-16 on are rejected by both, whether the text declares another encoding,
        // adds a style-sheet instruction, starts with a blank or animates.
        EXPECT_EQ(PlainPage::ReadLoadedText(c.text).plain, c.plainLoaded) << c.what;
        // A row that passes the first check but fails here means the page reader let a declaration
        // through.
        EXPECT_EQ(PlainPage::ReadText(c.text).plain, c.plainPage) << c.what;
    }
}

// Each byte is looked at a bounded number of times, whatever the text: a
// reader that looks for the end of each "<" would read 262,144 of them for
// hours on the experiment thread.
TEST(PlainPage, EveryTextIsReadInOnePass) {
    // 262,144 is 2^18 bytes, the count of "<" in the comment above. Every row's text is at least
    // this long.
    constexpr size_t n = 262'144;
    // Appends whole copies of the unit until the text reaches n, so it may pass n by less than one
    // unit. "<abcdefgh" has 9 bytes, and 29,128 copies give 262,152 bytes.
    auto repeat = [](const std::string& unit) {
        // Starts empty, so a unit longer than n would still be copied once.
        std::string text;
        while (text.size() < n) text += unit;
        return text;
    };
    // There is no name here: ReadText judges bare text as a page.
    struct Case {
        const char* what;
        std::string text;
        // Rows expect both outcomes. "a name without end" is not plain while "< without >" is, so
        // the bound is held on paths that reject as well as on those that accept.
        bool plain;
    };
    // A vector built at run time, since most rows call repeat.
    const std::vector<Case> cases = {
        {"< without >", std::string(n, '<'), true},
        {"< before names without >", repeat("<abcdefgh"), true},
        {"a name without end", "<" + std::string(n, 'a'), false},
        {"quotes without end", "<p title=\"" + std::string(n, '<'), true},
        {"charset after charset", repeat("charset"), false},
        {"charset = charset", repeat("charset = "), false},
        {"charsets that name nothing", repeat("charset = ;"), true},
        {"on after on", repeat(" on"), true},
        {"handler names without =", repeat(" onclick "), true},
        {"a handler name without end", " on" + std::string(n, 'x'), true},
        {"& without #", "<p " + std::string(n, '&'), true},
        {"escapes of the highest code", repeat("\\ffffff"), true},
        {"backslash after backslash", std::string(n, '\\'), true},
        {"data after blanks, no address", repeat("x      data:"), true},
        {"data without colon", repeat(" data"), true},
        {"references that name nothing", repeat("&abcdefghijklmnopqrstuvwxyz"), true},
        {"references of endless numbers", repeat("&#99999999999"), true},
        {"references without a number", repeat("&#x&#"), true},
        {"escapes of colons", repeat("\\3a "), true},
        {"data split by tabs, no colon", repeat("da\tta"), true},
    };
    for (const Case& c : cases) {
        // steps is read from the result, so the bound is checked on the reader's own count rather
        // than on time.
        const PlainPage page = PlainPage::ReadText(c.text);
        // Four steps per byte of the text as built, not of n. For the "<abcdefgh" row that is at
        // most 4 × 262,152 = 1,048,608 steps, whatever the reader decides.
        EXPECT_LE(page.steps, 4 * c.text.size()) << c.what;
        // The cause is printed, so an unexpected rejection shows which rule caught the text.
        EXPECT_EQ(page.plain, c.plain) << c.what << ": " << page.cause;
    }
}

}  // namespace
