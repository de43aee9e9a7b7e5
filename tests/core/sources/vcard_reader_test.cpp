/*
 * Gives vCard text to the reader as strings and checks which e-mail addresses come out, how many
 * cards were counted and how many values were skipped. One table covers the ways vCard versions
 * fold, encode, escape and nest an address, and its parameterized test compares the three results
 * for each row. Further tests fix the text that tells a user where an address came from, the note
 * for a skipped value, and the check whether a text starts with a card at all.
 */
#include "core/sources/vcard_reader.h"

#include <gtest/gtest.h>

#include "support/address_set.h"
#include "support/case_name.h"

namespace {

using namespace std::string_literals;

struct VCardCase {
    const char* name;
    // Must be a std::string, because the UTF-16 row is full of NUL bytes. That row's literal has
    // the s suffix to keep its full length; built from a plain literal, the string would stop at
    // the first NUL, after the byte order mark and "B".
    std::string source;
    // Addresses are expected in UTF-8 whatever the source used: the single byte FC in
    // raw_windows_1252_value becomes C3 BC. A set ignores order, so rows say nothing about the
    // sequence of addresses; the origin test below does that by index.
    std::set<std::string> addresses;
    // Counts outer cards only. An AGENT card adds its address but not to this number, whether
    // inline or nested, and a card whose END is missing still counts, as missing_final_end with 2
    // shows.
    std::size_t cards;
    // Rows that leave this out require 0. The X400 and AOL values therefore have to be ignored
    // without being counted, whereas in email_that_is_no_address_is_skipped all three EMAIL lines
    // count, the one without a value included.
    std::size_t skipped = 0;
};

// Cards written from the vCard documents (2.1, RFC 2426, RFC 6350), one quirk a row.
const VCardCase kCases[] = {
    {"untyped_email_of_a_3_0_card",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nEMAIL:anna@beispiel.de\r\nEND:VCARD\r\n",
     {"anna@beispiel.de"},
     1},
    {"several_cards_in_one_file",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:a@eins.example\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:b@zwei.example\r\nEND:VCARD\r\n",
     {"a@eins.example", "b@zwei.example"},
     2},
    {"line_folded_with_a_space",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:anna.muster@bei\r\n spiel.de\r\nEND:VCARD\r\n",
     {"anna.muster@beispiel.de"},
     1},
    {"line_folded_with_a_tab",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:anna@\r\n\tbeispiel.de\r\nEND:VCARD\r\n",
     {"anna@beispiel.de"},
     1},
    {"fold_inside_a_utf8_sequence",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:j\xC3\r\n \xBCrgen@beispiel.de\r\nEND:VCARD\r\n",
     {"j\xC3\xBCrgen@beispiel.de"},
     1},
    {"quoted_printable_with_soft_break",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nEMAIL;INTERNET;QUOTED-PRINTABLE:anna.muster=\r\n=40beispiel."
     "de\r\n"
     "END:VCARD\r\n",
     {"anna.muster@beispiel.de"},
     1},
    {"charset_before_encoding",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nEMAIL;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:j=FCrgen@"
     "beispiel.de\r\n"
     "END:VCARD\r\n",
     {"j\xC3\xBCrgen@beispiel.de"},
     1},
    {"encoding_before_charset",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nEMAIL;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:j=C3=BCrgen@"
     "beispiel.de\r\n"
     "END:VCARD\r\n",
     {"j\xC3\xBCrgen@beispiel.de"},
     1},
    {"raw_windows_1252_value",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nEMAIL;INTERNET:j\xFCrgen@m\xFCller.example\r\nEND:VCARD\r\n",
     {"j\xC3\xBCrgen@m\xC3\xBCller.example"},
     1},
    {"base64_value_of_3_0",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL;ENCODING=b:YW5uYUBiZWlzcGllbC5kZQ==\r\nEND:VCARD\r\n",
     {"anna@beispiel.de"},
     1},
    {"type_repeated_and_lowercase",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nemail;type=internet;type=work;type=pref:anna@beispiel.de\r\n"
     "END:VCARD\r\n",
     {"anna@beispiel.de"},
     1},
    {"pref_1_of_4_0",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL;PREF=1:anna@beispiel.de\r\nEMAIL;TYPE=home:a@privat."
     "example\r\n"
     "END:VCARD\r\n",
     {"anna@beispiel.de", "a@privat.example"},
     1},
    {"quoted_parameter_value",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL;TYPE=\"work,internet\";LABEL=\"B\xC3\xBCro: "
     "2\":anna@beispiel.de\r\n"
     "END:VCARD\r\n",
     {"anna@beispiel.de"},
     1},
    {"escaped_comma_in_a_quoted_local_part",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:\"muster\\, anna\"@beispiel.de\r\nEND:VCARD\r\n",
     {"\"muster, anna\"@beispiel.de"},
     1},
    {"grouped_email",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nitem1.EMAIL;type=INTERNET:anna@beispiel.de\r\n"
     "item1.X-ABLabel:Verein\r\nEND:VCARD\r\n",
     {"anna@beispiel.de"},
     1},
    {"x400_and_aol_values_are_no_addresses",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nEMAIL;X400:c=de;a=post;o=firma@x\r\nEMAIL;AOL:anna@aol."
     "example\r\n"
     "EMAIL;TYPE=internet:anna@beispiel.de\r\nEND:VCARD\r\n",
     {"anna@beispiel.de"},
     1},
    {"address_in_a_note_is_not_taken",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:schreib an alt@frueher.example\\nDanke\r\n"
     "EMAIL:anna@beispiel.de\r\nEND:VCARD\r\n",
     {"anna@beispiel.de"},
     1},
    {"lf_line_ends",
     "BEGIN:VCARD\nVERSION:3.0\nEMAIL:anna@beispiel.de\nEND:VCARD\n",
     {"anna@beispiel.de"},
     1},
    {"cr_line_ends",
     "BEGIN:VCARD\rVERSION:3.0\rEMAIL:anna@beispiel.de\rEND:VCARD\rBEGIN:VCARD\rEMAIL:b@x."
     "example\r",
     {"anna@beispiel.de", "b@x.example"},
     2},
    {"missing_final_end",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:anna@beispiel.de\r\nEND:VCARD\r\nBEGIN:VCARD\r\n"
     "VERSION:3.0\r\nEMAIL:letzte@beispiel.de\r\n",
     {"anna@beispiel.de", "letzte@beispiel.de"},
     2},
    {"group_members_by_mailto",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Vorstand\r\nMEMBER:mailto:a@verein.example\r\n"
     "MEMBER:urn:uuid:03a0e51f-d1aa-4385-8a53-e29025acd8af\r\nMEMBER:MAILTO:b@verein.example\r\n"
     "END:VCARD\r\n",
     {"a@verein.example", "b@verein.example"},
     1},
    {"member_of_a_card_that_is_no_group",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:individual\r\nMEMBER:mailto:a@verein.example\r\n"
     "END:VCARD\r\n",
     {},
     1},
    {"agent_card_inline_in_3_0",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Chefin\r\nEMAIL:chefin@firma.example\r\n"
     "AGENT:BEGIN:VCARD\\nVERSION:3.0\\nFN:Assistenz\\nEMAIL\\;TYPE=INTERNET:assistenz@firma."
     "example\\n"
     "END:VCARD\r\nEND:VCARD\r\n",
     {"chefin@firma.example", "assistenz@firma.example"},
     1},
    {"agent_card_nested_in_2_1",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Chefin\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
     "EMAIL;INTERNET:assistenz@firma.example\r\nEND:VCARD\r\nEMAIL:chefin@firma.example\r\n"
     "END:VCARD\r\n",
     {"chefin@firma.example", "assistenz@firma.example"},
     1},
    {"agent_value_cannot_end_its_card",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nAGENT:BEGIN:VCARD\\nEND:VCARD\\nEND:VCARD\\nEND:VCARD\r\n"
     "EMAIL:chefin@firma.example\r\nEND:VCARD\r\nEMAIL:danach@firma.example\r\n",
     {"chefin@firma.example"},
     1},
    {"agent_uri_is_not_followed",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nAGENT;VALUE=uri:CID:JQPUBLIC.part3.960129T083020.xyzMail@"
     "example.com\r\n"
     "END:VCARD\r\n",
     {},
     1},
    {"byte_order_mark_of_utf8",
     "\xEF\xBB\xBF"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:anna@beispiel.de\r\nEND:VCARD\r\n",
     {"anna@beispiel.de"},
     1},
    {"utf16_little_endian_with_byte_order_mark",
     "\xFF\xFE"
     "B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\r\0\n\0E\0M\0A\0I\0L\0:\0a\0@\0b\0.\0d\0e\0\r\0\n\0"
     "E\0N\0D\0:\0V\0C\0A\0R\0D\0\r\0\n\0"s,
     {"a@b.de"},
     1},
    {"email_that_is_no_address_is_skipped",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:anna at beispiel.de\r\nEMAIL:anna@[192.0.2.1]\r\n"
     "EMAIL:\r\nEND:VCARD\r\n",
     {},
     1,
     3},
    {"lines_outside_a_card_are_ignored",
     "EMAIL:vorher@beispiel.de\r\nBEGIN:VCARD\r\nEND:VCARD\r\nEMAIL:nachher@beispiel.de\r\n",
     {},
     1},
};

class VCardReaderTest : public testing::TestWithParam<VCardCase> {};

// Rows fix an order of steps in the reader. Lines are unfolded before bytes are decoded, or the
// split C3 and BC in fold_inside_a_utf8_sequence would never meet. A quoted-printable soft break
// joins "anna.muster=" and "=40beispiel.de" before =40 turns into "@". An inline AGENT value is
// unescaped before it is read as a card: "\\n" gives its line ends and "\\;" the semicolon in
// front of TYPE.
TEST_P(VCardReaderTest, FindsExactlyTheAddresses) {
    const core::SourceReading reading = core::ReadVCards(GetParam().source);
    EXPECT_EQ(testing_support::AddressSet(reading), GetParam().addresses);
    EXPECT_EQ(reading.items, GetParam().cards);
    EXPECT_EQ(reading.skipped, GetParam().skipped);
}

INSTANTIATE_TEST_SUITE_P(Quirks, VCardReaderTest, testing::ValuesIn(kCases),
                         testing_support::CaseName());

// Four cards show the order of choice: FN, then N, then the card's number. In the first, FN comes
// after EMAIL, so the origin can't be settled when the address is met, only once the card has been
// read.
TEST(VCardOriginTest, NamesTheCardByFnOrNOrNumber) {
    const core::SourceReading reading = core::ReadVCards(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:a@x.example\r\nFN:Muster\\, Anna\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xFCller;Hans\r\nEMAIL:h@x.example\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:c@x.example\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Chefin\r\nAGENT:BEGIN:VCARD\\nFN:Assistenz\\n"
        "EMAIL:d@x.example\\nEND:VCARD\r\nEND:VCARD\r\n");
    // ASSERT, because the lines below index the vector and would read past its end if an address
    // were missing.
    ASSERT_EQ(reading.addresses.size(), 4u);
    // The name is unescaped: "Muster\\, Anna" in the card loses its backslash here.
    EXPECT_EQ(reading.addresses[0].origins[0], "Karte „Muster, Anna“");
    // N holds the family name first, so "Müller;Hans" is turned round, and its Latin-1 byte FC has
    // become C3 BC in UTF-8.
    EXPECT_EQ(reading.addresses[1].origins[0], "Karte „Hans M\xC3\xBCller“");
    // The number counts from 1 and includes the two named cards before it.
    EXPECT_EQ(reading.addresses[2].origins[0], "Karte 3");
    // An address from an AGENT card carries both names, the outer card's first.
    EXPECT_EQ(reading.addresses[3].origins[0], "Karte „Chefin“, Vertreter „Assistenz“");
}

// A plain TEST may share the name VCardReaderTest with the table above, because GoogleTest
// registers the parameterized suite with its prefix, as Quirks/VCardReaderTest.
TEST(VCardReaderTest, SkippedValueIsNamedInItsNote) {
    const core::SourceReading reading =
        core::ReadVCards("BEGIN:VCARD\nFN:Anna\nEMAIL:anna(at)beispiel.de\nEND:VCARD\n");
    ASSERT_EQ(reading.skipNotes.size(), 1u);
    // The note gives the card's name and the rejected value just as written, so a user can find
    // the entry in the address book.
    EXPECT_EQ(reading.skipNotes[0], "Karte „Anna“: „anna(at)beispiel.de“ ist keine E-Mail-Adresse");
}

TEST(VCardDetectionTest, BeginsWithACardAfterBlankLines) {
    // Empty lines and lines of spaces before the card are passed over, and BEGIN:VCARD matches in
    // lowercase too.
    EXPECT_TRUE(core::LooksLikeVCard("\r\n  \nbegin:vcard\r\n"));
    // The first line with text decides: a list of domains stays one even if a card follows further
    // down.
    EXPECT_FALSE(core::LooksLikeVCard("example.com\nBEGIN:VCARD\n"));
    EXPECT_FALSE(core::LooksLikeVCard(""));
}

}  // namespace
