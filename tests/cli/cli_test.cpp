#include "cli/cli.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "support/temp_dir.h"

namespace {

using testing_support::slurp;
using testing_support::TempDir;

class CliTest : public testing::Test {
protected:
    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return cli::Run(args, {dir_.path() + "/", contacts::ProgramFolderKind::Portable}, out_, err_);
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

TEST_F(CliTest, WithoutKontakteTheProgramFolderIsReadWithADoubledSeparator) {
    dir_.write("a.kontakt", "x@y.de");
    EXPECT_EQ(Run({"build", "--output", dir_ / "out.txt"}), cli::kSuccess);
    EXPECT_EQ(out_.str().substr(0, out_.str().find('\n')), dir_.path() + "//a.kontakt");
}

TEST_F(CliTest, ExplicitFoldersWin) {
    dir_.write("kontakte/a.kontakt", "x@ignored.de");
    const std::string other = dir_.mkdir("other");
    dir_.write("other/b.kontakt", "x@used.de");
    EXPECT_EQ(Run({"build", "--contacts", other, "--output", dir_ / "w.txt"}), cli::kSuccess);
    EXPECT_EQ(slurp(dir_ / "w.txt"), "*@used.de\r\n");
}

TEST_F(CliTest, UsageErrorsExitTwoWithAGermanReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{}, "Kein Befehl angegeben."},
        {{"bauen"}, "Unbekannter Befehl bauen."},
        {{"build", "--fast"}, "Unbekannte Option --fast."},
        {{"build", "--output"}, "Option --output braucht einen Wert."},
        {{"build", "extra"}, "Unerwartetes Argument extra."},
        {{"build"}, "Kein Ordner transfer neben dem Programm: bitte --output DATEI angeben."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), cli::kUsage);
        EXPECT_EQ(err_.str().substr(0, err_.str().find('\n')), c.reason);
        EXPECT_NE(err_.str().find("Aufruf:"), std::string::npos);
    }
}

TEST_F(CliTest, HelpIsGerman) {
    for (const auto& args : {std::vector<std::string>{"--help"}, {"build", "--help"}}) {
        EXPECT_EQ(Run(args), cli::kSuccess);
        EXPECT_NE(out_.str().find("Aufruf:"), std::string::npos);
    }
}

TEST_F(CliTest, FileErrorsExitOneWithTheMessageAndItsFullStop) {
    const std::string folder = dir_.mkdir("out.txt");
    EXPECT_EQ(Run({"build", "--output", folder}), cli::kFailure);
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
    EXPECT_EQ(err_.str(), "Datei nicht gefunden.\n");
    EXPECT_EQ(Run({"import"}), cli::kUsage);
    EXPECT_EQ(err_.str().substr(0, err_.str().find('\n')), "Keine Quelldatei angegeben.");
    EXPECT_EQ(Run({"import", "a", "b"}), cli::kUsage);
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

TEST_F(CliGuardTest, CheckReportsAddedAndRemovedAndWritesNothing) {
    SetContacts("*@a.de\r\n*@b.de\r\n*@c.de\r\n*@e.de\r\n");
    EXPECT_EQ(Build({"--check"}), cli::kChanged);
    EXPECT_EQ(out_.str(), "+ *@e.de\n- *@d.de\n1 neu, 1 entfernt; bisher 4 Einträge, danach 4.\n");
    EXPECT_EQ(slurp(target_), kPrevious);

    SetContacts(kPrevious);
    EXPECT_EQ(Build({"--check"}), cli::kSuccess);
    EXPECT_EQ(slurp(target_), kPrevious);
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
    std::filesystem::create_symlink(list, link);
    for (const std::string& output : {list, link}) {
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
        {"options after --",
         {"build", "-c", folder, "--", "-o"},
         cli::kUsage,
         "Unerwartetes Argument -o."},
        {"repeated option",
         {"build", "-c", folder, "--contacts", folder},
         cli::kUsage,
         "Option --contacts ist mehrfach angegeben."},
        {"unknown short option", {"build", "-x"}, cli::kUsage, "Unbekannte Option -x."},
        {"option of another command",
         {"import", "a.txt", "--force"},
         cli::kUsage,
         "Option --force gilt nicht für import."},
        {"unknown format",
         {"build", "-o", "-", "--format", "sendmail"},
         cli::kUsage,
         "Unbekanntes Format sendmail (twexlist, postfix, exim oder rspamd)"},
        {"share out of range",
         {"build", "-o", "-", "--max-loss", "150"},
         cli::kUsage,
         "--max-loss erwartet einen Prozentsatz von 0 bis 100, nicht 150."},
        {"missing contact folder",
         {"build", "-c", dir_ / "fehlt", "-o", "-"},
         cli::kFailure,
         "Verzeichnis " + (dir_ / "fehlt") + " kann nicht gelesen werden."},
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
    EXPECT_EQ(err_.str(), "Datei nicht gefunden.\n");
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
    EXPECT_EQ(Run(check), cli::kChanged);
    EXPECT_TRUE(out_.str().starts_with("- b.de OK\n- c.de OK\n")) << out_.str();
    dir_.write("kontakte/a.kontakt", "*@a.de\r\n*@b.de\r\n*@c.de\r\n");
    EXPECT_EQ(Run(check), cli::kSuccess);
    EXPECT_EQ(Run(build), cli::kSuccess);
    EXPECT_TRUE(out_.str().ends_with(" ist unverändert\n"));
}

}  // namespace
