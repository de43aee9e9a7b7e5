/*
 * Checks how whitelist entries become the lines of a mail filter's table. An entry's domain is
 * first brought into an ASCII and a Unicode form or refused with a German reason; then a rule
 * decides whether the whole domain, single addresses at a shared provider or nothing is written.
 * What is left out or folded travels beside the bytes as remarks. Two random tests compare the
 * domain code's shortcuts with the full way through ICU, and the last tests cover the provider and
 * public suffix lists.
 */
#include "core/whitelist/whitelist_format.h"

#include <gtest/gtest.h>
#include <unicode/uidna.h>

#include <map>
#include <random>
#include <set>

#include "core/user_error.h"
#include "core/whitelist/filter_domain.h"
#include "core/whitelist/public_suffix.h"
#include "core/whitelist/shared_providers.h"
#include "support/case_name.h"

namespace {

struct DomainCase {
    const char* name;
    std::string entry;
    const char* ascii;
    const char* unicode;
};

class DomainOfEntryTest : public testing::TestWithParam<DomainCase> {};

TEST_P(DomainOfEntryTest, GivesBothForms) {
    const core::FilterDomain domain = core::DomainOfEntry(GetParam().entry);
    EXPECT_EQ(domain.problem, "");
    EXPECT_EQ(domain.ascii, GetParam().ascii);
    EXPECT_EQ(domain.unicode, GetParam().unicode);
}

// Different spellings must meet in one pair of forms: \xFC in Windows-1252, \xC3\xBC in UTF-8, a
// capital, u with a combining diaeresis and the A-label itself lead to xn--mller-kva.de. The sharp
// s stays a letter of its own, so straße.de becomes xn--strae-oqa.de and not strasse.de.
INSTANTIATE_TEST_SUITE_P(
    Domains, DomainOfEntryTest,
    testing::Values(
        DomainCase{"plain_ascii", "*@example.com", "example.com", "example.com"},
        DomainCase{"ascii_uppercase_lowered", "*@Example.COM", "example.com", "example.com"},
        DomainCase{"utf8_umlaut", "*@m\xC3\xBCller.de", "xn--mller-kva.de", "m\xC3\xBCller.de"},
        DomainCase{"windows1252_umlaut", "*@m\xFCller.de", "xn--mller-kva.de", "m\xC3\xBCller.de"},
        DomainCase{"non_ascii_uppercase_lowered",
                   "*@M\xC3\x9C"
                   "LLER.de",
                   "xn--mller-kva.de", "m\xC3\xBCller.de"},
        DomainCase{"sharp_s_kept_nontransitional",
                   "*@stra\xC3\x9F"
                   "e.de",
                   "xn--strae-oqa.de",
                   "stra\xC3\x9F"
                   "e.de"},
        DomainCase{"a_label_given", "*@xn--mller-kva.de", "xn--mller-kva.de", "m\xC3\xBCller.de"},
        DomainCase{"decomposed_umlaut_becomes_nfc", "*@mu\xCC\x88ller.de", "xn--mller-kva.de",
                   "m\xC3\xBCller.de"},
        DomainCase{"spaces_and_tabs_trimmed", "*@ \texample.com \t", "example.com", "example.com"}),
    testing_support::CaseName());

struct RejectCase {
    const char* name;
    std::string entry;
    const char* problem;
};

class RejectedEntryTest : public testing::TestWithParam<RejectCase> {};

TEST_P(RejectedEntryTest, NamesTheReason) {
    const core::FilterDomain domain = core::DomainOfEntry(GetParam().entry);
    EXPECT_EQ(domain.problem, GetParam().problem);
    // A refused entry must leave no ASCII form behind that could be written as a key.
    EXPECT_EQ(domain.ascii, "");
}

// Two of the trailing dots show only after the Unicode mapping: the soft hyphen (U+00AD) is
// dropped, which leaves a.de. with its dot last, and the ideographic full stop (U+3002) is turned
// into a plain dot. A look at the raw last byte would miss both.
INSTANTIATE_TEST_SUITE_P(
    Entries, RejectedEntryTest,
    testing::Values(
        RejectCase{"nothing_after_at", "*@", "leere Domain"},
        RejectCase{"only_spaces", "*@  ", "leere Domain"},
        RejectCase{"second_at", "*@b@c", "weiteres @ in der Domain"},
        RejectCase{"trailing_dot", "*@example.com.", "Punkt am Ende der Domain"},
        RejectCase{"dot_left_at_the_end_by_a_soft_hyphen", "*@a.de.\xC2\xAD",
                   "Punkt am Ende der Domain"},
        RejectCase{"ideographic_full_stop_at_the_end", "*@a.de\xE3\x80\x82",
                   "Punkt am Ende der Domain"},
        RejectCase{"inner_space", "*@exa mple.com",
                   "Zeichen, die eine Domain nicht enthalten kann"},
        RejectCase{"underscore", "*@ex_ample.com", "Zeichen, die eine Domain nicht enthalten kann"},
        RejectCase{"empty_label", "*@example..com", "leerer Namensteil"},
        RejectCase{"leading_hyphen", "*@-example.com", "Bindestrich am Anfang eines Namensteils"},
        RejectCase{"label_too_long", "*@" + std::string(64, 'a') + ".de",
                   "Namensteil länger als 63 Zeichen"},
        RejectCase{"trailing_hyphen", "*@example-.com", "Bindestrich am Ende eines Namensteils"},
        RejectCase{"broken_a_label", "*@xn--ab-.de", "ungültiges A-Label (xn--…)"},
        RejectCase{"undecodable_a_label", "*@xn--a.de", "ungültiges A-Label (xn--…)"},
        // Refused by its length before it is decoded, however many labels it has: ICU's
        // mapping would take time and memory that grow faster than the entry.
        RejectCase{"longer_than_any_domain",
                   [] {
                       // 64 labels of four bytes, dot included, and de make 258 bytes. Each label
                       // by itself is short enough, so the total length is the only reason to
                       // refuse.
                       std::string entry = "*@";
                       for (int label = 0; label < 64; ++label) {
                           entry += "abc.";
                       }
                       return entry + "de";
                   }(),
                   "Domain länger als 253 Bytes"},
        RejectCase{"megabytes_of_international_labels",
                   "*@" +
                       [] {
                           std::string labels;
                           while (labels.size() < (std::size_t{4} << 20)) {
                               labels += "\xC3\xBC.";
                           }
                           return labels + "de";
                       }(),
                   "Domain länger als 253 Bytes"}),
    testing_support::CaseName());

// m\xFCller in Windows-1252 and Müller in UTF-8 give the same two keys, so the third entry writes
// both and the fourth adds nothing. The trailing space of the last entry is trimmed, and *@b@c
// shows up only as a remark.
TEST(FormatWhitelistTest, EachFormatWritesItsLinesOnceInListOrder) {
    const std::vector<std::string_view> ordered = {"*@a.de", "*@b@c", "*@m\xFCller.de",
                                                   "*@M\xC3\xBCller.de", "*@z.de "};
    struct Case {
        core::WhitelistFormat format;
        const char* bytes;
    };
    const Case cases[] = {
        {core::WhitelistFormat::Postfix,
         "a.de OK\nxn--mller-kva.de OK\nm\xC3\xBCller.de OK\nz.de OK\n"},
        {core::WhitelistFormat::Exim, "*@a.de\n*@xn--mller-kva.de\n*@m\xC3\xBCller.de\n*@z.de\n"},
        {core::WhitelistFormat::Rspamd, "a.de\nxn--mller-kva.de\nm\xC3\xBCller.de\nz.de\n"},
    };
    for (const Case& c : cases) {
        const core::FormattedWhitelist result = core::FormatWhitelist(ordered, c.format);
        EXPECT_EQ(result.bytes, c.bytes);
        ASSERT_EQ(result.rejected.size(), 1u);
        EXPECT_EQ(result.rejected[0].entry, "*@b@c");
    }
}

// The entries go out as they are, each with CR LF: the empty domain and the second @, which
// DomainOfEntry refuses, as well as the Windows-1252 byte and the trailing space.
TEST(FormatWhitelistTest, TwexlistKeepsEveryEntryByteForByte) {
    const std::vector<std::string_view> ordered = {"*@", "*@b@c",
                                                   "*@m\xFC"
                                                   "ller.de",
                                                   "*@z.de "};
    const core::FormattedWhitelist result =
        core::FormatWhitelist(ordered, core::WhitelistFormat::Twexlist);
    std::string bytes;
    result.Content().ForEachPiece([&bytes](std::string_view piece) {
        bytes += piece;
        return 0;
    });
    EXPECT_EQ(bytes,
              "*@\r\n*@b@c\r\n*@m\xFC"
              "ller.de\r\n*@z.de \r\n");
    EXPECT_TRUE(result.rejected.empty());
}

}  // namespace

namespace {

// Folding ß to ss would turn the Unicode form straße.de into strasse.de, a different domain. For
// Postfix only the A-label line is written and the folded form is recorded; Exim gets both lines.
TEST(FormatWhitelistTest, PostfixGetsNoUnicodeFormThatItWouldFoldIntoAnotherDomain) {
    const std::vector<std::string_view> strasse = {
        "*@stra\xC3\x9F"
        "e.de"};
    const core::FormattedWhitelist result =
        core::FormatWhitelist(strasse, core::WhitelistFormat::Postfix);
    EXPECT_EQ(result.bytes, "xn--strae-oqa.de OK\n");
    ASSERT_EQ(result.folded.size(), 1u);
    EXPECT_EQ(result.folded[0].folded, "strasse.de");
    EXPECT_EQ(result.folded[0].entry, strasse.front());
    EXPECT_EQ(core::FormatWhitelist(strasse, core::WhitelistFormat::Exim).bytes,
              "*@xn--strae-oqa.de\n*@stra\xC3\x9F"
              "e.de\n");
}

}  // namespace

namespace {

// The plain host names that skip ICU must get exactly ICU's answer.
TEST(DomainFastPathTest, PlainAsciiNamesAgreeWithIcuOnRandomInput) {
    UErrorCode status = U_ZERO_ERROR;
    // These options settle what counts as valid: STD3 rules allow only letters, digits and hyphens
    // among the ASCII characters of a label, and the two nontransitional flags keep ß instead of
    // mapping it to ss.
    UIDNA* idna = uidna_openUTS46(UIDNA_USE_STD3_RULES | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                      UIDNA_CHECK_CONTEXTO | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::mt19937 random(20261215);
    // Hyphens and dots stand twice among the 13 characters, which makes empty labels and hyphens
    // at a label's edge frequent. No n is included, so no xn-- label can arise.
    const std::string alphabet = "abcXYZ019--..";
    for (int round = 0; round < 20000; ++round) {
        std::string name;
        // Names have 1 to 20 characters as a rule, but up to 300 in every tenth round, to get past
        // the limit of 253 bytes.
        const std::size_t length = 1 + random() % (round % 10 == 0 ? 300 : 20);
        for (std::size_t i = 0; i < length; ++i) {
            // Every seventh round fills positions 0 to 62 with a and draws position 63 at random.
            // When the name is long enough and a dot falls there, the label is 63 long and just
            // allowed; a letter makes it too long.
            name.push_back(round % 7 == 0 && i % 64 != 63 ? 'a'
                                                          : alphabet[random() % alphabet.size()]);
        }
        if (name.back() == '.') {
            continue;  // refused before any mapping
        }
        char ascii[512];
        // ICU needs this initialiser because it checks the struct's size field before filling in
        // the rest. The status is reset too, since ICU functions return at once when they are
        // handed a failure.
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        status = U_ZERO_ERROR;
        const int32_t size =
            uidna_nameToASCII_UTF8(idna, name.data(), static_cast<int32_t>(name.size()), ascii,
                                   sizeof ascii, &info, &status);
        // ICU reports in two places: status says whether the call worked, info.errors what is
        // wrong with the name. An empty label, for one, leaves status at success.
        const bool icuValid = U_SUCCESS(status) && info.errors == 0;
        const core::FilterDomain domain = core::DomainOfEntry("*@" + name);
        ASSERT_EQ(domain.problem.empty(), icuValid) << name << ": " << domain.problem;
        if (icuValid) {
            ASSERT_EQ(domain.ascii, std::string(ascii, static_cast<std::size_t>(size))) << name;
        }
    }
    uidna_close(idna);
}

}  // namespace

namespace {

// Latin-1 letters, in UTF-8 and in Windows-1252, in every case and in labels up to the length
// limit: the problem found without ICU must be the one found with it.
TEST(DomainFastPathTest, LatinNamesGiveIcusProblemOnRandomInput) {
    std::mt19937 random(20261216);
    // Indexes 5 to 7 are ü, Ü and ß in UTF-8, 8 and 9 are ü and ß as single Windows-1252 bytes.
    // One such byte makes the whole name ill-formed UTF-8, so mixed names test the other reading
    // too. The last, the micro sign, maps to a Greek letter outside Latin-1.
    const std::vector<std::string> letters = {"a",        "Z",        "0",        "-",       ".",
                                              "\xC3\xBC", "\xC3\x9C", "\xC3\x9F", "\xFC",    "\xDF",
                                              "\xC3\xB7", "\xD7",     "\xC3\xBF", "\xC2\xB5"};
    for (int round = 0; round < 20000; ++round) {
        std::string name;
        const std::size_t length = 1 + random() % (round % 5 == 0 ? 80 : 16);
        // Every third round is made of runs of 39 times the same letter, one of indexes 5 to 8
        // picked by the round, with a random one between. Round 3 repeats \xFC, as 5 + 3 % 4 is 8;
        // round 12 repeats \xC3\xBC.
        for (std::size_t i = 0; i < length; ++i) {
            // Long runs of one letter make labels near the limit.
            name += round % 3 == 0 && i % 40 != 39 ? letters[5 + round % 4]
                                                   : letters[random() % letters.size()];
        }
        const std::string entry = "*@" + name;
        // DomainProblem gives just the reason, and it has to match word for word what
        // DomainOfEntry finds, including the empty text for a good name.
        ASSERT_EQ(core::DomainProblem(entry), core::DomainOfEntry(entry).problem) << name;
    }
}

}  // namespace

namespace {

// The filter formats with a provider list of their own and the lines each entry came from.
core::FormattedWhitelist FormatWithLines(
    const std::vector<std::string_view>& ordered, core::WhitelistFormat format,
    const std::map<std::string, std::vector<std::string>>& lines) {
    // The second text changes the first: it adds müller-post.de and, with the minus, takes web.de
    // out again. hotmail.* stands for hotmail under each public suffix. The list is static, so the
    // cases share it.
    static const core::SharedProviders providers = core::SharedProviders::FromText(
        "gmail.com\nweb.de\nhotmail.*\n", "# eigene\nm\xC3\xBCller-post.de\n-web.de\n", "eigene");
    core::FilterSources sources;
    sources.providers = &providers;
    sources.linesOf = [&lines](const std::set<std::string, std::less<>>& entries) {
        std::map<std::string, std::vector<core::LineOrigin>> origins;
        for (const std::string& entry : entries) {
            std::size_t number = 0;
            // at() throws for an entry the case gives no lines for, so a domain wrongly taken for
            // a provider fails the test; a provider without lines has to be listed with an empty
            // vector.
            for (const std::string& text : lines.at(entry)) {
                origins[entry].push_back({"a.kontakt", ++number, text});
            }
        }
        return origins;
    };
    return core::FormatWhitelist(ordered, format, sources);
}

// Input and expected output of one rule. lines needs a key for each provider entry, and leftOut
// holds the reasons in the order they are reported.
struct FilterRuleCase {
    const char* name;
    std::vector<std::string_view> ordered;
    std::map<std::string, std::vector<std::string>> lines;  // of the provider entries
    core::WhitelistFormat format;
    const char* bytes;
    std::vector<core::LeftOut> leftOut;
};

class FilterRuleTest : public testing::TestWithParam<FilterRuleCase> {};

TEST_P(FilterRuleTest, WritesOrLeavesOut) {
    const core::FormattedWhitelist result =
        FormatWithLines(GetParam().ordered, GetParam().format, GetParam().lines);
    EXPECT_EQ(result.bytes, GetParam().bytes);
    std::vector<core::LeftOut> leftOut;
    for (const core::RejectedEntry& rejected : result.rejected) {
        leftOut.push_back(rejected.reason);
    }
    EXPECT_EQ(leftOut, GetParam().leftOut);
}

using core::LeftOut;
using core::WhitelistFormat;

INSTANTIATE_TEST_SUITE_P(
    Entries, FilterRuleTest,
    testing::Values(
        FilterRuleCase{
            "provider_gives_its_addresses",
            {"*@a.de", "*@gmail.com"},
            {{"*@gmail.com", {"Info@GMail.com", "*@gmail.com", "info@gmail.com", "b@gmail.com"}}},
            WhitelistFormat::Postfix,
            "a.de OK\ninfo@gmail.com OK\nb@gmail.com OK\n",
            {}},
        FilterRuleCase{"exim_writes_the_address_as_it_is",
                       {"*@gmail.com"},
                       {{"*@gmail.com", {"  info@gmail.com"}}},
                       WhitelistFormat::Exim,
                       "info@gmail.com\n",
                       {}},
        FilterRuleCase{"provider_pattern_alone_is_left_out",
                       {"*@gmail.com", "*@z.de"},
                       {{"*@gmail.com", {"*@GMAIL.com"}}},
                       WhitelistFormat::Rspamd,
                       "z.de\n",
                       {LeftOut::ProviderWithoutAddress}},
        FilterRuleCase{"address_of_another_entry_of_the_domain_counts",
                       {"*@gmail.com", "*@gmail.com "},
                       {{"*@gmail.com", {"*@gmail.com"}}, {"*@gmail.com ", {"x@gmail.com "}}},
                       WhitelistFormat::Rspamd,
                       "x@gmail.com\n",
                       {}},
        FilterRuleCase{
            "invalid_address_is_left_out",
            {"*@gmail.com"},
            {{"*@gmail.com",
              {"Max Muster <max@gmail.com", "a..b@gmail.com", "#x@gmail.com", "ok@gmail.com"}}},
            WhitelistFormat::Rspamd,
            "ok@gmail.com\n",
            {LeftOut::InvalidAddress, LeftOut::InvalidAddress, LeftOut::InvalidAddress}},
        FilterRuleCase{"no_lines_known_leaves_the_provider_out",
                       {"*@gmail.com"},
                       {{"*@gmail.com", {}}},
                       WhitelistFormat::Postfix,
                       "",
                       {LeftOut::ProviderWithoutAddress}},
        FilterRuleCase{"provider_under_every_public_suffix",
                       {"*@hotmail.co.uk", "*@hotmail.example"},
                       {{"*@hotmail.co.uk", {"max@hotmail.co.uk"}}},
                       WhitelistFormat::Postfix,
                       "max@hotmail.co.uk OK\nhotmail.example OK\n",
                       {}},
        FilterRuleCase{"provider_taken_out_by_the_admin",
                       {"*@web.de"},
                       {},
                       WhitelistFormat::Postfix,
                       "web.de OK\n",
                       {}},
        FilterRuleCase{"international_provider_added_by_the_admin",
                       {"*@m\xFC"
                        "ller-post.de"},
                       {{"*@m\xFC"
                         "ller-post.de",
                         {"Anna@M\xFC"
                          "ller-Post.de"}}},
                       WhitelistFormat::Exim,
                       "anna@xn--mller-post-9db.de\nanna@m\xC3\xBC"
                       "ller-post.de\n",
                       {}},
        FilterRuleCase{"public_suffixes_are_left_out",
                       {"*@de", "*@co.uk", "*@github.io", "*@example.co.uk", "*@ co.uk "},
                       {},
                       WhitelistFormat::Exim,
                       "*@example.co.uk\n",
                       {LeftOut::PublicSuffix, LeftOut::PublicSuffix, LeftOut::PublicSuffix,
                        LeftOut::PublicSuffix}},
        FilterRuleCase{"unknown_top_level_name_is_no_public_suffix",
                       {"*@intranet"},
                       {},
                       WhitelistFormat::Rspamd,
                       "intranet\n",
                       {}},
        FilterRuleCase{"postfix_folds_no_address_into_another",
                       {"*@gmail.com"},
                       {{"*@gmail.com",
                         {"stra\xC3\x9F"
                          "e@gmail.com",
                          "\xC3\x84RGER@gmail.com"}}},
                       WhitelistFormat::Postfix,
                       "\xC3\xA4rger@gmail.com OK\n",
                       {}}),
    testing_support::CaseName());

TEST(FilterRuleTest, TheFormatsThatLeaveOutSayWhyInGerman) {
    const core::FormattedWhitelist result = FormatWithLines(
        {"*@co.uk", "*@gmail.com"}, WhitelistFormat::Postfix, {{"*@gmail.com", {"*@gmail.com"}}});
    ASSERT_EQ(result.rejected.size(), 2u);
    EXPECT_EQ(core::LeftOutMessage(result.rejected[0]),
              "»*@co.uk« nennt die öffentliche Endung co.uk, unter der jeder Domains anmelden "
              "kann, und fehlt in der Ausgabe.");
    EXPECT_EQ(core::LeftOutMessage(result.rejected[1]),
              "»*@gmail.com« nimmt jeden Absender des Mail-Anbieters gmail.com aus, doch keine "
              "Kontaktliste nennt dort eine gültige Adresse; der Eintrag fehlt in der Ausgabe.");
}

// The three texts are the base list, the administrator's changes and the name used in messages.
// Comments, blank lines, spaces around a name and a CR at the end do no harm in the base list, and
// GMX.net is found as gmx.net. -yahoo.co.uk takes a single name out of what yahoo.* covers.
TEST(SharedProvidersTest, ChangesAddTakeOutAndStandForEverySuffix) {
    const core::SharedProviders providers = core::SharedProviders::FromText(
        "gmail.com\n# Kommentar\n\n  web.de  \r\nyahoo.*\n",
        "-gmail.com\nGMX.net\n-yahoo.co.uk\nxn--mller-kva.de\n", "eigene");
    struct Case {
        const char* domain;
        bool contained;
    };
    // yahoo.com.br is covered because com.br is a public suffix, yahoo.example is not because
    // example is none. A provider covers its exact domain and nothing below it, hence the answers
    // for sub.web.de and mail.yahoo.de.
    for (const Case& c : std::initializer_list<Case>{{"gmail.com", false},
                                                     {"web.de", true},
                                                     {"gmx.net", true},
                                                     {"yahoo.de", true},
                                                     {"yahoo.com.br", true},
                                                     {"yahoo.co.uk", false},
                                                     {"yahoo.example", false},
                                                     {"mail.yahoo.de", false},
                                                     {"xn--mller-kva.de", true},
                                                     {"sub.web.de", false}}) {
        EXPECT_EQ(providers.Contains(c.domain), c.contained) << c.domain;
    }
}

TEST(SharedProvidersTest, ALineThatNamesNoDomainNamesFileAndLine) {
    for (const char* line : {"a b.de", "*@x.de", "a.b.*", "-"}) {
        try {
            core::SharedProviders::FromText("", std::string("ok.de\n") + line + "\n", "/x/eigene");
            ADD_FAILURE() << line;
        } catch (const core::UserError& error) {
            EXPECT_TRUE(std::string(error.what())
                            .starts_with("Liste der Mail-Anbieter /x/eigene, Zeile 2: »"))
                << error.what();
        }
    }
}

TEST(SharedProvidersTest, TheShippedListHoldsTheCommonProviders) {
    const core::SharedProviders shipped =
        core::SharedProviders::FromText(core::SharedProviders::Shipped(), "", "");
    for (const char* domain :
         {"web.de", "gmx.de", "gmx.net", "t-online.de", "freenet.de", "posteo.de", "mailbox.org",
          "gmail.com", "googlemail.com", "outlook.com", "hotmail.de", "live.com", "yahoo.de",
          "icloud.com", "me.com", "aol.com", "proton.me", "protonmail.com"}) {
        EXPECT_TRUE(shipped.Contains(domain)) << domain;
    }
    // A name that is no mail provider guards against a Contains that says yes to everything.
    EXPECT_FALSE(shipped.Contains("example.com"));
}

TEST(PublicSuffixTest, TheListsBothSectionsOnly) {
    // github.io comes from the list's private section, the others from the ICANN section; an
    // international suffix is looked up in its ASCII form, as xn--p1ai.
    for (const char* suffix : {"de", "co.uk", "github.io", "xn--p1ai", "com.br"}) {
        EXPECT_TRUE(core::IsPublicSuffix(suffix)) << suffix;
    }
    // Names one level below a suffix, a single name the list does not know and the empty name are
    // no suffixes.
    for (const char* domain : {"example.de", "example.co.uk", "intranet", "", "user.github.io"}) {
        EXPECT_FALSE(core::IsPublicSuffix(domain)) << domain;
    }
}

}  // namespace
