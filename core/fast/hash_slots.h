#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/fast/huge_page_allocator.h"

namespace core {

/// An open-addressing index of numbered items that live elsewhere (the entries of the whitelist,
/// the lines of two files): a slot holds an item's 32-bit hash in its upper half and its number
/// + 1 in the lower (0: free), so that a probe compares hashes without touching the items. It is
/// kept at most half full.
class HashSlots {
public:
    /// Eight bytes at a step, inline: the library's hash of a view, called once for each line
    /// of every list, was a tenth of a run. Its last step mixes every bit into the low ones,
    /// from which a slot is taken.
    static std::uint32_t HashOf(std::string_view text) {
        constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15;
        std::uint64_t hash = text.size() * kOdd;
        const char* p = text.data();
        std::size_t left = text.size();
        const auto mix = [&hash](std::uint64_t word) {
            hash = (hash ^ word) * kOdd;
            hash ^= hash >> 32;
        };
        for (; left >= sizeof(std::uint64_t); left -= sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            mix(word);
            p += sizeof word;
        }
        if (left > 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, left);
            mix(word);
        }
        hash ^= hash >> 33;
        hash *= 0xFF51AFD7ED558CCD;
        hash ^= hash >> 33;
        hash *= 0xC4CEB9FE1A85EC53;
        hash ^= hash >> 33;
        return static_cast<std::uint32_t>(hash);
    }

    bool empty() const { return slots_.empty(); }

    /// Lets the slots go, with their memory.
    void Clear() { slots_ = HugeVector<std::uint64_t>(); }

    /// Grows, if needed, so that items items fit; the slots taken are placed again.
    void Reserve(std::size_t items) {
        if (2 * items > slots_.size()) {
            Regrow(items, [this](auto place) {
                for (const std::uint64_t taken : slots_) {
                    if (taken != 0) {
                        place(taken);
                    }
                }
            });
        }
    }

    /// After Clear: room for items items, and the items numbered below held placed anew, with
    /// their hashes from hashOf(number).
    template <typename HashOfNumber>
    void Refill(std::size_t items, std::size_t held, HashOfNumber hashOf) {
        Regrow(items, [held, &hashOf](auto place) {
            for (std::size_t number = 0; number < held; ++number) {
                place(std::uint64_t{hashOf(number)} << 32 | (number + 1));
            }
        });
    }

    /// Fetches the first slot of hash into the cache ahead of a Find.
    void Prefetch(std::uint32_t hash) const { __builtin_prefetch(&slots_[hash & Mask()]); }

    /// Where a probe for an item ended: at the item, or at the free slot it would take.
    struct Probe {
        bool found;
        std::uint32_t number;  // when found
        std::size_t slot;      // when not
    };

    /// Looks for the item with hash that isItem(number) confirms. Room for it must be there.
    template <typename IsItem>
    Probe Find(std::uint32_t hash, IsItem isItem) const {
        for (std::size_t slot = hash & Mask();; slot = (slot + 1) & Mask()) {
            const std::uint64_t taken = slots_[slot];
            if (taken == 0) {
                return {false, 0, slot};
            }
            const auto number = static_cast<std::uint32_t>((taken & 0xFFFFFFFFu) - 1);
            if (taken >> 32 == hash && isItem(number)) {
                return {true, number, slot};
            }
        }
    }

    /// Enters the item with hash and number at the free slot a Find ended at.
    void Take(std::size_t slot, std::uint32_t hash, std::size_t number) {
        slots_[slot] = std::uint64_t{hash} << 32 | (number + 1);
    }

private:
    std::size_t Mask() const { return slots_.size() - 1; }

    template <typename PlaceAll>
    void Regrow(std::size_t items, PlaceAll placeAll) {
        std::size_t size = std::max<std::size_t>(64, slots_.size());
        while (2 * items > size) {
            size *= 2;
        }
        HugeVector<std::uint64_t> grown(size, 0);
        const std::size_t mask = size - 1;
        placeAll([&grown, mask](std::uint64_t taken) {
            std::size_t slot = (taken >> 32) & mask;
            while (grown[slot] != 0) {
                slot = (slot + 1) & mask;
            }
            grown[slot] = taken;
        });
        slots_ = std::move(grown);
    }

    HugeVector<std::uint64_t> slots_;
};

}  // namespace core
