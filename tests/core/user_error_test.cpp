/*
 * Pins down two helpers for messages shown to the user: one ends a text with a full stop where its
 * last byte calls for it, the other puts arguments into %s placeholders byte for byte.
 */
#include "core/user_error.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace {

struct FullStopCase {
    const char* name;
    std::string text;
    std::string shown;
};

// The last byte decides, against the full stop's code 0x2E: '/' (0x2F), ':' and letters lie above
// it and get one, ')' (0x29), '!' and space do not. 0xB6 must count as 182; as a negative signed
// char it would fall below.
const FullStopCase kFullStopCases[] = {
    {"letter_gets_one", "Datei /a kann nicht geöffnet werden",
     "Datei /a kann nicht geöffnet werden."},
    {"digit_gets_one", "E/A-Fehler 28", "E/A-Fehler 28."},
    {"colon_gets_one", "Fehler:", "Fehler:."},
    {"non_ascii_last_byte_gets_one", "Datei \xC3\xB6", "Datei \xC3\xB6."},
    {"full_stop_stays_alone", "Datei gespeichert...", "Datei gespeichert..."},
    {"exclamation_mark_gets_none", "Achtung!", "Achtung!"},
    {"parenthesis_gets_none", "Fehler (5)", "Fehler (5)"},
    {"space_gets_none", "Fehler ", "Fehler "},
    {"slash_gets_one", "/p/", "/p/."},
    {"empty_stays_empty", "", ""},
};

class WithFullStopTest : public testing::TestWithParam<FullStopCase> {};

TEST_P(WithFullStopTest, AppendsAFullStopAfterCodesAboveIt) {
    EXPECT_EQ(core::WithFullStop(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, WithFullStopTest, testing::ValuesIn(kFullStopCases),
                         testing_support::CaseName());

TEST(FormatMessageTest, ReplacesThePlaceholderWithTheBytesOfThePath) {
    EXPECT_EQ(core::FormatMessage("Datei %s erstellt", "/t/%s\xE4.txt"),
              "Datei /t/%s\xE4.txt erstellt");
}

// A path may hold "%s" itself: it must not take the next argument.
TEST(FormatMessageTest, FillsThePlaceholdersInOrderAndNeverInsideAnArgument) {
    EXPECT_EQ(core::FormatMessage("Das Ziel %s wäre eine Kontaktliste in %s", {"/k/%s", "/k"}),
              "Das Ziel /k/%s wäre eine Kontaktliste in /k");
    // The third placeholder has no argument left and stays as %s.
    EXPECT_EQ(core::FormatMessage("%s:%s %s", {"a", "1"}), "a:1 %s");
}

}  // namespace
