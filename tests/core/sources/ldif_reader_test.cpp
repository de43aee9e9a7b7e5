/*
 * Feeds LDIF text from memory to core::ReadLdif and core::LooksLikeLdif and checks what comes
 * back. The case table drives one parameterised test for addresses, record count and skip count,
 * covering folded lines, base64 values, attribute options and values that must be left alone. Two
 * further tests pin down how a record is named in an address's origin and which opening lines mark
 * a text as LDIF.
 */
#include "core/sources/ldif_reader.h"

#include <gtest/gtest.h>

#include "support/address_set.h"
#include "support/case_name.h"

namespace {

// One input with its expected result. Records count even when they yield no address, and a mail
// value that cannot be used adds to skipped without removing its record: the URL and bad base64
// cases both expect 1 record and 1 skipped.
struct LdifCase {
    const char* name;
    std::string source;
    std::set<std::string> addresses;
    std::size_t records;
    std::size_t skipped = 0;
};

// Records written from RFC 2849 and the attributes a mail client's address book export uses.
const LdifCase kCases[] = {
    {"mail_client_export",
     "dn: cn=Anna Muster,mail=anna@beispiel.de\nobjectclass: top\nobjectclass: person\n"
     "cn: Anna Muster\nmail: anna@beispiel.de\nmozillaSecondEmail: anna@privat.example\n\n"
     "dn: cn=Bernd,mail=bernd@firma.example\ncn: Bernd\nmail: bernd@firma.example\n"
     "xmozillasecondemail: b@zweit.example\n",
     {"anna@beispiel.de", "anna@privat.example", "bernd@firma.example", "b@zweit.example"},
     2},
    {"version_line_and_comments",
     "version: 1\n# alt@kommentar.example\n# weiter\n  noch@kommentar.example\n\n"
     "dn: cn=Anna\nmail: anna@beispiel.de\n",
     {"anna@beispiel.de"},
     1},
    {"attribute_names_in_any_case_and_with_options",
     "dn: cn=Anna\nMAIL: anna@beispiel.de\nMozillaSecondEmail;lang-de: zweit@beispiel.de\n",
     {"anna@beispiel.de", "zweit@beispiel.de"},
     1},
    {"base64_value", "dn: cn=Anna\nmail:: YW5uYUBiZWlzcGllbC5kZQ==\n", {"anna@beispiel.de"}, 1},
    {"base64_value_of_utf8",
     "dn:: Y249SsO8cmdlbg==\nmail:: asO8cmdlbkBiZWlzcGllbC5kZQ==\n",
     {"j\xC3\xBCrgen@beispiel.de"},
     1},
    {"continuation_line",
     "dn: cn=Anna\nmail: anna.muster@bei\n spiel.de\n",
     {"anna.muster@beispiel.de"},
     1},
    {"continuation_inside_base64",
     "dn: cn=Anna\nmail:: YW5uYUBiZWl\n zcGllbC5kZQ==\n",
     {"anna@beispiel.de"},
     1},
    {"crlf_line_ends",
     "dn: cn=Anna\r\nmail: anna@beispiel.de\r\n\r\ndn: cn=B\r\nmail: b@x.example\r\n",
     {"anna@beispiel.de", "b@x.example"},
     2},
    {"url_value_is_not_followed", "dn: cn=Anna\nmail:< file:///etc/passwd\n", {}, 1, 1},
    {"bad_base64_is_skipped", "dn: cn=Anna\nmail:: ***\n", {}, 1, 1},
    {"address_only_in_the_dn_is_not_taken", "dn: cn=Anna,mail=anna@beispiel.de\ncn: Anna\n", {}, 1},
    {"other_attributes_are_not_taken",
     "dn: cn=Anna\ndescription: anna@beispiel.de\nmailAlternateAddress: x@y.example\n",
     {},
     1},
    {"attributes_before_any_record_are_ignored", "mail: vorher@beispiel.de\n", {}, 0},
};

class LdifReaderTest : public testing::TestWithParam<LdifCase> {};

// Folding has to be undone before a line is interpreted. The base64 case split after "YW5uYUBiZWl"
// gives the same address as the unsplit one, and an indented line after a comment belongs to that
// comment, so the address in it is not taken.
TEST_P(LdifReaderTest, FindsExactlyTheAddresses) {
    const core::SourceReading reading = core::ReadLdif(GetParam().source);
    EXPECT_EQ(testing_support::AddressSet(reading), GetParam().addresses);
    EXPECT_EQ(reading.items, GetParam().records);
    EXPECT_EQ(reading.skipped, GetParam().skipped);
}

INSTANTIATE_TEST_SUITE_P(Quirks, LdifReaderTest, testing::ValuesIn(kCases),
                         testing_support::CaseName());

TEST(LdifReaderTest, OriginNamesTheRecordByItsCn) {
    // The first record has both a cn in its dn and a cn attribute, and the attribute's fuller
    // value names it. The second has no cn, so its position, counted from 1, stands in.
    const core::SourceReading reading = core::ReadLdif(
        "dn: cn=Anna\ncn: Anna Muster\nmail: a@x.example\n\ndn: o=X\nmail: b@x.example\n");
    ASSERT_EQ(reading.addresses.size(), 2u);
    EXPECT_EQ(reading.addresses[0].origins[0], "Eintrag „Anna Muster“");
    EXPECT_EQ(reading.addresses[1].origins[0], "Eintrag 2");
}

TEST(LdifDetectionTest, VersionOrDnAfterComments) {
    // Comments and blank lines may come first, but the first other line decides: a dn after a
    // domain name no longer makes the text LDIF.
    EXPECT_TRUE(core::LooksLikeLdif("# Export\n\nversion: 1\n"));
    EXPECT_TRUE(core::LooksLikeLdif("dn: cn=Anna\n"));
    EXPECT_FALSE(core::LooksLikeLdif("example.com\ndn: cn=Anna\n"));
}

}  // namespace
