#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fast/hash_slots.h"
#include "core/fast/huge_page_allocator.h"
#include "core/whitelist/list_order.h"
#include "core/whitelist/whitelist_entry.h"

namespace core {

/// The duplicate-free whitelist: exact byte-wise uniqueness, read out in list order. It only
/// grows; each whitelist run starts one of its own. Entries live in large shared blocks and an
/// open-addressing index, so a million entries cost little more than their bytes.
class WhitelistCollection {
public:
    explicit WhitelistCollection(const ListOrder& order) : order_(order) {}

    /// Adds entry unless an equal one (byte for byte) is already there; true if added.
    bool Add(std::string_view entry);

    /// Add, taking over the bytes of a very long entry instead of copying them (entry is then
    /// left empty); a short one is copied and stays.
    bool AddTakingOver(std::string&& entry);

    /// Adds each of entries as Add does. Their places in the index are looked up together, so
    /// that the waits for memory overlap: with a million entries, most of the time of adding.
    void AddAll(std::span<const std::string_view> entries);

    /// AddAll with the entries' hashes (HashSlots::HashOf) made already.
    void AddAll(std::span<const std::string_view> entries, std::span<const std::uint32_t> hashes);

    std::size_t size() const { return entries_.size(); }

    /// The entries in list order, sorted where they are, valid until the next Add; the views
    /// themselves stay valid while the collection lives. The index is let go meanwhile (its
    /// places no longer fit) and the next Add builds it again.
    std::span<const std::string_view> Ordered();

private:
    bool Insert(std::string_view entry, std::string* takeOver);
    bool InsertHashed(std::string_view entry, std::uint32_t hash, std::string* takeOver);
    std::string_view Store(std::string_view entry);
    /// Grows the index, if needed, so that more entries fit.
    void MakeRoom(std::size_t more);

    const ListOrder& order_;
    struct BlockDeleter {
        std::size_t size;
        void operator()(char* block) const { HugePageAllocator<char>().deallocate(block, size); }
    };

    HugeVector<std::string_view> entries_;
    HashSlots slots_;  // the index of entries_
    std::vector<std::unique_ptr<char[], BlockDeleter>> blocks_;
    std::vector<std::string> longEntries_;  // taken over whole; their bytes never move
    std::size_t blockSize_ = 0;
    std::size_t blockUsed_ = 0;
};

/// Entries gathered for WhitelistCollection::AddAll, a few dozen at a time, each written once
/// into the batch's own buffer and hashed there; Flush adds the rest.
class EntryBatch {
public:
    explicit EntryBatch(WhitelistCollection& whitelist) : whitelist_(whitelist) {}

    void Add(std::string_view entry) {
        if (entry.size() > kBytes) {
            Flush();
            whitelist_.Add(entry);
            return;
        }
        std::memcpy(Room(entry.size()), entry.data(), entry.size());
        Close(entry.size());
    }
    /// Adds the entry source stands for, made in the batch's buffer (a very long one is made on
    /// its own and its bytes taken over).
    void Add(const EntrySource& source) {
        if (source.size() > kBytes) {
            Flush();
            std::string entry(source.size(), '\0');
            WriteEntry(source, entry.data());
            whitelist_.AddTakingOver(std::move(entry));
            return;
        }
        WriteEntry(source, Room(source.size()));
        Close(source.size());
    }
    void Flush();

private:
    static constexpr std::size_t kSize = 32;
    static constexpr std::size_t kBytes = 16 * 1024;

    // Where the next entry of size bytes (at most kBytes) goes.
    char* Room(std::size_t size) {
        if (used_ + size > kBytes) {
            Flush();
        }
        return bytes_.data() + used_;
    }
    void Close(std::size_t size) {
        entries_[count_] = std::string_view(bytes_.data() + used_, size);
        hashes_[count_] = HashSlots::HashOf(entries_[count_]);
        used_ += size;
        if (++count_ == kSize) {
            Flush();
        }
    }

    WhitelistCollection& whitelist_;
    std::array<char, kBytes> bytes_;
    std::array<std::string_view, kSize> entries_;
    std::array<std::uint32_t, kSize> hashes_ = {};
    std::size_t used_ = 0;
    std::size_t count_ = 0;
};

}  // namespace core
