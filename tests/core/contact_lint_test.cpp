/*
 * Checks the findings about contact lists and the search for the lines behind an entry. Linting
 * reads the lists in the order given and hands each finding with path, line, kind, text and
 * message to a callback. What a line shows by itself is reported before the next list is read;
 * whether an address at a shared mail provider matters, or a provider pattern has an address at
 * all, is known only after the last list. The search turns a query into an entry first and then
 * marks each line found as yielding that entry or another form of its domain.
 */
#include "core/lint/contact_lint.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/lint/entry_origins.h"
#include "core/user_error.h"
#include "support/case_name.h"
#include "support/run_as_nobody.h"
#include "support/temp_dir.h"

namespace {

using namespace std::string_literals;
using testing_support::TempDir;

// Collects what the callback receives and checks on each call that the returned count agrees with
// it. The findings are copied, so they stay usable after linting has ended. An error on reading
// passes through to the test.
std::vector<core::LintFinding> Lint(const std::vector<std::string>& paths) {
    std::vector<core::LintFinding> findings;
    const std::size_t count = core::LintContactLists(
        paths, [&findings](const core::LintFinding& finding) { findings.push_back(finding); });
    EXPECT_EQ(count, findings.size());
    return findings;
}

// A list that must give exactly one finding. Clean lines in front of the faulty one show that the
// line number is counted and not just 1.
struct FindingCase {
    const char* name;
    // Lists with NUL bytes need the s suffix, or the literal would end at the first of them. The
    // byte counts in the messages include that NUL and the line break: "\0rest\r\n" is 1 + 4 + 2 =
    // 7 bytes, and "\0de.de\r\n" is 8.
    std::string list;
    std::size_t line;
    const char* kind;
    // Only the beginning is compared, so a case may stop once the message has named the entry and
    // the reason.
    std::string messageStart;
};

class LintFindingTest : public testing::TestWithParam<FindingCase> {};

TEST_P(LintFindingTest, ReportsTheLineAndKind) {
    TempDir dir;
    const std::string path = dir.write("a.kontakt", GetParam().list);
    const std::vector<core::LintFinding> findings = Lint({path});
    // Stops here if the number is wrong, because findings[0] is read next. When there are too
    // many, the second message is shown, as the first is probably the expected one.
    ASSERT_EQ(findings.size(), 1u) << (findings.size() > 1 ? findings[1].message : "");
    EXPECT_EQ(findings[0].path, path);
    EXPECT_EQ(findings[0].line, GetParam().line);
    EXPECT_EQ(findings[0].kind, GetParam().kind);
    EXPECT_TRUE(findings[0].message.starts_with(GetParam().messageStart)) << findings[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LintFindingTest,
    testing::Values(
        FindingCase{"line_without_at", "a@b.de\r\nkeine Adresse\r\n", 2, "no-entry",
                    "Die Zeile ergibt keinen Eintrag"},
        FindingCase{"numbered_as_an_editor_shows_a_lone_cr", "a@b.de\nc@d.de\re@f.de\nkeine\n", 3,
                    "no-entry", "Die Zeile ergibt keinen Eintrag"},
        FindingCase{"comment_with_address", "x@a.de\r\n  # privat: Juergen@Firma.de\r\n", 2,
                    "comment-with-address",
                    "Der Kommentar enthält ein @ und ergibt so den Eintrag »*@firma.de«: eine "
                    "Zeile mit @ zählt immer, auch hinter ; oder #."},
        FindingCase{"semicolon_comment_with_address", "; an x@a.de\r\n", 1, "comment-with-address",
                    "Der Kommentar enthält ein @"},
        FindingCase{"second_at", "*@b@c\r\n", 1, "invalid-domain",
                    "»*@b@c« ist keine gültige Domain für einen Mailfilter: weiteres @"},
        FindingCase{"character_a_domain_cannot_hold", "x@exa_mple.de\r\n", 1, "invalid-domain",
                    "»*@exa_mple.de« ist keine gültige Domain für einen Mailfilter: Zeichen"},
        FindingCase{"idna_error", "*@xn--a.de\r\n", 1, "invalid-domain",
                    "»*@xn--a.de« ist keine gültige Domain für einen Mailfilter: ungültiges"},
        FindingCase{"trailing_space", "a@b.de\r\nx@example.com \r\n", 2, "spaces",
                    "Leerzeichen oder Tabulator um die Domain in »*@example.com «: twexlist.txt "
                    "behält sie, ein Filter, der die Datei wörtlich liest, findet den Eintrag "
                    "nicht; die Formate postfix, exim und rspamd schreiben die Domain ohne sie."},
        FindingCase{"leading_tab", "*@\texample.com\r\n", 1, "spaces", "Leerzeichen oder Tab"},
        FindingCase{"space_before_the_at", "a@b.de\r\nhans meier@firma.de\r\n", 2,
                    "space-before-at",
                    "»hans meier@firma.de« hat ein Leerzeichen oder einen Tabulator vor dem @ "
                    "und ist so keine Adresse; die Zeile ergibt trotzdem »*@firma.de«."},
        FindingCase{"tab_before_the_at", "hans\tmeier@firma.de\r\n", 1, "space-before-at",
                    "»hans\tmeier@firma.de« hat ein Leerzeichen"},
        FindingCase{"cut_at_the_limit", "x@" + std::string(250, 'a') + ".example.de\r\n", 1, "cut",
                    "Der Eintrag wird nach 255 Zeichen abgeschnitten"},
        FindingCase{"nul_ends_reading", "a@b.de\r\n\0rest\r\n"s, 2, "nul",
                    "Ein NUL-Byte beendet das Lesen der Liste; die 7 Bytes ab ihm"},
        FindingCase{"nul_inside_a_line", "a@b.de\r\n*@in.si\0de.de\r\n"s, 2, "nul-in-line",
                    "Ein NUL-Byte schneidet die Zeile ab: sie ergibt nur »*@in.si«; die 8 Bytes"},
        FindingCase{"nul_inside_a_line_without_entry", "a@b.de\r\n; Notiz\0@side.de\r\n"s, 2,
                    "nul-in-line", "Ein NUL-Byte schneidet die Zeile ab und das Lesen der Liste"},
        FindingCase{"single_label", "a@b.de\r\n*@intranet\r\n", 2, "single-label",
                    "»*@intranet« nennt eine Domain ohne Punkt"},
        FindingCase{"top_level_domain_is_a_public_suffix", "a@b.de\r\n*@de\r\n", 2, "public-suffix",
                    "»*@de« nennt die öffentliche Endung de, unter der jeder Domains anmelden "
                    "kann: twexlist.txt nimmt so jeden Absender darunter aus, die Formate "
                    "postfix, exim und rspamd lassen den Eintrag weg."},
        FindingCase{"public_suffix_of_two_labels", "x@CO.UK\r\n", 1, "public-suffix",
                    "»*@co.uk« nennt die öffentliche Endung co.uk"},
        FindingCase{"public_suffix_of_the_private_section", "*@github.io\r\n", 1, "public-suffix",
                    "»*@github.io« nennt die öffentliche Endung github.io"},
        FindingCase{"international_public_suffix", "*@xn--p1ai\r\n", 1, "public-suffix",
                    "»*@xn--p1ai« nennt die öffentliche Endung рф"},
        FindingCase{"shared_provider_address", "Info@GMail.com\r\n", 1, "shared-provider-address",
                    "»Info@GMail.com« ist eine Adresse beim Mail-Anbieter gmail.com, den jeder "
                    "nutzen kann: twexlist.txt lässt »*@gmail.com« deshalb weg"},
        FindingCase{"shared_provider_pattern_later_keeps_the_addresses_entry",
                    "a@web.de\r\nb@web.de\r\n*@Web.de\r\n", 3, "shared-provider",
                    "»*@web.de« nimmt in twexlist.txt jeden Absender des Mail-Anbieters web.de "
                    "aus"},
        FindingCase{"shared_provider_under_any_public_suffix", "max@hotmail.co.uk\r\n", 1,
                    "shared-provider-address",
                    "»max@hotmail.co.uk« ist eine Adresse beim Mail-Anbieter hotmail.co.uk"},

        FindingCase{"single_label_address", "info@Localhost\r\n", 1, "single-label",
                    "»*@localhost« nennt eine Domain ohne Punkt"},
        FindingCase{"single_international_label", "*@m\xC3\xBCller\r\n", 1, "single-label",
                    "»*@müller« nennt eine Domain ohne Punkt"},
        FindingCase{"soft_hyphen",
                    "*@a\xC2\xAD"
                    "b.de\r\n",
                    1, "invisible",
                    "»*@a\xC2\xAD"
                    "b.de« enthält ein unsichtbares Zeichen (U+00AD), das die Mailfilter-Formate "
                    "weglassen: dort steht »ab.de«."},
        FindingCase{"zero_width_space",
                    "*@a\xE2\x80\x8B"
                    "b.de\r\n",
                    1, "invisible",
                    "»*@a\xE2\x80\x8B"
                    "b.de« enthält ein unsichtbares Zeichen (U+200B)"},
        FindingCase{"fullwidth_dot",
                    "*@a\xEF\xBC\x8E"
                    "de\r\n",
                    1, "unusual-dot", "»*@a．de« trennt Namensteile mit U+FF0E statt eines Punkts"},
        FindingCase{"ideographic_dot",
                    "*@a\xE3\x80\x82"
                    "de\r\n",
                    1, "unusual-dot", "»*@a。de« trennt Namensteile mit U+3002"},
        FindingCase{"latin_and_cyrillic_in_one_label", "*@p\xD0\xB0ypal.de\r\n", 1, "mixed-scripts",
                    "»*@pаypal.de« mischt Schriften im Namensteil »pаypal«"},
        FindingCase{"long_entry_quoted_short", "*@" + std::string(300, 'a') + ".de\r\n", 1,
                    "invalid-domain",
                    "»*@" + std::string(78, 'a') +
                        "…« ist keine gültige Domain für einen Mailfilter: Domain länger als 253 "
                        "Bytes."},
        FindingCase{"utf16_with_byte_order_mark",
                    "\xFF\xFE"
                    "a\0@\0b\0.\0d\0e\0"s,
                    1, "utf-16", "Die Liste sieht nach UTF-16 aus"},
        FindingCase{"list_of_nul_bytes_is_no_utf16", std::string(64, '\0'), 1, "nul",
                    "Ein NUL-Byte beendet das Lesen der Liste; die 64 Bytes"},
        FindingCase{"nul_bytes_before_the_first_line", "\0\0\0\0a@b.de\r\n"s, 1, "nul",
                    "Ein NUL-Byte beendet das Lesen der Liste; die 12 Bytes"},
        FindingCase{"utf16_big_endian", "\0a\0@\0b\0.\0d\0e\0\r\0\n"s, 1, "utf-16",
                    "Die Liste sieht nach UTF-16 aus"},
        FindingCase{"utf16_without_byte_order_mark", "a\0@\0b\0.\0d\0e\0\r\0\n\0"s, 1, "utf-16",
                    "Die Liste sieht nach UTF-16 aus"}),
    testing_support::CaseName());

TEST(LintTest, CleanListsCommentsAndEmptyLinesGiveNoFinding) {
    TempDir dir;
    // Comments count as clean because they hold no @, and a line of blanks counts as empty. Blanks
    // in front of an address are accepted, unlike one inside the part before the @.
    const std::string path = dir.write(
        "a.kontakt",
        "; Kunden\r\n# auch ein Kommentar\r\n\r\n  \r\nInfo@Example.COM\r\n*@m\xC3\xBCller.de\r\n"
        "  eingerueckt@firma.de\r\n"
        // one script per label, or the kana and Han that Japanese mixes
        "*@\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.de\r\n"
        "*@\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xB2\xE3\x82\x89\xE3\x82\xAB\xE3\x83\x8A.jp\r\n"
        // under a public suffix, and a look-alike of a provider that is none
        "*@example.co.uk\r\nx@gmail.com.example.de\r\n");
    const std::vector<core::LintFinding> findings = Lint({path});
    // The message is evaluated only if the check fails, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(findings.empty()) << findings.front().message;
}

TEST(LintTest, AProviderPatternIsReportedWithoutAnAddressInAnyList) {
    TempDir dir;
    // The address that covers *@gmx.de stands in a later list; *@web.de has only a line no
    // table may take as an address.
    const std::string first = dir.write("a.kontakt", "*@gmx.de\r\n*@web.de\r\n");
    // The blanks before the @ keep the second line from being an address, so *@web.de remains
    // without one although its domain occurs here.
    const std::string second = dir.write("b.kontakt", "anna@GMX.de\r\nMax Muster max@web.de\r\n");
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const core::LintFinding& finding : Lint({first, second})) {
        // Leaves out other kinds, such as the one for the blanks before an @.
        if (finding.kind.starts_with("shared-provider")) {
            // Cuts off the temporary folder, whose name differs from run to run, and keeps the
            // slash and the file name.
            found.emplace_back(finding.line,
                               finding.kind + " " + finding.path.substr(dir.path().size()));
        }
    }
    const std::vector<std::pair<std::size_t, std::string>> expected{
        {1, "shared-provider /a.kontakt"},
        {2, "shared-provider /a.kontakt"},
        {2, "shared-provider-no-address /a.kontakt"}};
    EXPECT_EQ(found, expected);
}

// twexlist.txt leaves a provider's entry out unless some list has its own line "*@domain":
// only then is an address there no finding, whichever list the line stands in.
TEST(LintTest, AProviderAddressIsReportedWhenNoListNamesItsPattern) {
    TempDir dir;
    const std::string first =
        dir.write("a.kontakt", "anna@gmx.de\r\n# privat: juergen@web.de\r\nmax@web.de\r\n");
    const std::string second = dir.write("b.kontakt", "*@GMX.de\r\n");
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const core::LintFinding& finding : Lint({first, second})) {
        if (finding.kind.starts_with("shared-provider")) {
            found.emplace_back(finding.line,
                               finding.kind + " " + finding.path.substr(dir.path().size()));
        }
    }
    // The second list comes first because its pattern is reported while reading; the addresses of
    // the first list have to wait until no further pattern can turn up.
    const std::vector<std::pair<std::size_t, std::string>> expected{
        {1, "shared-provider /b.kontakt"},
        {2, "shared-provider-address /a.kontakt"},
        {3, "shared-provider-address /a.kontakt"}};
    EXPECT_EQ(found, expected);
}

TEST(LintTest, SameDomainInSeveralEncodingsOrCasesIsOneFindingNamingEveryLine) {
    TempDir dir;
    const std::string first = dir.write(
        "a.kontakt", "x@m\xC3\xBCller.de\r\n*@M\xC3\x9CLLER.de\r\nz@m\xC3\xBCller.de\r\n");
    // FC is the small u umlaut in Windows-1252, where UTF-8 needs the two bytes C3 BC.
    const std::string second = dir.write("b.kontakt", "ok@a.de\r\ny@m\xFCller.de\r\n");
    // The second file is passed first, so that reading order and name order differ and the test
    // can tell which one counts.
    const std::vector<core::LintFinding> findings = Lint({second, first});
    ASSERT_EQ(findings.size(), 1u);
    // At the first line of any spelling, in reading order; every spelling in the order met.
    EXPECT_EQ(findings[0].kind, "variant");
    EXPECT_EQ(findings[0].path, second);
    EXPECT_EQ(findings[0].line, 2u);
    // The text keeps the raw bytes of the line, while the message shows the same umlaut converted
    // to UTF-8.
    EXPECT_EQ(findings[0].text, "y@m\xFCller.de");
    // Lines with the same spelling share one place, as in ":1, 3". The capital umlaut survives in
    // the entry although M and LLER were lowercased: only ASCII letters are folded, and that is
    // why the spellings remain separate entries.
    EXPECT_EQ(findings[0].message,
              "3 Schreibweisen derselben Domain unterscheiden sich nur in der Kodierung oder der "
              "Gro\xC3\x9F-/Kleinschreibung und ergeben doch je einen eigenen Eintrag: "
              "\xC2\xBB*@m\xC3\xBCller.de\xC2\xAB (Windows-1252) in " +
                  second +
                  ":2; "
                  "\xC2\xBB*@m\xC3\xBCller.de\xC2\xAB (UTF-8) in " +
                  first +
                  ":1, 3; "
                  "\xC2\xBB*@m\xC3\x9Cller.de\xC2\xAB (UTF-8) in " +
                  first + ":2.");
}

// How the spellings of one group differ, said once for the group.
struct VariantCase {
    std::string name;
    std::string first;
    std::string second;
    // The part of the sentence that names the difference: encoding, case, or both.
    std::string how;
};

class VariantHowTest : public testing::TestWithParam<VariantCase> {};

TEST_P(VariantHowTest, SaysHowTheSpellingsDiffer) {
    TempDir dir;
    const std::string a = dir.write("a.kontakt", GetParam().first + "\r\n");
    // Written twice, so that the group has to name both lines of one spelling. The last line has
    // no line break and still counts.
    const std::string b = dir.write("b.kontakt", GetParam().second + "\r\n" + GetParam().second);
    const std::vector<core::LintFinding> findings = Lint({a, b});
    ASSERT_EQ(findings.size(), 1u);
    // The words on both sides matter: without the closing " und", the text for encoding alone
    // would also match the longer one for encoding and case.
    EXPECT_NE(findings[0].message.find("2 Schreibweisen derselben Domain unterscheiden sich " +
                                       GetParam().how + " und"),
              std::string::npos)
        << findings[0].message;
    EXPECT_NE(findings[0].message.find(b + ":1, 2."), std::string::npos) << findings[0].message;
}

// The capital umlaut is C3 9C in UTF-8 and DC in Windows-1252. Against the small one in UTF-8, the
// first differs in case alone and the second in both respects.
INSTANTIATE_TEST_SUITE_P(
    Lint, VariantHowTest,
    testing::Values(VariantCase{"encoding", "*@m\xC3\xBCller.de", "*@m\xFCller.de",
                                "nur in der Kodierung"},
                    VariantCase{"case", "*@m\xC3\xBCller.de", "*@M\xC3\x9CLLER.DE",
                                "nur in der Gro\xC3\x9F-/Kleinschreibung"},
                    VariantCase{"both", "*@m\xC3\xBCller.de", "*@M\xDCLLER.de",
                                "nur in der Kodierung oder der Gro\xC3\x9F-/Kleinschreibung"}),
    testing_support::CaseName());

// Every pair of 2^k spellings once made a finding of its own: now one finding, whose size
// grows with the lines.
TEST(LintTest, ManySpellingsOfOneDomainAreOneFinding) {
    TempDir dir;
    std::string list;
    // Eight letters, each a small or a capital u umlaut (ASCII letters are lowercased anyway).
    for (unsigned mask = 0; mask < 256; ++mask) {
        list += "*@";
        for (unsigned i = 0; i < 8; ++i) {
            list += (mask >> i) & 1U ? "\xC3\x9C" : "\xC3\xBC";
        }
        list += ".de\r\n";
    }
    const std::string path = dir.write("a.kontakt", list);
    const std::vector<core::LintFinding> findings = Lint({path});
    ASSERT_EQ(findings.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(findings[0].message.rfind("256 Schreibweisen", 0), 0u);
    // Allows each spelling one path and 60 bytes more. A text that named the pairs would have 256
    // * 255 / 2 = 32640 of them and go far beyond it.
    EXPECT_LT(findings[0].message.size(), 256u * (path.size() + 60));
}

TEST(LintTest, AListThatCannotBeReadIsAnError) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = dir.write("a.kontakt", "a@b.de\r\n");
    ::chmod(path.c_str(), 0);
    // Root could read the file in spite of its mode 0, and nothing would be thrown.
    const testing_support::RunAsNobody nobody;
    EXPECT_THROW(Lint({path}), core::UserError);
}

TEST(LintTest, FindingsOfAListComeBeforeTheNextListIsRead) {
    TempDir dir;
    const std::string first = dir.write("a.kontakt", "keine Adresse\r\n");
    const std::string second = dir.write("b.kontakt", "a@b.de\r\n");
    std::vector<std::string> seen;
    core::LintContactLists({first, second}, [&](const core::LintFinding& finding) {
        seen.push_back(finding.path);
        // Replaces the clean second list during the finding of the first. Its new line has no @
        // and gives a finding only if the list is read after this call; had both lists been read
        // beforehand, seen would hold just the first path.
        dir.write("b.kontakt", "noch eine\r\n");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{first, second}));
}

TEST(LintTest, ASymlinkThatLeadsNowhereCannotBeOpened) {
    // The first target does not exist; the second is the name of the link itself, so following it
    // never ends. Both must give the same message.
    for (const char* target : {"fehlt.kontakt", "schleife.kontakt"}) {
        // A new folder for each target, because the link has the same name both times.
        TempDir dir;
        const std::string link = dir / "schleife.kontakt";
        ASSERT_EQ(::symlink(target, link.c_str()), 0);
        try {
            Lint({link});
            ADD_FAILURE() << target;
        } catch (const core::UserError& error) {
            EXPECT_EQ(std::string(error.what()), "Datei " + link + " kann nicht geöffnet werden");
        }
    }
}

TEST(LintTest, ListBytesGiveTheFindingsOfTheListUpToTheLimit) {
    const std::string bytes = "eins\r\nzwei\r\nx@a.de\r\ndrei\r\n";
    const auto findings = core::LintListBytes("/x/a.kontakt", bytes, 2);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].line, 1u);
    EXPECT_EQ(findings[1].line, 2u);
    EXPECT_EQ(findings[1].path, "/x/a.kontakt");
    EXPECT_EQ(core::LintListBytes("/x/a.kontakt", bytes, 10).size(), 3u);
}

struct ExplainCase {
    const char* name;
    // May be an address, a bare domain or a finished entry; all three lead to the same search.
    std::string query;
    std::vector<std::pair<std::size_t, bool>> lines;  // line number, yields the entry itself
};

class ExplainTest : public testing::TestWithParam<ExplainCase> {};

TEST_P(ExplainTest, FindsTheLinesOfTheEntry) {
    TempDir dir;
    const std::string path = dir.write("a.kontakt",
                                       "Info@Example.com\r\n"    // 1
                                       "*@example.com\r\n"       // 2
                                       "x@sub.example.com\r\n"   // 3
                                       "a@m\xC3\xBCller.de\r\n"  // 4
                                       "*@xn--mller-kva.de\r\n"  // 5
                                       "b@m\xFCller.de\r\n"      // 6
                                       "c@M\xC3\x9Cller.de\r\n"  // 7
                                       "*@ spaced.de \r\n");     // 8
    std::vector<std::pair<std::size_t, bool>> found;
    // The query has to become an entry first, as ExplainEntry compares entries and not what a user
    // typed.
    for (const auto& line : core::ExplainEntry({path}, core::EntryForQuery(GetParam().query))) {
        found.emplace_back(line.origin.line, line.sameEntry);
    }
    // Compares the order as well: lines come as they stand in the list, not with the exact matches
    // first.
    EXPECT_EQ(found, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, ExplainTest,
    testing::Values(ExplainCase{"address_in_any_case", "INFO@EXAMPLE.COM", {{1, true}, {2, true}}},
                    ExplainCase{"domain", "example.com", {{1, true}, {2, true}}},
                    ExplainCase{"entry", "*@example.com", {{1, true}, {2, true}}},
                    ExplainCase{"subdomain_is_another_entry", "sub.example.com", {{3, true}}},
                    ExplainCase{"unicode_domain_with_its_other_forms",
                                "m\xC3\xBCller.de",
                                {{4, true}, {5, false}, {6, false}, {7, false}}},
                    ExplainCase{"a_label_with_its_unicode_forms",
                                "xn--mller-kva.de",
                                {{4, false}, {5, true}, {6, false}, {7, false}}},
                    ExplainCase{"spaces_around_the_domain", "spaced.de", {{8, false}}},
                    ExplainCase{"not_listed", "example.org", {}}),
    testing_support::CaseName());

}  // namespace
