/*
 * Checks that entries named in a .ausschluss file stay out of whatever is produced from the same
 * contact folder: whitelists in four formats, and contact lists imported from address files,
 * mailboxes and mail logs. The tests write contacts and exclusions into a temporary folder, run
 * the build or import, and then look at both the output and the report of what was left out. The
 * exclusion file has to be in the folder before the run starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lists/log_import.h"
#include "core/lists/source_import.h"
#include "core/whitelist/exclusions.h"
#include "core/whitelist/whitelist_run.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

using core::WhitelistFormat;
using testing_support::TempDir;

// One whitelist build: the two input files, the lines it must give and the entries it must report
// as excluded. Both vectors are compared in order, so a row also fixes the sequence of its
// results.
struct ExclusionCase {
    const char* name;
    WhitelistFormat format;
    std::string contacts;    // a.kontakt, LF breaks
    std::string exclusions;  // nie.ausschluss
    std::vector<std::string> lines;  // of the whitelist, without breaks
    std::vector<std::string> excluded;
};

const ExclusionCase kCases[] = {
    {"twexlist_excluded_domain_goes", WhitelistFormat::Twexlist, "anna@a.de\n*@b.de\nbob@B.de\n",
     "*@b.de\n", {"*@a.de"}, {"*@b.de"}},
    {"twexlist_address_that_alone_gave_its_domain_takes_it", WhitelistFormat::Twexlist,
     "anna@a.de\nsolo@c.de\n", "Solo@C.de\n", {"*@a.de"}, {"*@c.de"}},
    {"twexlist_address_beside_another_of_its_domain_leaves_it", WhitelistFormat::Twexlist,
     "solo@c.de\nother@c.de\n", "solo@c.de\n", {"*@c.de"}, {}},
    {"twexlist_domain_line_beside_an_excluded_address_keeps_it", WhitelistFormat::Twexlist,
     "solo@c.de\n*@c.de\n", "solo@c.de\n", {"*@c.de"}, {}},
    {"twexlist_comments_and_blank_lines_exclude_nothing", WhitelistFormat::Twexlist,
     "anna@a.de\n", "# anna@a.de\n\n", {"*@a.de"}, {}},
    {"postfix_excluded_domain_and_provider_address_go", WhitelistFormat::Postfix,
     "anna@a.de\n*@b.de\nx@gmail.com\ny@gmail.com\n", "*@b.de\nx@gmail.com\n",
     {"a.de OK", "y@gmail.com OK"}, {"*@b.de"}},
    {"exim_excluded_domain_goes", WhitelistFormat::Exim, "anna@a.de\n*@b.de\n", "*@b.de\n",
     {"*@a.de"}, {"*@b.de"}},
    {"rspamd_only_provider_address_excluded_takes_the_provider", WhitelistFormat::Rspamd,
     "anna@a.de\nx@gmail.com\n", "x@gmail.com\n", {"a.de"}, {"*@gmail.com"}},
};

class ExclusionRunTest : public testing::TestWithParam<ExclusionCase> {};

TEST_P(ExclusionRunTest, BuildNeverWritesAnExcludedEntry) {
    const ExclusionCase& row = GetParam();
    const TempDir dir;
    dir.write("kontakte/a.kontakt", row.contacts);
    dir.write("kontakte/nie.ausschluss", row.exclusions);
    core::WhitelistRunRequest request;
    request.contactFolder = dir / "kontakte";
    request.format = row.format;
    std::vector<std::string> lines;
    // The whitelist is taken from the stream callback instead of a target file. Each line is
    // copied into a string, since the view is only handed over for the duration of the call.
    request.stream = [&lines](const core::FileContent& content) {
        content.ForEachLine([&lines](std::string_view line) { lines.emplace_back(line); });
    };
    std::vector<std::string> log;
    request.log = [&log](std::string_view line) { log.emplace_back(line); };
    const core::ListOrder order("de_DE");
    const core::WhitelistRunResult result = core::RunWhitelist(request, order);
    EXPECT_EQ(lines, row.lines);
    std::vector<std::string> excluded;
    for (const core::ExcludedEntry& entry : result.excluded) {
        excluded.push_back(entry.entry);
        EXPECT_EQ(entry.by.path, dir / "kontakte/nie.ausschluss");
        // Every reported exclusion must also stand in the log as a complete line, naming the entry
        // and the place that excluded it. A line that merely contains this text does not match.
        const std::string logged =
            entry.entry + " ausgeschlossen durch " + core::ExclusionPlace(entry.by);
        EXPECT_NE(std::find(log.begin(), log.end(), logged), log.end()) << logged;
    }
    EXPECT_EQ(excluded, row.excluded);
}

INSTANTIATE_TEST_SUITE_P(Formats, ExclusionRunTest, testing::ValuesIn(kCases),
                         testing_support::CaseName());

TEST(ExclusionsTest, AnExclusionFileIsNoContactList) {
    const TempDir dir;
    dir.write("kontakte/a.kontakt", "anna@a.de\n");
    dir.write("kontakte/nie.ausschluss", "bob@b.de\n");
    core::WhitelistRunRequest request;
    request.contactFolder = dir / "kontakte";
    request.target = dir / "twexlist.txt";
    const core::ListOrder order("de_DE");
    const core::WhitelistRunResult result = core::RunWhitelist(request, order);
    EXPECT_EQ(result.listsRead, std::vector<std::string>{dir / "kontakte/a.kontakt"});
    EXPECT_EQ(testing_support::slurp(dir / "twexlist.txt"), "*@a.de\r\n");
}

}  // namespace

namespace {

// One source to import, with the line that must survive. The file name matters, because
// ImportSource is given nothing but the path and the folder.
struct ImportExclusionCase {
    const char* name;
    const char* file;  // the source's name
    std::string bytes;
    std::string kept;  // a line the list keeps
};

// nie.ausschluss names *@b.de and x@gmail.com; every source names z@b.de, x@gmail.com twice
// (sent mail counts from two) and the kept address.
const std::string kMboxMessage =
    "From anna Mon Dec 14 09:00:00 2026\nDate: Mon, 14 Dec 2026 09:00:00 +0100\n"
    "To: z@b.de, X@gmail.com, keep@k.de\n\nHallo.\n\n";
// The shared ABC123 ties the three deliveries to the pickup line that names the sender. Each
// recipient has exactly one line with status=sent.
const std::string kLogLines =
    "2026-12-14T09:00:00+00:00 mx postfix/pickup[1]: ABC123: uid=1000 from=<anna>\n"
    "2026-12-14T09:00:01+00:00 mx postfix/smtp[2]: ABC123: to=<z@b.de>, relay=m[198.51.100.5]:25, "
    "status=sent (250 Ok)\n"
    "2026-12-14T09:00:01+00:00 mx postfix/smtp[2]: ABC123: to=<x@gmail.com>, "
    "relay=m[198.51.100.5]:25, status=sent (250 Ok)\n"
    "2026-12-14T09:00:01+00:00 mx postfix/smtp[2]: ABC123: to=<keep@k.de>, "
    "relay=m[198.51.100.5]:25, status=sent (250 Ok)\n";

const ImportExclusionCase kImportCases[] = {
    {"plain_domains", "domains.txt", "b.de\nk.de\n", "*@k.de"},
    {"vcard", "book.vcf",
     "BEGIN:VCARD\nVERSION:3.0\nEMAIL:z@b.de\nEMAIL:x@gmail.com\nEMAIL:keep@k.de\nEND:VCARD\n",
     "keep@k.de"},
    {"csv", "book.csv", "Name;E-Mail\nZ;z@b.de\nX;x@gmail.com\nK;keep@k.de\n", "keep@k.de"},
    {"ldif", "book.ldif",
     "dn: cn=Z\nmail: z@b.de\n\ndn: cn=X\nmail: x@gmail.com\n\ndn: cn=K\nmail: keep@k.de\n",
     "keep@k.de"},
    {"mbox", "sent.mbox", kMboxMessage + kMboxMessage, "keep@k.de"},
};

class ImportExclusionTest : public testing::TestWithParam<ImportExclusionCase> {};

TEST_P(ImportExclusionTest, NeverWritesAnExcludedAddressAndCountsIt) {
    const TempDir dir;
    const std::string folder = dir.mkdir("kontakte");
    dir.write("kontakte/nie.ausschluss", "*@b.de\nx@gmail.com\n");
    const core::ImportResult result =
        core::ImportSource(dir.write(GetParam().file, GetParam().bytes), folder);
    const std::string list = testing_support::slurp(result.destination);
    EXPECT_NE(list.find(GetParam().kept + "\r\n"), std::string::npos) << list;
    EXPECT_EQ(list.find("b.de\r\n"), std::string::npos) << list;
    EXPECT_EQ(list.find("gmail.com\r\n"), std::string::npos) << list;
    const std::string count = GetParam().file == std::string("domains.txt") ? "1" : "2";
    EXPECT_NE(result.summary.find(count + " ausgeschlossen"), std::string::npos)
        << result.summary;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImportExclusionTest, testing::ValuesIn(kImportCases),
                         testing_support::CaseName());

TEST(ImportExclusionTest, MaildirAndMailLogsLeaveExcludedAddressesOut) {
    const TempDir dir;
    const std::string folder = dir.mkdir("kontakte");
    dir.write("kontakte/nie.ausschluss", "*@b.de\nx@gmail.com\n");
    const std::string header = "Date: Mon, 14 Dec 2026 09:00:00 +0100\n"
                               "To: z@b.de, X@gmail.com, keep@k.de\n\nHallo.\n";
    dir.write("Sent/cur/1:2,S", header);
    // A second message with the same header lifts each recipient to the two mails that sent mail
    // needs.
    dir.write("Sent/cur/2:2,S", header);
    const core::ImportResult maildir = core::ImportSource(dir / "Sent", folder);
    EXPECT_EQ(testing_support::slurp(maildir.destination).find("b.de"), std::string::npos);
    EXPECT_NE(maildir.summary.find("2 ausgeschlossen"), std::string::npos) << maildir.summary;

    core::LogImportRequest request;
    request.files = {dir.write("mail.log", kLogLines)};
    request.contactFolder = folder;
    request.minMessages = 1;
    const core::PreparedLogImport logs = core::PrepareLogImport(request);
    EXPECT_EQ(logs.addresses, 1U);
    EXPECT_EQ(logs.bytes.find("gmail"), std::string::npos) << logs.bytes;
    EXPECT_NE(logs.summary.find("2 ausgeschlossen"), std::string::npos) << logs.summary;
}

}  // namespace
