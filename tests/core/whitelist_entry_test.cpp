/*
 * Checks how one line of text becomes a whitelist entry of the form *@domain, and the ASCII
 * lowercasing of bytes. EntryFromLine tells by its bool whether it made an entry and writes the
 * result into the caller's string. A table covers the forms a line can take, two tests cover long
 * lines, and the lowercasing is compared with a plain loop.
 */
#include "core/whitelist/whitelist_entry.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

#include <optional>

namespace {

struct EntryCase {
    const char* name;
    std::string line;
    std::optional<std::string> entry;
};

const EntryCase kEntryCases[] = {
    {"address_is_lowercased", "Info@Example.COM", "*@example.com"},
    {"pattern_is_lowercased", "*@Example.com", "*@example.com"},
    {"subdomain_is_kept", "sales.team@mail.example.org", "*@mail.example.org"},
    {"star_not_at_start_is_an_address", "x*@example.net", "*@example.net"},
    {"first_at_sign_counts", "a@b@c", "*@b@c"},
    {"empty_local_part", "@example.com", "*@example.com"},
    {"nothing_after_at_sign", "user@", "*@"},
    {"no_at_sign_gives_nothing", "example.com", std::nullopt},
    {"empty_line_gives_nothing", "", std::nullopt},
    {"spaces_are_not_trimmed", " user@example.com ", "*@example.com "},
    {"non_ascii_capitals_stay", "\xC3\x84RGER@example.com", "*@example.com"},
    {"only_ascii_letters_are_lowered", "a@B\xC3\x9CRO.example.com", "*@b\xC3\x9Cro.example.com"},
    {"latin1_capitals_stay", "a@B\xDCRO.de", "*@b\xDCro.de"},
    {"star_alone_is_no_pattern", "*example.com", std::nullopt},
};

class EntryFromLineTest : public testing::TestWithParam<EntryCase> {};

TEST_P(EntryFromLineTest, DerivesTheEntry) {
    // The stale text shows that a made entry replaces what the string held; when nothing is made,
    // the string is left out of the comparison.
    std::string entry = "stale";
    const bool made = core::EntryFromLine(GetParam().line, entry);
    EXPECT_EQ(made ? std::optional(entry) : std::nullopt, GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryFromLineTest, testing::ValuesIn(kEntryCases),
                         testing_support::CaseName());

TEST(EntryFromLineTest, AddressEntryIsCutAfter255BytesFromTheAtSign) {
    // The cut counts the @: it and 254 of the 290 letters make 255 bytes, and the star in front
    // brings the entry to 256.
    const std::string line = std::string(9, 'u') + "@" + std::string(290, 'D');
    std::string entry;
    ASSERT_TRUE(core::EntryFromLine(line, entry));
    EXPECT_EQ(entry.size(), 256u);
    EXPECT_EQ(entry, "*@" + std::string(254, 'd'));
}

TEST(EntryFromLineTest, PatternLineIsTakenWholeWhateverItsLength) {
    std::string entry;
    ASSERT_TRUE(core::EntryFromLine("*@" + std::string(400, 'X'), entry));
    EXPECT_EQ(entry, "*@" + std::string(400, 'x'));
}

}  // namespace

namespace {

// Eight bytes at a step, against a byte at a time: every byte value, at every place of a step
// and in the rest after the last whole step.
TEST(CopyAsciiLowercasedTest, LowersWhatAByteAtATimeLowers) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    for (std::size_t shift = 0; shift < 9; ++shift) {
        // Rotating by shift moves every byte value to another place within a step, and the extra
        // shift bytes make the length 256 + shift, so the rest after the last whole step runs from
        // 0 to 7 bytes, then is 0 again at 264.
        const std::string text = all.substr(shift) + all.substr(0, shift) + all.substr(0, shift);
        std::string expected = text;
        for (char& c : expected) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        std::string lowered(text.size(), '\0');
        // The returned pointer must stand just past the last byte written.
        EXPECT_EQ(core::CopyAsciiLowercased(text, lowered.data()), lowered.data() + lowered.size());
        EXPECT_EQ(lowered, expected) << "shift " << shift;
    }
}

}  // namespace
