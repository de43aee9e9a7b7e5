#include "contacts/whitelist_guard.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "contacts/huge_page_allocator.h"

#include "contacts/line_format.h"

namespace contacts {
namespace {

// The distinct lines of both files, numbered as they first appear, in one open-addressing
// table: a slot holds a line's hash in its upper half and its number + 1 in the lower. A million
// lines cost their views and 16 MB of slots, not two sets of nodes.
class LineTable {
public:
    static constexpr std::uint8_t kExisting = 1;
    static constexpr std::uint8_t kFresh = 2;

    explicit LineTable(std::size_t expected) { Resize(expected); }

    // The number of line, added if new with no marks yet.
    std::uint32_t Number(std::string_view line) {
        if (2 * (lines_.size() + 1) > slots_.size()) {
            Resize(lines_.size() + 1);
        }
        const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(line));
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint64_t taken = slots_[slot];
            if (taken == 0) {
                lines_.push_back(line);
                marks_.push_back(0);
                slots_[slot] = std::uint64_t{hash} << 32 | lines_.size();
                return static_cast<std::uint32_t>(lines_.size() - 1);
            }
            const auto number = static_cast<std::uint32_t>((taken & 0xFFFFFFFFu) - 1);
            if (taken >> 32 == hash && lines_[number] == line) {
                return number;
            }
        }
    }

    // True when line had no mark yet; it has then.
    bool Mark(std::uint32_t number, std::uint8_t mark) {
        const bool first = (marks_[number] & mark) == 0;
        marks_[number] |= mark;
        return first;
    }

    std::size_t size() const { return lines_.size(); }
    std::string_view line(std::uint32_t number) const { return lines_[number]; }
    bool marked(std::uint32_t number, std::uint8_t mark) const {
        return (marks_[number] & mark) != 0;
    }

private:
    void Resize(std::size_t lines) {
        std::size_t size = 64;
        while (size < 2 * lines) {
            size *= 2;
        }
        HugeVector<std::uint64_t> slots(size, 0);
        for (const std::uint64_t taken : slots_) {
            if (taken != 0) {
                std::size_t slot = (taken >> 32) & (size - 1);
                while (slots[slot] != 0) {
                    slot = (slot + 1) & (size - 1);
                }
                slots[slot] = taken;
            }
        }
        slots_ = std::move(slots);
    }

    HugeVector<std::uint64_t> slots_;
    HugeVector<std::string_view> lines_;
    std::vector<std::uint8_t> marks_;
};

}  // namespace

WhitelistChange CompareWhitelists(std::string_view existingBytes, const FileContent& fresh) {
    LineTable table(
        static_cast<std::size_t>(std::count(existingBytes.begin(), existingBytes.end(), '\n')));
    ForEachLine(existingBytes, [&table](std::string_view line) {
        if (!line.empty()) {
            table.Mark(table.Number(line), LineTable::kExisting);
        }
    });
    WhitelistChange change;
    change.existingCount = table.size();  // the existing lines are numbers 0 to this
    fresh.ForEachLine([&](std::string_view line) {
        if (line.empty()) {
            return;
        }
        const std::uint32_t number = table.Number(line);
        if (!table.Mark(number, LineTable::kFresh)) {
            return;  // seen before in the new content
        }
        ++change.newCount;
        if (!table.marked(number, LineTable::kExisting)) {
            change.added.push_back(line);
        }
    });
    for (std::uint32_t number = 0; number < change.existingCount; ++number) {
        if (!table.marked(number, LineTable::kFresh)) {
            change.removed.push_back(table.line(number));
        }
    }
    return change;
}

bool LosesTooMuch(const WhitelistChange& change, double maxLossPercent) {
    if (change.existingCount == 0) {
        return false;
    }
    if (change.newCount == 0) {
        return true;
    }
    return static_cast<double>(change.removed.size()) * 100.0 >
           maxLossPercent * static_cast<double>(change.existingCount);
}

}  // namespace contacts
