#include "cli/cli.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "cli/json.h"
#include "cli/reporter.h"
#include "core/text/quoted_text.h"
#include "support/temp_dir.h"

namespace {

using testing_support::slurp;
using testing_support::TempDir;

class CliTest : public testing::Test {
protected:
    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return cli::Run(args, {dir_.path() + "/", core::ProgramFolderKind::Portable}, out_, err_);
    }

    TempDir dir_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(CliTest, BuildWithDefaultsUsesKontakteAndTransfer) {
    dir_.write("kontakte/a.kontakt", "Info@Example.COM\r\n");
    dir_.mkdir("transfer");
    EXPECT_EQ(Run({"build"}), cli::kSuccess);
    const std::string target = dir_ / "transfer/twexlist.txt";
    EXPECT_EQ(slurp(target), "*@example.com\r\n");
    EXPECT_EQ(out_.str(), dir_ / "kontakte/a.kontakt\n\nDatei " + target + " erstellt\n");
    EXPECT_EQ(err_.str(), "");
}

// The window logs the doubled separator its rules give; the CLI joins cleanly.
TEST_F(CliTest, ContactListPathsAreJoinedWithOneSeparator) {
    dir_.write("a.kontakt", "x@y.de");
    dir_.write("k/b.kontakt", "x@z.de");
    EXPECT_EQ(Run({"build", "--output", dir_ / "out.txt"}), cli::kSuccess);
    EXPECT_EQ(out_.str().substr(0, out_.str().find('\n')), dir_ / "a.kontakt");
    EXPECT_EQ(Run({"build", "-c", dir_ / "k//", "--output", dir_ / "out2.txt"}), cli::kSuccess);
    EXPECT_EQ(out_.str().substr(0, out_.str().find('\n')), dir_ / "k/b.kontakt");
}

TEST_F(CliTest, ExplicitFoldersWin) {
    dir_.write("kontakte/a.kontakt", "x@ignored.de");
    const std::string other = dir_.mkdir("other");
    dir_.write("other/b.kontakt", "x@used.de");
    EXPECT_EQ(Run({"build", "--contacts", other, "--output", dir_ / "w.txt"}), cli::kSuccess);
    EXPECT_EQ(slurp(dir_ / "w.txt"), "*@used.de\r\n");
}

// A wrong call gets two lines, as GNU tools print them, not the whole help.
TEST_F(CliTest, UsageErrorsExitTwoWithAGermanReasonAndAPointerToTheHelp) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    const Case cases[] = {
        {{}, "Kein Befehl angegeben."},
        {{"bauen"}, "Unbekannter Befehl bauen."},
        {{"build", "--fast"}, "Unbekannte Option --fast."},
        {{"build", "--output"}, "Option --output braucht einen Wert."},
        {{"build", "extra"}, "Unerwartetes Argument extra."},
        {{"build"}, "Kein Ordner transfer in " + dir_.path() + "/: bitte --output DATEI angeben."},
        {{"explain", ""}, "Keine Adresse, Domain oder Eintrag angegeben."},
        {{"import", ""}, "Keine Quelldatei angegeben."},
        {{"lint", "x\ny\x1b[2J"}, "Unerwartetes Argument x\\ny\\x1b[2J."},
        {{"build", "-o", "-", "--max-loss", "12,5"},
         "--max-loss erwartet einen Prozentsatz von 0 bis 100 mit Punkt statt Komma (etwa 12.5), "
         "nicht »12,5«."},
        {{"build", "-o", "-", "--max-loss", "-1"},
         "--max-loss erwartet einen Prozentsatz von 0 bis 100, nicht »-1«."},
        {{"build", "-o", "-", "--lock-wait", "1.5"},
         "--lock-wait erwartet Sekunden von 0 bis 86400, nicht »1.5«."},
        {{"lint", "--lock-wait", "1"}, "Option --lock-wait gilt nicht für lint."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(Run(c.args), cli::kUsage);
        EXPECT_EQ(err_.str(), "greylist-cli: " + c.reason + "\nAufruf: greylist-cli --help\n");
        EXPECT_EQ(out_.str(), "");
    }
}

// A word a letter or two off gets what it most likely meant; a word far from all gets none.
TEST_F(CliTest, AMistypedWordGetsWhatItMostLikelyMeant) {
    struct Case {
        std::vector<std::string> args;
        std::string firstLine;
    };
    const Case cases[] = {
        {{"biuld"}, "Unbekannter Befehl biuld. Meinten Sie build?"},
        {{"BUILD"}, "Unbekannter Befehl BUILD. Meinten Sie build?"},
        {{"lnt"}, "Unbekannter Befehl lnt. Meinten Sie lint?"},
        {{"bauen"}, "Unbekannter Befehl bauen."},
        {{"b"}, "Unbekannter Befehl b."},
        {{"build", "-o", "-", "--format", "postfx"},
         "Unbekanntes Format postfx (twexlist, postfix, exim oder rspamd). Meinten Sie postfix?"},
        {{"import", "x", "--from", "vcrad"},
         "Unbekannte Quellart vcrad (vcard, csv, ldif, mbox, maildir, plain, postfix-log, "
         "exim-log oder journal). Meinten Sie vcard?"},
        {{"explain", "x.de", "--format", "exin"},
         "explain --format erwartet postfix, exim oder rspamd, nicht »exin«. Meinten Sie exim?"},
        {{"build", "--fromat", "exim"}, "Unbekannte Option --fromat. Meinten Sie --format?"},
        {{"build", "--schnell"}, "Unbekannte Option --schnell."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        EXPECT_EQ(Run(c.args), cli::kUsage);
        EXPECT_EQ(err_.str(), "greylist-cli: " + c.firstLine + "\nAufruf: greylist-cli --help\n");
    }
}

TEST_F(CliTest, HelpIsGerman) {
    for (const auto& args : {std::vector<std::string>{"--help"}, {"build", "--help"}}) {
        EXPECT_EQ(Run(args), cli::kSuccess);
        EXPECT_NE(out_.str().find("Aufruf:"), std::string::npos);
    }
}

// The help agrees with the man page: every command takes -q; each option says what it does.
TEST_F(CliTest, HelpShowsQuietForEveryCommandAndOptionsThatStandAlone) {
    ASSERT_EQ(Run({"--help"}), cli::kSuccess);
    std::istringstream help(out_.str());
    int commands = 0;
    for (std::string line; std::getline(help, line);) {
        if (line.starts_with("  greylist-cli ") && !line.starts_with("  greylist-cli --")) {
            ++commands;
            EXPECT_NE(line.find(" [-q] "), std::string::npos) << line;
        }
        EXPECT_FALSE(line.ends_with("Schreibt auch dann.")) << line;
    }
    EXPECT_EQ(commands, 6);  // import three times: a file, an address book, a server's logs
    EXPECT_NE(out_.str().find("--force               Schreibt die Whitelist auch dann, wenn die\n"
                              "                            Schutzregel (--max-loss) sie ablehnen "
                              "würde;"),
              std::string::npos);
}

// A terminal of 80 columns shows every line of the help whole.
TEST_F(CliTest, HelpLinesFitEightyColumns) {
    ASSERT_EQ(Run({"--help"}), cli::kSuccess);
    std::istringstream help(out_.str());
    for (std::string line; std::getline(help, line);) {
        const auto columns =
            std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
        EXPECT_LE(columns, 80) << line;
    }
}

TEST_F(CliTest, FileErrorsExitOneWithTheMessageAndItsFullStop) {
    const std::string folder = dir_.mkdir("out.txt");
    EXPECT_EQ(Run({"build", "-q", "--output", folder}), cli::kFailure);
    EXPECT_EQ(err_.str(), "Datei " + folder + " kann nicht erstellt werden.\n");
}

}  // namespace

namespace {

TEST_F(CliTest, ImportWritesIntoTheContactFolderAndTellsSo) {
    dir_.mkdir("kontakte");
    const std::string source = dir_.write("domains.txt", "example.com\nexample.org\n");
    EXPECT_EQ(Run({"import", source}), cli::kSuccess);
    const std::string destination = dir_ / "kontakte/domains.kontakt";
    EXPECT_EQ(out_.str(), "Datei " + destination + " erstellt\n");
    EXPECT_EQ(slurp(destination), "*@example.com\r\n*@example.org\r\n");

    const std::string other = dir_.mkdir("other");
    EXPECT_EQ(Run({"import", source, "--contacts", other}), cli::kSuccess);
    EXPECT_EQ(slurp(other + "/domains.kontakt"), "*@example.com\r\n*@example.org\r\n");
}

TEST_F(CliTest, ImportErrorsExitOneAndUsageErrorsTwo) {
    EXPECT_EQ(Run({"import", dir_ / "fehlt.txt"}), cli::kFailure);
    EXPECT_EQ(err_.str(), dir_ / "fehlt.txt: Datei nicht gefunden.\n");
    EXPECT_EQ(Run({"import"}), cli::kUsage);
    EXPECT_EQ(err_.str().substr(0, err_.str().find('\n')),
              "greylist-cli: Keine Quelldatei angegeben.");
    EXPECT_EQ(Run({"import", "a", "b"}), cli::kUsage);
}

// Sent mail: two messages of 2026, one of 2025.
constexpr const char* kSentMbox =
    "From me@firma.de Mon Nov 30 16:45:00 2026\n"
    "From: me@firma.de\nTo: anna@beispiel.de, bob@beispiel.de\n"
    "Date: Mon, 30 Nov 2026 16:45:00 +0100\n\nText\n\n"
    "From me@firma.de Tue Dec  1 09:00:00 2026\n"
    "From: me@firma.de\nTo: anna@beispiel.de\nDate: Tue, 1 Dec 2026 09:00:00 +0100\n\nText\n\n"
    "From me@firma.de Mon May  5 09:00:00 2025\n"
    "From: me@firma.de\nTo: carl@beispiel.de, anna@beispiel.de\n"
    "Date: Mon, 5 May 2025 09:00:00 +0200\n\nText\n";

// --name for every kind of source; a name that leaves the contact folder, a --since that is no
// day, and a source that is no file of its kind are refused before anything is written.
TEST_F(CliTest, ImportNamesItsListAndRefusesWhatItCannotRead) {
    const std::string folder = dir_.mkdir("kontakte");
    const std::string plain = dir_.write("domains.txt", "example.com\n");
    const std::string vcard = dir_.write("karten.vcf",
                                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\n"
                                         "EMAIL:a@firma.example\r\nEND:VCARD\r\n");
    const std::string mbox = dir_.write("gesendet", kSentMbox);
    const std::string fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string noMaildir = dir_.mkdir("kein-maildir");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string written;  // the list in the contact folder, or the error's line
    };
    const Case cases[] = {
        {"plain list named", {plain, "--name", "kunden"}, cli::kSuccess, "kunden.kontakt"},
        {"extension not doubled",
         {plain, "--name=kunden.kontakt"},
         cli::kSuccess,
         "kunden.kontakt"},
        {"extension in capitals",
         {plain, "--name", "Kunden.KONTAKT"},
         cli::kSuccess,
         "Kunden.kontakt"},
        {"address book named", {vcard, "--name", "adressen"}, cli::kSuccess, "adressen.kontakt"},
        {"sent mail named",
         {mbox, "--name", "gesendet-2026"},
         cli::kSuccess,
         "gesendet-2026.kontakt"},
        {"name leaving the folder",
         {plain, "--name", "../boese"},
         cli::kUsage,
         "greylist-cli: Ungültiger Listenname »../boese«: er darf weder leer sein noch / "
         "enthalten noch . oder .. sein."},
        {"name with a folder", {plain, "--name", "a/b"}, cli::kUsage, "*"},
        {"name of the parent", {plain, "--name", ".."}, cli::kUsage, "*"},
        {"extension alone", {plain, "--name", ".kontakt"}, cli::kUsage, "*"},
        {"no such day",
         {mbox, "--since", "2026-13-45"},
         cli::kUsage,
         "greylist-cli: --since braucht ein gültiges Datum JJJJ-MM-TT, nicht 2026-13-45."},
        {"German date",
         {mbox, "--since", "18.12.2026"},
         cli::kUsage,
         "greylist-cli: --since braucht ein gültiges Datum JJJJ-MM-TT, nicht 18.12.2026."},
        {"mbox on a FIFO",
         {fifo, "--from", "mbox"},
         cli::kFailure,
         fifo + " ist keine reguläre Datei."},
        {"folder without cur and new",
         {noMaildir},
         cli::kFailure,
         "Verzeichnis " + noMaildir + " ist kein Maildir-Ordner: ihm fehlen cur und new."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        dir_.mkdir("kontakte");
        std::vector<std::string> args{"import", "-c", folder};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Run(args), c.status);
        std::vector<std::string> lists;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            lists.push_back(entry.path().filename());
        }
        if (c.status == cli::kSuccess) {
            EXPECT_EQ(lists, std::vector<std::string>{c.written});
            continue;
        }
        EXPECT_TRUE(lists.empty());
        if (c.written != "*") {
            EXPECT_EQ(err_.str().substr(0, err_.str().find('\n')), c.written);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "boese.kontakt"));
}

// An inbox taken for sent mail would list its senders, the user's own address among them:
// most messages from others than the three most frequent senders stop the import unless forced.
TEST_F(CliTest, ReceivedMailIsRefusedAsSentMailUnlessForced) {
    const std::string folder = dir_.mkdir("kontakte");
    std::string inbox;
    for (const char* sender : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
        inbox += std::string("From x Mon Nov 30 16:45:00 2026\nFrom: ") + sender +
                 "@absender.example\nTo: ich@firma.example\n"
                 "Date: Mon, 30 Nov 2026 16:45:00 +0100\n\nText\n\n";
    }
    const std::string received = dir_.write("posteingang", inbox);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"received mail refused",
         {received},
         cli::kFailure,
         received + " sieht nach empfangener statt gesendeter Post aus: 5 der 8 Nachrichten "
                    "kommen von anderen als den 3 häufigsten Absendern. Nichts geschrieben; mit "
                    "--force wird sie trotzdem importiert.\n"},
        {"forced", {received, "--force"}, cli::kSuccess, "*"},
        {"sent mail of one sender", {dir_.write("gesendet", kSentMbox)}, cli::kSuccess, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        dir_.mkdir("kontakte");
        std::vector<std::string> args{"import", "-c", folder};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Run(args), c.status);
        EXPECT_EQ(std::filesystem::is_empty(folder), c.status != cli::kSuccess);
        if (c.err != "*") {
            EXPECT_EQ(err_.str(), c.err);
        }
    }
}

// explain says when twexlist.txt leaves a provider's entry out that only addresses give.
TEST_F(CliTest, ExplainSaysAProviderEntryOfAddressesAloneIsLeftOut) {
    const std::string folder = dir_.mkdir("kontakte");
    const std::string list = dir_.write("kontakte/a.kontakt", "anna@gmx.de\r\n");
    const std::string leftOut =
        "twexlist.txt lässt »*@gmx.de« weg: nur Adressen beim Mail-Anbieter ergeben ihn. Eine "
        "eigene Zeile »*@gmx.de« nimmt den ganzen Anbieter aus.\n";
    EXPECT_EQ(Run({"explain", "-c", folder, "gmx.de"}), cli::kSuccess);
    EXPECT_EQ(out_.str(), list + ":1: anna@gmx.de\nEintrag: *@gmx.de\n" + leftOut);
    dir_.write("kontakte/b.kontakt", "*@gmx.de\r\n");
    EXPECT_EQ(Run({"explain", "-c", folder, "gmx.de"}), cli::kSuccess);
    EXPECT_EQ(out_.str().find("twexlist.txt lässt"), std::string::npos) << out_.str();
}

// The summary says how many recipients --min-messages and --since left out.
TEST_F(CliTest, SentMailSummaryCountsTheRecipientsLeftOut) {
    const std::string folder = dir_.mkdir("kontakte");
    const std::string mbox = dir_.write("gesendet", kSentMbox);
    EXPECT_EQ(Run({"import", "-c", folder, mbox, "--since", "2026-01-01"}), cli::kSuccess);
    EXPECT_EQ(err_.str(),
              "Gelesen als mbox: 1 Adresse aus 2 Nachrichten, weggelassen: 1 Empfänger mit "
              "weniger als 2 Nachrichten, 1 Empfänger nur in Nachrichten vor 2026-01-01\n");
    EXPECT_EQ(Run({"import", "-c", folder, mbox, "--min-messages", "1"}), cli::kSuccess);
    EXPECT_EQ(err_.str(), "Gelesen als mbox: 3 Adressen aus 3 Nachrichten\n");
}

}  // namespace

namespace {

// The guard of unattended runs: the previous whitelist has four entries.
class CliGuardTest : public CliTest {
protected:
    void SetUp() override {
        target_ = dir_.write("twexlist.txt", kPrevious);
        dir_.write("kontakte/a.kontakt", "*@a.de\r\n*@b.de\r\n*@c.de\r\n*@d.de\r\n");
    }
    int Build(std::vector<std::string> extra) {
        std::vector<std::string> args{"build", "-c", dir_ / "kontakte", "-o", target_};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }
    void SetContacts(const std::string& bytes) { dir_.write("kontakte/a.kontakt", bytes); }

    static constexpr const char* kPrevious = "*@a.de\r\n*@b.de\r\n*@c.de\r\n*@d.de\r\n";
    std::string target_;
};

TEST_F(CliGuardTest, LosingTooMuchIsRefusedWithBothCountsUnlessForcedOrAllowed) {
    struct Case {
        const char* name;
        const char* contacts;
        std::vector<std::string> options;
        int status;
        bool written;
    };
    const Case cases[] = {
        {"empty list refused", "", {}, cli::kRefused, false},
        {"empty list refused even at 100 %", "", {"--max-loss", "100"}, cli::kRefused, false},
        {"three of four lost refused", "*@a.de\r\n", {}, cli::kRefused, false},
        {"half lost passes", "*@a.de\r\n*@b.de\r\n", {}, cli::kSuccess, true},
        {"three of four allowed at 80 %", "*@a.de\r\n", {"--max-loss=80"}, cli::kSuccess, true},
        {"stricter share refuses half",
         "*@a.de\r\n*@b.de\r\n",
         {"--max-loss", "25"},
         cli::kRefused,
         false},
        {"force writes an empty list", "", {"--force"}, cli::kSuccess, true},
        {"growth always passes",
         "*@a.de\r\n*@b.de\r\n*@c.de\r\n*@d.de\r\n*@e.de\r\n",
         {},
         cli::kSuccess,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.write("twexlist.txt", kPrevious);
        SetContacts(c.contacts);
        EXPECT_EQ(Build(c.options), c.status);
        EXPECT_EQ(slurp(target_) != kPrevious, c.written);
        if (c.status == cli::kRefused) {
            EXPECT_NE(err_.str().find("nicht ersetzt"), std::string::npos) << err_.str();
            EXPECT_NE(err_.str().find("statt 4 Einträge"), std::string::npos) << err_.str();
        }
    }
}

TEST_F(CliGuardTest, RefusalNamesNewCountOldCountAndLoss) {
    SetContacts("*@a.de\r\n");
    EXPECT_EQ(Build({}), cli::kRefused);
    EXPECT_EQ(err_.str(),
              "Whitelist " + target_ +
                  " nicht ersetzt: sie hätte 1 statt 4 Einträge, 3 Einträge fielen weg (erlaubt: "
                  "höchstens 50 %). Mit --force wird sie trotzdem geschrieben.\n");
}

TEST_F(CliGuardTest, RefusalNamesTheEmptyRuleAndAChangeOfFormat) {
    struct Case {
        const char* name;
        const char* contacts;
        std::vector<std::string> options;
        std::string reason;
    };
    const Case cases[] = {
        {"empty result at 100 %",
         "",
         {"--max-loss", "100"},
         "sie wäre leer statt 4 Einträge (eine leere Whitelist ersetzt nie eine volle)"},
        {"other format over the same entries",
         kPrevious,
         {"--format", "postfix"},
         "sie steht im Format twexlist, die neue im Format postfix; sie hätte 4 statt 4 "
         "Einträge, 4 Einträge fielen weg (erlaubt: höchstens 50 %)"},
        {"minus zero is zero",
         "*@a.de\r\n*@b.de\r\n*@c.de\r\n",
         {"--max-loss=-0"},
         "sie hätte 3 statt 4 Einträge, 1 Einträge fielen weg (erlaubt: höchstens 0 %)"},
        {"the share as given, not rounded",
         "*@a.de\r\n",
         {"--max-loss=62.4999999"},
         "sie hätte 1 statt 4 Einträge, 3 Einträge fielen weg (erlaubt: höchstens 62.4999999 %)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetContacts(c.contacts);
        EXPECT_EQ(Build(c.options), cli::kRefused);
        EXPECT_EQ(err_.str(), "Whitelist " + target_ + " nicht ersetzt: " + c.reason +
                                  ". Mit --force wird sie trotzdem geschrieben.\n");
        EXPECT_EQ(slurp(target_), kPrevious);
    }
}

// What the file there holds decides the reason: a byte-order mark says nothing of its format,
// and NUL bytes (what a crash may leave) make it unreadable, not empty, whatever the new one is.
TEST_F(CliGuardTest, RefusalReadsTheFileThereAsItIs) {
    struct Case {
        const char* name;
        std::string previous;
        const char* contacts;
        std::string reason;
    };
    const std::string unreadable =
        "sie enthält NUL-Bytes und kann nicht gelesen werden, so dass sich nicht sagen lässt, "
        "was wegfiele";
    const Case cases[] = {
        {"byte-order mark before a twexlist", "\xEF\xBB\xBF*@a.de\r\n*@b.de\r\n*@c.de\r\n",
         "*@x.de\r\n",
         "sie hätte 1 statt 3 Einträge, 3 Einträge fielen weg (erlaubt: höchstens 50 %)"},
        {"NUL bytes, new whitelist", std::string(64, '\0'), "*@x.de\r\n", unreadable},
        {"NUL bytes, new whitelist empty", std::string(64, '\0'), "", unreadable},
        {"NUL bytes after lines", "*@a.de\r\n" + std::string(8, '\0') + "*@b.de\r\n",
         "*@a.de\r\n*@b.de\r\n*@c.de\r\n", unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.write("twexlist.txt", c.previous);
        SetContacts(c.contacts);
        EXPECT_EQ(Build({}), cli::kRefused);
        EXPECT_EQ(err_.str(), "Whitelist " + target_ + " nicht ersetzt: " + c.reason +
                                  ". Mit --force wird sie trotzdem geschrieben.\n");
        EXPECT_EQ(slurp(target_), c.previous);
        EXPECT_EQ(Build({"--check"}), cli::kRefused);
    }
}

TEST_F(CliTest, WarningsOnAStderrThatCannotBeWrittenFail) {
    dir_.write("kontakte/a.kontakt", "x@a@b\r\n");  // a warning in the rspamd format
    err_.setstate(std::ios::badbit);
    EXPECT_EQ(Run({"build", "-c", dir_ / "kontakte", "-o", dir_ / "w.txt", "--format=rspamd"}),
              cli::kFailure);
    EXPECT_EQ(slurp(dir_ / "w.txt"), "");  // written all the same
}

TEST_F(CliTest, WhitelistOnStdoutWithALogThatCannotBeWrittenFails) {
    dir_.write("kontakte/a.kontakt", "x@a.de\r\n");
    std::ostream closed(nullptr);
    EXPECT_EQ(cli::Run({"build", "-c", dir_ / "kontakte", "-o", "-"},
                       {dir_.path() + "/", core::ProgramFolderKind::Portable}, out_, closed),
              cli::kFailure);
    EXPECT_EQ(out_.str(), "*@a.de\r\n");
}

TEST_F(CliGuardTest, CheckReportsAddedAndRemovedAndWritesNothing) {
    SetContacts("*@a.de\r\n*@b.de\r\n*@c.de\r\n*@e.de\r\n");
    EXPECT_EQ(Build({"--check"}), cli::kChanged);
    EXPECT_EQ(out_.str(), "+ *@e.de\n- *@d.de\n1 neu, 1 entfernt; bisher 4 Einträge, danach 4.\n");
    EXPECT_EQ(slurp(target_), kPrevious);

    SetContacts(kPrevious);
    EXPECT_EQ(Build({"--check"}), cli::kSuccess);
    EXPECT_EQ(slurp(target_), kPrevious);
}

TEST_F(CliGuardTest, CheckShowsAWindows1252LineDecodedAsLintAndExplainDo) {
    dir_.write("twexlist.txt", "*@a.de\r\n*@b.de\r\n*@c.de\r\n*@d.de\r\n*@m\xFCller.de\r\n");
    EXPECT_EQ(Build({"--check"}), cli::kChanged);
    EXPECT_EQ(out_.str(),
              "- *@m\xC3\xBCller.de\n0 neu, 1 entfernt; bisher 5 Einträge, danach 4.\n");
}

TEST_F(CliGuardTest, AnUnchangedWhitelistIsNotWrittenAgain) {
    struct stat before {};
    ::stat(target_.c_str(), &before);
    EXPECT_EQ(Build({}), cli::kSuccess);
    struct stat after {};
    ::stat(target_.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(out_.str().ends_with("\nDatei " + target_ + " ist unverändert\n")) << out_.str();
}

TEST_F(CliGuardTest, AContactListAsTargetIsAWrongCall) {
    const std::string list = dir_ / "kontakte/a.kontakt";
    const std::string link = dir_ / "link.txt";
    const std::string hardLink = dir_ / "hard-link.txt";
    std::filesystem::create_symlink(list, link);
    std::filesystem::create_hard_link(list, hardLink);
    for (const std::string& output : {list, link, hardLink}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(Run({"build", "-c", dir_ / "kontakte", "-o", output, "--force"}), cli::kUsage);
        EXPECT_EQ(slurp(list), kPrevious);
        EXPECT_EQ(out_.str(), "");
    }
}

TEST_F(CliTest, OptionsFollowGnuConventions) {
    dir_.write("kontakte/a.kontakt", "x@y.de\r\n");
    const std::string folder = dir_ / "kontakte";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string firstErrorLine;
    };
    const Case cases[] = {
        {"value after =",
         {"build", "--contacts=" + folder, "--output=" + (dir_ / "1.txt")},
         cli::kSuccess,
         ""},
        {"short forms", {"build", "-c", folder, "-o", dir_ / "2.txt"}, cli::kSuccess, ""},
        {"unique prefix of a long name",
         {"build", "--cont", folder, "--out=" + (dir_ / "3.txt")},
         cli::kSuccess,
         ""},
        {"quiet", {"build", "-q", "-c", folder, "-o", "-"}, cli::kSuccess, ""},
        {"options after --",
         {"build", "-c", folder, "--", "-o"},
         cli::kUsage,
         "greylist-cli: Unerwartetes Argument -o."},
        {"repeated option",
         {"build", "-c", folder, "--contacts", folder},
         cli::kUsage,
         "greylist-cli: Option --contacts ist mehrfach angegeben."},
        {"unknown short option",
         {"build", "-x"},
         cli::kUsage,
         "greylist-cli: Unbekannte Option -x."},
        {"ambiguous prefix",
         {"build", "--fo=postfix"},
         cli::kUsage,
         "greylist-cli: Option --fo ist mehrdeutig: --format oder --force."},
        {"value for an option without one",
         {"build", "--force=yes"},
         cli::kUsage,
         "greylist-cli: Option --force nimmt keinen Wert an."},
        {"value for a shortened option without one",
         {"lint", "--js=1"},
         cli::kUsage,
         "greylist-cli: Option --json nimmt keinen Wert an."},
        {"empty output, before any list is read",
         {"build", "-c", dir_ / "fehlt", "-o", ""},
         cli::kUsage,
         "greylist-cli: Option --output braucht einen Wert."},
        {"option of another command",
         {"import", "a.txt", "--check"},
         cli::kUsage,
         "greylist-cli: Option --check gilt nicht für import."},
        {"unknown format",
         {"build", "-o", "-", "--format", "sendmail"},
         cli::kUsage,
         "greylist-cli: Unbekanntes Format sendmail (twexlist, postfix, exim oder rspamd)"},
        {"share out of range",
         {"build", "-o", "-", "--max-loss", "150"},
         cli::kUsage,
         "greylist-cli: --max-loss erwartet einen Prozentsatz von 0 bis 100, nicht »150«."},
        {"empty share",
         {"build", "-o", "-", "--max-loss="},
         cli::kUsage,
         "greylist-cli: --max-loss erwartet einen Prozentsatz von 0 bis 100, nicht »«."},
        {"share with a percent sign",
         {"build", "-o", "-", "--max-loss=50%"},
         cli::kUsage,
         "greylist-cli: --max-loss erwartet einen Prozentsatz von 0 bis 100, nicht »50%«."},
        {"share NaN, which would switch the guard off",
         {"build", "-o", "-", "--max-loss", "nan"},
         cli::kUsage,
         "greylist-cli: --max-loss erwartet einen Prozentsatz von 0 bis 100, nicht »nan«."},
        {"share NaN in another spelling",
         {"build", "-o", "-", "--max-loss", "-NaN(123)"},
         cli::kUsage,
         "greylist-cli: --max-loss erwartet einen Prozentsatz von 0 bis 100, nicht »-NaN(123)«."},
        {"missing contact folder",
         {"build", "-c", dir_ / "fehlt", "-o", "-"},
         cli::kFailure,
         "Verzeichnis " + (dir_ / "fehlt") +
             " kann nicht gelesen werden: Datei oder Verzeichnis nicht gefunden."},
        {"contact folder that is a file",
         {"lint", "-c", dir_ / "kontakte/a.kontakt"},
         cli::kFailure,
         "Verzeichnis " + (dir_ / "kontakte/a.kontakt") +
             " kann nicht gelesen werden: Ist kein Verzeichnis."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.args), c.status);
        const std::string firstLine = err_.str().substr(0, err_.str().find('\n'));
        EXPECT_EQ(c.status == cli::kSuccess ? err_.str() : firstLine, c.firstErrorLine);
    }
}

TEST_F(CliTest, VersionAndStdoutOutput) {
    EXPECT_EQ(Run({"--version"}), cli::kSuccess);
    EXPECT_TRUE(out_.str().starts_with("greylist-cli ")) << out_.str();

    dir_.write("kontakte/a.kontakt", "x@B.de\r\nx@a.de\r\n");
    EXPECT_EQ(Run({"build", "-c", dir_ / "kontakte", "-o", "-"}), cli::kSuccess);
    EXPECT_EQ(out_.str(), "*@a.de\r\n*@b.de\r\n");
    EXPECT_EQ(err_.str(), (dir_ / "kontakte/a.kontakt") +
                              "\n\nWhitelist auf die Standardausgabe geschrieben\n");
}

TEST_F(CliTest, ALogThatCannotBeWrittenFailsAtTheEndAfterTheWhitelist) {
    dir_.write("kontakte/a.kontakt", "x@a.de\r\n");
    out_.setstate(std::ios::badbit);
    EXPECT_EQ(Run({"build", "-c", dir_ / "kontakte", "-o", dir_ / "w.txt"}), cli::kFailure);
    EXPECT_EQ(slurp(dir_ / "w.txt"), "*@a.de\r\n");
    EXPECT_EQ(err_.str(), "Die Ausgabe konnte nicht vollständig geschrieben werden.\n");
}

TEST_F(CliTest, ImportOfABareNameInTheCurrentFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    EXPECT_EQ(Run({"import", "nonexist.txt"}), cli::kFailure);
    std::filesystem::current_path(before);
    EXPECT_EQ(err_.str(), "nonexist.txt: Datei nicht gefunden.\n");
}

}  // namespace

namespace {

TEST_F(CliTest, FilterFormatsWarnWhereALeftOutEntryCameFromAndStillSucceed) {
    dir_.write("kontakte/a.kontakt", "info@Example.com\r\n*@b@c\r\nx@M\xFCller.de\r\n");
    EXPECT_EQ(Run({"build", "-c", dir_ / "kontakte", "-o", "-", "--format", "postfix"}),
              cli::kSuccess);
    EXPECT_EQ(out_.str(), "example.com OK\nxn--mller-kva.de OK\nm\xC3\xBCller.de OK\n");
    EXPECT_NE(err_.str().find("Warnung: " + (dir_ / "kontakte/a.kontakt") +
                              ":2: »*@b@c« ergibt keine gültige Domain (weiteres @ in der "
                              "Domain) und fehlt in der Ausgabe.\n"),
              std::string::npos)
        << err_.str();
}

TEST_F(CliTest, FilterFormatsGoThroughTheGuardAndCheck) {
    const std::string target = dir_.write("map", "a.de OK\nb.de OK\nc.de OK\n");
    dir_.write("kontakte/a.kontakt", "*@a.de\r\n");
    const std::vector<std::string> build = {"build", "-c",   dir_ / "kontakte",
                                            "-o",    target, "--format=postfix"};
    EXPECT_EQ(Run(build), cli::kRefused);
    auto check = build;
    check.push_back("--check");
    EXPECT_EQ(Run(check), cli::kRefused);
    EXPECT_TRUE(out_.str().starts_with("- b.de OK\n- c.de OK\n")) << out_.str();
    EXPECT_EQ(err_.str(), "Whitelist " + target +
                              " würde nicht ersetzt: sie hätte 1 statt 3 Einträge, 2 Einträge "
                              "fielen weg (erlaubt: höchstens 50 %). Mit --force würde sie "
                              "trotzdem geschrieben.\n");
    check.push_back("--force");
    EXPECT_EQ(Run(check), cli::kChanged);
    dir_.write("kontakte/a.kontakt", "*@a.de\r\n*@b.de\r\n*@c.de\r\n");
    EXPECT_EQ(Run(check), cli::kSuccess);
    EXPECT_EQ(Run(build), cli::kSuccess);
    EXPECT_TRUE(out_.str().ends_with(" ist unverändert\n"));
}

}  // namespace

namespace {

// --quiet leaves out what cron would mail every night; what went wrong still shows.
TEST_F(CliTest, QuietLeavesOutWarningsNotesAndLogButNotErrorsOrAnswers) {
    dir_.write("kontakte/a.kontakt", "*@b@c\r\n*@straße.de\r\n*@a.de\r\n");
    const std::string folder = dir_ / "kontakte";
    const std::string full = dir_.write("full.map", "1 OK\n2 OK\n3 OK\n4 OK\n5 OK\n6 OK\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;  // "*": anything
        std::string err;
    };
    const Case cases[] = {
        {"warning, note and log on stderr",
         {"build", "-q", "-c", folder, "-o", "-", "--format=postfix"},
         cli::kSuccess,
         "*",
         ""},
        {"log on stdout",
         {"build", "--quiet", "-c", folder, "-o", dir_ / "w"},
         cli::kSuccess,
         "",
         ""},
        {"--check without a change says nothing, so cron mails nothing",
         {"build", "-q", "-c", folder, "-o", dir_ / "w", "--check"},
         cli::kSuccess,
         "",
         ""},
        {"--check without a change and without -q gives the counts",
         {"build", "-c", folder, "-o", dir_ / "w", "--check"},
         cli::kSuccess,
         "0 neu, 0 entfernt; bisher 3 Einträge, danach 3.\n",
         ""},
        {"the guard's refusal stays",
         {"build", "-q", "-c", folder, "-o", full, "--format=postfix"},
         cli::kRefused,
         "",
         "*"},
        {"an error stays",
         {"build", "-q", "-c", dir_ / "fehlt", "-o", "-"},
         cli::kFailure,
         "",
         "*"},
        {"an import's answer and summary",
         {"import", "-q", "-c", dir_.mkdir("importiert"),
          dir_.write("b.vcf", "BEGIN:VCARD\nEMAIL:b@b.de\nEND:VCARD\n")},
         cli::kSuccess,
         "",
         ""},
        {"an import that finds nothing still fails aloud",
         {"import", "-q", "-c", dir_.mkdir("importiert"),
          dir_.write("c.vcf", "BEGIN:VCARD\nEND:VCARD\n")},
         cli::kFailure,
         "",
         "*"},
        {"the change of --check stays",
         {"build", "-q", "-c", folder, "-o", dir_ / "neu", "--check"},
         cli::kChanged,
         "+ *@a.de\n+ *@b@c\n+ *@straße.de\n3 neu, 0 entfernt; bisher 0 Einträge, danach 3.\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.args), c.status);
        if (c.out != "*") {
            EXPECT_EQ(out_.str(), c.out);
        }
        if (c.err == "*") {
            EXPECT_NE(err_.str(), "");
        } else {
            EXPECT_EQ(err_.str(), c.err);
        }
    }
}

// Stdout of a build is the run log alone (each list, an empty line, "Datei … erstellt"), as
// scripts read it; the count of findings and an empty folder's hint go to stderr, and -q
// leaves them out.
TEST_F(CliTest, BuildLogShapeKeepsHintsOnStderr) {
    const std::string findings = dir_.mkdir("befunde");
    const std::string findingsList = dir_.write("befunde/a.kontakt", "*@\r\n*@b@c\r\nx@a.de\r\n");
    const std::string one = dir_.mkdir("eins");
    const std::string oneList = dir_.write("eins/a.kontakt", "x@a.de\r\nkeine Adresse\r\n");
    const std::string clean = dir_.mkdir("sauber");
    const std::string cleanList = dir_.write("sauber/a.kontakt", "x@a.de\r\n");
    const std::string empty = dir_.mkdir("leer");
    dir_.write("leer/liste.txt", "x@a.de\r\n");
    const std::string target = dir_ / "w.txt";
    const std::string created = "\nDatei " + target + " erstellt\n";
    const std::string unchanged = "\nDatei " + target + " ist unverändert\n";
    const std::string noLists =
        "Hinweis: Keine Kontaktlisten (*.kontakt) in " + empty + " gefunden\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"findings",
         {"build", "-c", findings, "-o", target},
         findingsList + "\n" + created,
         "Hinweis: 2 Befunde; greylist-cli lint zeigt sie\n"},
        {"findings, unchanged",
         {"build", "-c", findings, "-o", target},
         findingsList + "\n" + unchanged,
         "Hinweis: 2 Befunde; greylist-cli lint zeigt sie\n"},
        {"findings, quiet", {"build", "-q", "-c", findings, "-o", target}, "", ""},
        {"one finding",
         {"build", "-c", one, "-o", target, "--force"},
         oneList + "\n" + created,
         "Hinweis: 1 Befund; greylist-cli lint zeigt ihn\n"},
        {"no findings", {"build", "-c", clean, "-o", target}, cleanList + "\n" + unchanged, ""},
        {"no findings, quiet", {"build", "-q", "-c", clean, "-o", target}, "", ""},
        {"empty folder", {"build", "-c", empty, "-o", target, "--force"}, created, noLists},
        {"empty folder, quiet", {"build", "-q", "-c", empty, "-o", target, "--force"}, "", ""},
        {"whitelist on stdout, log and hints on stderr",
         {"build", "-c", findings, "-o", "-"},
         "*@\r\n*@a.de\r\n*@b@c\r\n",
         findingsList + "\n\nWhitelist auf die Standardausgabe geschrieben\n"
                        "Hinweis: 2 Befunde; greylist-cli lint zeigt sie\n"},
        {"empty folder, whitelist on stdout",
         {"build", "-c", empty, "-o", "-"},
         "",
         noLists + "\nWhitelist auf die Standardausgabe geschrieben\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.args), cli::kSuccess);
        EXPECT_EQ(out_.str(), c.out);
        EXPECT_EQ(err_.str(), c.err);
    }
}

// Warnings of the filter formats come in list and line order, as lint gives its findings, not
// in the order of the entries.
TEST_F(CliTest, FilterFormatWarningsComeInListAndLineOrder) {
    const std::string folder = dir_.mkdir("kontakte");
    const std::string list =
        dir_.write("kontakte/a.kontakt", "*@zz@x\r\n*@-b.de\r\nx@a.de\r\n*@b@c\r\n*@zz@x\r\n");
    EXPECT_EQ(Run({"build", "-q", "-c", folder, "-o", "-", "--format", "rspamd"}), cli::kSuccess);
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(Run({"build", "-c", folder, "-o", "-", "--format", "rspamd"}), cli::kSuccess);
    std::vector<std::size_t> lines;
    std::istringstream err(err_.str());
    for (std::string line; std::getline(err, line);) {
        if (line.starts_with("Warnung: " + list + ':')) {
            lines.push_back(std::stoul(line.substr(("Warnung: " + list + ':').size())));
        }
    }
    EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 4, 5})) << err_.str();
}

// Options after the command are found the GNU way even where POSIX order is asked for.
TEST_F(CliTest, SubcommandOptionsPermuteUnderPosixlyCorrect) {
    dir_.write("kontakte/a.kontakt", "x@a.de\r\n");
    ::setenv("POSIXLY_CORRECT", "1", 1);
    const int status = Run({"build", "-c", dir_ / "kontakte", "-o", dir_ / "w.txt"});
    ::unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(status, cli::kSuccess) << err_.str();
    EXPECT_EQ(slurp(dir_ / "w.txt"), "*@a.de\r\n");
}

// A file name or list line can neither forge a line nor send a terminal code; the whitelist
// written to stdout keeps its bytes.
TEST_F(CliTest, ControlCharactersAreEscapedInEveryPrintedLineButNotInTheWhitelist) {
    const std::string folder = dir_.mkdir("k\nWarnung: gefälscht\x1b[2J");
    const std::string shown = dir_.path() + "/k\\nWarnung: gefälscht\\x1b[2J";
    dir_.write(std::string("k\nWarnung: gefälscht\x1b[2J/a.kontakt"),
               "x@a.de\x1b]0;t\x07\r\n*@b\x7f\xc2\x9b.de\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"build log",
         {"build", "-c", folder, "-o", dir_ / "w.txt"},
         shown + "/a.kontakt\n\nDatei " + dir_.path() + "/w.txt erstellt\n",
         ""},
        {"whitelist on stdout, its warning escaped",
         {"build", "-c", folder, "-o", "-", "--format=rspamd"},
         "",
         shown + "/a.kontakt\nWarnung: " + shown +
             "/a.kontakt:1: »*@a.de\\x1b]0;t\\x07« ergibt keine gültige Domain"},
        {"explain",
         {"explain", "-c", folder, "x@a.de\x1b]0;t\x07"},
         shown + "/a.kontakt:1: x@a.de\\x1b]0;t\\x07\nEintrag: *@a.de\\x1b]0;t\\x07\n",
         ""},
        {"lint",
         {"lint", "-c", folder},
         shown + "/a.kontakt:1: »*@a.de\\x1b]0;t\\x07« ist keine",
         ""},
        {"error",
         {"build", "-c", folder, "-o", folder},
         "",
         "Datei " + shown + " kann nicht erstellt werden.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.args);
        EXPECT_TRUE(out_.str().starts_with(c.out)) << out_.str();
        EXPECT_TRUE(err_.str().starts_with(c.err)) << err_.str();
        for (const std::string& printed : {out_.str(), err_.str()}) {
            if (c.args.size() < 6 || c.args[4] != "-") {
                EXPECT_EQ(printed.find('\x1b'), std::string::npos) << printed;
                EXPECT_EQ(printed.find("\xc2\x9b"), std::string::npos) << printed;
            }
        }
    }
    EXPECT_EQ(Run({"build", "-c", folder, "-o", "-"}), cli::kSuccess);
    EXPECT_EQ(out_.str(), "*@a.de\x1b]0;t\x07\r\n*@b\x7f\xc2\x9b.de\r\n");
}

TEST_F(CliTest, ExplainShowsAWindows1252QueryAsUtf8LikeEveryOtherLine) {
    dir_.write("kontakte/a.kontakt", "x@M\xFCller.de\r\n");
    EXPECT_EQ(Run({"explain", "-c", dir_ / "kontakte", "m\xFCller.de"}), cli::kSuccess);
    EXPECT_EQ(out_.str(), (dir_ / "kontakte/a.kontakt") +
                              ":1: x@M\xC3\xBCller.de\nEintrag: *@m\xC3\xBCller.de\n");
    EXPECT_EQ(Run({"explain", "-c", dir_ / "kontakte", "n\xFCller.de"}), cli::kChanged);
    EXPECT_EQ(out_.str(),
              "Keine Zeile der Kontaktlisten ergibt den Eintrag »*@n\xC3\xBCller.de«.\n");
}

// A new whitelist as one of the lists would make every later run read it as a source.
TEST_F(CliTest, AWhitelistThatWouldBeANewContactListIsAWrongCall) {
    const std::string folder = dir_.mkdir("kontakte");
    dir_.write("kontakte/a.kontakt", "x@a.de\r\n");
    std::filesystem::create_symlink(folder + "/neu.kontakt", dir_ / "link.txt");
    std::filesystem::create_symlink(folder, dir_ / "folder-link");
    const std::string cases[] = {
        folder + "/neu.kontakt",
        folder + "/Neu.KONTAKT",
        dir_ / "folder-link/neu.kontakt",
        dir_ / "link.txt",
    };
    for (const std::string& target : cases) {
        SCOPED_TRACE(target);
        EXPECT_EQ(Run({"build", "-c", folder, "-o", target}), cli::kUsage);
        EXPECT_NE(err_.str().find("wäre eine Kontaktliste"), std::string::npos) << err_.str();
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(Run({"build", "-c", folder, "-o", folder + "/neu.txt"}), cli::kSuccess);
}

TEST_F(CliTest, LintJsonKeepsAFileNameThatIsNotUtf8Recoverable) {
    const std::string folder = dir_.mkdir("kontakte");
    dir_.write("kontakte/M\xFC.kontakt", "kein Eintrag\r\n");
    EXPECT_EQ(Run({"lint", "--json", "-c", folder}), cli::kChanged);
    std::string bytes;
    for (const char c : folder + "/M\xFC.kontakt") {
        bytes += (bytes.empty() ? "" : ", ") + std::to_string(static_cast<unsigned char>(c));
    }
    EXPECT_NE(out_.str().find("\"path\": \"" + folder +
                              "/M\xC3\xBC.kontakt\", \"path_utf8\": "
                              "false, \"path_bytes\": [" +
                              bytes + "], \"line\": 1"),
              std::string::npos)
        << out_.str();
}

}  // namespace

namespace {

// Every way of naming the contact folder holds it to one rule: a folder that cannot be read
// is an error, and nothing is written or made.
class CliDefaultFolderTest : public CliTest {
protected:
    int RunWith(const core::ProgramFolderPlace& program, std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return cli::Run(args, program, out_, err_);
    }
};

TEST_F(CliDefaultFolderTest, AMissingDefaultFolderFailsEveryCommandAndWritesNothing) {
    using core::ProgramFolderKind;
    const std::string target = dir_ / "w.txt";
    const core::ProgramFolderPlace misspelt{dir_ / "servr/", ProgramFolderKind::Configured};
    const core::ProgramFolderPlace noHome{"", ProgramFolderKind::UserData};
    const std::string misspeltError = "Verzeichnis " + (dir_ / "servr/") +
                                      " kann nicht gelesen werden: Datei oder Verzeichnis nicht "
                                      "gefunden.\n";
    const std::string noHomeError =
        "Verzeichnis ~/.local/share/greylist/kontakte kann nicht gelesen werden: HOME ist nicht "
        "gesetzt.\n";
    const std::vector<std::vector<std::string>> commands = {
        {"build", "-o", target},
        {"lint"},
        {"lint", "--json"},
        {"explain", "a.de"},
        {"import", dir_.write("quelle.txt", "a.de\n")}};
    for (const auto& [program, error] :
         {std::pair{misspelt, misspeltError}, std::pair{noHome, noHomeError}}) {
        for (const auto& args : commands) {
            SCOPED_TRACE(args.front() + " " + error);
            EXPECT_EQ(RunWith(program, args), cli::kFailure);
            EXPECT_EQ(err_.str(), error);
            EXPECT_EQ(out_.str(), "");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "servr"));
}

TEST_F(CliDefaultFolderTest, HelpVersionAndAnyCallWithContactsMakeNoFolder) {
    const core::ProgramFolderPlace data{dir_ / "data/greylist/", core::ProgramFolderKind::UserData};
    dir_.write("k/a.kontakt", "x@a.de\r\n");
    const std::vector<std::vector<std::string>> calls = {
        {"--help"},
        {"--version"},
        {"lint", "-c", dir_ / "k"},
        {"build", "-c", dir_ / "k", "-o", "-"},
        {"explain", "-c", dir_ / "k", "a.de"},
        {"bauen"},
    };
    for (const auto& args : calls) {
        SCOPED_TRACE(args.front());
        RunWith(data, args);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "data"));
    }
    EXPECT_EQ(RunWith(data, {"lint"}), cli::kSuccess);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "data/greylist/kontakte"));
}

TEST_F(CliDefaultFolderTest, TheMissingTransferFolderIsNamedWithWhereItWasLookedFor) {
    const std::string home = dir_.mkdir("server") + "/";
    EXPECT_EQ(RunWith({home, core::ProgramFolderKind::Configured}, {"build"}), cli::kUsage);
    EXPECT_EQ(err_.str(), "greylist-cli: Kein Ordner transfer in " + home +
                              " (GREYLIST_HOME): bitte --output DATEI angeben.\n"
                              "Aufruf: greylist-cli --help\n");
}

}  // namespace

namespace {

// Each list line behind a folded Unicode form is named, once per line, as a left-out entry is.
TEST_F(CliTest, PostfixFoldingNoteNamesEveryLineBehindIt) {
    dir_.write("kontakte/a.kontakt",
               "*@stra\xC3\x9F"
               "e.de\r\nx@a.de\r\nInfo@STRA\xC3\x9F"
               "E.de\r\n");
    dir_.write("kontakte/b.kontakt",
               "*@stra\xDF"
               "e.de\r\n");
    EXPECT_EQ(Run({"build", "-q", "-c", dir_ / "kontakte", "-o", dir_ / "map", "--format=postfix"}),
              cli::kSuccess);
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(Run({"build", "-c", dir_ / "kontakte", "-o", "-", "--format=postfix", "--force"}),
              cli::kSuccess);
    const std::string note =
        ": »straße.de« steht nur als xn--strae-oqa.de in der Tabelle: Postfix faltet die "
        "Unicode-Form zu »strasse.de«, einer anderen Domain.\n";
    std::string notes;
    for (const std::string& line : {dir_ / "kontakte/a.kontakt:1", dir_ / "kontakte/a.kontakt:3",
                                    dir_ / "kontakte/b.kontakt:1"}) {
        notes += "Hinweis: " + line + note;
    }
    std::string printed;
    std::istringstream lines(err_.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Hinweis: /")) {
            printed += line + '\n';
        }
    }
    // The lists are read in the file system's order; the notes follow the whitelist's order.
    EXPECT_EQ(printed.size(), notes.size()) << printed;
    for (std::size_t at = 0; at < notes.size();) {
        const std::size_t end = notes.find('\n', at) + 1;
        EXPECT_NE(printed.find(notes.substr(at, end - at)), std::string::npos) << printed;
        at = end;
    }
}

// A megabyte entry gives a warning of a line, not of a megabyte.
TEST_F(CliTest, AWarningQuotesALongEntryShort) {
    dir_.write("kontakte/a.kontakt", "*@" + std::string(1 << 20, 'a') + ".de\r\n");
    EXPECT_EQ(Run({"build", "-c", dir_ / "kontakte", "-o", "-", "--format=exim"}), cli::kSuccess);
    EXPECT_NE(err_.str().find("Warnung: " + (dir_ / "kontakte/a.kontakt") + ":1: »*@" +
                              std::string(78, 'a') +
                              "…« ergibt keine gültige Domain (Domain länger als 253 Bytes)"),
              std::string::npos)
        << err_.str().substr(0, 300);
    EXPECT_LT(err_.str().size(), 1000u);
}

}  // namespace

namespace {

TEST(PrintableTest, WritesControlCharactersVisiblyAndKeepsEveryOtherCharacter) {
    struct Case {
        const char* name;
        std::string text;
        std::string printable;
    };
    const Case cases[] = {
        {"plain UTF-8 stays", "Müller ✓.de", "Müller ✓.de"},
        {"line breaks and tab", "a\nb\r\tc", "a\\nb\\r\\tc"},
        {"escape sequence", "\x1b[2Jx", "\\x1b[2Jx"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"C1 control in UTF-8",
         "a\xC2\x9B"
         "1m",
         "a\\u009b1m"},
        {"C1 byte that is no UTF-8",
         "a\x9B"
         "1m",
         "a\\x9b1m"},
        {"Windows-1252 letters stay", "M\xFCller", "M\xFCller"},
        {"cut UTF-8 stays", "a\xE2\x9C", "a\xE2\x9C"},
        {"right-to-left override",
         "*@\xE2\x80\xAE"
         "ed.abc",
         "*@\\u202e"
         "ed.abc"},
        {"isolates", "\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069"},
        {"left-to-right mark is no control", "a\xE2\x80\x8E", "a\xE2\x80\x8E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cli::Printable(c.text), c.printable);
    }
}

TEST(JsonStringTest, EscapesEveryControlCharacterAndDecodesLikeEveryText) {
    EXPECT_EQ(cli::JsonString("a\"b\\c\n\x7f\xC2\x85"), "\"a\\\"b\\\\c\\u000a\\u007f\\u0085\"");
    EXPECT_EQ(cli::JsonString("M\xFCller"), "\"M\xC3\xBCller\"");
    EXPECT_EQ(cli::JsonPathBytes("/k/a.kontakt"), "");
    EXPECT_EQ(cli::JsonPathBytes("/\xFC"), ", \"path_utf8\": false, \"path_bytes\": [47, 252]");
}

TEST(QuotedExcerptTest, QuotesAtMostEightyBytesCutBetweenCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string quoted;
    };
    const Case cases[] = {
        {"short", "*@a.de", "»*@a.de«"},
        {"exactly the limit", std::string(80, 'a'), "»" + std::string(80, 'a') + "«"},
        {"longer", std::string(81, 'a'), "»" + std::string(80, 'a') + "…«"},
        {"UTF-8 character at the cut", std::string(79, 'a') + "\xC3\xBC" + "b",
         "»" + std::string(79, 'a') + "…«"},
        {"Windows-1252", std::string(79, 'a') + "\xFC\xFC",
         "»" + std::string(79, 'a') + "\xC3\xBC…«"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::QuotedExcerpt(c.bytes), c.quoted);
    }
}

}  // namespace
