// The owner's wait for a frame's stamp, and the paints a flush carried.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "StampRequest.h"

// Only the latest Wait is kept: "first" is replaced by "second" and never called. An Answer with
// no waiter (5, 8, 9) is dropped, and Forget discards a waiter unanswered. An answer with no stamp
// reaches its waiter marked unproven, as "gone=none?" shows.
TEST(StampRequest, OnlyTheLastRequestIsAnsweredAndOnlyOnce) {
    StampRequest request;
    std::vector<std::string> answers;
    // Each callback records name=stamp, writing "none" for a missing stamp and adding a trailing
    // "?" when the answer is not proven.
    auto named = [&answers](std::string name) {
        return [&answers, name](std::optional<std::int64_t> ns, bool proven) {
            answers.push_back(name + "=" + (ns ? std::to_string(*ns) : std::string("none")) + (proven ? "" : "?"));
        };
    };
    request.Answer(5);  // none waits
    request.Wait(named("first"));
    request.Wait(named("second"));
    EXPECT_TRUE(request.Waiting());
    request.Answer(7);
    request.Answer(8);
    EXPECT_FALSE(request.Waiting());
    request.Wait(named("forgotten"));
    request.Forget();
    request.Answer(9);
    request.Wait(named("unproven"));
    request.Answer(10, false);
    request.Wait(named("gone"));
    request.Answer(std::nullopt);
    EXPECT_EQ(answers, (std::vector<std::string>{"second=7", "unproven=10?", "gone=none?"}));
}

// Answer(1) calls the first waiter, which registers a second one. That second waiter survives
// Answer(1) and is answered only by Answer(2), giving 2 + 1000 = 1002.
TEST(StampRequest, ARequestMadeByAnAnswerWaitsForItsOwn) {
    StampRequest request;
    std::vector<std::int64_t> answers;
    request.Wait([&](std::optional<std::int64_t> ns, bool) {
        answers.push_back(*ns);
        request.Wait([&](std::optional<std::int64_t> again, bool) { answers.push_back(*again + 1000); });
    });
    request.Answer(1);
    EXPECT_EQ(answers, (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(request.Waiting());
    request.Answer(2);
    EXPECT_EQ(answers, (std::vector<std::int64_t>{1, 1002}));
}

// A flush reports on the view it is asked about and clears every view's mark. In "0F1F0", view 0
// is painted and F1 gives 0 but still clears it, so the following F0 also gives 0.
TEST(StampRequest, AFlushCarriesOnlyTheViewsPaintedSinceTheFlushBefore) {
    struct Case {
        const char* events;   // digits: a view painted; F0, F1: a flush, asked about a view
        const char* carried;  // per flush: 1 carried, 0 not
    } cases[] = {
        {"F0", "0"},     {"0F0", "1"},  {"1F0", "0"},          {"1F1", "1"}, {"0F0F0", "10"}, {"01F1F0", "10"},
        {"0F1F0", "00"}, {"00F0", "1"}, {"0F0 1F1 F1", "110"}, {"9F0", "0"}, {"0F9", "0"},
    };
    for (const Case& c : cases) {
        StampRequest request;
        std::string carried;
        // Spaces in the event text are neither F nor a digit and are skipped; the character after
        // each F is the view asked about.
        for (const char* e = c.events; *e; ++e) {
            if (*e == 'F') {
                ++e;
                carried += request.Flushed(*e - '0') ? '1' : '0';
            } else if (*e >= '0' && *e <= '9') {
                request.Painted(*e - '0');
            }
        }
        EXPECT_EQ(carried, c.carried) << c.events;
    }
}
