/*
 * Runs the whole step from contact lists to the finished whitelist file in a temporary folder. A
 * run reads the lists of a folder, adds the domain pattern of each address line to a collection
 * owned by the caller, and writes the sorted entries to the target with CRLF line ends. Its
 * progress goes line by line to a callback: the path of each list, then an empty line, then the
 * message about the target.
 */
#include "contacts/whitelist_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "contacts/user_error.h"
#include "support/run_as_nobody.h"
#include "support/temp_dir.h"

namespace {

using testing_support::slurp;
using testing_support::TempDir;

class WhitelistRunTest : public testing::Test {
protected:
    // Empties neither the log nor the collection, so a second call in one test builds on what the
    // first one left.
    void Run(const std::string& folder, const std::string& target) {
        contacts::RunWhitelist(folder, target, whitelist_,
                               [this](std::string_view line) { log_.emplace_back(line); });
    }

    TempDir dir_;
    // Has to stand before whitelist_: members are initialised in the order of declaration, and the
    // collection is built from this one.
    contacts::ListOrder order_{"de_DE"};
    contacts::WhitelistCollection whitelist_{order_};
    std::vector<std::string> log_;
};

TEST_F(WhitelistRunTest, LogsEachListThenAnEmptyLineAndTheTarget) {
    const std::string folder = dir_.mkdir("kontakte");
    dir_.write("kontakte/a.kontakt", "Info@Example.COM\r\nhans@b\xC3\xBCro.de\r\n");
    // The line without an @ and the empty line give no entry; the last line counts although no
    // line break follows it.
    dir_.write("kontakte/b.kontakt", "*@Example.com\nno address\n\nX@zeta.org");
    dir_.write("kontakte/c.kontakt", "anna@Alpha.de\r\n");
    const std::string target = dir_ / "twexlist.txt";
    Run(folder, target);

    // Cuts off the empty line and the target message. The paths are sorted because the test does
    // not depend on the order in which the folder yields its files.
    std::vector<std::string> logged(log_.begin(), log_.end() - 2);
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::string>{folder + "/a.kontakt", folder + "/b.kontakt",
                                                folder + "/c.kontakt"}));
    EXPECT_EQ(log_[3], "");
    EXPECT_EQ(log_[4], "Datei " + target + " erstellt");
    EXPECT_EQ(slurp(target), "*@alpha.de\r\n*@b\xC3\xBCro.de\r\n*@example.com\r\n*@zeta.org\r\n");
}

TEST_F(WhitelistRunTest, NoContactListsWritesAnEmptyWhitelist) {
    const std::string target = dir_ / "twexlist.txt";
    // Old content has to go even when there is nothing to write in its place.
    dir_.write("twexlist.txt", "*@stale.de\r\n");
    Run(dir_.mkdir("empty"), target);
    EXPECT_EQ(slurp(target), "");
    EXPECT_EQ(log_, (std::vector<std::string>{"", "Datei " + target + " erstellt"}));
}

TEST_F(WhitelistRunTest, CollectionIsNotEmptiedBetweenRuns) {
    const std::string folder = dir_.mkdir("kontakte");
    dir_.write("kontakte/a.kontakt", "gone@removed.de\r\nstays@kept.de\r\n");
    const std::string target = dir_ / "twexlist.txt";
    Run(folder, target);
    // The list no longer names removed.de, but the entry of the first run is still in the
    // collection and so is written again.
    dir_.write("kontakte/a.kontakt", "stays@kept.de\r\n");
    Run(folder, target);
    EXPECT_EQ(slurp(target), "*@kept.de\r\n*@removed.de\r\n");
}

TEST_F(WhitelistRunTest, ProgramFolderAsContactFolderLogsADoubledSeparator) {
    const std::string programFolder = dir_.path() + "/";
    dir_.write("a.kontakt", "x@y.de");
    dir_.mkdir("old.kontakt");
    Run(programFolder, dir_ / "out.txt");
    EXPECT_EQ(log_.front(), dir_.path() + "//a.kontakt");
    // One list, the empty line and the target message: the folder old.kontakt is not taken for a
    // list.
    EXPECT_EQ(log_.size(), 3u);
}

TEST_F(WhitelistRunTest, UnreadableListStopsTheRunAndKeepsWhatWasCollected) {
    const std::string folder = dir_.mkdir("kontakte");
    const std::string locked = dir_.write("kontakte/locked.kontakt", "a@locked.de");
    ::chmod(locked.c_str(), 0);
    ::chmod(dir_.path().c_str(), 0755);
    const std::string target = dir_.write("twexlist.txt", "old");
    try {
        // File modes do not stop root, so the run needs another user for the open to fail.
        const testing_support::RunAsNobody nobody;
        Run(folder, target);
        FAIL() << "the run went on";
    } catch (const contacts::UserError& error) {
        EXPECT_EQ(std::string(error.what()), "Datei " + locked + " kann nicht geöffnet werden");
    }
    EXPECT_EQ(slurp(target), "old");
    EXPECT_TRUE(log_.empty());
}

TEST_F(WhitelistRunTest, TwoListsWithTheSameDomainGiveOneEntry) {
    const std::string folder = dir_.mkdir("kontakte");
    // Two spellings here and a third in the other list fold to the same lowercase entry.
    dir_.write("kontakte/a.kontakt", "one@Same.de\r\n*@same.de\r\n");
    dir_.write("kontakte/b.kontakt", "two@same.DE\r\n");
    const std::string target = dir_ / "twexlist.txt";
    Run(folder, target);
    EXPECT_EQ(slurp(target), "*@same.de\r\n");
    EXPECT_EQ(whitelist_.size(), 1u);
}

}  // namespace

namespace {

TEST(CollectContactFileTest, MissingListFailsBeforeAnythingIsLogged) {
    TempDir dir;
    contacts::ListOrder order("de_DE");
    contacts::WhitelistCollection whitelist(order);
    std::vector<std::string> log;
    const std::string path = dir / "gone.kontakt";
    try {
        contacts::CollectContactFile(path, whitelist,
                                     [&log](std::string_view line) { log.emplace_back(line); });
        FAIL() << "no error";
    } catch (const contacts::UserError& error) {
        EXPECT_EQ(std::string(error.what()), "Datei " + path + " kann nicht geöffnet werden");
    }
    // The path may be logged only after the list was opened.
    EXPECT_TRUE(log.empty());
}

}  // namespace
