/*
 * Runs lint, explain and build in-process against one contact list and one exclusion file, and
 * compares exit codes and German messages. The fixture writes both files before each test and
 * keeps their paths, from which the expected texts are put together. The line numbers in those
 * texts therefore depend on the order of the lines the constructor writes.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

class ExclusionCliTest : public testing::Test {
protected:
    ExclusionCliTest() {
        folder_ = dir_.mkdir("kontakte");
        list_ = dir_.write("kontakte/a.kontakt", "anna@a.de\n*@b.de\nsolo@c.de\n");
        exclusion_ = dir_.write("kontakte/nie.ausschluss", "*@b.de\nSolo@c.de\n");
    }
    int Run(std::vector<std::string> args) {
        // Emptied first, so that a test with several runs checks the output of the latest one
        // alone.
        out_.str("");
        err_.str("");
        return cli::Run(args, {dir_.path() + "/", core::ProgramFolderKind::Portable}, out_, err_);
    }

    TempDir dir_;
    std::string folder_;
    std::string list_;
    std::string exclusion_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(ExclusionCliTest, LintNamesTheExclusionLineOfEveryExcludedLine) {
    EXPECT_EQ(Run({"lint", "-c", folder_}), cli::kFindings);
    EXPECT_EQ(out_.str(), list_ + ":2: »*@b.de« ist ausgeschlossen durch " + exclusion_ +
                              ":1 »*@b.de«\n" + list_ +
                              ":3: »solo@c.de« ist ausgeschlossen durch " + exclusion_ +
                              ":2 »Solo@c.de«\n2 Befunde in 1 von 1 Kontaktlisten.\n");
}

TEST_F(ExclusionCliTest, ExplainSaysWhyAnEntryIsMissing) {
    EXPECT_EQ(Run({"explain", "-c", folder_, "b.de"}), cli::kNoLineFound);
    EXPECT_EQ(out_.str(), list_ + ":2: *@b.de   [ausgeschlossen durch " + exclusion_ +
                              ":1 »*@b.de«]\nDer Eintrag »*@b.de« fehlt in der Whitelist: "
                              "ausgeschlossen durch " +
                              exclusion_ + ":1 »*@b.de«.\n");
    EXPECT_EQ(Run({"explain", "-c", folder_, "solo@c.de"}), cli::kNoLineFound);
    EXPECT_NE(out_.str().find("jede Zeile, die ihn ergibt, ist ausgeschlossen"), std::string::npos)
        << out_.str();
    EXPECT_EQ(Run({"explain", "-c", folder_, "a.de"}), cli::kSuccess);
}

TEST_F(ExclusionCliTest, BuildLeavesTheExcludedOutAndSaysSo) {
    EXPECT_EQ(Run({"build", "-c", folder_, "-o", dir_ / "twexlist.txt"}), cli::kSuccess);
    EXPECT_EQ(testing_support::slurp(dir_ / "twexlist.txt"), "*@a.de\r\n");
    EXPECT_NE(out_.str().find("*@c.de ausgeschlossen durch " + exclusion_ + ":2"),
              std::string::npos)
        << out_.str();
}

}  // namespace
