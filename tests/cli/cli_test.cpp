#include "cli/cli.h"

#include <gtest/gtest.h>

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
        return cli::Run(args, dir_.path() + "/", out_, err_);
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
