#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UCollator;

namespace core {

/// The collator's own sort keys for plain ASCII text, made without ICU: for each ASCII character
/// its primary weight bytes are taken from the collator, and the keys of texts are put together
/// as ICU does (primary weights, with ICU's compression of repeated lead bytes where it applies,
/// the level separator, then the common secondary weights counted). Built once per collator and
/// checked against it on every pair of characters and on random texts; where the collator's
/// ASCII does not work this way (contractions such as Czech "ch", characters with several
/// weights) it refuses and ICU makes every key.
class AsciiSortKeys {
public:
    explicit AsciiSortKeys(const UCollator* collator);

    /// False when this collator's ASCII keys cannot be made here.
    bool usable() const { return usable_; }

    /// Appends the key of text to keys and returns true, or returns false (appending nothing)
    /// when text has a byte this cannot handle or is too long.
    bool Append(std::string_view text, std::string& keys) const;

    /// The key as ICU makes it (without its final NUL), for the checks.
    static std::string IcuKey(const UCollator* collator, std::string_view text);

private:
    /// Appends the key of text to key; false, with part of it perhaps appended, where it cannot.
    bool Make(std::string_view text, std::string& key) const;
    bool Learn(const UCollator* collator);
    bool Check(const UCollator* collator) const;

    static constexpr std::size_t kMaxWeighted = 200;  // longer texts go to ICU

    std::array<std::uint32_t, 128> primary_{};  // 0 for an ignorable character
    std::array<bool, 128> covered_{};
    std::array<bool, 128> compressible_{};
    std::vector<std::string> secondaries_;  // by the number of weighted characters
    bool usable_ = false;
};

}  // namespace core
