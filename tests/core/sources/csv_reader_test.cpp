/*
 * Runs core::ReadCsv, core::CsvSeparator and core::LooksLikeCsv over address-book tables held in
 * memory, with no files involved. A case table pairs raw bytes with the addresses, row count and
 * skip count they must give, and one parameterised test reads it through, so a new quirk needs
 * only a new entry. Separate tests fix what that comparison cannot see: the wording of origins and
 * skip notes, the choice of separator, and the border between a table and a plain domain list.
 */
#include "core/sources/csv_reader.h"

#include <gtest/gtest.h>

#include "support/address_set.h"
#include "support/case_name.h"

namespace {

using namespace std::string_literals;

// One input with its expected result. A skipped row still counts among the rows, while the header
// does not: the German Outlook case has three lines and expects 2 rows with 1 skipped. The zero
// default lets cases without a skip leave out the last value.
struct CsvCase {
    const char* name;
    std::string source;
    std::set<std::string> addresses;
    std::size_t rows;
    std::size_t skipped = 0;
};

// UTF-16 of an ASCII text, little or big endian, with its byte-order mark.
std::string Utf16(std::string_view text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : text) {
        // The braces build a two-character string that keeps its zero byte; appending a literal as
        // a C string would stop at that byte. 'A' becomes 41 00 in little endian and 00 41 in big
        // endian. A zero high byte is right only for ASCII.
        bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return bytes;
}

// Must stay above kCases, which copies it during initialisation: objects in one file are
// initialised in order of definition. Anna's row yields two addresses, Bernd's only an Exchange
// path.
const std::string kOutlookGerman =
    "\"Vorname\",\"Nachname\",\"Firma\",\"E-Mail-Adresse\",\"E-Mail-Typ\","
    "\"E-Mail: angezeigter Name\",\"E-Mail 2: Adresse\",\"E-Mail 2: Typ\"\r\n"
    "\"Anna\",\"Muster\",\"\",\"anna@beispiel.de\",\"SMTP\",\"Anna Muster (anna@beispiel.de)\","
    "\"a.muster@verein.example\",\"SMTP\"\r\n"
    "\"Bernd\",\"Beispiel\",\"Firma\",\"/o=Firma/ou=Exchange Administrative Group/cn=Recipients/"
    "cn=bernd\",\"EX\",\"Bernd Beispiel\",\"\",\"\"\r\n";

// Some neighbours differ only in their counts. Where 2 of 3 E-Mail cells hold an address, Carl's
// unusable cell is a skip; where 1 of 3 Notiz cells does, the column is not read as mail, so
// nothing is found or skipped. An empty mail cell is no skip while another column supplies an
// address, as in Bernd's Thunderbird row.
const CsvCase kCases[] = {
    {"outlook_german_with_an_exchange_row",
     kOutlookGerman,
     {"anna@beispiel.de", "a.muster@verein.example"},
     2,
     1},
    {"outlook_english_type_ex_without_a_path",
     "First Name,Last Name,E-mail Address,E-mail Type,E-mail Display Name\r\n"
     "Anna,Muster,anna@beispiel.de,SMTP,Anna Muster\r\n"
     "Bernd,Beispiel,bernd@firma.example,EX,Bernd Beispiel\r\n",
     {"anna@beispiel.de"},
     2,
     1},
    {"google_several_values_in_one_cell",
     "Name,Given Name,Family Name,E-mail 1 - Type,E-mail 1 - Value,E-mail 2 - Type,"
     "E-mail 2 - Value\n"
     "Anna Muster,Anna,Muster,* Work,anna@beispiel.de ::: anna@privat.example,Home,\n",
     {"anna@beispiel.de", "anna@privat.example"},
     1},
    {"thunderbird_headers_in_another_language",
     "Pr\xC3\xA9nom,Nom,Nom \xC3\xA0 afficher,Adresse \xC3\xA9lectronique principale,"
     "Adresse \xC3\xA9lectronique secondaire\n"
     "Anna,Muster,Anna Muster,anna@beispiel.de,\n"
     "Bernd,Beispiel,Bernd,,bernd@firma.example\n",
     {"anna@beispiel.de", "bernd@firma.example"},
     2},
    {"utf8_with_byte_order_mark",
     "\xEF\xBB\xBF"
     "E-Mail,Name\nanna@beispiel.de,Anna\n",
     {"anna@beispiel.de"},
     1},
    {"utf16_little_endian",
     Utf16("Name;E-Mail\r\nAnna;anna@beispiel.de\r\n", true),
     {"anna@beispiel.de"},
     1},
    {"utf16_big_endian",
     Utf16("Name;E-Mail\r\nAnna;anna@beispiel.de\r\n", false),
     {"anna@beispiel.de"},
     1},
    {"windows_1252",
     "Name;E-Mail\r\nJ\xFCrgen;j\xFCrgen@m\xFCller.example\r\n",
     {"j\xC3\xBCrgen@m\xC3\xBCller.example"},
     1},
    {"semicolon_separated",
     "Vorname;Nachname;E-Mail-Adresse\r\nAnna;Muster;anna@beispiel.de\r\n",
     {"anna@beispiel.de"},
     1},
    {"tab_separated", "Name\tMail\nAnna, die Erste\tanna@beispiel.de\n", {"anna@beispiel.de"}, 1},
    {"quoted_cells_with_separators_and_line_breaks",
     "Name,Notizen,E-Mail\r\n\"Muster, Anna\",\"Zeile 1\r\nalt: alt@frueher.example, bitte\r\n"
     "nicht\",anna@beispiel.de\r\n\"Bernd \"\"B\"\"\",,\"bernd@firma.example\"\r\n",
     {"anna@beispiel.de", "bernd@firma.example"},
     2},
    {"cr_line_ends",
     "Name,E-Mail\rAnna,anna@beispiel.de\rBernd,bernd@firma.example\r",
     {"anna@beispiel.de", "bernd@firma.example"},
     2},
    {"mail_cell_without_an_address_is_skipped",
     "Name,E-Mail\nAnna,anna@beispiel.de\nBernd,bernd@firma.example\nCarl,carl bei firma\n",
     {"anna@beispiel.de", "bernd@firma.example"},
     3,
     1},
    {"column_of_mostly_other_text_is_no_mail_column",
     "Name,Notiz\nAnna,ruft an\nBernd,b@firma.example\nCarl,schreibt\n",
     {},
     3},
    {"header_only", "Name,E-Mail\r\n", {}, 0},
    {"empty_rows_are_not_counted",
     "Name,E-Mail\r\n\r\nAnna,anna@beispiel.de\r\n\r\n",
     {"anna@beispiel.de"},
     1},
};

class CsvReaderTest : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvReaderTest, FindsExactlyTheAddresses) {
    const core::SourceReading reading = core::ReadCsv(GetParam().source);
    // Comparing with a set leaves order and repeats out of the check.
    EXPECT_EQ(testing_support::AddressSet(reading), GetParam().addresses);
    EXPECT_EQ(reading.items, GetParam().rows);
    EXPECT_EQ(reading.skipped, GetParam().skipped);
}

INSTANTIATE_TEST_SUITE_P(Quirks, CsvReaderTest, testing::ValuesIn(kCases),
                         testing_support::CaseName());

TEST(CsvReaderTest, OriginNamesTheRowAndItsPerson) {
    const core::SourceReading reading = core::ReadCsv(kOutlookGerman);
    ASSERT_EQ(reading.addresses.size(), 2u);
    // The header is row 1, so the first data row is Zeile 2.
    EXPECT_EQ(reading.addresses[0].origins[0], "Zeile 2 „Anna Muster“");
    ASSERT_EQ(reading.skipNotes.size(), 1u);
    EXPECT_EQ(reading.skipNotes[0],
              "Zeile 3 „Bernd Beispiel“: Exchange-Pfad statt Adresse (Typ EX)");
}

TEST(CsvReaderTest, SeparatorIsTheOneMostOftenInTheFirstRow) {
    // Only the first row decides: its two semicolons beat one comma, although the second row has
    // four commas. Separators inside quotes do not count, so the next line gives the comma, and a
    // row without one gives the zero character.
    EXPECT_EQ(core::CsvSeparator("a;b;c,d\n1,2,3,4,5"), ';');
    EXPECT_EQ(core::CsvSeparator("\"a;b;c\",d\n"), ',');
    EXPECT_EQ(core::CsvSeparator("a\tb\n"), '\t');
    EXPECT_EQ(core::CsvSeparator("example.com\n"), '\0');
}

TEST(CsvDetectionTest, ATableWithAnAddressIsNoDomainList) {
    EXPECT_TRUE(core::LooksLikeCsv("Name,E-Mail\nAnna,anna@beispiel.de\n"));
    // There is no @ here, only an Exchange path under an E-Mail header, and it still has to pass
    // as a table.
    EXPECT_TRUE(core::LooksLikeCsv("Name;E-Mail;Typ\nB;/o=Firma/cn=b;EX\n"));
    EXPECT_FALSE(core::LooksLikeCsv("example.com\nexample.org\n"));
    // A comma alone does not make a table, since domain lists may use it too.
    EXPECT_FALSE(core::LooksLikeCsv("example.com, example.org\n"));
    EXPECT_FALSE(core::LooksLikeCsv("anna@beispiel.de\n"));
}

}  // namespace
