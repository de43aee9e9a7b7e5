/*
 * Keeps distinct byte strings in an append-only store, with a hash index over them that is probed
 * linearly. Every insertion first makes room and then probes: a free slot means the entry is new,
 * so its bytes are stored and its position is recorded. Reading in order drops the index, and the
 * next insertion rebuilds it from the entries. Batches arrive through Flush, which hands them over
 * as views into one shared buffer.
 */
#include "contacts/whitelist_collection.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace contacts {
namespace {

constexpr std::size_t kBlockSize = 2 << 20;  // one huge page

std::uint32_t HashOf(std::string_view entry) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(entry));
}

}  // namespace

bool WhitelistCollection::Add(std::string_view entry) { return Insert(entry, nullptr); }

bool WhitelistCollection::AddTakingOver(std::string&& entry) { return Insert(entry, &entry); }

bool WhitelistCollection::Insert(std::string_view entry, std::string* takeOver) {
    MakeRoom(1);
    return InsertHashed(entry, HashOf(entry), takeOver);
}

void WhitelistCollection::AddAll(std::span<const std::string_view> entries) {
    constexpr std::size_t kAhead = 32;
    // Room for the whole batch is made up front, because a resize inside the loop would invalidate
    // mask and the prefetched slots.
    MakeRoom(entries.size());
    const std::size_t mask = slots_.size() - 1;
    std::uint32_t hashes[kAhead];
    for (std::size_t first = 0; first < entries.size(); first += kAhead) {
        const std::size_t count = std::min(kAhead, entries.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            hashes[i] = HashOf(entries[first + i]);
            // Hashing a group of 32 first lets their slots load in parallel before the second loop
            // probes them.
            __builtin_prefetch(&slots_[hashes[i] & mask]);
        }
        for (std::size_t i = 0; i < count; ++i) {
            InsertHashed(entries[first + i], hashes[i], nullptr);
        }
    }
}

bool WhitelistCollection::InsertHashed(std::string_view entry, std::uint32_t hash,
                                       std::string* takeOver) {
    const std::size_t mask = slots_.size() - 1;
    // The probe ends because MakeRoom keeps at least half of the slots free.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t taken = slots_[slot];
        if (taken == 0) {
            std::string_view stored;
            // entry views the bytes of *takeOver here, so it must not be read after the move;
            // stored views the string's new home.
            if (takeOver != nullptr && entry.size() >= kBlockSize) {
                stored = longEntries_.emplace_back(std::move(*takeOver));
                takeOver->clear();
            } else {
                stored = Store(entry);
            }
            entries_.push_back(stored);
            // The size after push_back is the index + 1: the third entry with hash 5 gives 5 << 32
            // | 3, and 0 stays reserved for a free slot.
            slots_[slot] = std::uint64_t{hash} << 32 | entries_.size();
            return true;
        }
        if (taken >> 32 == hash) {
            if (entries_[(taken & 0xFFFFFFFFu) - 1] == entry) {
                return false;
            }
        }
    }
}

std::string_view WhitelistCollection::Store(std::string_view entry) {
    // An entry never spans two blocks; what is left of the old block stays unused. Blocks are not
    // resized, so views handed out earlier remain valid.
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

void WhitelistCollection::MakeRoom(std::size_t more) {
    if (2 * (entries_.size() + more) <= slots_.size()) {
        return;
    }
    std::size_t size = std::max<std::size_t>(64, slots_.size() * 2);
    // Doubling keeps the size a power of two, which the masks rely on. With 64 slots, 32 entries
    // fit; the 33rd needs 66 and leads to 128.
    while (2 * (entries_.size() + more) > size) {
        size *= 2;
    }
    HugeVector<std::uint64_t> slots(size, 0);
    const std::size_t mask = slots.size() - 1;
    const auto place = [&slots, mask](std::uint64_t taken) {
        std::size_t slot = (taken >> 32) & mask;
        while (slots[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        slots[slot] = taken;
    };
    // Without an index the hashes must be computed again; otherwise each slot carries its own hash
    // and the entries need not be read.
    if (slots_.empty()) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            place(std::uint64_t{HashOf(entries_[i])} << 32 | (i + 1));
        }
    } else {
        for (const std::uint64_t taken : slots_) {
            if (taken != 0) {
                place(taken);
            }
        }
    }
    slots_ = std::move(slots);
}

std::span<const std::string_view> WhitelistCollection::Ordered() {
    slots_ = HugeVector<std::uint64_t>();
    order_.Sort(entries_);
    return entries_;
}

void EntryBatch::Flush() {
    std::string_view entries[kSize];
    std::size_t start = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        // ends_ holds end offsets: "*@a" and "*@bc" share bytes_ with ends 3 and 7. AddAll copies
        // the bytes, so the buffer can be cleared afterwards.
        entries[i] = std::string_view(bytes_).substr(start, ends_[i] - start);
        start = ends_[i];
    }
    whitelist_.AddAll(std::span(entries, count_));
    bytes_.clear();
    count_ = 0;
}

}  // namespace contacts
