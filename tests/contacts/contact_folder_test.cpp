/*
 * Checks how the program finds its folders and the contact lists in them, using real files in a
 * temporary folder. The program folder is derived from the executable's folder and the
 * environment; the contact folder and the transfer target are then looked up below it. Paths are
 * joined as plain strings, so the tests pass program folders with a trailing slash.
 */
#include "contacts/contact_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

// Sorts the names so that the tests do not depend on the order in which the folder is listed.
std::vector<std::string> SortedNames(const std::string& folder) {
    auto names = contacts::ListContactFiles(folder);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ContactFolderTest, KontakteBesideTheProgramIsTheInitialFolder) {
    TempDir dir;
    const std::string programFolder = dir.path() + "/";
    EXPECT_EQ(contacts::InitialContactFolder(programFolder), programFolder);
    // A plain file of the right name does not count: the program folder itself stays the answer
    // until kontakte is a folder.
    dir.write("kontakte", "a file, not a folder");
    EXPECT_EQ(contacts::InitialContactFolder(programFolder), programFolder);
    // The file has to go first, since a folder cannot be created under a name already taken.
    std::filesystem::remove(dir / "kontakte");
    dir.mkdir("kontakte");
    EXPECT_EQ(contacts::InitialContactFolder(programFolder), dir / "kontakte");
}

TEST(ContactFolderTest, TransferTargetNeedsTheTransferFolder) {
    TempDir dir;
    const std::string programFolder = dir.path() + "/";
    EXPECT_EQ(contacts::TransferTarget(programFolder), std::nullopt);
    dir.mkdir("transfer");
    EXPECT_EQ(contacts::TransferTarget(programFolder), dir / "transfer/twexlist.txt");
}

TEST(ContactFolderTest, ProgramFolderEndsInASeparator) {
    const std::string folder = contacts::ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(ListContactFilesTest, FindsContactListsOnly) {
    TempDir dir;
    dir.write("a.kontakt", "");
    dir.write(".hidden.kontakt", "");
    dir.write("Kunden.KONTAKT", "");
    dir.write("notes.txt", "");
    dir.write("a.kontakt.bak", "");
    dir.mkdir("old.kontakt");
    dir.write("old.kontakt/inner.kontakt", "");
    // The target is relative and resolves from the link's own folder, so the link leads to the
    // regular file a.kontakt and is listed.
    std::filesystem::create_symlink("a.kontakt", dir / "link.kontakt");
    const std::string fifo = dir / "pipe.kontakt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The ending matches in any case and hidden files count, while the folder, the file inside it,
    // the FIFO and a.kontakt.bak do not. The order is by bytes: '.', then 'K', then the small
    // letters.
    EXPECT_EQ(SortedNames(dir.path()),
              (std::vector<std::string>{".hidden.kontakt", "Kunden.KONTAKT", "a.kontakt",
                                        "link.kontakt"}));
}

TEST(ListContactFilesTest, MissingOrEmptyFolderGivesNothing) {
    TempDir dir;
    EXPECT_TRUE(contacts::ListContactFiles(dir.path()).empty());
    EXPECT_TRUE(contacts::ListContactFiles(dir / "missing").empty());
}

TEST(ContactListPathTest, SeparatorIsAddedUnconditionally) {
    EXPECT_EQ(contacts::ContactListPath("/p/kontakte", "a.kontakt"), "/p/kontakte/a.kontakt");
    // A folder that already ends in a slash gets a second one, and an empty folder gives a path at
    // the root.
    EXPECT_EQ(contacts::ContactListPath("/p/", "a.kontakt"), "/p//a.kontakt");
    EXPECT_EQ(contacts::ContactListPath("", "a.kontakt"), "/a.kontakt");
}

}  // namespace

namespace {

// Works through the choice of program folder case by case: GREYLIST_HOME comes first for both
// kinds of copy, then a portable copy stays where it is, and an installed one goes to
// XDG_DATA_HOME, then HOME, then its own folder.
TEST(ContactFolderTest, ProgramFolderOfPortableAndInstalledCopies) {
    TempDir dir;
    const std::string portable = dir.mkdir("portable/bin") + "/";
    const std::string installed = dir.mkdir("usr/bin") + "/";
    // This folder beside usr/bin is what sets the installed copy apart from the portable one in
    // this test.
    dir.mkdir("usr/share/greylist/examples");
    const std::string home = dir.mkdir("home");
    struct Case {
        const char* name;
        std::string executableFolder;
        std::map<std::string, std::string> environment;
        std::string programFolder;
    };
    const Case cases[] = {
        {"portable copy keeps its own folder", portable, {{"HOME", home}}, portable},
        {"installed copy uses the user's data folder",
         installed,
         {{"HOME", home}},
         home + "/.local/share/greylist/"},
        {"XDG_DATA_HOME wins over HOME",
         installed,
         {{"HOME", home}, {"XDG_DATA_HOME", dir / "xdg"}},
         dir / "xdg/greylist/"},
        {"GREYLIST_HOME wins over everything",
         installed,
         {{"HOME", home}, {"GREYLIST_HOME", dir / "server"}},
         dir / "server/"},
        {"GREYLIST_HOME also for a portable copy",
         portable,
         {{"GREYLIST_HOME", dir / "server/"}},
         dir / "server/"},
        {"installed without any home stays beside the program", installed, {}, installed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stands in for getenv, with nullptr for an unset variable, so the real environment has no
        // influence. The pointers stay valid because the map in the case outlives the call.
        const auto env = [&c](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(contacts::ProgramFolderFor(c.executableFolder, env), c.programFolder);
    }
    // Choosing the folder has a side effect: below HOME, kontakte has been created as well. A
    // folder named by GREYLIST_HOME and the portable copy's folder are left untouched.
    EXPECT_TRUE(std::filesystem::is_directory(home + "/.local/share/greylist/kontakte"));
    EXPECT_FALSE(std::filesystem::exists(dir / "server"));
    EXPECT_FALSE(std::filesystem::exists(portable + "kontakte"));
}

}  // namespace
