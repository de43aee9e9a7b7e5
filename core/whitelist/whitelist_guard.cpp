/*
 * Compares an existing whitelist with its replacement line by line and decides whether the loss is
 * too great to go through unasked. Both contents pass through one table that gives each distinct
 * line a number and marks which side it was seen on, so the differences are read off the marks.
 * The resulting change feeds the loss test, and the same counts then fill the message that
 * explains a refusal.
 */
#include "core/whitelist/whitelist_guard.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/fast/hash_slots.h"
#include "core/fast/huge_page_allocator.h"

#include "core/messages.h"
#include "core/text/line_format.h"
#include "core/user_error.h"

namespace core {
namespace {

// The distinct lines of both files, numbered as they first appear, with marks of where they
// were seen; found through hash slots, so a million lines cost their views and 16 MB of slots.
class LineTable {
public:
    static constexpr std::uint8_t kExisting = 1;
    static constexpr std::uint8_t kFresh = 2;

    explicit LineTable(std::size_t expected) { slots_.Reserve(expected); }

    // The number of line, added if new with no marks yet.
    std::uint32_t Number(std::string_view line) {
        // Room is made before the search because the slot the search finds is the one filled
        // below; growing in between could leave it stale.
        slots_.Reserve(lines_.size() + 1);
        const std::uint32_t hash = HashSlots::HashOf(line);
        const HashSlots::Probe probe = slots_.Find(
            hash, [this, line](std::uint32_t number) { return lines_[number] == line; });
        if (probe.found) {
            return probe.number;
        }
        lines_.push_back(line);
        marks_.push_back(0);
        slots_.Take(probe.slot, hash, lines_.size() - 1);
        return static_cast<std::uint32_t>(lines_.size() - 1);
    }

    // True when the line did not have the mark yet; it has now.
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
    HashSlots slots_;
    HugeVector<std::string_view> lines_;
    // Runs parallel to lines_: both grow together in Number, so a line's number indexes either.
    std::vector<std::uint8_t> marks_;
};

}  // namespace

WhitelistChange CompareWhitelists(std::string_view existingBytes, const FileContent& fresh) {
    // The count of line feeds is only an estimate: duplicates make it too high, an unended last
    // line too low. Number reserves again as needed.
    LineTable table(
        static_cast<std::size_t>(std::count(existingBytes.begin(), existingBytes.end(), '\n')));
    ForEachLine(existingBytes, [&table](std::string_view line) {
        if (!line.empty()) {
            table.Mark(table.Number(line), LineTable::kExisting);
        }
    });
    WhitelistChange change;
    change.existingUnreadable = existingBytes.find('\0') != std::string_view::npos;
    // Must be taken before the new content is numbered, as its unknown lines go into the same
    // table.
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
        // With existing lines a, b, b and new lines b, c, c, both counts are 2, c is added and a
        // is removed.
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
    if (change.existingUnreadable) {
        return true;
    }
    if (change.existingCount == 0) {
        return false;
    }
    // Tested apart from the share: with a limit of 100 percent, losing everything would not exceed
    // it.
    if (change.newCount == 0) {
        return true;
    }
    // Exactly the limit still passes. Of 200 entries at 10 percent, 20 removed gives 2000 against
    // 2000 and passes, while 21 gives 2100 and fails. Added lines do not offset removed ones.
    return static_cast<double>(change.removed.size()) * 100.0 >
           maxLossPercent * static_cast<double>(change.existingCount);
}

std::string LossReason(const WhitelistChange& change, std::string_view existingBytes,
                       WhitelistFormat newFormat, double maxLossPercent) {
    namespace guard = messages::guard;
    if (change.existingUnreadable) {
        return guard::kUnreadable;
    }
    std::string reason;
    // A file without lines has no format, so the clause about a changed format is then left out.
    const std::optional<WhitelistFormat> existingFormat = WhitelistFormatOfFile(existingBytes);
    if (existingFormat && *existingFormat != newFormat) {
        reason = FormatMessage(guard::kOtherFormat, {WhitelistFormatName(*existingFormat),
                                                     WhitelistFormatName(newFormat)});
    }
    return reason + LossRule(change, maxLossPercent);
}

std::string LossRule(const WhitelistChange& change, double maxLossPercent) {
    namespace guard = messages::guard;
    const std::string existingCount = std::to_string(change.existingCount);
    if (change.newCount == 0) {
        return FormatMessage(guard::kWouldBeEmpty, existingCount);
    }
    char share[32];
    // to_chars writes no terminating NUL, so the text's length comes from the returned end
    // pointer: 12.5 gives four characters. The shortest form of a double fits in 32.
    const auto written = std::to_chars(share, share + sizeof share, maxLossPercent);
    return FormatMessage(
        guard::kLosesTooMuch,
        {std::to_string(change.newCount), existingCount, std::to_string(change.removed.size()),
         std::string_view(share, static_cast<std::size_t>(written.ptr - share))});
}

}  // namespace core
