/*
 * Checks how ImportSource turns an address book, a mail store or a plain list into a .kontakt
 * file, and how DetectSourceKind tells these apart by their opening text. Table rows drive the
 * tests for detection and for refused binary input. The other tests write a source into a
 * temporary directory, import it into a "kontakte" folder there and compare the list byte for
 * byte, along with the summary or the UserError text. The German messages are compared in full
 * almost everywhere, so rewording one means changing its tests too.
 */
#include "core/lists/source_import.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

#include "core/user_error.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

using namespace std::string_literals;
using testing_support::slurp;
using testing_support::TempDir;

struct KindCase {
    const char* name;
    // A std::string, because the UTF-16 row holds NUL bytes: its literal carries the s suffix,
    // which keeps the full length where a const char* would end at the first NUL.
    std::string head;
    core::SourceKind kind;
};

// A vCard counts only when BEGIN:VCARD is the first text after blank lines; after "example.com"
// the same words leave a plain list. Separators need enough lines: one ";" on each of three lines
// makes a table, one on the first of four lines does not. Empty input and comments alone fall back
// to Plain. The UTF-16 literal is split after \xFE because the "B" that follows is a hex digit and
// would be read as part of the escape.
const KindCase kKindCases[] = {
    {"vcard_after_blank_lines", "\r\nBEGIN:VCARD\r\nVERSION:3.0\r\n", core::SourceKind::VCard},
    {"vcard_in_utf16",
     "\xFF\xFE"
     "B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\r\0\n\0"s,
     core::SourceKind::VCard},
    {"ldif_with_a_comment_first", "# Adressbuch\nversion: 1\ndn: cn=A\n", core::SourceKind::Ldif},
    {"csv_with_an_address", "Name;E-Mail\nAnna;anna@beispiel.de\n", core::SourceKind::Csv},
    {"mbox", "From anna@beispiel.de Mon Dec  7 10:00:00 2026\nTo: b@x.example\n",
     core::SourceKind::Mbox},
    {"domain_list", "example.com\nexample.org\n", core::SourceKind::Plain},
    {"domain_list_with_commas", "example.com, example.org\n", core::SourceKind::Plain},
    {"contact_list", "*@example.com\r\ninfo@example.org\r\n", core::SourceKind::ContactList},
    {"vcard_named_in_a_domain_list", "example.com\nBEGIN:VCARD\n", core::SourceKind::Plain},
    {"empty", "", core::SourceKind::Plain},
    {"contact_list_with_its_comments",
     "# Importiert aus x.vcf (vCard)\r\n# Herkunft: Karte „A“\r\nelke.weber@firma.example\r\n\r\n"
     "*@\r\n*@x.de\r\n",
     core::SourceKind::ContactList},
    {"comments_alone_are_a_plain_list", "# nur Kommentar\n\n", core::SourceKind::Plain},
    // Lines with a TAB or a blank are no table while most lines differ in their separators.
    {"domain_list_with_tabs_and_addresses",
     "  Example.COM \t\n\tx.de\nfoo@bar.de\n*@already.de\n", core::SourceKind::Plain},
    {"csv_by_its_header_row", "Vorname\tNachname\tE-Mail\n", core::SourceKind::Csv},
    {"csv_by_its_separators", "anna;anna@x.example\nbernd;b@x.example\ncarl;c@x.example\n",
     core::SourceKind::Csv},
    {"csv_separators_on_too_few_lines", "a.de;\nb.de\nc.de\nd@x.example\n",
     core::SourceKind::Plain},
};

class SourceKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(SourceKindTest, IsTakenFromTheContent) {
    EXPECT_EQ(core::DetectSourceKind(GetParam().head), GetParam().kind);
}

// The last argument names the cases. gtest wants such names unique within the suite and made of
// letters, digits and underscores, which the rows' names keep to.
INSTANTIATE_TEST_SUITE_P(Heads, SourceKindTest, testing::ValuesIn(kKindCases),
                         testing_support::CaseName());

// A plain TEST may share the name of the parameterised suite, since the table's cases are
// registered under the "Heads/" prefix and so form a suite of their own.
TEST(SourceKindTest, NamesOfTheFromOption) {
    EXPECT_EQ(core::SourceKindNamed("vcard"), core::SourceKind::VCard);
    EXPECT_EQ(core::SourceKindNamed("maildir"), core::SourceKind::Maildir);
    EXPECT_EQ(core::SourceKindNamed("plain"), core::SourceKind::Plain);
    // Names match in lower case only, and an empty name is no request for a default: both give
    // nullopt rather than a guess.
    EXPECT_EQ(core::SourceKindNamed("VCard"), std::nullopt);
    EXPECT_EQ(core::SourceKindNamed(""), std::nullopt);
}

class ImportSourceTest : public testing::Test {
protected:
    // Runs an import that is expected to fail and hands back its message. An import that succeeds
    // returns "<no error>", so the caller's comparison fails with a readable value; an exception
    // of another type passes through and fails the test. Without a kind the options stay empty and
    // the content decides.
    std::string Error(const std::string& source, std::optional<core::SourceKind> kind = {}) {
        core::ImportOptions options;
        options.kind = kind;
        try {
            core::ImportSource(source, folder_, options);
        } catch (const core::UserError& error) {
            return error.what();
        }
        return "<no error>";
    }

    // Has to be declared before folder_: members are initialised in the order of their
    // declaration, and folder_ is made by calling mkdir on this one.
    TempDir dir_;
    std::string folder_ = dir_.mkdir("kontakte");
};

TEST_F(ImportSourceTest, AddressBookBecomesAReviewableContactList) {
    const std::string source =
        dir_.write("in/adressbuch.vcf",
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Muster\r\nEMAIL:anna@beispiel.de\r\n"
                   "EMAIL:Anna@Beispiel.de\r\nEMAIL:kaputt\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:anna@beispiel.de\r\nEMAIL:anna@beispiel.de\r\n"
                   "EMAIL:\"x@y\"@firma.example\r\nEND:VCARD\r\n");
    const core::ImportResult result = core::ImportSource(source, folder_);
    // The list takes the source's name without its directory and extension, so "in/adressbuch.vcf"
    // becomes "adressbuch.kontakt" directly in the folder.
    EXPECT_EQ(result.destination, folder_ + "/adressbuch.kontakt");
    EXPECT_EQ(result.kind, core::SourceKind::VCard);
    const std::string found =
        "2 Adressen aus 2 Karten, 1 übersprungen: Karte „Anna Muster“: „kaputt“ ist keine "
        "E-Mail-Adresse";
    EXPECT_EQ(result.summary, "Gelesen als vCard: " + found);
    // Comments hold no "@", so they yield no entry; the same address in another case is one;
    // a quoted local part with "@" is written as the entry it stands for.
    EXPECT_EQ(
        slurp(result.destination),
        "# Importiert aus adressbuch.vcf (vCard): " + found +
            "\r\n"
            "# Herkunft: Karte „Anna Muster“; Karte „Anna Muster“; Karte „anna(at)beispiel.de“\r\n"
            "anna@beispiel.de\r\n"
            "# Herkunft: Karte „anna(at)beispiel.de“\r\n"
            "*@firma.example\r\n");
}

// A name in the source is written into a comment: a line break or other control character in
// it must neither start a line of its own (an entry) nor reach a terminal that shows the list.
TEST_F(ImportSourceTest, OriginCommentsStayOneLineOfPlainText) {
    // Each row pairs an FN line with the comment it must give. The "\\n" is a backslash and an "n"
    // in the file, the vCard escape for a line break; it comes out as one blank. In the second row
    // \x01, \x1B and \x7F each become a blank too, which leaves "B  [31mX ".
    const std::pair<const char*, const char*> rows[] = {
        {"FN:Anna\\n*@boese.example", "# Herkunft: Karte „Anna *(at)boese.example“\r\n"},
        {"FN:B\x01\x1B[31mX\x7F", "# Herkunft: Karte „B  [31mX “\r\n"},
    };
    for (const auto& [name, comment] : rows) {
        SCOPED_TRACE(comment);
        const std::string source = dir_.write(
            "karte.vcf", "BEGIN:VCARD\r\n"s + name + "\r\nEMAIL:anna@beispiel.de\r\nEND:VCARD\r\n");
        const std::string list = slurp(core::ImportSource(source, folder_).destination);
        // Skips the first line, which names the source file, so the comparison covers the origin
        // comment and the entry, and would show any extra line the name had started.
        EXPECT_EQ(list.substr(list.find("\r\n") + 2),
                  comment + "anna@beispiel.de\r\n"s);
    }
}

// The editor reads a list as UTF-8 only when all of it is: a Windows-1252 file name must not
// turn the addresses' umlauts into mojibake.
TEST_F(ImportSourceTest, ListIsUtf8AllThrough) {
    const std::string source = dir_.write(
        "B\xFCro.vcf",
        "BEGIN:VCARD\r\nFN:J\xFCrgen\r\nEMAIL:j\xFCrgen@b\xFCro.example\r\nEND:VCARD\r\n");
    // The single byte FC turns into C3 BC in all the places it occurs: the file name, the card's
    // name and both halves of the address.
    EXPECT_EQ(slurp(core::ImportSource(source, folder_).destination),
              "# Importiert aus B\xC3\xBCro.vcf (vCard): 1 Adresse aus 1 Karte\r\n"
              "# Herkunft: Karte „J\xC3\xBCrgen“\r\n"
              "j\xC3\xBCrgen@b\xC3\xBCro.example\r\n");
}

TEST_F(ImportSourceTest, SummaryNamesTheFirstSkippedValues) {
    std::string cards = "BEGIN:VCARD\r\nFN:A\r\nEMAIL:a@beispiel.de\r\n";
    // One valid address and 25 bad values: the summary counts all 25 but quotes only the first
    // five, then ends with "…".
    for (int i = 1; i <= 25; ++i) {
        cards += "EMAIL:kaputt" + std::to_string(i) + "\r\n";
    }
    const std::string source = dir_.write("viele.vcf", cards + "END:VCARD\r\n");
    EXPECT_EQ(core::ImportSource(source, folder_).summary,
              "Gelesen als vCard: 1 Adresse aus 1 Karte, 25 übersprungen: Karte „A“: „kaputt1“ ist keine "
              "E-Mail-Adresse; Karte „A“: „kaputt2“ ist keine E-Mail-Adresse; Karte „A“: "
              "„kaputt3“ ist keine E-Mail-Adresse; Karte „A“: „kaputt4“ ist keine "
              "E-Mail-Adresse; Karte „A“: „kaputt5“ ist keine E-Mail-Adresse; …");
}

TEST_F(ImportSourceTest, SourceWithoutAddressIsAnErrorThatWritesNothing) {
    const std::string kept = "*@bisher.example\r\n";
    // The list already there bears the name that leer.vcf would be imported to, so opening the
    // destination for writing before an address is found would show up as lost content.
    dir_.write("kontakte/leer.kontakt", kept);
    const std::string cards = dir_.write("leer.vcf", "BEGIN:VCARD\r\nFN:Anna\r\nEND:VCARD\r\n");
    EXPECT_EQ(Error(cards), "Keine Adresse in " + cards + " gefunden: 1 Karte ohne E-Mail-Adresse");
    EXPECT_EQ(slurp(folder_ + "/leer.kontakt"), kept);

    // An entry whose only value is bad counts twice in the message: as an entry without an address
    // and as a skipped value.
    const std::string skipped = dir_.write("nur.ldif", "dn: cn=A\nmail: kaputt\n");
    EXPECT_EQ(Error(skipped), "Keine Adresse in " + skipped +
                                  " gefunden: 1 Eintrag ohne E-Mail-Adresse, 1 übersprungen: "
                                  "Eintrag 1: „kaputt“ ist keine E-Mail-Adresse");
    const std::string plain = dir_.write("domains.txt", "example.com\n");
    // Read as a table, the only line is taken for the header row, so there are no rows left to
    // search.
    EXPECT_EQ(
        Error(plain, core::SourceKind::Csv),
        "Keine Adresse in " + plain + " gefunden: sie enthält keine Zeilen unter der Kopfzeile");
    EXPECT_EQ(Error(plain, core::SourceKind::VCard),
              "Keine Adresse in " + plain + " gefunden: sie enthält keine Karten (BEGIN:VCARD)");
    // After four failed imports the folder holds just the list written at the start: no new list
    // and no temporary file is left behind.
    EXPECT_EQ(std::filesystem::directory_iterator(folder_)->path().filename(), "leer.kontakt");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

TEST_F(ImportSourceTest, PlainListIsImportedAsEver) {
    const std::string source = dir_.write("domains.txt", "example.com\r\n\r\n\xEF\xBB\xBFx.de");
    const core::ImportResult result = core::ImportSource(source, folder_);
    EXPECT_EQ(result.kind, core::SourceKind::Plain);
    EXPECT_EQ(result.summary, "Gelesen als Liste: 3 Zeilen übernommen, Domains mit *@ davor");
    // The blank line is kept as a bare "*@", the last line gets the line break it lacked, and a
    // byte order mark in the middle of the file stays in its line as ordinary bytes.
    EXPECT_EQ(slurp(result.destination), "*@example.com\r\n*@\r\n*@\xEF\xBB\xBFx.de\r\n");
}

TEST_F(ImportSourceTest, Utf16PlainListIsDecodedNotPrefixedByteForByte) {
    const std::string little = dir_.write("le.txt",
                                          "\xFF\xFE"
                                          "a\0.\0d\0e\0\r\0\n\0\xFC\0.\0d\0e\0"s);
    EXPECT_EQ(slurp(core::ImportSource(little, folder_).destination),
              "*@a.de\r\n*@\xC3\xBC.de\r\n");
    const std::string big = dir_.write("be.txt", "\xFE\xFF\0a\0.\0d\0e\0\n"s);
    EXPECT_EQ(slurp(core::ImportSource(big, folder_).destination), "*@a.de\r\n");
    // With no byte order mark, the NUL after each ASCII character is the only sign of
    // little-endian UTF-16. A single stray NUL must not have this effect, see
    // StrayNulInAPlainListIsNamed.
    const std::string bare = dir_.write("ohne.txt", "a\0.\0d\0e\0\n\0"s);
    EXPECT_EQ(slurp(core::ImportSource(bare, folder_).destination), "*@a.de\r\n");
}

TEST_F(ImportSourceTest, ForcedKindWinsOverTheContent) {
    const std::string source = dir_.write("liste.txt", "Name,E-Mail\nAnna,anna@beispiel.de\n");
    EXPECT_EQ(core::ImportSource(source, folder_).kind, core::SourceKind::Csv);
    core::ImportOptions options;
    options.kind = core::SourceKind::Plain;
    const core::ImportResult plain = core::ImportSource(source, folder_, options);
    // As a plain list the header and the row are lines like others: each gets "*@" in front, even
    // the one that already holds an address.
    EXPECT_EQ(slurp(plain.destination), "*@Name,E-Mail\r\n*@Anna,anna@beispiel.de\r\n");
}

// An LDIF value "<" names a file or URL; reading it would let an address book read any file of
// the user's. The sentinel is watched: not even an open may happen.
TEST_F(ImportSourceTest, LdifUrlValueIsNeverFollowed) {
    const std::string sentinel = dir_.write("geheim.txt", "geheim@nicht-lesen.example\n");
    // IN_NONBLOCK makes the read below return -1 at once when no event is waiting; a blocking
    // descriptor would hang the test in the very case it wants to see.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Added after the sentinel is written, so that creating the file causes no event of its own.
    ASSERT_GE(::inotify_add_watch(watch, sentinel.c_str(), IN_OPEN | IN_ACCESS), 0);
    // Two forms of reference, a file URL and a bare path, each followed by nothing the reader may
    // fetch: both are counted as skipped, and the ordinary mail value still gives the one address.
    const std::string source = dir_.write("tb.ldif", "dn: cn=Anna\ncn: Anna\nmail:< file://" +
                                                         sentinel + "\nmozillaSecondEmail:< " +
                                                         sentinel + "\nmail: anna@beispiel.de\n");
    const core::ImportResult result = core::ImportSource(source, folder_);
    char events[4096];
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the sentinel file was opened";
    ::close(watch);
    EXPECT_EQ(slurp(result.destination).find("nicht-lesen"), std::string::npos);
    EXPECT_TRUE(result.summary.starts_with("Gelesen als LDIF: 1 Adresse aus 1 Eintrag, 2 übersprungen: "))
        << result.summary;
}

TEST_F(ImportSourceTest, MaildirFolderIsNamedWithoutItsDot) {
    for (const char* sub : {"cur", "new", "tmp"}) {
        dir_.mkdir(std::string("Maildir/.Sent/") + sub);
    }
    for (const char* name : {"1.M1P1.host:2,S", "2.M2P1.host:2,S"}) {
        dir_.write(std::string("Maildir/.Sent/cur/") + name,
                   "To: anna@beispiel.de\r\nDate: Mon, 30 Nov 2026 16:45:00 +0100\r\n\r\n");
    }
    // The path ends in a slash, where a filesystem path has an empty filename(), so the name has
    // to come from the component before it. The list's file name drops the dot of ".Sent", while
    // its first comment keeps it.
    const core::ImportResult result = core::ImportSource(dir_ / "Maildir/.Sent/", folder_);
    EXPECT_EQ(result.kind, core::SourceKind::Maildir);
    EXPECT_EQ(result.destination, folder_ + "/Sent.kontakt");
    EXPECT_EQ(slurp(result.destination),
              "# Importiert aus .Sent (Maildir): 1 Adresse aus 2 Nachrichten\r\n"
              "# Herkunft: 2 Nachrichten an diese Adresse, zuletzt am 2026-11-30\r\n"
              "anna@beispiel.de\r\n");
}

// A folder is taken for a Maildir, so one without cur and new is told what it lacks.
TEST_F(ImportSourceTest, FolderThatIsNoMaildirFailsWithoutWriting) {
    const std::string folder = dir_.mkdir("kein-maildir");
    const std::string lacks =
        "Verzeichnis " + folder + " ist kein Maildir-Ordner: ihm fehlen cur und new";
    EXPECT_EQ(Error(folder), lacks);
    EXPECT_EQ(Error(folder, core::SourceKind::Maildir), lacks);
    // A forced file format skips the Maildir check, so the message is about the folder not being a
    // regular file.
    EXPECT_EQ(Error(folder, core::SourceKind::Mbox), folder + " ist keine reguläre Datei");
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

// A source that is no text writes nothing and says what it is.
struct NotTextCase {
    const char* name;
    std::string bytes;
    // The words expected in the parentheses of the message. ZIP and PDF are named, other binary
    // content shares one wording.
    const char* reason;
};

const NotTextCase kNotText[] = {
    {"xlsx", "PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0[Content_Types].xml"s,
     "ZIP-Archiv, etwa XLSX, DOCX oder ODS"},
    {"pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", "PDF-Dokument"},
    {"nul_run", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "Binärdaten"},
    {"control_characters", "a\x01b\x02c\x03d\x04e\x05f\x06g\x07h.de\n", "Binärdaten"},
};

class NotTextImportTest : public testing::TestWithParam<NotTextCase> {};

TEST_P(NotTextImportTest, IsRefusedAndWritesNothing) {
    TempDir dir;
    const std::string folder = dir.mkdir("kontakte");
    dir.write("kontakte/quelle.kontakt", "*@bisher.example\r\n");
    // All rows use the same .xlsx name, so the reason can only come from the bytes. That name
    // would lead to quelle.kontakt, the list written above, which must survive.
    const std::string source = dir.write("quelle.xlsx", GetParam().bytes);
    try {
        core::ImportSource(source, folder);
        ADD_FAILURE() << "imported";
    } catch (const core::UserError& error) {
        EXPECT_EQ(std::string(error.what()), source + " ist keine Textdatei (" +
                                                 GetParam().reason +
                                                 ") und wurde nicht importiert");
    }
    EXPECT_EQ(slurp(folder + "/quelle.kontakt"), "*@bisher.example\r\n");
}

INSTANTIATE_TEST_SUITE_P(Sources, NotTextImportTest, testing::ValuesIn(kNotText),
                         testing_support::CaseName());

TEST_F(ImportSourceTest, ContactListIsTakenLineByLine) {
    const std::string source = dir_.write(
        "alt.kontakt", "# Herkunft: Karte „Elke“\nelke.weber@firma.example\n\n*@x.de\r\n");
    const core::ImportResult result = core::ImportSource(source, folder_);
    EXPECT_EQ(result.kind, core::SourceKind::ContactList);
    EXPECT_EQ(result.summary, "Gelesen als Kontaktliste: 4 Zeilen unverändert übernommen");
    // "Unverändert" is about the text of the lines: comments and the blank line stay and are
    // counted, no import comment is added, but bare LF endings become CRLF.
    EXPECT_EQ(slurp(result.destination),
              "# Herkunft: Karte „Elke“\r\nelke.weber@firma.example\r\n\r\n*@x.de\r\n");
}

// The regression: a domain list with TABs and blanks was taken for a table and lost lines.
TEST_F(ImportSourceTest, DomainListWithTabsKeepsEveryLine) {
    const std::string source =
        dir_.write("domains.txt", "  Example.COM \t\n\tx.de\nfoo@bar.de\n*@already.de\n");
    const core::ImportResult result = core::ImportSource(source, folder_);
    EXPECT_EQ(result.summary, "Gelesen als Liste: 4 Zeilen übernommen, Domains mit *@ davor");
    EXPECT_EQ(slurp(result.destination),
              "*@  Example.COM \t\r\n*@\tx.de\r\n*@foo@bar.de\r\n*@already.de\r\n");
}

TEST_F(ImportSourceTest, StrayNulInAPlainListIsNamed) {
    const std::string source = dir_.write("domains.txt", "a.de\nb\0.de\nc.de\n"s);
    const core::ImportResult result = core::ImportSource(source, folder_);
    // One NUL among readable lines is neither binary data nor UTF-16: the import goes through, the
    // NUL is kept in the list, and the summary names the line.
    EXPECT_EQ(result.summary,
              "Gelesen als Liste: 3 Zeilen übernommen, Domains mit *@ davor; Achtung: "
              "NUL-Zeichen in 1 Zeile, zuerst in Zeile 2");
    EXPECT_EQ(slurp(result.destination), "*@a.de\r\n*@b\0.de\r\n*@c.de\r\n"s);
}

}  // namespace
