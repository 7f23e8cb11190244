/*
 * Keeps the page window's deliveries in one queue: Push appends, Fill marks a waiting post ready,
 * Release frees a page's held items, DropOf removes a gone page's waiting commands, and Next takes
 * the first item that may leave. DeliverAll drains Next one item at a time, so items pushed by a
 * handler mid-drain still leave in order.
 */
#include "PageDeliveries.h"

#include <algorithm>

void PageDeliveries::Fill(std::uint64_t serial, const std::optional<std::string>& body) {
    for (Item& item : m_items) {
        // An item already ready is skipped, so a second Fill of one serial changes nothing.
        if (item.ready || item.serial != serial) continue;
        if (body) item.body = *body;
        item.ready = true;
    }
}

void PageDeliveries::DropOf(std::uint64_t page) {
    const auto gone = [page](const Item& item) {
        // A command that is ready and released stays: it leaves as usual.
        return item.kind == Kind::Command && item.page == page && (!item.ready || item.held);
    };
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(), gone), m_items.end());
}

void PageDeliveries::Release(std::uint64_t page, std::uint64_t showing) {
    for (Item& item : m_items) {
        if (item.page != page || !item.held) continue;
        item.held = false;
        item.showing = showing;
    }
}

std::optional<PageDeliveries::Item> PageDeliveries::Next() {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        // A page not in front holds nothing back, not even a post of it
        // still waiting for its fields.
        if (it->held) continue;
        // An unheld post still waiting for its fields ends the walk, so nothing queued after it
        // leaves first.
        if (!it->ready) break;
        Item item = std::move(*it);
        m_items.erase(it);
        return item;
    }
    return std::nullopt;
}

void PageDeliveries::DeliverAll(const std::function<void(const Item&)>& deliver, const std::function<bool()>& stop) {
    if (m_delivering) return;
    m_delivering = true;
    while (std::optional<Item> item = Next()) {
        deliver(*item);
        // stop is checked after each item, so the item just handed out is the last one when the
        // window is going.
        if (stop()) break;
    }
    m_delivering = false;
}
