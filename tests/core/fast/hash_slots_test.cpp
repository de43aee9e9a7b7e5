/*
 * Runs the slot index beside an std::unordered_set and expects both to agree on which texts are
 * new and which are held. The index stores only hashes and numbers; the texts stay in a vector,
 * and a number is a position in it.
 */
#include "core/fast/hash_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The index against a hash set of the same texts: random texts from a small alphabet (many
// repeats), and texts whose hashes are forced to collide, through growth and a refill.
class IndexedTexts {
public:
    explicit IndexedTexts(std::uint32_t (*hashOf)(std::string_view)) : hashOf_(hashOf) {}

    // True when text was new.
    bool Add(const std::string& text) {
        const std::uint32_t hash = hashOf_(text);
        // Room is made before Find, so that nothing can grow the table between finding the slot
        // and taking it.
        slots_.Reserve(texts_.size() + 1);
        const auto probe =
            slots_.Find(hash, [&](std::uint32_t number) { return texts_[number] == text; });
        if (probe.found) {
            return false;
        }
        // The number is the vector's size before the push, which is the position the text then
        // gets. Pushing first would make it one too high.
        slots_.Take(probe.slot, hash, texts_.size());
        texts_.push_back(text);
        return true;
    }

    bool Has(const std::string& text) const {
        return slots_
            .Find(hashOf_(text), [&](std::uint32_t number) { return texts_[number] == text; })
            .found;
    }

    void Refill() {
        slots_.Clear();
        slots_.Refill(texts_.size(), texts_.size(),
                      [this](std::size_t number) { return hashOf_(texts_[number]); });
    }

private:
    std::uint32_t (*hashOf_)(std::string_view);
    core::HashSlots slots_;
    std::vector<std::string> texts_;
};

// Yields only 0, 1 or 2, so nearly every lookup meets other texts with its own hash and must tell
// them apart by comparing.
std::uint32_t Colliding(std::string_view text) {
    return static_cast<std::uint32_t>(text.size() % 3);
}

TEST(HashSlotsTest, HoldsWhatAHashSetHolds) {
    for (auto* hashOf : {&core::HashSlots::HashOf, &Colliding}) {
        std::mt19937 random(7);
        IndexedTexts index(hashOf);
        std::unordered_set<std::string> expected;
        // Fewer texts for the colliding hash, since each lookup may have to pass about a third of
        // them.
        const int count = hashOf == &Colliding ? 2000 : 50000;
        for (int i = 0; i < count; ++i) {
            std::string text(random() % 6, 'a');
            for (char& c : text) {
                c = static_cast<char>('a' + random() % 4);
            }
            text += std::to_string(random() % (count / 2));
            EXPECT_EQ(index.Add(text), expected.insert(text).second) << text;
        }
        index.Refill();
        for (const std::string& text : expected) {
            EXPECT_TRUE(index.Has(text)) << text;
        }
        // The space keeps this text from ever being generated. Its nine characters give the
        // colliding hash 0, which is in use, so the comparison of texts has to reject it.
        EXPECT_FALSE(index.Has("not added"));
    }
}

}  // namespace
