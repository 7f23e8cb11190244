/*
 * Checks the helpers that turn a feedback key's item lists into the text of its positive and
 * negative boxes and back again. It also checks how chosen file names and column references are
 * collected into those boxes, and how the display-position helpers map two choices to one position
 * code and back. Each test builds its key or inputs directly, calls one helper and compares the
 * resulting strings or values.
 */
#include "FeedbackItems.h"

#include <gtest/gtest.h>

#include "DisplayPosition.h"
#include "ScriptKeyFeedback.h"

namespace {

// Builds a sound feedback key from (list, item) pairs in the given order. ComposeParams runs only
// after every item is added, so the key is complete before any box is read from it.
ScriptKeyFeedback Key(const std::vector<std::pair<int, const char*>>& items) {
    ScriptKeyFeedback key;
    key.SetKind(FEEDBACK_SOUND);
    for (const auto& [list, item] : items) key.AddItem(list, item, false);
    key.ComposeParams();
    return key;
}

TEST(FeedbackItems, BoxesShowTheItemsAsWrittenAndWriteThemBackKeepingNoResponse) {
    ScriptKeyFeedback key = Key({{LIST_POSITIVE, "ok.wav"},
                                 {LIST_NEGATIVE, "no1.wav"},
                                 {LIST_NEGATIVE, "x#RT"},
                                 {LIST_NO_RESPONSE, "late.wav"}});
    const std::string positive = feedbackitems::BoxOf(key, LIST_POSITIVE);
    const std::string negative = feedbackitems::BoxOf(key, LIST_NEGATIVE);
    EXPECT_EQ(positive, "ok.wav");
    EXPECT_EQ(negative, "no1.wav x#RT");
    // Writing the boxes back replaces only the positive and negative lists; the NO_RESPONSE item,
    // which has no box, is still in the copied key's value.
    feedbackitems::Write(key, positive, negative);
    ScriptKeyFeedback back(key);
    EXPECT_EQ(back.GetValue(), "<POSITIVE ok.wav><NEGATIVE no1.wav x#RT><NO_RESPONSE late.wav>");

    // Blanks around and between items separate them; no empty item is made.
    feedbackitems::Write(key, "  a.wav  b.wav ", "");
    // An empty negative box drops the NEGATIVE group from the value entirely rather than writing
    // it empty.
    ScriptKeyFeedback edited(key);
    EXPECT_EQ(edited.GetValue(), "<POSITIVE a.wav b.wav><NO_RESPONSE late.wav>");
    EXPECT_EQ(feedbackitems::ItemsOf(" a  b "), (std::vector<std::string>{"a", "b"}));
}

TEST(FeedbackItems, ChosenFilesAndColumnsAreAppended) {
    std::string names;
    std::string blank;
    // FileNames keeps only the last path component of each chosen file, for slash and backslash
    // separators alike, and joins them with single blanks.
    ASSERT_TRUE(feedbackitems::FileNames({"/stim/a.wav", "C:\\Stim\\b.wav", "c.wav"}, names, &blank));
    EXPECT_EQ(names, "a.wav b.wav c.wav");
    // A name holding a blank is refused because blanks separate items; the offending name comes
    // back through the pointer and the output string is left empty.
    EXPECT_FALSE(feedbackitems::FileNames({"/stim/a.wav", "/stim/good job.wav"}, names, &blank));
    EXPECT_EQ(blank, "good job.wav");
    EXPECT_EQ(names, "");

    // Append trims the box text first, so an empty or all-blank box yields the reference alone;
    // otherwise one blank joins the two.
    EXPECT_EQ(feedbackitems::Append("", "#WORD"), "#WORD");
    EXPECT_EQ(feedbackitems::Append("   ", "#WORD"), "#WORD");
    EXPECT_EQ(feedbackitems::Append(" ok.wav  ", "#WORD"), "ok.wav #WORD");
    // A named column is referenced by its name; an unnamed one by its one-based number, so index 2
    // gives #3.
    EXPECT_EQ(feedbackitems::ColumnReference("RT", 0), "#RT");
    EXPECT_EQ(feedbackitems::ColumnReference("", 2), "#3");
}

TEST(DisplayPosition, TheNinePositionsAndTheirChoices) {
    // Expected position codes indexed [h][v]; ChoicesOf must invert PositionOf for each of the
    // nine pairs.
    const int table[3][3] = {{17, 65, 33}, {20, 68, 36}, {18, 66, 34}};
    for (int h = 0; h < 3; ++h)
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(displayposition::PositionOf(h, v), table[h][v]);
            int hh = -1, vv = -1;
            ASSERT_TRUE(displayposition::ChoicesOf(table[h][v], hh, vv));
            EXPECT_EQ(hh, h);
            EXPECT_EQ(vv, v);
        }
    // Choices outside 0..2 give -1. Codes that are none of the nine are refused by ChoicesOf and
    // leave h and v as they were.
    EXPECT_EQ(displayposition::PositionOf(1, -1), -1);
    EXPECT_EQ(displayposition::PositionOf(3, 0), -1);
    int h = 7, v = 8;
    for (int position : {0, 4, 64, 5, 127}) EXPECT_FALSE(displayposition::ChoicesOf(position, h, v)) << position;
    EXPECT_EQ(h, 7);
    EXPECT_EQ(v, 8);

    // SizeOf reads a leading number and ignores text after it; text that does not start with a
    // number gives 0.
    EXPECT_EQ(displayposition::SizeOf("12pt"), 12);
    EXPECT_EQ(displayposition::SizeOf("big"), 0);
    EXPECT_EQ(displayposition::SizeOf("24"), 24);
    // FileNameOf strips either separator style, and a bare name comes back as it is.
    EXPECT_EQ(displayposition::FileNameOf("/home/lab/stim/hello.txt"), "hello.txt");
    EXPECT_EQ(displayposition::FileNameOf("C:\\stim\\hello.txt"), "hello.txt");
    EXPECT_EQ(displayposition::FileNameOf("hello.txt"), "hello.txt");
}

}  // namespace
