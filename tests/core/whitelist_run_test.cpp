/*
 * Runs core::RunWhitelist on real contact lists in a temporary directory and checks the returned
 * result, the logged paths and the bytes of the target file. Tests built on the WhitelistRunTest
 * fixture share its directory, sort order and log, and send their requests through Run, which
 * hooks in the log. The guard and failure cases are tables; the failure cases call
 * core::RunWhitelist directly with a directory of their own. The usual order is to write the
 * lists, put an old whitelist in place where one is needed, fill the request, run, then read the
 * target back. A refused, check-only, failed or cancelled run has to leave that target as it was.
 */
#include "core/whitelist/whitelist_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/user_error.h"
#include "support/case_name.h"
#include "support/run_as_nobody.h"
#include "support/temp_dir.h"

namespace {

using testing_support::slurp;
using testing_support::TempDir;

// googletest builds a fresh fixture for each test, so the directory and the log never carry over
// from one test to the next. Within one test the log keeps growing from run to run.
class WhitelistRunTest : public testing::Test {
protected:
    // Takes the request by value, so hooking in the log leaves the caller's copy alone; a log
    // callback the caller had set is replaced. Each line is copied into a std::string, because a
    // string_view may not outlive the call that hands it over.
    core::WhitelistRunResult Run(core::WhitelistRunRequest request) {
        request.log = [this](std::string_view line) { log_.emplace_back(line); };
        return core::RunWhitelist(request, order_);
    }
    // The short form leaves the other request fields at their defaults. The guard is on by
    // default, so a test that replaces a whitelist through this form must not lose too many of its
    // entries.
    core::WhitelistRunResult Run(const std::string& folder, const std::string& target) {
        core::WhitelistRunRequest request;
        request.contactFolder = folder;
        request.target = target;
        return Run(request);
    }
    // Tells a file that was left alone from one replaced by a new file with the same bytes, which
    // comparing the contents could not show.
    static ino_t Inode(const std::string& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_ino;
    }

    TempDir dir_;
    // The collation locale decides the order of the lines in the written file, so the expected
    // bytes in these tests depend on it.
    core::ListOrder order_{"de_DE"};
    std::vector<std::string> log_;
};

// Five lines hold an "@", and two of them give the same domain once lowercased, so four entries
// remain. The line without an address and the empty line add nothing, and the last line of the
// second list counts although no line break ends it.
TEST_F(WhitelistRunTest, LogsEachListAndWritesItsEntries) {
    const std::string folder = dir_.mkdir("kontakte");
    dir_.write("kontakte/a.kontakt", "Info@Example.COM\r\nhans@b\xC3\xBCro.de\r\n");
    dir_.write("kontakte/b.kontakt", "*@Example.com\nno address\n\nX@zeta.org");
    dir_.write("kontakte/c.kontakt", "anna@Alpha.de\r\n");
    // A directory whose name ends like a list must be passed over, neither logged nor opened as a
    // file.
    dir_.mkdir("kontakte/old.kontakt");
    const std::string target = dir_ / "twexlist.txt";
    const core::WhitelistRunResult result = Run(folder, target);

    EXPECT_EQ(result.outcome, core::WhitelistOutcome::Written);
    // Compared before sorting, since the log has to match listsRead in order too. The sort that
    // follows frees the second check from the order in which the folder happens to give its files.
    EXPECT_EQ(log_, result.listsRead);
    std::sort(log_.begin(), log_.end());
    EXPECT_EQ(log_, (std::vector<std::string>{folder + "/a.kontakt", folder + "/b.kontakt",
                                              folder + "/c.kontakt"}));
    EXPECT_EQ(result.entries, 4u);
    EXPECT_EQ(slurp(target), "*@alpha.de\r\n*@b\xC3\xBCro.de\r\n*@example.com\r\n*@zeta.org\r\n");
}

// The second run must drop the entry that is no longer in the list. The two kept domains hold the
// loss to one entry of three, which the guard lets pass; with the changed line alone the loss
// would be total and the old file would stay.
TEST_F(WhitelistRunTest, EachRunStartsFromAnEmptyCollection) {
    const std::string folder = dir_.mkdir("kontakte");
    dir_.write("kontakte/a.kontakt", "x@Removed.de\r\nstays@kept.de\r\nthird@kept.org\r\n");
    const std::string target = dir_ / "twexlist.txt";
    Run(folder, target);
    dir_.write("kontakte/a.kontakt", "x@corrected.de\r\nstays@kept.de\r\nthird@kept.org\r\n");
    Run(folder, target);
    EXPECT_EQ(slurp(target), "*@corrected.de\r\n*@kept.de\r\n*@kept.org\r\n");
}

// The list gives exactly the bytes already in the target, so the run must not write at all. The
// inode shows that the file was not even swapped for an equal one.
TEST_F(WhitelistRunTest, UnchangedWhitelistIsLeftAlone) {
    const std::string folder = dir_.mkdir("kontakte");
    dir_.write("kontakte/a.kontakt", "x@a.de\r\n");
    const std::string target = dir_.write("twexlist.txt", "*@a.de\r\n");
    const ino_t before = Inode(target);
    EXPECT_EQ(Run(folder, target).outcome, core::WhitelistOutcome::Unchanged);
    EXPECT_EQ(Inode(target), before);
}

// The folder is passed with its trailing slash and the run adds a separator of its own, so the
// logged path holds two. The path is expected as it was put together, not normalised.
TEST_F(WhitelistRunTest, ProgramFolderAsContactFolderLogsADoubledSeparator) {
    dir_.write("a.kontakt", "x@y.de");
    Run(dir_.path() + "/", dir_ / "out.txt");
    EXPECT_EQ(log_, std::vector<std::string>{dir_.path() + "//a.kontakt"});
}

// What the guard does with an existing whitelist of four entries.
struct GuardCase {
    const char* name;
    std::string lists;           // the one contact list
    std::optional<bool> answer;  // the question's answer; unset: nobody to ask
    bool guarded;
    core::WhitelistOutcome outcome;
    // Compared in the test only for rows with an answer; in the other rows no question is asked
    // that could deliver them.
    std::size_t newCount, removed;  // as the question gets them
};

// WithParamInterface adds just the parameter. TestWithParam would bring in testing::Test a second
// time, next to the one that WhitelistRunTest already has.
class WhitelistGuardRunTest : public WhitelistRunTest,
                              public testing::WithParamInterface<GuardCase> {};

TEST_P(WhitelistGuardRunTest, KeepsOrReplacesTheFile) {
    const GuardCase& guard = GetParam();
    const std::string folder = dir_.mkdir("kontakte");
    dir_.write("kontakte/a.kontakt", guard.lists);
    // Four entries make the shares easy to read: one removed entry is a quarter of the file. The 4
    // in the comparison below is this count.
    const std::string old = "*@a.de\r\n*@b.de\r\n*@c.de\r\n*@d.de\r\n";
    const std::string target = dir_.write("twexlist.txt", old);
    core::WhitelistRunRequest request;
    request.contactFolder = folder;
    request.target = target;
    request.guarded = guard.guarded;
    // Stays empty unless the question is put, so the comparison after the run also proves that the
    // run asked.
    std::vector<std::size_t> asked;
    // Without an answer confirmLoss stays unset, which stands for a run with nobody to ask. The
    // guard then has to decide alone, and refuses a loss that is too large.
    if (guard.answer) {
        request.confirmLoss = [&](const core::WhitelistChange& change) {
            asked = {change.newCount, change.existingCount, change.removed.size()};
            return *guard.answer;
        };
    }
    const core::WhitelistRunResult result = Run(request);
    EXPECT_EQ(result.outcome, guard.outcome);
    if (guard.answer) {
        EXPECT_EQ(asked, (std::vector<std::size_t>{guard.newCount, 4, guard.removed}));
    }
    // Each row that writes gives a file different from the old one, so a plain inequality is
    // enough here; the exact bytes are checked in other tests.
    if (guard.outcome == core::WhitelistOutcome::Refused) {
        EXPECT_EQ(slurp(target), old);
    } else {
        EXPECT_NE(slurp(target), old);
    }
}

// The rows fix the default limit from both sides. Lists giving a, b and e remove c and d, two of
// four, and 50 percent passes unasked; a list giving a alone removes three of four, and 75 percent
// brings the question. The row with half lost also adds an entry, so its count falls by one
// although two entries go.
INSTANTIATE_TEST_SUITE_P(
    Losses, WhitelistGuardRunTest,
    testing::Values(GuardCase{"empty_result_refused_unasked", "", std::nullopt, true,
                              core::WhitelistOutcome::Refused, 0, 4},
                    GuardCase{"empty_result_answered_no", "", false, true,
                              core::WhitelistOutcome::Refused, 0, 4},
                    GuardCase{"empty_result_answered_yes", "", true, true,
                              core::WhitelistOutcome::Written, 0, 4},
                    GuardCase{"three_of_four_lost_answered_no", "x@a.de\r\n", false, true,
                              core::WhitelistOutcome::Refused, 1, 3},
                    GuardCase{"half_lost_is_allowed", "x@a.de\r\nx@b.de\r\nx@e.de\r\n",
                              std::nullopt, true, core::WhitelistOutcome::Written, 3, 2},
                    GuardCase{"unguarded_writes_the_loss", "", std::nullopt, false,
                              core::WhitelistOutcome::Written, 0, 4}),
    testing_support::CaseName());

// The list keeps one of three entries, so two thirds would go, which is past the default limit.
// The outcome is still Checked, not Refused: the verdict comes in wouldBeRefused, and the file
// stays untouched.
TEST_F(WhitelistRunTest, CheckOnlyTellsWhetherTheGuardWouldRefuse) {
    const std::string folder = dir_.mkdir("kontakte");
    dir_.write("kontakte/a.kontakt", "x@a.de\r\n");
    const std::string target = dir_.write("twexlist.txt", "*@a.de\r\n*@b.de\r\n*@c.de\r\n");
    core::WhitelistRunRequest request;
    request.contactFolder = folder;
    request.target = target;
    request.checkOnly = true;
    const core::WhitelistRunResult result = Run(request);
    EXPECT_EQ(result.outcome, core::WhitelistOutcome::Checked);
    EXPECT_TRUE(result.wouldChange);
    EXPECT_TRUE(result.wouldBeRefused);
    // ASSERT rather than EXPECT, since the lines below dereference the optional.
    ASSERT_TRUE(result.change);
    EXPECT_EQ(result.change->removed.size(), 2u);
    // Removed entries keep the order of the existing file, so the first one missing there comes
    // first.
    EXPECT_EQ(result.change->removed.front(), "*@b.de");
    EXPECT_EQ(slurp(target), "*@a.de\r\n*@b.de\r\n*@c.de\r\n");
}

// Line numbers count from 1: the first line is a good address, the second has none, and the third
// has a doubled "@". The result counts the same findings that the callback receives.
TEST_F(WhitelistRunTest, FindingsComeFromTheSameReading) {
    const std::string folder = dir_.mkdir("kontakte");
    const std::string list =
        dir_.write("kontakte/a.kontakt", "x@a.de\r\nkeine Adresse\r\n*@@b.de\r\n");
    core::WhitelistRunRequest request;
    request.contactFolder = folder;
    request.target = dir_ / "twexlist.txt";
    std::vector<std::pair<std::string, std::size_t>> findings;
    request.onFinding = [&](const core::LintFinding& finding) {
        findings.emplace_back(finding.path, finding.line);
    };
    const core::WhitelistRunResult result = Run(request);
    EXPECT_EQ(result.findings, 2u);
    EXPECT_EQ(findings, (std::vector<std::pair<std::string, std::size_t>>{{list, 2}, {list, 3}}));
}

// The run hands its lines to the linter's thread in batches of a few hundred KB; lists well past
// that, with findings on both sides of every batch's end and variants across lists, must give
// what the plain linter gives.
TEST_F(WhitelistRunTest, FindingsPastTheLintBatchesAreThePlainLintersFindings) {
    const std::string folder = dir_.mkdir("kontakte");
    for (const char* name : {"a", "b"}) {
        std::string list;
        // Most lines take about 27 bytes, so 40000 of them make roughly one megabyte per list,
        // several batches' worth.
        for (int i = 0; i < 40000; ++i) {
            // The first divisor that fits wins, so i = 0 gives a line without an address. The next
            // two branches spell the same domain with its umlaut in UTF-8 and in Latin-1; as both
            // lists contain both spellings, the variants also cross from list to list.
            list += i % 997 == 0    ? "keine Adresse " + std::to_string(i)
                    : i % 1499 == 0 ? std::string("x@M\xC3\xBCller.de")
                    : i % 1501 == 0 ? std::string("x@m\xFCller.de")
                    : i % 2003 == 0 ? "*@@" + std::to_string(i) + ".de"
                    // the rules of the filter formats, also while the run formats them
                    : i % 2503 == 0 ? std::string("*@co.uk")
                    : i % 2707 == 0 ? std::string("*@gmail.com")
                    : i % 3001 == 0 ? "info" + std::to_string(i) + "@web.de"
                                    : "user" + std::to_string(i) + "@domain" + name + ".example";
            list += "\r\n";
        }
        dir_.write(std::string("kontakte/") + name + ".kontakt", list);
    }
    using Seen = std::tuple<std::string, std::size_t, std::string, std::string, std::string>;
    // Copies a finding's fields into a tuple, so that both sides can be compared after the
    // findings are gone. The returned callback refers to the vector it was given, which must
    // outlive it.
    const auto collect = [](std::vector<Seen>& seen) {
        return [&seen](const core::LintFinding& finding) {
            seen.emplace_back(finding.path, finding.line, finding.kind, finding.message,
                              finding.text);
        };
    };
    std::vector<Seen> fromRun;
    core::WhitelistRunRequest request;
    request.contactFolder = folder;
    request.target = dir_ / "twexlist.txt";
    request.format = core::WhitelistFormat::Postfix;
    request.onFinding = collect(fromRun);
    const core::WhitelistRunResult result = Run(request);
    // Counts the rejected entries with one reason. The two patterns checked below occur many times
    // in both lists, yet entries are collected once each, so each reason must come up exactly
    // once.
    const auto leftOut = [&result](core::LeftOut reason) {
        return std::count_if(
            result.rejected.begin(), result.rejected.end(),
            [reason](const core::RejectedEntry& entry) { return entry.reason == reason; });
    };
    EXPECT_EQ(leftOut(core::LeftOut::PublicSuffix), 1);
    EXPECT_EQ(leftOut(core::LeftOut::ProviderWithoutAddress), 1);
    std::vector<Seen> plain;
    // The plain linter gets the lists in the order the run read them. The final comparison goes
    // element by element, so another order would make it fail even with the same findings.
    const std::size_t count = core::LintContactLists(result.listsRead, collect(plain));
    EXPECT_EQ(count, plain.size());
    EXPECT_EQ(result.findings, plain.size());
    // Keeps the comparison from passing on two empty vectors. The lines without an address (41 in
    // each list) and those with a doubled "@" (19 in each) already make 120 findings.
    EXPECT_GT(plain.size(), 100u);  // the variants of both lists are one of them
    EXPECT_EQ(fromRun, plain);
}

// One contact at a provider of millions does not exempt all its senders in twexlist.txt; a
// line "*@domain" of its own, in any list, does.
TEST_F(WhitelistRunTest, TwexlistLeavesOutProviderEntriesThatOnlyAddressesGive) {
    struct Case {
        const char* name;
        std::string first;
        std::string second;
        // The exact bytes of the target; the number of lines in it is also the expected entry
        // count.
        std::string written;
        std::vector<std::string> leftOutLines;  // "list:line: text"
    };
    // A provider's entry depends on all lists together: an address in the first list is not
    // enough, but a pattern in the second keeps the entry, whatever its case. When the entry is
    // left out, each line that gave it is named with its full text, including what stands before
    // the address.
    const Case cases[] = {
        {"address only",
         "anna@GMX.de\r\nx@firma.de\r\n",
         "",
         "*@firma.de\r\n",
         {"a:1: anna@GMX.de"}},
        {"every address line is named",
         "anna@gmx.de\r\n# privat: juergen@web.de\r\n",
         "bob@gmx.de\r\n",
         "",
         {"a:1: anna@gmx.de", "a:2: # privat: juergen@web.de", "b:1: bob@gmx.de"}},
        {"pattern in another list keeps it", "anna@gmx.de\r\n", "*@GMX.de\r\n", "*@gmx.de\r\n", {}},
        {"pattern alone", "*@web.de\r\n", "", "*@web.de\r\n", {}},
        {"subdomain of a provider is no provider",
         "x@mail.web.de\r\n",
         "",
         "*@mail.web.de\r\n",
         {}},
        {"provider under every public suffix",
         "max@hotmail.co.uk\r\n",
         "",
         "",
         {"a:1: max@hotmail.co.uk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory for each case, so that no list or target of the case before is left to be
        // read or compared.
        TempDir dir;
        const std::string folder = dir.mkdir("kontakte");
        dir.write("kontakte/a.kontakt", c.first);
        dir.write("kontakte/b.kontakt", c.second);
        core::WhitelistRunRequest request;
        request.contactFolder = folder;
        request.target = dir / "twexlist.txt";
        // Some cases expect an empty whitelist; with the guard off, nothing can refuse to write
        // it.
        request.guarded = false;
        const core::WhitelistRunResult result = Run(request);
        EXPECT_EQ(slurp(request.target), c.written);
        std::vector<std::string> leftOut;
        for (const core::RejectedEntry& rejected : result.rejected) {
            // Both checks stop the test at once, since the next statement dereferences origin.
            ASSERT_EQ(rejected.reason, core::LeftOut::ProviderAddressOnly);
            ASSERT_TRUE(rejected.origin);
            leftOut.push_back(rejected.origin->path.substr(folder.size() + 1, 1) + ':' +
                              std::to_string(rejected.origin->line) + ": " + rejected.origin->text);
        }
        // Sorted because the lists may be read in either order, while the expected lines stand in
        // sorted order.
        std::sort(leftOut.begin(), leftOut.end());
        EXPECT_EQ(leftOut, c.leftOutLines);
        // Each entry is written with one line feed, so counting them gives the number of entries.
        EXPECT_EQ(result.entries,
                  static_cast<std::size_t>(std::count(c.written.begin(), c.written.end(), '\n')));
    }
}

// The guard sees the provider's entry go like any other entry.
TEST_F(WhitelistRunTest, TheGuardCountsALeftOutProviderEntry) {
    const std::string folder = dir_.mkdir("kontakte");
    dir_.write("kontakte/a.kontakt", "anna@gmx.de\r\nx@firma.de\r\n");
    const std::string target = dir_.write("twexlist.txt", "*@firma.de\r\n*@gmx.de\r\n");
    core::WhitelistRunRequest request;
    request.contactFolder = folder;
    request.target = target;
    // One of two entries goes, a loss of 50 percent, which the default limit would allow. Lowering
    // it to 10 makes the refusal show that the left-out entry was counted as lost.
    request.maxLossPercent = 10;
    const core::WhitelistRunResult result = Run(request);
    EXPECT_EQ(result.outcome, core::WhitelistOutcome::Refused);
    ASSERT_TRUE(result.change);
    EXPECT_EQ(result.change->removed.size(), 1u);
    EXPECT_EQ(slurp(target), "*@firma.de\r\n*@gmx.de\r\n");
}

// Errors that end a run before anything is written.
struct FailureCase {
    const char* name;
    std::string (*prepare)(TempDir& dir);  // gives the contact folder
    const char* message;                   // %s: the path that was asked for
};

// Names a folder without creating it.
std::string MissingFolder(TempDir& dir) { return dir / "weg"; }
// A good list stands beside the broken link, so the run must give up as a whole and not write a
// whitelist from the lists it can read.
std::string DanglingLink(TempDir& dir) {
    const std::string folder = dir.mkdir("kontakte");
    dir.write("kontakte/a.kontakt", "x@a.de\r\n");
    EXPECT_EQ(::symlink("fehlt", (folder + "/b.kontakt").c_str()), 0);
    return folder;
}
// The link's relative target is looked up in the link's own folder, so it points to itself and
// opening it fails for as long as links are followed.
std::string LoopingLink(TempDir& dir) {
    const std::string folder = dir.mkdir("kontakte");
    EXPECT_EQ(::symlink("b.kontakt", (folder + "/b.kontakt").c_str()), 0);
    return folder;
}

class WhitelistRunFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(WhitelistRunFailureTest, WritesNothing) {
    TempDir dir;
    const std::string folder = GetParam().prepare(dir);
    const std::string target = dir.write("twexlist.txt", "*@old.de\r\n");
    core::ListOrder order("de_DE");
    core::WhitelistRunRequest request;
    request.contactFolder = folder;
    request.target = target;
    request.onFinding = [](const core::LintFinding&) {};  // a linter left half-way
    try {
        core::RunWhitelist(request, order);
        // Records the failure without leaving the test, so the check that the target is unchanged
        // still runs.
        ADD_FAILURE() << "the run went on";
    } catch (const core::UserError& error) {
        // The missing folder is reported by its own path, while both link cases put their broken
        // list at b.kontakt. A new case has to fit one of these two.
        const std::string path =
            std::string(GetParam().name) == "missing_folder" ? folder : folder + "/b.kontakt";
        EXPECT_EQ(std::string(error.what()), core::FormatMessage(GetParam().message, path));
    }
    EXPECT_EQ(slurp(target), "*@old.de\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WhitelistRunFailureTest,
    testing::Values(
        FailureCase{"missing_folder", MissingFolder,
                    "Verzeichnis %s kann nicht gelesen werden: Datei oder Verzeichnis nicht "
                    "gefunden"},
        FailureCase{"dangling_symlink_list", DanglingLink, "Datei %s kann nicht geöffnet werden"},
        FailureCase{"looping_symlink_list", LoopingLink, "Datei %s kann nicht geöffnet werden"}),
    testing_support::CaseName());

// The error must come before the list is logged: a path in the log means that the list could be
// opened.
TEST_F(WhitelistRunTest, UnreadableListStopsTheRunBeforeItIsLogged) {
    const std::string folder = dir_.mkdir("kontakte");
    const std::string locked = dir_.write("kontakte/locked.kontakt", "a@locked.de");
    ::chmod(locked.c_str(), 0);
    ::chmod(dir_.path().c_str(), 0755);
    const std::string target = dir_.write("twexlist.txt", "old");
    try {
        // File mode 0 does not hold back root, so the run takes place within this object's
        // lifetime. An exception leaving the block destroys it before the handler and the checks
        // below run.
        const testing_support::RunAsNobody nobody;
        Run(folder, target);
        FAIL() << "the run went on";
    } catch (const core::UserError& error) {
        EXPECT_EQ(std::string(error.what()), "Datei " + locked + " kann nicht geöffnet werden");
    }
    EXPECT_EQ(slurp(target), "old");
    EXPECT_TRUE(log_.empty());
}

// Writing here would replace the user's addresses with the patterns derived from them, so the run
// must throw and leave the list's bytes alone.
TEST_F(WhitelistRunTest, AContactListAsTargetIsRefused) {
    const std::string folder = dir_.mkdir("kontakte");
    const std::string list = dir_.write("kontakte/a.kontakt", "x@a.de\r\n");
    EXPECT_THROW(Run(folder, list), core::TargetIsContactList);
    EXPECT_EQ(slurp(list), "x@a.de\r\n");
}

// A reader's shared lock on the whitelist (its own open file, as another program's would be).
core::FileDescriptor HoldSharedLock(const std::string& path) {
    // flock ties the lock to this open file, not to the process, so it also blocks an exclusive
    // lock that the run takes through its own open of the same path. The caller must keep the
    // returned descriptor, as the lock lasts only while it is open.
    core::FileDescriptor reader(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(::flock(reader.get(), LOCK_SH), 0);
    return reader;
}

// The new list drops one of two entries: a real change, so there is something to write, and small
// enough for the guard to let it through to the locked file.
TEST_F(WhitelistRunTest, AWaitForTheLockIsToldAndEndsWhenCancelled) {
    const std::string folder = dir_.mkdir("kontakte");
    dir_.write("kontakte/a.kontakt", "x@new.de\r\n");
    const std::string target = dir_.write("twexlist.txt", "*@new.de\r\n*@old.de\r\n");
    const core::FileDescriptor reader = HoldSharedLock(target);
    std::vector<std::string> told;
    // Starts as false, so that the run gets as far as the lock; the wait callback then sets it,
    // and the run has to notice this while waiting. One path in told means the wait was announced
    // once, not at each attempt.
    bool cancel = false;
    core::WhitelistRunRequest request;
    request.contactFolder = folder;
    request.target = target;
    request.onLockWait = [&](const std::string& path) {
        told.push_back(path);
        cancel = true;  // as the window's "Abbrechen" would
    };
    request.cancelled = [&] { return cancel; };
    try {
        Run(request);
        ADD_FAILURE() << "the run went on";
    } catch (const core::WhitelistRunCancelled& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Warten auf die gesperrte Datei " + target + " abgebrochen");
    }
    EXPECT_EQ(told, std::vector<std::string>{target});
    EXPECT_EQ(slurp(target), "*@new.de\r\n*@old.de\r\n");
}

TEST_F(WhitelistRunTest, AWaitForTheLockEndsAfterItsLimitNamingTheFile) {
    const std::string folder = dir_.mkdir("kontakte");
    dir_.write("kontakte/a.kontakt", "x@new.de\r\n");
    const std::string target = dir_.write("twexlist.txt", "*@new.de\r\n*@old.de\r\n");
    const core::FileDescriptor reader = HoldSharedLock(target);
    core::WhitelistRunRequest request;
    request.contactFolder = folder;
    request.target = target;
    // Short enough to keep the test quick. No cancelled callback is set, so the limit alone can
    // end the wait.
    request.lockWaitLimit = std::chrono::milliseconds(100);
    try {
        Run(request);
        ADD_FAILURE() << "the run went on";
    } catch (const core::WhitelistRunCancelled&) {
        // This handler stands before the one for UserError, so a cancellation cannot pass for the
        // error of an expired limit.
        ADD_FAILURE() << "nobody cancelled";
    } catch (const core::UserError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Datei " + target + " ist weiterhin gesperrt; Schreiben aufgegeben");
    }
    EXPECT_EQ(slurp(target), "*@new.de\r\n*@old.de\r\n");
}

// The callback says yes from the start, so the run has to ask it before the first list is logged.
// The target did not exist before and must not be created either.
TEST_F(WhitelistRunTest, ACancelledRunReadsNoFurtherListAndWritesNothing) {
    const std::string folder = dir_.mkdir("kontakte");
    dir_.write("kontakte/a.kontakt", "x@new.de\r\n");
    const std::string target = dir_ / "twexlist.txt";
    core::WhitelistRunRequest request;
    request.contactFolder = folder;
    request.target = target;
    request.cancelled = [] { return true; };
    EXPECT_THROW(Run(request), core::WhitelistRunCancelled);
    EXPECT_TRUE(log_.empty());
    EXPECT_FALSE(std::filesystem::exists(target));
}

// A given path is returned as it is, though nothing exists there. Without one, the answer depends
// on the transfer folder: nothing before it is created, the file inside it afterwards.
// programFolder carries its trailing slash, as the expected path is joined without another.
TEST(WhitelistTargetTest, GivenElseTransferElseNothing) {
    TempDir dir;
    const std::string programFolder = dir.path() + "/";
    EXPECT_EQ(core::WhitelistTarget(std::nullopt, programFolder), std::nullopt);
    EXPECT_EQ(core::WhitelistTarget("/x/y.txt", programFolder), "/x/y.txt");
    dir.mkdir("transfer");
    EXPECT_EQ(core::WhitelistTarget(std::nullopt, programFolder),
              programFolder + "transfer/twexlist.txt");
}

}  // namespace
