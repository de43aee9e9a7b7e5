/*
 * Compares the shortcut that builds sort keys for ASCII text with the keys ICU itself makes. Where
 * a locale's collator is usable, each key the shortcut produces must equal ICU's byte for byte; a
 * text it declines is passed over, and a minimum count keeps that from hiding a shortcut that is
 * hardly used. Further tests pin which locales must be usable, which must not, and that a refused
 * text adds nothing to the key.
 */
#include "core/fast/ascii_sort_keys.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <memory>
#include <random>

namespace {

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

// The collator is owned by the returned pointer and closed with ucol_close. Secondary strength
// leaves case out of the comparison but keeps accents, so *@example.com and *@EXAMPLE.com get
// equal keys.
std::unique_ptr<UCollator, CollatorCloser> Collator(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, CollatorCloser> collator(ucol_open(locale, &status));
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    return collator;
}

// Texts a whitelist holds and texts made to break a shortcut: punctuation, digits, controls
// (ignorable in every locale), repeated and alternating lead bytes, long runs.
std::vector<std::string> AdversarialTexts() {
    std::vector<std::string> texts = {"",
                                      "*@example.com",
                                      "*@EXAMPLE.com",
                                      "*@a-b.de",
                                      "*@a_b.de",
                                      "*@1.2.3.4",
                                      "*@[127.0.0.1]",
                                      "\x01\x02\x7f",
                                      "a\x01"
                                      "b",
                                      "\t \t",
                                      "--..--",
                                      "*@",
                                      "~!$%&/()=?`'",
                                      "zZzZ09",
                                      std::string(199, 'a'),
                                      std::string(201, 'b'),
                                      std::string(300, '\x01') + "x"};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(20261215);
    const std::string punctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ \t";
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const std::size_t length = random() % 60;
        for (std::size_t i = 0; i < length; ++i) {
            // The rounds take turns, giving 1000 texts of each kind: any ASCII byte but NUL,
            // punctuation only, digits mixed with small letters, and letters mixed with controls.
            switch (round % 4) {
                case 0:
                    text.push_back(static_cast<char>(1 + random() % 127));
                    break;
                case 1:
                    text.push_back(punctuation[random() % punctuation.size()]);
                    break;
                case 2:
                    text.push_back(static_cast<char>(random() % 2 ? '0' + random() % 10
                                                                  : 'a' + random() % 26));
                    break;
                default:
                    // About one character in three is a control from 1 to 31. The rest run from
                    // 'A' to 'z', which includes the six signs between 'Z' and 'a'.
                    text.push_back(static_cast<char>(random() % 3 == 0 ? 1 + random() % 31
                                                                       : 'A' + random() % 58));
                    break;
            }
        }
        texts.push_back(text);
    }
    return texts;
}

class AsciiSortKeysTest : public testing::TestWithParam<const char*> {};

TEST_P(AsciiSortKeysTest, KeysAreIcusOwnByteForByte) {
    const auto collator = Collator(GetParam());
    const core::AsciiSortKeys keys(collator.get());
    // A locale the shortcut does not support is skipped here, as there would be no keys to
    // compare.
    if (!keys.usable()) {
        GTEST_SKIP() << GetParam() << " has ASCII contractions";
    }
    std::size_t made = 0;
    for (const std::string& text : AdversarialTexts()) {
        std::string fast;
        // Append may decline a text, and then nothing is compared. Of the 4017 texts, 17 fixed and
        // 4000 random, at most 1016 may be declined before the count below fails.
        if (keys.Append(text, fast)) {
            ++made;
            ASSERT_EQ(fast, core::AsciiSortKeys::IcuKey(collator.get(), text))
                << GetParam() << ": " << testing::PrintToString(text);
        }
    }
    EXPECT_GT(made, 3000u);  // the shortcut is really taken
}

INSTANTIATE_TEST_SUITE_P(Locales, AsciiSortKeysTest,
                         testing::Values("de_DE", "root", "en_US", "sv_SE", "tr_TR", "fr_FR",
                                         "ja_JP"));

// The German user's locale and the root one (C, POSIX) must take the shortcut, so that an ICU
// that changes their ASCII weights fails here instead of turning the tests above into skips.
TEST(AsciiSortKeysUseTest, TheUsualLocalesTakeTheShortcut) {
    for (const char* locale : {"de_DE", "root", "en_US"}) {
        const auto collator = Collator(locale);
        EXPECT_TRUE(core::AsciiSortKeys(collator.get()).usable()) << locale;
    }
}

// These locales sort some letter pairs as one unit, such as "ch" in Czech, so a key put together
// letter by letter would be wrong. The text tried contains that pair.
TEST(AsciiSortKeysRefusalTest, LocalesWithAsciiContractionsAreLeftToIcu) {
    for (const char* locale : {"cs_CZ", "da_DK", "sk_SK"}) {
        const auto collator = Collator(locale);
        const core::AsciiSortKeys keys(collator.get());
        EXPECT_FALSE(keys.usable()) << locale;
        std::string key;
        EXPECT_FALSE(keys.Append("*@chata.cz", key));
        EXPECT_TRUE(key.empty());
    }
}

TEST(AsciiSortKeysRefusalTest, NonAsciiTextIsLeftToIcu) {
    const auto collator = Collator("de_DE");
    const core::AsciiSortKeys keys(collator.get());
    std::string key;
    EXPECT_FALSE(keys.Append("*@m\xC3\xBCller.de", key));
    // The same umlaut as a single Windows-1252 byte, after its two UTF-8 bytes above. Both calls
    // share one key, so its being empty at the end shows that neither left the ASCII start "*@m"
    // behind.
    EXPECT_FALSE(keys.Append("*@m\xFCller.de", key));
    EXPECT_TRUE(key.empty());
}

}  // namespace
