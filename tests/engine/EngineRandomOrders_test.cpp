// Each start of a runner draws its random orders afresh: subjects run back to
// back, in the same second or minutes apart, get orders as unrelated as two
// separate draws; a run given a seed draws the orders of that seed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ScriptBase.h"
#include "TestEngine.h"

using namespace enginetest;

namespace {

constexpr int kTrials = 4;

// Four test trials in a random order.
std::string RandomOrderScript() {
    return "[INFORMATION]\r\nTITLE=Orders\r\n\r\n[TRIAL_DATA]\r\nFIELDS=<WORD>\r\n"
           "TRIAL1=<a>\r\nTRIAL2=<b>\r\nTRIAL3=<c>\r\nTRIAL4=<d>\r\n\r\n"
           "[SETTINGS_GROUP1]\r\nTRIAL_ORDER=<RANDOM>\r\nINPUT=<left CK_F>\r\nCORRECT=<#WORD>\r\n"
           "RESPONSE_FORMAT=<$TRIAL>\r\n\r\n[TRIAL_EVENTS]\r\nX10=DISPLAY_TEXT<#WORD>\r\n";
}

// The test order each of `starts` preparations of a run draws; seedOf gives
// the seed of start i, or none for the engine's own.
std::vector<std::array<int, kTrials>> Orders(int starts, const std::function<std::optional<unsigned>(int)>& seedOf) {
    EngineSandbox box;
    const std::string script = box.WriteScript("orders.spt", RandomOrderScript());
    std::vector<std::array<int, kTrials>> orders;
    for (int i = 0; i < starts; ++i) {
        TestEngine engine;
        box.Configure(engine, script);
        if (const std::optional<unsigned> seed = seedOf(i)) engine.SetRandomSeed(*seed);
        engine.SetVerification(false);
        // The run's preparation: its check asks nothing about the file an
        // earlier start left.
        EXPECT_TRUE(engine.PrepareRun(false)) << box.LogText();
        EXPECT_EQ(engine.GetScript().GetTrialCount(), kTrials);
        std::array<int, kTrials> order{};
        for (int t = 0; t < kTrials; ++t)
            order[static_cast<std::size_t>(t)] = engine.GetScript().GetTrialNumber(t, false);
        orders.push_back(order);
    }
    return orders;
}

// Whether the last trials of the orders vary as independent draws do. The
// statistic can fail by luck once in a million runs at most:
// - Repeats: R counts the starts whose last trial is that of the start
//   before. Independent draws repeat with probability 1/4 (the generator's
//   quarters of 0..32767 differ by one number in 32767), so R has the mean
//   (n - 1) / 4. Changing one start's draw changes R by 2 at most, so by
//   McDiarmid's inequality P(R >= mean + t) <= exp(-2 t^2 / (4 n)); t is
//   chosen so that this is 5e-7.
// - Spread: each of the four last trials comes C_k times, a sum of n
//   independent draws of probability 1/4; by Hoeffding's inequality
//   P(|C_k - n/4| >= t) <= 2 exp(-2 t^2 / n), and over the four 8 times
//   that; t is chosen so that this is 5e-7 too.
// Together at most 1e-6. A start seeded with the second it began at repeats
// its last trial for some forty minutes of starts: R is then close to n.
struct Variety {
    int repeats = 0;
    double repeatsBound = 0;
    std::array<int, kTrials> counts{};
    double spread = 0;
    bool Varied(int n) const {
        bool ok = repeats < repeatsBound;
        for (int count : counts) ok = ok && std::abs(count - n / 4.0) < spread;
        return ok;
    }
};

Variety LastTrialVariety(const std::vector<std::array<int, kTrials>>& orders) {
    const double n = static_cast<double>(orders.size());
    Variety v;
    // One more than the bounds give: the quarters' one number of difference.
    v.repeatsBound = (n - 1) / 4.0 + std::sqrt(2.0 * n * std::log(1.0 / 5e-7)) + 1;
    v.spread = std::sqrt(n / 2.0 * std::log(8.0 / 5e-7)) + 1;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const int last = orders[i][kTrials - 1];
        if (last >= 1 && last <= kTrials) ++v.counts[static_cast<std::size_t>(last - 1)];
        if (i > 0 && last == orders[i - 1][kTrials - 1]) ++v.repeats;
    }
    return v;
}

}  // namespace

TEST(EngineRandomOrders, StartsBackToBackDrawOrdersAsVariedAsSeparateDraws) {
    constexpr int kStarts = 1000;
    const unsigned start = 1615107903;  // 09:05:03 on 7 March 2021
    struct Case {
        const char* name;
        std::function<std::optional<unsigned>(int)> seedOf;
        bool varied;
    } cases[] = {
        // All of them within the same few seconds of this machine's clock.
        {"the engine's own seeds", [](int) { return std::nullopt; }, true},
        // What the statistic must refuse: a seed that is the second of the
        // start, a second apart, a minute apart, or the same each time.
        {"the start's second, a second apart", [&](int i) { return start + static_cast<unsigned>(i); }, false},
        {"the start's second, a minute apart", [&](int i) { return start + 60u * static_cast<unsigned>(i); }, false},
        {"one seed for all", [&](int) { return start; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::array<int, kTrials>> orders = Orders(kStarts, c.seedOf);
        ASSERT_EQ(orders.size(), static_cast<std::size_t>(kStarts));
        for (const auto& order : orders) {
            std::array<int, kTrials> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, (std::array<int, kTrials>{1, 2, 3, 4})) << "an order of the four trials";
        }
        const Variety v = LastTrialVariety(orders);
        EXPECT_EQ(v.Varied(kStarts), c.varied)
            << "repeats " << v.repeats << " (bound " << v.repeatsBound << "), last trials " << v.counts[0] << " "
            << v.counts[1] << " " << v.counts[2] << " " << v.counts[3] << " (each within " << v.spread << " of "
            << kStarts / 4 << ")";
    }
}

// The Parts' promise stays: the same seed, the same orders; and another seed
// gives other orders.
TEST(EngineRandomOrders, AGivenSeedDrawsTheSameOrders) {
    const auto seeded = [](unsigned seed) { return Orders(3, [seed](int) { return std::optional<unsigned>(seed); }); };
    const auto first = seeded(20210307);
    EXPECT_EQ(first[0], first[1]);
    EXPECT_EQ(first[0], first[2]);
    EXPECT_EQ(seeded(20210307)[0], first[0]);
    bool otherOrder = false;
    for (unsigned seed = 1; seed < 50 && !otherOrder; ++seed) otherOrder = seeded(seed)[0] != first[0];
    EXPECT_TRUE(otherOrder);
}
