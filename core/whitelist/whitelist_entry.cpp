/*
 * Derives a whitelist entry from a line in two steps, so that a caller can provide the memory.
 * EntrySourceOf picks the part of the line and copies nothing: its tail is a view into the line.
 * WriteEntry then puts the star, if there is one, and the lowercased tail into the caller's
 * buffer.
 */
#include "core/whitelist/whitelist_entry.h"

#include <cstdint>
#include <cstring>

namespace core {
namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101;

// Eight bytes with those of A-Z lowercased: a byte is one of them when its low seven bits are
// at least 'A' and below 'Z' + 1, and its high bit is clear; adding to the seven bits of each
// byte never carries into the next.
std::uint64_t LowercasedWord(std::uint64_t word) {
    const std::uint64_t low = word & (0x7F * kEachByte);
    // For 'A' (0x41) the sums are 0x80 and 0x66, so just one has the high bit, and 0x80 >> 2 is
    // the 0x20 that makes it 'a'; for '[' (0x5B) they are 0x9A and 0x80, whose high bits cancel
    // out.
    const std::uint64_t fromA = low + (0x80 - 'A') * kEachByte;
    const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * kEachByte;
    // ~word leaves out bytes such as 0xC1, whose low seven bits look like 'A'.
    const std::uint64_t upper = (fromA ^ pastZ) & ~word & (0x80 * kEachByte);
    return word | (upper >> 2);
}

}  // namespace

char* CopyAsciiLowercased(std::string_view text, char* out) {
    const char* in = text.data();
    std::size_t left = text.size();
    for (; left >= sizeof(std::uint64_t); left -= sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, in, sizeof word);
        word = LowercasedWord(word);
        std::memcpy(out, &word, sizeof word);
        in += sizeof word;
        out += sizeof word;
    }
    for (; left > 0; --left) {
        const char c = *in++;
        *out++ = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

void AppendAsciiLowercased(std::string_view text, std::string& out) {
    const std::size_t start = out.size();
    // This may move out's bytes, so text must not be a view into out.
    out.resize(start + text.size());
    CopyAsciiLowercased(text, out.data() + start);
}

std::optional<EntrySource> EntrySourceOf(std::string_view line) {
    if (line.starts_with("*@")) {
        return EntrySource{false, line};
    }
    // An empty view may hold a null pointer, which memchr must not be given.
    const void* at = line.empty() ? nullptr : std::memchr(line.data(), '@', line.size());
    if (at == nullptr) {
        return std::nullopt;
    }
    const auto from = static_cast<std::size_t>(static_cast<const char*>(at) - line.data());
    return EntrySource{true, line.substr(from, kMaxEntryTail)};
}

void WriteEntry(const EntrySource& source, char* out) {
    if (source.star) {
        *out++ = '*';
    }
    CopyAsciiLowercased(source.tail, out);
}

bool EntryFromLine(std::string_view line, std::string& entry) {
    const std::optional<EntrySource> source = EntrySourceOf(line);
    if (!source) {
        entry.clear();
        return false;
    }
    entry.resize(source->size());
    WriteEntry(*source, entry.data());
    return true;
}

bool EntryIsCut(std::string_view line) {
    if (line.starts_with("*@")) {
        return false;
    }
    const std::size_t at = line.find('@');
    // The "@" itself counts, as in EntrySourceOf: 255 bytes from it on fit, 256 are cut.
    return at != std::string_view::npos && line.size() - at > kMaxEntryTail;
}

}  // namespace core
