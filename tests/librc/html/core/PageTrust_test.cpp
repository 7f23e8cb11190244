// Whether a page's command counts, through sequences of what the browser
// does with the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PageTrust.h"
#include "TestSupport.h"

namespace {

// Each value stands for one PageTrust call made by Apply; Commit and OwnerCommit both call
// Committed and differ only in its second argument.
enum class Ev { Start, Frame, Commit, OwnerCommit, Abandon, Error, Runner, Gone };

// One event in a test sequence: its page key is turned into an address by Address, and the
// table-driven test expects MayCommand to equal mayCommand right after it.
struct Step {
    Ev event;
    // Empty or unknown keys pass through Address unchanged, so events that take no address
    // (Abandon, Error, Runner, Gone) leave this empty.
    const char* page = "";  // "in", "in2", "out", "other", "data", "blob"
    // Only the table-driven test reads this; the other tests check TakeCommand instead and leave
    // it false.
    bool mayCommand = false;
};

// Each test gets a fresh temporary root with a "stimuli" folder registered with the rule and an
// "outside" folder that is never registered.
class PageTrustTest : public ::testing::Test {
protected:
    // Both folders exist on disk before the rule is given the stimuli folder, so the "outside"
    // pages are real files that lie outside the allowed folders.
    void SetUp() override {
        std::filesystem::create_directories(m_root.path() / "stimuli");
        std::filesystem::create_directories(m_root.path() / "outside");
        m_rule.SetFolders({m_root.file("stimuli")});
    }
    // "in" and "in2" lie in the registered folder, and "in2" also carries a fragment. "out" is a
    // file outside it, "other" puts a host before the same path, and "data" and "blob" are not
    // files at all.
    std::string Address(const std::string& page) const {
        if (page == "in") return "file://" + m_root.file("stimuli") + "/t.htm";
        if (page == "in2") return "file://" + m_root.file("stimuli") + "/t2.htm#part";
        if (page == "out") return "file://" + m_root.file("outside") + "/o.htm";
        if (page == "other") return "file://otherhost" + m_root.file("stimuli") + "/t.htm";
        if (page == "data") return "data:text/html,<a href=command::finished>x</a>";
        if (page == "blob") return "blob:null/0c5e";
        // Any other key, including the empty one, is used as the address itself.
        return page;
    }
    // Each case returns the void call, so the switch needs no break statements.
    void Apply(PageTrust& trust, const Step& step) const {
        const std::string address = Address(step.page);
        switch (step.event) {
            case Ev::Start:
                return trust.MainFrameLoadStarted(address);
            case Ev::Frame:
                return trust.FrameLoad(address);
            case Ev::Commit:
                return trust.Committed(address, false);
            case Ev::OwnerCommit:
                return trust.Committed(address, true);
            case Ev::Abandon:
                return trust.Abandoned();
            case Ev::Error:
                return trust.ErrorPage();
            case Ev::Runner:
                return trust.RunnerPageComing();
            case Ev::Gone:
                return trust.RenderProcessGone();
        }
    }

    // The temporary root that holds both folders.
    testsupport::TempDir m_root;
    // The rule that holds the allowed folders; every PageTrust in these tests is built from it.
    PageFileRule m_rule;
};

// Each case begins with a new PageTrust that must refuse before any event, then checks MayCommand
// after every step, so one case can show trust being gained, kept across loads and lost.
TEST_F(PageTrustTest, SequencesOfTheBrowserDecideWhetherAPageCommands) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a page of the folders", {{Ev::Start, "in", false}, {Ev::OwnerCommit, "in", true}}},
        {"pages from elsewhere, another host, or no file",
         {{Ev::Start, "out", false},
          {Ev::Commit, "out", false},
          {Ev::Start, "other", false},
          {Ev::Commit, "other", false},
          {Ev::Start, "data", false},
          {Ev::Commit, "data", false},
          {Ev::Start, "blob", false},
          {Ev::Commit, "blob", false}}},
        {"judged by the page shown, not by the load under way",
         {{Ev::Start, "out", false},
          {Ev::Commit, "out", false},
          {Ev::Start, "in", false},
          {Ev::Commit, "in", true},
          {Ev::Start, "out", false},
          {Ev::Abandon, "", true},
          {Ev::Start, "data", false},
          {Ev::Start, "in2", true},
          {Ev::Commit, "in2", true}}},
        {"an outside frame takes the commands of the whole document",
         {{Ev::Start, "in", false},
          {Ev::Commit, "in", true},
          {Ev::Frame, "in2", true},
          {Ev::Frame, "data", true},
          {Ev::Frame, "out", false},
          {Ev::Commit, "in2", false},
          {Ev::Start, "in", false},
          {Ev::Commit, "in", true}}},
        {"a frame of another host's file too",
         {{Ev::Start, "in", false}, {Ev::Commit, "in", true}, {Ev::Frame, "other", false}}},
        {"a frame of the document coming goes with it",
         {{Ev::Start, "in", false},
          {Ev::Commit, "in", true},
          {Ev::Start, "in2", true},
          {Ev::Frame, "out", false},
          {Ev::Commit, "in2", false},
          {Ev::Start, "in", false},
          {Ev::Frame, "out", false},
          {Ev::Abandon, "", false}}},
        {"an error page, a gone process",
         {{Ev::Start, "in", false},
          {Ev::Commit, "in", true},
          {Ev::Error, "", false},
          {Ev::Start, "in", false},
          {Ev::Commit, "in", true},
          {Ev::Gone, "", false},
          {Ev::Start, "in", false},
          {Ev::Commit, "in", true}}},
        {"under the runner's page, until the owner's next page",
         {{Ev::Start, "in", false},
          {Ev::OwnerCommit, "in", true},
          {Ev::Runner, "", false},
          {Ev::Start, "in2", false},
          {Ev::Commit, "in2", false},
          {Ev::Error, "", false},
          {Ev::Gone, "", false},
          {Ev::Start, "in", false},
          {Ev::OwnerCommit, "in", true}}},
        {"the owner's page from elsewhere does not command either",
         {{Ev::Runner, "", false}, {Ev::Start, "out", false}, {Ev::OwnerCommit, "out", false}}},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's description; the step index in the message below
        // points to the failing step.
        SCOPED_TRACE(c.what);
        PageTrust trust(m_rule);
        EXPECT_FALSE(trust.MayCommand());
        int index = 0;
        for (const Step& step : c.steps) {
            Apply(trust, step);
            EXPECT_EQ(trust.MayCommand(), step.mayCommand) << "after step " << index;
            ++index;
        }
    }
}

// A trust built for the runner accepts before any page and after every kind of event, including a
// data page, an outside frame, an error page and a gone process. Since it never refuses, Close has
// nothing to report.
TEST_F(PageTrustTest, TheRunnersOwnPageAlwaysCommands) {
    PageTrust trust(m_rule, PageTrust::Owner::Runner);
    const Step steps[] = {{Ev::Start, "data"}, {Ev::Commit, "data"}, {Ev::Runner},
                          {Ev::Frame, "out"},  {Ev::Error},          {Ev::Gone}};
    EXPECT_TRUE(trust.TakeCommand());
    for (const Step& step : steps) {
        Apply(trust, step);
        EXPECT_TRUE(trust.TakeCommand());
    }
    trust.Close();
    EXPECT_TRUE(trust.TakeRefusals().empty());
}

// One report per refused document, with its count, when it goes.
TEST_F(PageTrustTest, RefusalsAreReportedOncePerDocumentWithTheirCount) {
    PageTrust trust(m_rule);
    EXPECT_FALSE(trust.TakeCommand());  // before any page
    Apply(trust, {Ev::Start, "out"});
    Apply(trust, {Ev::Commit, "out"});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(trust.TakeCommand());
    // This counts only the shown document: 3, not counting the refusal made before any page.
    EXPECT_EQ(trust.GetRefusedCount(), 3);
    // Committing "out" ended the earlier empty document, so its single refusal is reported now.
    EXPECT_TRUE(trust.TakeRefusals().size() == 1u);  // the one before any page
    Apply(trust, {Ev::Start, "in"});
    EXPECT_FALSE(trust.TakeCommand());  // still the outside page's
    // The outside page is still shown, so no report is made until the next document commits.
    EXPECT_TRUE(trust.TakeRefusals().empty());
    Apply(trust, {Ev::Commit, "in"});
    std::vector<PageTrust::Refusals> reports = trust.TakeRefusals();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].page, Address("out"));
    // 4 = the three refusals made after "out" committed, plus the one made while "in" was loading,
    // which was counted against the page still shown.
    EXPECT_EQ(reports[0].count, 4);
    EXPECT_TRUE(trust.TakeCommand());
    EXPECT_TRUE(trust.TakeRefusals().empty());
    // The same document keeps its count when its address changes within it;
    // the window's close reports the page shown.
    Apply(trust, {Ev::Runner});
    EXPECT_FALSE(trust.TakeCommand());
    Apply(trust, {Ev::Commit, "in2"});
    EXPECT_FALSE(trust.TakeCommand());
    // The non-owner commit of "in2" continues the same document, so nothing is reported yet.
    EXPECT_TRUE(trust.TakeRefusals().empty());
    trust.Close();
    reports = trust.TakeRefusals();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].page, Address("in2"));
    // 2 = the refusal made after Runner plus the one made after "in2" committed.
    EXPECT_EQ(reports[0].count, 2);
    // An error page and a gone process end the document too.
    Apply(trust, {Ev::Start, "out"});
    Apply(trust, {Ev::Commit, "out"});
    EXPECT_FALSE(trust.TakeCommand());
    Apply(trust, {Ev::Error});
    EXPECT_FALSE(trust.TakeCommand());
    Apply(trust, {Ev::Gone});
    reports = trust.TakeRefusals();
    // The error page ends the "out" document with its one refusal. The gone process then ends the
    // error page, which has no address and one refusal.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].page, Address("out"));
    EXPECT_EQ(reports[0].count, 1);
    EXPECT_EQ(reports[1].page, "");
    EXPECT_EQ(reports[1].count, 1);
}

// The first document of a page that showed nothing yet (a new window, or the
// empty page that replaces one the runner's text covered), whose script
// commands as it loads: its refusals are told under its own name.
TEST_F(PageTrustTest, RefusalsOfTheFirstDocumentStillLoadingNameIt) {
    PageTrust trust(m_rule);
    Apply(trust, {Ev::Start, "in"});
    EXPECT_FALSE(trust.TakeCommand());
    EXPECT_FALSE(trust.TakeCommand());
    // With no page shown yet, refusals are counted against the document still loading.
    EXPECT_EQ(trust.GetRefusedCount(), 2);
    // Once its load has finished, the experiment's page commands.
    Apply(trust, {Ev::Commit, "in"});
    EXPECT_TRUE(trust.TakeCommand());
    // Committing the loading document continues it rather than ending one, so its refusals wait
    // for Close.
    EXPECT_TRUE(trust.TakeRefusals().empty());
    trust.Close();
    std::vector<PageTrust::Refusals> reports = trust.TakeRefusals();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].page, Address("in"));
    EXPECT_EQ(reports[0].count, 2);
    // One that never arrives is told under its name when its load ends.
    PageTrust other(m_rule);
    Apply(other, {Ev::Start, "in2"});
    EXPECT_FALSE(other.TakeCommand());
    // Called directly rather than through Apply. Ending the load without a commit reports the
    // refusal under the address of the load that was under way.
    other.Abandoned();
    reports = other.TakeRefusals();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].page, Address("in2"));
    EXPECT_EQ(reports[0].count, 1);
}

}  // namespace
