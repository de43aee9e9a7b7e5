#include "core/sources/source_reading.h"

#include "core/messages.h"
#include "core/sources/email_address.h"
#include "core/sources/source_text.h"
#include "core/user_error.h"

namespace core {
namespace {

// Notes beyond these are counted only: a summary names a few, and a hostile source could
// otherwise fill memory with them.
constexpr std::size_t kMostNotes = 20;
constexpr std::size_t kNoteValueLength = 60;
constexpr std::size_t kNameLength = 200;
// An address found in many places names the first few of them.
constexpr std::size_t kMostOrigins = 3;

// value's first length bytes, a UTF-8 sequence cut at the end left out, then "…"; value as it
// is when it is not longer.
std::string Shortened(std::string_view value, std::size_t length) {
    if (value.size() <= length) {
        return std::string(value);
    }
    std::string shown(value.substr(0, length));
    while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) {
        shown.pop_back();
    }
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) >= 0xC0) {
        shown.pop_back();
    }
    return shown + "…";
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text with its ASCII letters lowered is lowered.
bool EqualsLowered(std::string_view text, std::string_view lowered) {
    if (text.size() != lowered.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (LowerAscii(text[i]) != lowered[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

void SourceReading::Take(std::string_view value, std::string_view origin) {
    auto address = AddressIn(value);
    if (!address) {
        Skip(FormatMessage(messages::source::kNotAnAddress, {origin, QuotedValue(value)}));
        return;
    }
    lowered.assign(*address);
    for (char& c : lowered) {
        c = LowerAscii(c);
    }
    // Most addresses of a large book come again: they cost a probe, no copy.
    index.Reserve(addresses.size() + 1);
    const std::uint32_t hash = HashSlots::HashOf(lowered);
    const HashSlots::Probe probe = index.Find(hash, [this](std::uint32_t number) {
        return EqualsLowered(addresses[number].address, lowered);
    });
    if (probe.found) {
        FoundAddress& found = addresses[probe.number];
        if (found.origins.size() < kMostOrigins) {
            found.origins.emplace_back(origin);
        } else {
            ++found.moreOrigins;
        }
        return;
    }
    index.Take(probe.slot, hash, addresses.size());
    addresses.push_back({std::move(*address), {std::string(origin)}, 0});
}

void SourceReading::SkipTooLarge(std::size_t line, const char* record) {
    Skip(FormatMessage(messages::source::kTooLarge, {std::to_string(line), record}));
}

void SourceReading::Skip(std::string note) {
    ++skipped;
    if (skipNotes.size() < kMostNotes) {
        skipNotes.push_back(std::move(note));
    } else {
        ++notesLeftOut;
    }
}

std::string QuotedValue(std::string_view value) {
    std::string shown = Shortened(value, kNoteValueLength);
    for (char& c : shown) {
        c = static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
    return "„" + shown + "“";
}

std::string QuotedName(std::string_view name) { return "„" + Shortened(name, kNameLength) + "“"; }

}  // namespace core
