#include "contacts/whitelist_collection.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace contacts {
namespace {

constexpr std::size_t kBlockSize = 2 << 20;  // one huge page

}  // namespace

bool WhitelistCollection::Add(std::string_view entry) { return Insert(entry, nullptr); }

bool WhitelistCollection::AddTakingOver(std::string&& entry) { return Insert(entry, &entry); }

bool WhitelistCollection::Insert(std::string_view entry, std::string* takeOver) {
    if (2 * (entries_.size() + 1) > slots_.size()) {
        Grow();
    }
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(entry));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t taken = slots_[slot];
        if (taken == 0) {
            std::string_view stored;
            if (takeOver != nullptr && entry.size() >= kBlockSize) {
                stored = longEntries_.emplace_back(std::move(*takeOver));
                takeOver->clear();
            } else {
                stored = Store(entry);
            }
            entries_.push_back({stored.data(), stored.size()});
            slots_[slot] = std::uint64_t{hash} << 32 | entries_.size();
            return true;
        }
        if (taken >> 32 == hash) {
            const Entry& other = entries_[(taken & 0xFFFFFFFFu) - 1];
            if (std::string_view(other.data, other.size) == entry) {
                return false;
            }
        }
    }
}

std::string_view WhitelistCollection::Store(std::string_view entry) {
    if (blocks_.empty() || blockUsed_ + entry.size() > blockSize_) {
        blockSize_ = std::max(kBlockSize, entry.size());
        blocks_.emplace_back(HugePageAllocator<char>().allocate(blockSize_),
                             BlockDeleter{blockSize_});
        blockUsed_ = 0;
    }
    char* place = blocks_.back().get() + blockUsed_;
    std::memcpy(place, entry.data(), entry.size());
    blockUsed_ += entry.size();
    return {place, entry.size()};
}

void WhitelistCollection::Grow() {
    HugeVector<std::uint64_t> slots(std::max<std::size_t>(64, slots_.size() * 2), 0);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint64_t taken : slots_) {
        if (taken == 0) {
            continue;
        }
        std::size_t slot = (taken >> 32) & mask;
        while (slots[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        slots[slot] = taken;
    }
    slots_ = std::move(slots);
}

HugeVector<std::string_view> WhitelistCollection::Ordered() const {
    HugeVector<std::string_view> items;
    items.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        items.emplace_back(entry.data, entry.size);
    }
    order_.Sort(items);
    return items;
}

}  // namespace contacts
