/*
 * Table-driven checks of the pagetext helpers that turn link addresses and form posts into
 * commands, build the runner's own page snippets, and edit page bodies in place. The edits cover
 * counting replacements, inserting a value after hidden marks, renaming a link anchor's name to
 * HREF, and turning posted fields into parameters. Each test builds its own strings and shares no
 * state with the others. Where a table is used, each row gives its input and its expected output,
 * and the row's input is streamed into every failure message.
 */
#include <gtest/gtest.h>

#include "PageText.h"

namespace {

using pagetext::MarkResult;

// The rows show the rules. The "command::" prefix matches in any case and the rest is upper-cased.
// Escapes of braces, angle brackets and spaces are decoded in either hex case. Any other escape,
// and an incomplete one such as "A%3", is kept as written. A post is appended raw after
// "POST_RESPONSES ". A prefix that is not at the start, or that has one colon, gives no command.
TEST(PageText, LinksAndFormsGiveTheirCommandOthersNone) {
    const struct {
        const char* address;
        const char* post;
        const char* command;  // nullptr: not a command
    } cases[] = {
        {"command::show_template%3Cpage2.htm%3E", "", "SHOW_TEMPLATE<PAGE2.HTM>"},
        {"COMMAND::{ID=2}PLAY_SOUND<tone.wav>", "", "{ID=2}PLAY_SOUND<TONE.WAV>"},
        // What a browser makes of the same link.
        {"command::%7BID=2%7DPLAY_SOUND%3Ctone.wav%3E", "", "{ID=2}PLAY_SOUND<TONE.WAV>"},
        {"command::%7bid=2%7dplay_sound%3ctone.wav%3e", "", "{ID=2}PLAY_SOUND<TONE.WAV>"},
        {"COMMAND::START_CHRONO%3CWITHCOMMAND%20ID=2%3E", "", "START_CHRONO<WITHCOMMAND ID=2>"},
        // An escape the author wrote stays.
        {"COMMAND::X%2FY", "", "X%2FY"},
        {"COMMAND::A%", "", "A%"},
        {"COMMAND::A%3", "", "A%3"},
        {"command::finished", "", "FINISHED"},
        // A form: the raw body, neither upper-cased nor decoded.
        {"COMMAND::POST_RESPONSES", "age=23&answer=yes+sir%21", "POST_RESPONSES <age=23&answer=yes+sir%21>"},
        {"http://h/COMMAND::A", "", nullptr},
        {"file:///stimuli/page1.htm", "", nullptr},
        {"COMMAND:", "", nullptr},
    };
    for (const auto& c : cases) {
        std::optional<std::string> command = pagetext::CommandFromLink(c.address, c.post);
        if (!c.command) {
            EXPECT_FALSE(command.has_value()) << c.address;
        } else {
            // ASSERT rather than EXPECT: a missing value ends the whole test here, before the next
            // line would dereference an empty optional.
            ASSERT_TRUE(command.has_value()) << c.address;
            EXPECT_EQ(*command, c.command) << c.address;
        }
    }
}

TEST(PageText, SnippetsOfTheRunnersOwnPages) {
    // With alignment 1 the tag gets ALIGN="CENTER". With 0 it keeps only a trailing space. The
    // text is padded with one space each side and the block sits between empty paragraphs.
    EXPECT_EQ(pagetext::MakeParagraph("abc", 1), "<P></P><P ALIGN=\"CENTER\"> abc </P><P></P>");
    EXPECT_EQ(pagetext::MakeParagraph("abc", 0), "<P></P><P > abc </P><P></P>");
    EXPECT_EQ(pagetext::MakeTitle("Test", 1), "<P></P><H1 ALIGN=\"CENTER\"> Test </H1><P></P>");
    EXPECT_EQ(pagetext::MakeLink("COMMAND::NEXT_TRIAL", "Click"), "<A HREF=\"COMMAND::NEXT_TRIAL\">Click</A>");
}

// The count is the number of occurrences in the text as it was: two, though each replacement adds
// a new "WORD". Inserted text is not searched again. An empty search text replaces nothing, and
// the search is case-sensitive.
TEST(PageText, ReplaceAllWorksOnWhatEarlierReplacementsLeft) {
    std::string body = "<p>WORD and WORD</p>";
    EXPECT_EQ(pagetext::ReplaceAll(body, "WORD", "WORD WORD"), 2);
    EXPECT_EQ(body, "<p>WORD WORD and WORD WORD</p>");
    EXPECT_EQ(pagetext::ReplaceAll(body, "", "x"), 0);
    EXPECT_EQ(pagetext::ReplaceAll(body, "word", "x"), 0);
}

// After NormaliseClosingAnchors, every lowercase "</a>" reads "</A>", even with no matching mark.
// The value goes right after the closing tag of each anchor whose name is exactly MARKHIDDEN::
// plus the parameter, so "$RESPONSE10" is no mark for "$RESPONSE1". A mark with no closing tag
// gives NoClosingTag and leaves the body unchanged.
TEST(PageText, HiddenMarksInTheBrowsersSerialisation) {
    const struct {
        const char* body;
        const char* param;
        const char* value;
        MarkResult result;
        const char* after;
    } cases[] = {
        {"<p>You: <a name=\"MARKHIDDEN::$RESPONSE1\"></a>.</p>", "$RESPONSE1", "yes", MarkResult::Inserted,
         "<p>You: <a name=\"MARKHIDDEN::$RESPONSE1\"></A>yes.</p>"},
        // As written in a file: no quote, upper-case tags.
        {"<A NAME=MARKHIDDEN::#2></A>!", "#2", "chair", MarkResult::Inserted, "<A NAME=MARKHIDDEN::#2></A>chair!"},
        // Attributes in any order, closing tag in any case.
        {"<a name=\"MARKHIDDEN::X\" id=\"m\"></A > <a id=\"k\" name=\"MARKHIDDEN::X\"></a>", "X", "1",
         MarkResult::Inserted, "<a name=\"MARKHIDDEN::X\" id=\"m\"></A > <a id=\"k\" name=\"MARKHIDDEN::X\"></A>1"},
        // Twice: after each.
        {"<a name=\"MARKHIDDEN::X\"></a>-<a name=\"MARKHIDDEN::X\"></a>", "X", "v", MarkResult::Inserted,
         "<a name=\"MARKHIDDEN::X\"></A>v-<a name=\"MARKHIDDEN::X\"></A>v"},
        // A longer name is another mark.
        {"<a name=\"MARKHIDDEN::$RESPONSE10\"></a>", "$RESPONSE1", "v", MarkResult::NoMark,
         "<a name=\"MARKHIDDEN::$RESPONSE10\"></A>"},
        {"<p>no mark</p>", "X", "v", MarkResult::NoMark, "<p>no mark</p>"},
        {"<a name=\"MARKHIDDEN::X\">", "X", "v", MarkResult::NoClosingTag, "<a name=\"MARKHIDDEN::X\">"},
    };
    for (const auto& c : cases) {
        std::string body = c.body;
        pagetext::NormaliseClosingAnchors(body);
        // Order matters: the expected bodies are those after normalisation, so InsertAtMarks is
        // only checked on normalised text.
        EXPECT_EQ(pagetext::InsertAtMarks(body, c.param, c.value), c.result) << c.body;
        EXPECT_EQ(body, c.after) << c.body;
    }
}

// Only an a tag whose name attribute equals the link exactly, quoted or not, has that attribute's
// name turned into HREF. Its other attributes and the value stay. The link in plain text or in an
// href, a longer name, another tag, an attribute named "rename" and an empty body are all refused.
TEST(PageText, NextTrialMarkRenamesTheNameOfTheAnchorHoldingTheLink) {
    const std::string link = "COMMAND::NEXT_TRIAL";
    const struct {
        const char* body;
        const char* after;  // nullptr: refused, body unchanged
    } cases[] = {
        {"<a id=\"n\" name=\"COMMAND::NEXT_TRIAL\">Next</a>", "<a id=\"n\" HREF=\"COMMAND::NEXT_TRIAL\">Next</a>"},
        {"<A NAME=\"COMMAND::NEXT_TRIAL\">Next</A>", "<A HREF=\"COMMAND::NEXT_TRIAL\">Next</A>"},
        {"<a name=COMMAND::NEXT_TRIAL>Next</a>", "<a HREF=COMMAND::NEXT_TRIAL>Next</a>"},
        // An earlier anchor is never touched.
        {"<a name=\"top\"></a><p>Go: <a class=\"x\" name=\"COMMAND::NEXT_TRIAL\">on</a>",
         "<a name=\"top\"></a><p>Go: <a class=\"x\" HREF=\"COMMAND::NEXT_TRIAL\">on</a>"},
        // The link text outside an anchor's name, then the real mark.
        {"<p>COMMAND::NEXT_TRIAL</p><a href=\"COMMAND::NEXT_TRIAL\">x</a><a name=\"COMMAND::NEXT_TRIAL\">y</a>",
         "<p>COMMAND::NEXT_TRIAL</p><a href=\"COMMAND::NEXT_TRIAL\">x</a><a HREF=\"COMMAND::NEXT_TRIAL\">y</a>"},
        {"<a name=\"top\"></a><p>COMMAND::NEXT_TRIAL</p>", nullptr},
        {"<a name=\"COMMAND::NEXT_TRIALS\">x</a>", nullptr},
        {"<abbr name=\"COMMAND::NEXT_TRIAL\">x</abbr>", nullptr},
        {"<a rename=\"COMMAND::NEXT_TRIAL\">x</a>", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::string body = c.body;
        // The return value must be true exactly for rows with an after body. A refused row must
        // leave the body byte for byte as given.
        EXPECT_EQ(pagetext::NameToHref(body, link), c.after != nullptr) << c.body;
        EXPECT_EQ(body, c.after ? c.after : c.body) << c.body;
    }
}

TEST(PageText, PostedFieldsBecomeParameters) {
    // Each field=value pair becomes "<field value>" after the command name. Dots in names, plus
    // signs and escapes pass through undecoded.
    EXPECT_EQ(pagetext::PostToParams("POST_RESPONSES <age=23&answer=yes>"), "POST_RESPONSES <age 23><answer yes>");
    EXPECT_EQ(pagetext::PostToParams("POST_RESPONSES <go.x=10&go.y=20>"), "POST_RESPONSES <go.x 10><go.y 20>");
    EXPECT_EQ(pagetext::PostToParams("POST_RESPONSES <a=b+c%26>"), "POST_RESPONSES <a b+c%26>");
}

}  // namespace
