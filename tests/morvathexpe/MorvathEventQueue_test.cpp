/*
 * Checks MorvathEventQueue from the outside. Mixed posts come out first in, first out, each with
 * its own text, or with its key for key events. Wait reports an event, the stop signal or a passed
 * deadline without taking anything from the queue. A post from another thread wakes a Wait that
 * has no deadline.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Clock.h"
#include "Events.h"
#include "MorvathEventQueue.h"

namespace {

TEST(MorvathEventQueue, EventsComeOutInTheOrderTheyWerePostedWithTheirOwnText) {
    MorvathEventQueue queue;
    // The second argument is the page number. Only the kind and the text are compared here.
    queue.PostCommand("SHOW_TEMPLATE<P1.HTM>", 1);
    queue.PostLoaded("/s/p1.htm", 3);
    queue.PostKey(PAGE_KEY_SPACE);
    queue.PostCommand("NEXT_TRIAL", 1);
    queue.PostNextTrialAuto(3);
    queue.PostQuit();
    std::vector<std::pair<MorvathEventKind, std::string>> taken;
    // TryTake gives an empty optional once the queue is drained, which ends the loop.
    while (auto event = queue.TryTake()) {
        // Key events carry no text, so their key code is compared as a number string:
        // PAGE_KEY_SPACE appears as "32".
        taken.emplace_back(event->kind,
                           event->kind == MorvathEventKind::PageKey ? std::to_string(event->key) : event->text);
    }
    std::vector<std::pair<MorvathEventKind, std::string>> expected = {
        {MorvathEventKind::PageCommand, "SHOW_TEMPLATE<P1.HTM>"},
        {MorvathEventKind::PageLoaded, "/s/p1.htm"},
        {MorvathEventKind::PageKey, "32"},
        {MorvathEventKind::PageCommand, "NEXT_TRIAL"},
        {MorvathEventKind::NextTrialAuto, ""},
        {MorvathEventKind::Quit, ""}};
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(MorvathEventQueue, WaitEndsOnAnEventTheStopOrAPassedDeadline) {
    MorvathEventQueue queue;
    platform::ManualResetEvent stop;
    const std::int64_t now = platform::GetClock().NowNs();
    // The queue is empty and the deadline is already now, so Wait returns Deadline at once instead
    // of blocking.
    EXPECT_EQ(queue.Wait(&stop, now), MorvathEventQueue::WaitResult::Deadline);
    queue.PostKey(PAGE_KEY_ESCAPE);
    // A queued event wins over a passed deadline.
    EXPECT_EQ(queue.Wait(&stop, now), MorvathEventQueue::WaitResult::Event);
    stop.Set();
    // A set stop wins over the still-queued event.
    EXPECT_EQ(queue.Wait(&stop, std::nullopt), MorvathEventQueue::WaitResult::Stop);
    // Without the stop event the queued event is seen.
    EXPECT_EQ(queue.Wait(nullptr, std::nullopt), MorvathEventQueue::WaitResult::Event);
    // None of the four Waits consumed anything: exactly one event, the escape key, is still there.
    ASSERT_TRUE(queue.TryTake().has_value());
    EXPECT_FALSE(queue.TryTake().has_value());
}

TEST(MorvathEventQueue, AWaitWithoutDeadlineWakesOnAnotherThreadsPost) {
    MorvathEventQueue queue;
    platform::ManualResetEvent stop;
    // The post may land before or after Wait starts. Either way, Wait must return Event.
    std::thread poster([&] { queue.PostCommand("FINISHED", 1); });
    EXPECT_EQ(queue.Wait(&stop, std::nullopt), MorvathEventQueue::WaitResult::Event);
    poster.join();
    auto event = queue.TryTake();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->text, "FINISHED");
}

}  // namespace
