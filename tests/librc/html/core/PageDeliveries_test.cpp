// The order in which the page window hands over what its pages gave.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PageDeliveries.h"

namespace {

using Item = PageDeliveries::Item;
using Kind = PageDeliveries::Kind;

Item Command(const char* address, std::uint64_t page = 1) {
    Item item;
    item.address = address;
    item.page = page;
    return item;
}

Item Post(const char* address, std::uint64_t serial, std::uint64_t page = 1) {
    Item item = Command(address, page);
    item.ready = false;
    item.serial = serial;
    return item;
}

Item Held(const char* address, std::uint64_t page) {
    Item item = Command(address, page);
    item.held = true;
    return item;
}

Item Load(const char* path, Kind kind = Kind::Load) {
    Item item;
    item.kind = kind;
    item.path = path;
    return item;
}

// What leaves now, as "address" or "path" texts.
std::vector<std::string> Drain(PageDeliveries& queue) {
    std::vector<std::string> out;
    while (auto item = queue.Next())
        out.push_back(item->kind == Kind::Command ? item->address + item->body : item->path);
    return out;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST(PageDeliveries, ItemsLeaveInTheirOrderAndAPostHoldsBackWhatCameAfterIt) {
    PageDeliveries queue;
    queue.Push(Command("a"));
    queue.Push(Load("p.htm"));
    queue.Push(Post("post", 7));
    queue.Push(Command("b"));
    queue.Push(Load("q.htm", Kind::Prepared));
    EXPECT_EQ(Drain(queue), (Texts{"a", "p.htm"}));
    queue.Fill(8, std::string("x=1"));  // another post's fields
    EXPECT_TRUE(Drain(queue).empty());
    queue.Fill(7, std::string(" <age=23>"));
    EXPECT_EQ(Drain(queue), (Texts{"post <age=23>", "b", "q.htm"}));
    // Fields its page kept none of: the post leaves without a body.
    queue.Push(Post("bare", 9));
    queue.Fill(9, std::nullopt);
    EXPECT_EQ(Drain(queue), (Texts{"bare"}));
}

// A page loaded under the page shown: its commands wait for it to come in
// front, the page shown still commands meanwhile, and the commands go with
// a page that goes first.
TEST(PageDeliveries, CommandsOfAPageOutOfSightWaitForItAndGoWithIt) {
    PageDeliveries queue;
    queue.Push(Held("early", 2));
    queue.Push(Command("shown", 1));
    queue.Push(Load("next.htm"));
    EXPECT_EQ(Drain(queue), (Texts{"shown", "next.htm"}));
    EXPECT_EQ(queue.Size(), 1u);
    // It leaves with the number its page came in front with.
    queue.Release(2, 9);
    const std::optional<Item> early = queue.Next();
    ASSERT_TRUE(early.has_value());
    EXPECT_EQ(early->address, "early");
    EXPECT_EQ(early->showing, 9u);

    queue.Push(Held("gone", 3));
    queue.Push(Post("post of 3", 4, 3));
    queue.Push(Post("post of 1", 5, 1));
    queue.DropOf(3);
    queue.Fill(5, std::string());
    EXPECT_EQ(Drain(queue), (Texts{"post of 1"}));
    EXPECT_EQ(queue.Size(), 0u);
    // A page's commands already free to leave are not taken back.
    queue.Push(Command("given", 6));
    queue.Push(Post("waits", 10, 1));
    queue.DropOf(6);
    EXPECT_EQ(Drain(queue), (Texts{"given"}));
    queue.Fill(10, std::string());
    EXPECT_EQ(Drain(queue), (Texts{"waits"}));

    // A post of a page out of sight, its fields still to come, holds back
    // nothing of the page shown either.
    Item heldPost = Post("post of 8", 11, 8);
    heldPost.held = true;
    queue.Push(heldPost);
    queue.Push(Command("shown after it", 1));
    EXPECT_EQ(Drain(queue), (Texts{"shown after it"}));
    queue.Release(8, 1);
    EXPECT_TRUE(Drain(queue).empty()) << "in front, it waits for its fields";
    queue.Fill(11, std::string("x=1"));
    EXPECT_EQ(Drain(queue), (Texts{"post of 8x=1"}));
}

// The owner's handler may call back into the window, which delivers again:
// what it gives comes after what was already waiting, never inside the
// delivery of the item being handed out; a window that goes stops the
// handing out, and the rest waits.
TEST(PageDeliveries, AHandlerThatDeliversAgainKeepsTheOrder) {
    PageDeliveries queue;
    Texts out;
    bool going = false;
    std::function<void(const Item&)> deliver = [&](const Item& item) {
        out.push_back(item.kind == Kind::Command ? item.address : item.path);
        if (item.address == "a") {
            queue.Push(Command("from a's handler"));
            queue.DeliverAll(deliver, [&] { return going; });
        }
        if (item.address == "b") going = true;
    };
    queue.Push(Command("a"));
    queue.Push(Load("p.htm"));
    queue.Push(Command("b"));
    queue.Push(Command("after the window went"));
    queue.DeliverAll(deliver, [&] { return going; });
    EXPECT_EQ(out, (Texts{"a", "p.htm", "b"}));
    going = false;
    queue.DeliverAll(deliver, [&] { return going; });
    EXPECT_EQ(out, (Texts{"a", "p.htm", "b", "after the window went", "from a's handler"}));
    EXPECT_EQ(queue.Size(), 0u);
}
