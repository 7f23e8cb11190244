/*
 * Tests ScriptKeyBreak, which reads a BREAK_INFO key whose parameters each give a trial number and
 * a section name, and exposes them as indexed pairs. Each case writes the key to a script file,
 * reads it, and checks the result, the pairs kept and the log.
 */
#include "ScriptKeyBreak.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ScriptLogCapture.h"

namespace {

using ScriptKeyBreakTest = ScriptLogCapture;
using Breaks = std::vector<std::pair<int, std::string>>;

// Lists the (trial, section) pairs in index order.
Breaks BreaksOf(const ScriptKeyBreak& key) {
    Breaks out;
    for (int i = 0; i < key.GetBreakCount(); ++i) out.emplace_back(key.GetBreakTrial(i), key.GetBreakSection(i));
    return out;
}

TEST_F(ScriptKeyBreakTest, BreaksFromParameters) {
    struct Case {
        const char* value;
        int result;
        Breaks breaks;
        std::string log;
    };
    // A trial is read from its leading digits, so '20abc' gives 20. A zero or non-numeric trial,
    // or a parameter with no section, is logged and skipped while valid parameters are kept, and
    // the read returns -1.
    const Case cases[] = {
        {"<20 PAUSE_A><40 PAUSE_B>", 1, {{20, "PAUSE_A"}, {40, "PAUSE_B"}}, ""},
        {"<20abc PAUSE_A>", 1, {{20, "PAUSE_A"}}, ""},
        {"<0 PAUSE_A>", -1, {}, Err("!! @IDS_WRONG_PARAM@ 'BREAK_INFO=...< ? 0 ?>...' !!")},
        {"<x PAUSE_A>", -1, {}, Err("!! @IDS_WRONG_PARAM@ 'BREAK_INFO=...< ? x ?>...' !!")},
        {"<20><40 PAUSE_B>", -1, {{40, "PAUSE_B"}}, Err("!! @IDS_WRONG_PARAM@ 'BREAK_INFO=...<20 ?commands?>...' !!")},
        {"PAUSE", -1, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string file = Script("br.spt", std::string("[S]\nBREAK_INFO=") + c.value + "\n");
        ScriptKeyBreak key;
        TakeLog();
        EXPECT_EQ(key.ReadKey(file.c_str(), "S", 0), c.result);
        EXPECT_EQ(BreaksOf(key), c.breaks);
        std::string log = TakeLog();
        // Failures end with a summary: a count of 0 when the value has no parameters, else a
        // wrong-parameter line after the per-parameter lines.
        if (c.result == 1)
            EXPECT_EQ(log, "");
        else if (c.log.empty())
            EXPECT_EQ(log, Err("!! BREAK_INFO : @IDS_INCORRECT_NUM_PARAM@ (0) !!"));
        else
            EXPECT_EQ(log, c.log + Err("!! BREAK_INFO : @IDS_WRONG_PARAM@ !!"));
    }
}

// Indexes outside the list give trial -1 and an empty section; a copy keeps both the value and the
// pairs.
TEST_F(ScriptKeyBreakTest, OutsideTheListAndCopy) {
    std::string file = Script("br.spt", "[S]\nBREAK_INFO=<20 PAUSE_A><40 PAUSE_B>\n");
    ScriptKeyBreak key;
    ASSERT_EQ(key.ReadKey(file.c_str(), "S", 0), 1);
    EXPECT_EQ(key.GetBreakTrial(2), -1);
    EXPECT_EQ(key.GetBreakSection(2), "");
    EXPECT_EQ(key.GetBreakTrial(-1), -1);
    ScriptKeyBreak copy(key);
    EXPECT_EQ(copy.GetValue(), "<20 PAUSE_A><40 PAUSE_B>");
    EXPECT_EQ(BreaksOf(copy), BreaksOf(key));
}

}  // namespace
