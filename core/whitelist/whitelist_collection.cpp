/*
 * Keeps each distinct entry once: the bytes go into large blocks, entries_ holds views of them,
 * and slots_ leads from a hash to a position in entries_. Every way of adding makes room in the
 * index first and then ends in InsertHashed, which makes none itself. Ordered gives up the index
 * because sorting changes the positions.
 */
#include "core/whitelist/whitelist_collection.h"

#include <algorithm>
#include <cstring>

namespace core {
namespace {

constexpr std::size_t kBlockSize = 2 << 20;  // one huge page

}  // namespace

bool WhitelistCollection::Add(std::string_view entry) { return Insert(entry, nullptr); }

bool WhitelistCollection::AddTakingOver(std::string&& entry) { return Insert(entry, &entry); }

bool WhitelistCollection::Insert(std::string_view entry, std::string* takeOver) {
    MakeRoom(1);
    return InsertHashed(entry, HashSlots::HashOf(entry), takeOver);
}

void WhitelistCollection::AddAll(std::span<const std::string_view> entries) {
    constexpr std::size_t kAhead = 32;
    std::uint32_t hashes[kAhead];
    for (std::size_t first = 0; first < entries.size(); first += kAhead) {
        const std::size_t count = std::min(kAhead, entries.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            hashes[i] = HashSlots::HashOf(entries[first + i]);
        }
        AddAll(entries.subspan(first, count), std::span(hashes, count));
    }
}

void WhitelistCollection::AddAll(std::span<const std::string_view> entries,
                                 std::span<const std::uint32_t> hashes) {
    // Duplicates are counted as new, so the room is enough in any case. It is made before the
    // prefetches, which would be wasted if the index grew after them.
    MakeRoom(entries.size());
    for (const std::uint32_t hash : hashes) {
        slots_.Prefetch(hash);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        InsertHashed(entries[i], hashes[i], nullptr);
    }
}

bool WhitelistCollection::InsertHashed(std::string_view entry, std::uint32_t hash,
                                       std::string* takeOver) {
    const HashSlots::Probe probe = slots_.Find(
        hash, [this, entry](std::uint32_t number) { return entries_[number] == entry; });
    if (probe.found) {
        return false;
    }
    std::string_view stored;
    if (takeOver != nullptr && entry.size() >= kBlockSize) {
        // longEntries_ may move its strings as it grows, but a string this long keeps its bytes on
        // the heap, so stored stays valid.
        stored = longEntries_.emplace_back(std::move(*takeOver));
        takeOver->clear();
    } else {
        stored = Store(entry);
    }
    entries_.push_back(stored);
    slots_.Take(probe.slot, hash, entries_.size() - 1);
    return true;
}

std::string_view WhitelistCollection::Store(std::string_view entry) {
    // The rest of a full block stays unused: with 2,097,100 bytes taken, an entry of 60 would end
    // at 2,097,160, past 2,097,152, and opens a new block. An entry longer than that gets a block
    // of its own size.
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
    // Entries without an index mean that Ordered has run; hashes are not kept, so they are made
    // again from the bytes.
    if (slots_.empty() && !entries_.empty()) {
        slots_.Refill(entries_.size() + more, entries_.size(),
                      [this](std::size_t number) { return HashSlots::HashOf(entries_[number]); });
    } else {
        slots_.Reserve(entries_.size() + more);
    }
}

std::span<const std::string_view> WhitelistCollection::Ordered() {
    slots_.Clear();
    order_.Sort(entries_);
    return entries_;
}

void EntryBatch::Flush() {
    whitelist_.AddAll(std::span(entries_.data(), count_), std::span(hashes_.data(), count_));
    // The collection has its own copy of each new entry by now, so the buffer may be written over.
    used_ = 0;
    count_ = 0;
}

}  // namespace core
