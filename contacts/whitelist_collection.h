#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/huge_page_allocator.h"
#include "contacts/list_order.h"

namespace contacts {

/// The duplicate-free whitelist: exact byte-wise uniqueness, read out in list order. It only
/// grows; every run adds to what earlier runs left. Entries live in large shared blocks and an
/// open-addressing index, so a million entries cost little more than their bytes.
class WhitelistCollection {
public:
    explicit WhitelistCollection(const ListOrder& order) : order_(order) {}

    /// Adds entry unless an equal one (byte for byte) is already there; true if added.
    bool Add(std::string_view entry);

    /// Add, taking over the bytes of a very long entry instead of copying them (entry is then
    /// left empty); a short one is copied and stays.
    bool AddTakingOver(std::string&& entry);

    std::size_t size() const { return entries_.size(); }

    /// The entries in list order, sorted where they are, valid until the next Add; the views
    /// themselves stay valid while the collection lives. The index is let go meanwhile (its
    /// places no longer fit) and the next Add builds it again.
    std::span<const std::string_view> Ordered();

private:
    bool Insert(std::string_view entry, std::string* takeOver);
    std::string_view Store(std::string_view entry);
    void Grow();

    const ListOrder& order_;
    struct BlockDeleter {
        std::size_t size;
        void operator()(char* block) const { HugePageAllocator<char>().deallocate(block, size); }
    };

    HugeVector<std::string_view> entries_;
    // A slot holds the entry's hash in its upper half and its index + 1 in the lower (0: free),
    // so a probe compares hashes without touching the entry.
    HugeVector<std::uint64_t> slots_;
    std::vector<std::unique_ptr<char[], BlockDeleter>> blocks_;
    std::vector<std::string> longEntries_;  // taken over whole; their bytes never move
    std::size_t blockSize_ = 0;
    std::size_t blockUsed_ = 0;
};

}  // namespace contacts
