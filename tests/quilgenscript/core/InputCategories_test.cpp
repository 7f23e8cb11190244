/*
 * Checks InputCategories, the editable list of response categories and their keys for a section's
 * input key. Load fills the list sorted by Less; AddChoice, Replace and Remove edit it and return
 * where an entry lands. Write puts the list back into the settings, or refuses with a message key
 * and the offending name. The Written helper writes into settings that already hold an OLD
 * category, so a written result shows the old one replaced, while a refusal returns the marker
 * text.
 */
#include "InputCategories.h"

#include <gtest/gtest.h>

#include "ScriptSectionSettings.h"

namespace {

// Adds each (category, key) pair to the section's input key in order; a category given twice
// gathers its keys into one entry, as YES CK_Y BK_01 below shows.
ScriptSectionSettings WithInput(const std::vector<std::pair<const char*, const char*>>& records) {
    ScriptSectionSettings settings;
    for (const auto& [category, key] : records) settings.GetInputKey()->AddChoiceKey(category, key, true);
    return settings;
}

// Copies the settings by assignment before reading the value, so a result also shows that the
// written keys survive a copy.
std::string Written(const InputCategories& list, InputCategories::Refusal* refusal = nullptr) {
    ScriptSectionSettings settings = WithInput({{"OLD", "CK_O"}});
    if (!list.Write(settings, refusal)) return "refused";
    ScriptSectionSettings handedBack;
    handedBack = settings;
    return handedBack.GetInputKey()->GetValue();
}

TEST(InputCategories, OneOrderSortsTheListAndInputFollowsIt) {
    // Less compares without case first and uses byte order only when two names match without case,
    // so ABC comes before abc while abc still comes before ABD.
    EXPECT_TRUE(InputCategories::Less("abc", "ABD"));
    EXPECT_TRUE(InputCategories::Less("ABC", "abc"));  // equal without case: bytes
    EXPECT_FALSE(InputCategories::Less("abc", "ABC"));
    EXPECT_TRUE(InputCategories::Less("no", "YES"));
    EXPECT_TRUE(InputCategories::Less("Z", "_"));

    InputCategories list;
    list.Load(WithInput({{"YES", "CK_Y"}, {"YES", "BK_01"}, {"NO", "CK_N"}, {"maybe", "CK_M"}}));
    // An entry is the category and its keys joined by single blanks; categories are sorted by
    // Less, while keys keep their loaded order.
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"maybe CK_M", "NO CK_N", "YES CK_Y BK_01"}));
    EXPECT_EQ(Written(list), "<maybe CK_M><NO CK_N><YES CK_Y BK_01>");
}

TEST(InputCategories, AKeyUnderTwoCategoriesIsKeptAsWritten) {
    InputCategories list;
    // The same key under two categories is neither merged nor refused; each category keeps its own
    // entry.
    list.Load(WithInput({{"YES", "CK_A"}, {"NO", "CK_A"}}));
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"NO CK_A", "YES CK_A"}));
    EXPECT_EQ(Written(list), "<NO CK_A><YES CK_A>");
}

TEST(InputCategories, EditingTheList) {
    InputCategories list;
    list.Load(ScriptSectionSettings());
    // An empty section loads as one empty entry, and Write refuses it with IDS_MSG11, the same
    // message as an entry without keys.
    EXPECT_EQ(list.Entries(), std::vector<std::string>{""});
    InputCategories::Refusal refusal;
    EXPECT_EQ(Written(list, &refusal), "refused");
    EXPECT_EQ(refusal.messageKey, "IDS_MSG11");
    // The first ">>" replaces the empty entry; the same choice is added once.
    EXPECT_EQ(list.AddChoice("YES"), 0);
    // The returned index is the entry's place in the sorted list: NO sorts before YES, so it lands
    // at 0 and moves YES to 1, and adding YES again returns that existing index.
    EXPECT_EQ(list.AddChoice("NO"), 0);
    EXPECT_EQ(list.AddChoice("YES"), 1);
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"NO", "YES"}));
    // Replace returns the entry's index after the list is sorted again; here neither entry moves.
    EXPECT_EQ(list.Replace(1, "YES CK_Y"), 1);
    EXPECT_EQ(list.Replace(0, "NO CK_N"), 0);
    EXPECT_EQ(Written(list), "<NO CK_N><YES CK_Y>");
    // A second entry of an existing category still needs keys.
    EXPECT_EQ(list.AddChoice("YES"), 1);
    EXPECT_EQ(Written(list, &refusal), "refused");
    EXPECT_EQ(refusal.messageKey, "IDS_MSG11");
    // Index 1 is the bare YES just added; index 7 lies past the end and changes nothing.
    list.Remove(1);
    list.Remove(7);
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"NO CK_N", "YES CK_Y"}));
    // Removing both remaining entries leaves the list empty, which is refused with IDS_MSG10
    // instead of IDS_MSG11.
    list.Remove(0);
    list.Remove(0);
    EXPECT_EQ(Written(list, &refusal), "refused");
    EXPECT_EQ(refusal.messageKey, "IDS_MSG10");
}

TEST(InputCategories, EntriesThatCannotBeWrittenAreRefusedByName) {
    // A 64-character category and a 32-character key are each one character too long; the 63- and
    // 31-character pair in the cases below is written.
    const std::string longCategory(64, 'C');
    const std::string longKey = "CK_" + std::string(29, 'K');
    struct Case {
        std::string entry;
        const char* messageKey;  // "" when written
        std::string name;
    };
    const Case cases[] = {
        {"YES CK_Y  BK_01", "IDS_MSG11", "YES CK_Y  BK_01"},  // two blanks: an empty name
        {"YES", "IDS_MSG11", "YES"},
        {"YES ", "IDS_MSG11", "YES "},
        {" CK_Y", "IDS_MSG11", " CK_Y"},
        {"YES CK_Y SPACE", "IDS_UNKNOWN_INPUT_KEY", "SPACE"},
        {"YES ck_y", "IDS_UNKNOWN_INPUT_KEY", "ck_y"},
        {longCategory + " CK_A", "IDS_MSG_INPUT_NAME_TOO_LONG", longCategory},
        {"YES " + longKey, "IDS_MSG_INPUT_NAME_TOO_LONG", longKey},
        {std::string(63, 'C') + " CK_" + std::string(28, 'K'), "", ""},
        {"YES   CK_Y  ", "", ""},  // blanks around the keys go
    };
    // Each case writes a single entry into settings holding OLD. On a refusal those settings must
    // end up with no choice keys at all, so a refused Write does not leave the old keys in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        InputCategories list;
        list.AddChoice(c.entry);
        InputCategories::Refusal refusal;
        ScriptSectionSettings settings = WithInput({{"OLD", "CK_O"}});
        const bool written = list.Write(settings, &refusal);
        // An empty messageKey marks a case that must be written.
        EXPECT_EQ(written, *c.messageKey == 0);
        if (!written) {
            EXPECT_EQ(refusal.messageKey, c.messageKey);
            EXPECT_EQ(refusal.name, c.name);
            EXPECT_EQ(settings.GetInputChoiceKeyCount(), 0);
        }
    }
}

TEST(InputCategories, KeysOfAnEntryForTheKeyChoice) {
    std::string category, keys;
    InputCategories::SplitEntry("YES CK_A CK_B BK_02", category, keys);
    EXPECT_EQ(category, "YES");
    EXPECT_EQ(keys, "CK_A CK_B BK_02");
    InputCategories::SplitEntry("YES", category, keys);
    EXPECT_EQ(category, "YES");
    EXPECT_EQ(keys, "");
    // BK_ keys tick the box of their number, counted from 1, so BK_02 and BK_06 tick boxes 1 and
    // 5. Other keys, and BK_07, which has no box, come back as text joined by single blanks, the
    // doubled blank collapsing.
    std::array<bool, 6> boxes{};
    EXPECT_EQ(InputCategories::KeyboardKeysOf("BK_02 CK_A  BK_06 CK_B BK_07", boxes), "CK_A CK_B BK_07");
    EXPECT_EQ(boxes, (std::array<bool, 6>{false, true, false, false, false, true}));
}

}  // namespace
