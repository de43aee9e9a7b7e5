#include "core/sources/source_reading.h"

#include "core/messages.h"
#include "core/sources/email_address.h"
#include "core/user_error.h"

namespace core {
namespace {

// Notes beyond these are counted only: a summary names a few, and a hostile source could
// otherwise fill memory with them.
constexpr std::size_t kMostNotes = 20;
constexpr std::size_t kNoteValueLength = 60;

}  // namespace

void SourceReading::Take(std::string_view value, std::string origin) {
    if (auto address = AddressIn(value)) {
        addresses.push_back({std::move(*address), std::move(origin)});
        return;
    }
    Skip(FormatMessage(messages::source::kNotAnAddress, {origin, QuotedValue(value)}));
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
    std::string shown;
    for (const char c : value.substr(0, kNoteValueLength)) {
        shown.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
    }
    // A cut UTF-8 sequence at the end would make the note unreadable.
    while (value.size() > kNoteValueLength && !shown.empty() &&
           (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) {
        shown.pop_back();
    }
    if (value.size() > kNoteValueLength && !shown.empty() &&
        static_cast<unsigned char>(shown.back()) >= 0xC0) {
        shown.pop_back();
    }
    return "„" + shown + (value.size() > kNoteValueLength ? "…“" : "“");
}

}  // namespace core
