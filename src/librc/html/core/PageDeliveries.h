#pragma once
// The order in which the page window hands its owner what its pages gave:
// commands, completed loads, prepared pages and pages that cannot be shown
// leave in the order they came. A form post that a page script sent waits at
// its place until its fields have been read from its page, and holds back
// what came after it; a command of a page not yet in front (loaded under the
// page shown) waits until that page comes in front, without holding anything
// back (a post of it waiting for its fields neither), and goes with its
// page. The page is known by a number of the caller's.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

class PageDeliveries {
public:
    enum class Kind { Command, Load, Prepared, Failed };
    struct Item {
        Kind kind = Kind::Command;
        std::uint64_t page = 0;  // the page that gave a command
        // The owner's number of that page, as the command left it.
        std::uint64_t showing = 0;
        std::string path;     // of a load, a prepared page or a page that cannot be shown
        std::string address;  // of a command
        std::string body;     // a post form's fields
        bool escaped = false;
        std::int64_t actNs = 0;
        bool ready = true;         // false: a form post whose fields are to come
        bool held = false;         // true: its page is not in front yet
        std::uint64_t serial = 0;  // of a form post waiting for its fields
    };

    void Push(Item item) { m_items.push_back(std::move(item)); }
    // The serial of a form post whose fields are to be read.
    std::uint64_t NewSerial() { return ++m_serial; }
    // The fields of the form post with that serial came (none: its page
    // kept none; the post goes on without a body).
    void Fill(std::uint64_t serial, const std::optional<std::string>& body);
    // The page's document went: its commands still waiting go with it.
    void DropOf(std::uint64_t page);
    // The page came in front, numbered showing by the owner: its commands
    // may leave, with that number.
    void Release(std::uint64_t page, std::uint64_t showing);
    // The next item that may leave, taken out; none while the first one
    // waits for its fields or nothing may leave.
    std::optional<Item> Next();
    std::size_t Size() const { return m_items.size(); }
    // Hands every item that may leave to deliver, in order, until stop()
    // says the window is going. A call made while items are being handed
    // out (by the owner's handler, through the window) does nothing: the
    // handing out under way takes what came meanwhile, at its place.
    void DeliverAll(const std::function<void(const Item&)>& deliver, const std::function<bool()>& stop);

private:
    std::deque<Item> m_items;
    std::uint64_t m_serial = 0;
    bool m_delivering = false;
};
