/*
 * Imports made-up Postfix logs into a contact list through cli::Run and checks the exit code, the
 * messages and the bytes of the list. The first test is one sequence on one folder: create the
 * list, repeat the import, let it be refused, then force it, each step relying on the file the
 * step before left. The second test covers calls that end as usage errors.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "support/temp_dir.h"

namespace {

using testing_support::slurp;
using testing_support::TempDir;

class LogImportCliTest : public testing::Test {
protected:
    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return cli::Run(args, {dir_.path() + "/", core::ProgramFolderKind::Portable}, out_, err_);
    }

    // A local message to each of to, delivered on day.
    std::string Log(const std::string& id, const std::string& day,
                    const std::vector<std::string>& to) {
        // Both kinds of line carry the same queue id, which ties the sender in the pickup line to
        // the recipients in the smtp lines. A log made by one call is thus one message, however
        // many addresses it has.
        std::string lines =
            day + "T09:00:00+00:00 mx postfix/pickup[1]: " + id + ": uid=1000 from=<anna>\n";
        for (const std::string& address : to) {
            lines += day + "T09:00:01+00:00 mx postfix/smtp[2]: " + id + ": to=<" + address +
                     ">, relay=mx.example[198.51.100.5]:25, status=sent (250 Ok)\n";
        }
        return lines;
    }

    TempDir dir_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(LogImportCliTest, WritesTheNamedListThenLeavesItUnchangedAndGuardsItsLoss) {
    const std::string folder = dir_.mkdir("kontakte");
    // Three recipients of one message give "3 Adressen" from "1 Nachricht"; --min-messages 1 lets
    // a single message suffice.
    const std::string old =
        dir_.write("mail.log.1", Log("AAA111", "2026-11-01", {"a@a.example", "b@b.example", "d@d.example"}));
    EXPECT_EQ(Run({"import", "-c", folder, "--from", "postfix-log", "--name", "gesendet",
                   "--min-messages", "1", old}),
              cli::kSuccess);
    const std::string list = folder + "/gesendet.kontakt";
    EXPECT_EQ(out_.str(), "Datei " + list + " erstellt\n");
    EXPECT_EQ(err_.str(), "3 Adressen in der Liste (3 neu, 0 abgelaufen) aus 1 Nachricht\n");
    const std::string first = slurp(list);

    // The same call on the same log finds nothing to change, says so and leaves the bytes as they
    // were.
    EXPECT_EQ(Run({"import", "-c", folder, "--from", "postfix-log", "--name", "gesendet",
                   "--min-messages", "1", old}),
              cli::kSuccess);
    EXPECT_EQ(out_.str(), "Datei " + list + " ist unverändert\n");
    EXPECT_EQ(slurp(list), first);

    const std::string current =
        dir_.write("mail.log", Log("BBB222", "2026-12-20", {"c@c.example"}));
    // November 1 lies 49 days before December 20, far beyond the 10 days allowed, so a, b and d
    // expire and c alone remains.
    const std::vector<std::string> expiring = {
        "import", "-c",   folder, "--from",         "postfix-log", "--name", "gesendet",
        "--min-messages", "1",    "--expire-after", "10",          current,  old};
    // Losing 2 of 3 addresses is more than the half that is allowed, so the run is refused and the
    // old list stays in place.
    EXPECT_EQ(Run(expiring), cli::kRefused);
    EXPECT_EQ(err_.str(), "Kontaktliste " + list +
                              " nicht ersetzt: sie hätte 1 statt 3 Adressen, 2 fielen weg "
                              "(erlaubt: höchstens die Hälfte). Mit --force wird sie trotzdem "
                              "geschrieben.\n");
    EXPECT_EQ(slurp(list), first);
    std::vector<std::string> forced = expiring;
    forced.push_back("--force");
    EXPECT_EQ(Run(forced), cli::kSuccess);
    // The line ends on both sides make sure that the address is a whole line of the list and not
    // part of a longer one.
    EXPECT_NE(slurp(list).find("\r\nc@c.example\r\n"), std::string::npos);
    EXPECT_EQ(slurp(list).find("a@a.example"), std::string::npos);
}

TEST_F(LogImportCliTest, WrongCallsAreUsageErrors) {
    const std::string folder = dir_.mkdir("kontakte");
    EXPECT_EQ(Run({"import", "-c", folder, "--from", "exim-log"}), cli::kUsage);
    // Compares just the first line of the error output, so text after it does not matter here.
    EXPECT_EQ(err_.str().substr(0, err_.str().find('\n')),
              "greylist-cli: Keine Protokolldatei angegeben.");
    // 0 is the value right below the accepted range of 1 to 36500.
    EXPECT_EQ(Run({"import", "-c", folder, "--from", "journal", "--expire-after", "0", "-"}),
              cli::kUsage);
    EXPECT_EQ(err_.str().substr(0, err_.str().find('\n')),
              "greylist-cli: --expire-after erwartet Tage von 1 bis 36500, nicht »0«.");
    // Without --from, --expire-after is refused even though the input file exists.
    EXPECT_EQ(Run({"import", "-c", folder, "--expire-after", "5", dir_.write("d.txt", "a.de\n")}),
              cli::kUsage);
}

}  // namespace
