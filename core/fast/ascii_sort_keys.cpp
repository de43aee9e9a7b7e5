/*
 * Builds collation sort keys for ASCII text from tables, without calling ICU for each text.
 * Construction learns every character's primary weight and the key endings from ICU's own keys,
 * then compares generated keys with ICU's before the tables may be used. After that, Append either
 * adds a complete key or leaves the buffer as it was and returns false. Characters or texts the
 * tables cannot express are refused, not approximated.
 */
#include "core/fast/ascii_sort_keys.h"

#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <memory>
#include <random>

#include "core/text/text_codec.h"

namespace core {
namespace {

constexpr char kLevelSeparator = '\x01';
constexpr char kCompressionLow = '\x03';
constexpr char kCompressionHigh = '\xFF';
constexpr unsigned char kMergeSeparatorByte = 0x02;

// Left-aligns up to four weight bytes so that primaries compare as integers: 2A 10 becomes
// 0x2A100000. PrimaryLength recovers the 2 by dropping trailing zero bytes, which works because
// sort key bytes before the terminator are never zero.
std::uint32_t PrimaryOf(std::string_view bytes) {
    std::uint32_t primary = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        primary = primary << 8 | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    }
    return primary;
}

std::size_t PrimaryLength(std::uint32_t primary) {
    std::size_t length = 4;
    while (length > 0 && (primary & 0xFF) == 0) {
        primary >>= 8;
        --length;
    }
    return length;
}

struct SetCloser {
    void operator()(USet* set) const { uset_close(set); }
};

// True when some contraction of the collator is made of ASCII only, or when an ASCII character
// expands to several weights: covered is cleared for such characters.
bool HasAsciiContractions(const UCollator* collator, std::array<bool, 128>& covered) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<USet, SetCloser> contractions(uset_openEmpty());
    const std::unique_ptr<USet, SetCloser> expansions(uset_openEmpty());
    ucol_getContractionsAndExpansions(collator, contractions.get(), expansions.get(), true,
                                      &status);
    if (U_FAILURE(status)) {
        return true;
    }
    // An expanding character is merely excluded, but a contraction within ASCII rules out the
    // tables altogether, since a character's weight would then depend on its neighbours.
    for (UChar32 c = 0; c < 128; ++c) {
        if (uset_contains(expansions.get(), c)) {
            covered[static_cast<std::size_t>(c)] = false;
        }
    }
    const int32_t items = uset_getItemCount(contractions.get());
    for (int32_t i = 0; i < items; ++i) {
        UChar32 start = 0;
        UChar32 end = 0;
        UChar text[64];
        status = U_ZERO_ERROR;
        const int32_t length = uset_getItem(contractions.get(), i, &start, &end, text, 64, &status);
        // Length 0 means the item is a range of characters from start to end, not a string.
        if (length == 0) {
            if (start < 128) {
                return true;
            }
            continue;
        }
        bool ascii = true;
        for (int32_t j = 0; j < length && ascii; ++j) {
            // One non-ASCII unit makes the contraction harmless here, because Make refuses texts
            // with such characters.
            ascii = text[j] < 128;
        }
        if (ascii || U_FAILURE(status)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Each byte is widened to one UTF-16 unit, so text must be ASCII. The length ICU reports includes
// the terminating zero, which is cut off; if the buffer was too small, the second round has the
// exact size.
std::string AsciiSortKeys::IcuKey(const UCollator* collator, std::string_view text) {
    const std::u16string wide(text.begin(), text.end());
    std::string key(text.size() * 4 + 16, '\0');
    for (;;) {
        const int32_t needed =
            ucol_getSortKey(collator, wide.data(), IcuLength(wide.size()),
                            reinterpret_cast<uint8_t*>(key.data()), IcuLength(key.size()));
        if (static_cast<std::size_t>(needed) <= key.size()) {
            key.resize(static_cast<std::size_t>(needed) - 1);
            return key;
        }
        key.resize(static_cast<std::size_t>(needed));
    }
}

AsciiSortKeys::AsciiSortKeys(const UCollator* collator) {
    // Check runs only on completely learned tables and calls Make directly, as Append would still
    // refuse while usable_ is not set.
    usable_ = Learn(collator) && Check(collator);
}

bool AsciiSortKeys::Learn(const UCollator* collator) {
    covered_.fill(true);
    covered_[0] = false;  // a NUL never reaches a key
    if (HasAsciiContractions(collator, covered_)) {
        return false;
    }
    // The secondary level of n weighted characters, all of them common.
    std::string run;
    // Entry n is all that follows the first separator in the key of n letters 'a'. The loop
    // includes kMaxWeighted, so Make can index with every count it accepts.
    for (std::size_t n = 0; n <= kMaxWeighted; ++n) {
        const std::string key = IcuKey(collator, run);
        const std::size_t separator = key.find(kLevelSeparator);
        if (separator == std::string::npos) {
            return false;
        }
        secondaries_.push_back(key.substr(separator + 1));
        run.push_back('a');
    }
    for (std::size_t c = 1; c < 128; ++c) {
        if (!covered_[c]) {
            continue;
        }
        const std::string one(1, static_cast<char>(c));
        const std::string key = IcuKey(collator, one);
        const std::size_t separator = key.find(kLevelSeparator);
        const std::string_view primary = std::string_view(key).substr(0, separator);
        const bool ignorable = primary.empty();
        // Only single weights with a common secondary (or none at all) are handled here.
        if (separator == std::string::npos || primary.size() > 4 ||
            key.substr(separator + 1) != secondaries_[ignorable ? 0 : 1]) {
            covered_[c] = false;
            continue;
        }
        primary_[c] = PrimaryOf(primary);
        // A repeated lead byte is left out when the lead is compressible.
        const std::string twice = IcuKey(collator, one + one);
        const std::string_view twicePrimary =
            std::string_view(twice).substr(0, twice.find(kLevelSeparator));
        // With primary 2A 10, two plain copies take four bytes; a result of 2A 10 10 is shorter
        // and shows that the lead byte was shared.
        compressible_[c] = !ignorable && twicePrimary.size() < 2 * primary.size();
    }
    return true;
}

bool AsciiSortKeys::Append(std::string_view text, std::string& keys) const {
    const std::size_t size = keys.size();
    if (usable_ && Make(text, keys)) {
        return true;
    }
    // Make may have written part of a key before it gave up, so the buffer is cut back to its old
    // size.
    keys.resize(size);
    return false;
}

bool AsciiSortKeys::Make(std::string_view text, std::string& key) const {
    std::uint32_t previous = 0;  // the last compressible primary, 0 when there is none
    std::size_t weighted = 0;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 128 || !covered_[c]) {
            return false;
        }
        const std::uint32_t p = primary_[c];
        // Ignorable characters add nothing and leave previous alone, so they do not interrupt a
        // run with a shared lead byte.
        if (p == 0) {
            continue;
        }
        if (++weighted > kMaxWeighted) {
            return false;
        }
        const std::uint32_t lead = p >> 24;
        // Consecutive primaries with the same compressible lead write it once. When the run ends,
        // a byte marks whether the next primary is lower (03) or higher (FF), so that it sorts
        // correctly against keys whose run continues. For 2A 10, 2A 20, 30 40 with compressible
        // lead 2A, the result is 2A 10 20 FF 30 40.
        if (!compressible_[c] || lead != previous >> 24) {
            if (previous != 0) {
                if (p < previous) {
                    if (lead > kMergeSeparatorByte) {
                        key.push_back(kCompressionLow);
                    }
                } else {
                    key.push_back(kCompressionHigh);
                }
            }
            key.push_back(static_cast<char>(lead));
        }
        previous = compressible_[c] ? p : 0;
        const std::size_t length = PrimaryLength(p);
        for (std::size_t i = 1; i < length; ++i) {
            key.push_back(static_cast<char>(p >> (24 - 8 * i)));
        }
    }
    key.push_back(kLevelSeparator);
    // All accepted characters have common lower weights, so the rest of the key depends only on
    // how many were weighted.
    key += secondaries_[weighted];
    return true;
}

bool AsciiSortKeys::Check(const UCollator* collator) const {
    std::string fast;
    const auto agrees = [&](const std::string& text) {
        fast.clear();
        // A refusal counts as agreement, because Append then reports false instead of giving a
        // wrong key.
        return !Make(text, fast) || fast == IcuKey(collator, text);
    };
    // All 16129 pairs cover each transition between neighbours, including the run endings.
    for (int a = 1; a < 128; ++a) {
        for (int b = 1; b < 128; ++b) {
            if (!agrees({static_cast<char>(a), static_cast<char>(b)})) {
                return false;
            }
        }
    }
    // The fixed seed gives the same 2000 strings of 3 to 42 characters in every process, so the
    // outcome is repeatable for a given collator. They exercise longer runs than the pairs can.
    std::mt19937 random(20261215);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const std::size_t length = 3 + random() % 40;
        for (std::size_t i = 0; i < length; ++i) {
            text.push_back(static_cast<char>(1 + random() % 127));
        }
        if (!agrees(text)) {
            return false;
        }
    }
    return true;
}

}  // namespace core
