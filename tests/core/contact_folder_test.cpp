/*
 * Checks where the program looks for its contact lists and which files there count as lists. The
 * place of the executable and the environment give a program folder and its kind; from these
 * follows the default contact folder, which is created only for the user data kind. The paths are
 * built by joining strings, so the separator at the end of a program folder matters. A folder that
 * cannot be used ends in a UserError with the reason.
 */
#include "core/lists/contact_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/user_error.h"
#include "support/run_as_nobody.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

// A folder yields its files in no fixed order. The sort goes by bytes, so a dot comes before
// capitals and capitals before small letters.
std::vector<std::string> SortedNames(const std::string& folder) {
    auto names = core::ListContactFiles(folder);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ContactFolderTest, KontakteBesideTheProgramIsTheInitialFolder) {
    TempDir dir;
    const std::string programFolder = dir.path() + "/";
    EXPECT_EQ(core::InitialContactFolder(programFolder), programFolder);
    // A plain file of that name does not count, so the program folder itself remains the answer.
    dir.write("kontakte", "a file, not a folder");
    EXPECT_EQ(core::InitialContactFolder(programFolder), programFolder);
    // The name has to be free before a folder can take it.
    std::filesystem::remove(dir / "kontakte");
    dir.mkdir("kontakte");
    EXPECT_EQ(core::InitialContactFolder(programFolder), dir / "kontakte");
}

TEST(ContactFolderTest, TransferTargetNeedsTheTransferFolder) {
    TempDir dir;
    const std::string programFolder = dir.path() + "/";
    EXPECT_EQ(core::TransferTarget(programFolder), std::nullopt);
    dir.mkdir("transfer");
    // Only the folder has to exist; the file in it is named although nothing has written it yet.
    EXPECT_EQ(core::TransferTarget(programFolder), dir / "transfer/twexlist.txt");
}

TEST(ContactFolderTest, ProgramFolderEndsInASeparator) {
    const std::string folder = core::ExecutableFolder();
    // ASSERT rather than EXPECT, because back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(ListContactFilesTest, FindsContactListsOnly) {
    TempDir dir;
    dir.write("a.kontakt", "");
    // A leading dot does not hide a list.
    dir.write(".hidden.kontakt", "");
    // The extension counts in any case.
    dir.write("Kunden.KONTAKT", "");
    dir.write("notes.txt", "");
    // Only the last extension decides, and here that is .bak.
    dir.write("a.kontakt.bak", "");
    // A folder with the right ending is neither listed nor entered, so inner.kontakt stays out as
    // well.
    dir.mkdir("old.kontakt");
    dir.write("old.kontakt/inner.kontakt", "");
    // A link to a regular file counts and is listed under its own name.
    std::filesystem::create_symlink("a.kontakt", dir / "link.kontakt");
    const std::string fifo = dir / "pipe.kontakt";
    // A FIFO has a fitting name but is no regular file, and opening it for reading would block
    // until a writer came.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(SortedNames(dir.path()),
              (std::vector<std::string>{".hidden.kontakt", "Kunden.KONTAKT", "a.kontakt",
                                        "link.kontakt"}));
}

TEST(ListContactFilesTest, MissingOrEmptyFolderGivesNothing) {
    TempDir dir;
    EXPECT_TRUE(core::ListContactFiles(dir.path()).empty());
    // A missing folder is no error here; it looks the same as an empty one.
    EXPECT_TRUE(core::ListContactFiles(dir / "missing").empty());
}

TEST(ContactListPathTest, SeparatorIsAddedUnconditionally) {
    EXPECT_EQ(core::ContactListPath("/p/kontakte", "a.kontakt"), "/p/kontakte/a.kontakt");
    // A folder that already ends in a separator gets a second one, which the system reads as one.
    // An empty folder name gives a path at the root.
    EXPECT_EQ(core::ContactListPath("/p/", "a.kontakt"), "/p//a.kontakt");
    EXPECT_EQ(core::ContactListPath("", "a.kontakt"), "/a.kontakt");
}

}  // namespace

namespace {

TEST(ContactFolderTest, ProgramFolderOfPortableAndInstalledCopies) {
    using core::ProgramFolderKind;
    TempDir dir;
    const std::string portable = dir.mkdir("portable/bin") + "/";
    const std::string installed = dir.mkdir("usr/bin") + "/";
    // Beside its bin folder the installed copy has share/greylist/examples; the portable copy has
    // nothing of the kind.
    dir.mkdir("usr/share/greylist/examples");
    const std::string home = dir.mkdir("home");
    struct Case {
        const char* name;
        std::string executableFolder;
        // A name that is not in the map stands for a variable that is not set.
        std::map<std::string, std::string> environment;
        std::string programFolder;
        ProgramFolderKind kind;
    };
    // GREYLIST_HOME comes first, for both kinds of copy. Without it a portable copy stays in its
    // own folder, while an installed one takes an absolute XDG_DATA_HOME and otherwise HOME with
    // .local/share. The folder ends in a slash whether the variable did or not: "server" and
    // "server/" both give "server/". With no variable at all the folder is empty but the kind is
    // still UserData.
    const Case cases[] = {
        {"portable copy keeps its own folder",
         portable,
         {{"HOME", home}},
         portable,
         ProgramFolderKind::Portable},
        {"installed copy uses the user's data folder",
         installed,
         {{"HOME", home}},
         home + "/.local/share/greylist/",
         ProgramFolderKind::UserData},
        {"XDG_DATA_HOME wins over HOME",
         installed,
         {{"HOME", home}, {"XDG_DATA_HOME", dir / "xdg"}},
         dir / "xdg/greylist/",
         ProgramFolderKind::UserData},
        {"a relative XDG_DATA_HOME is ignored",
         installed,
         {{"HOME", home}, {"XDG_DATA_HOME", "xdg"}},
         home + "/.local/share/greylist/",
         ProgramFolderKind::UserData},
        {"GREYLIST_HOME wins over everything",
         installed,
         {{"HOME", home}, {"GREYLIST_HOME", dir / "server"}},
         dir / "server/",
         ProgramFolderKind::Configured},
        {"GREYLIST_HOME also for a portable copy",
         portable,
         {{"GREYLIST_HOME", dir / "server/"}},
         dir / "server/",
         ProgramFolderKind::Configured},
        {"installed without any home has no folder",
         installed,
         {},
         "",
         ProgramFolderKind::UserData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers as getenv does, with a null pointer for an unset name. The pointer leads into
        // the map of the case, which outlives the call.
        const auto env = [&c](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        const core::ProgramFolderPlace place = core::ProgramFolderPlaceFor(c.executableFolder, env);
        EXPECT_EQ(place.folder, c.programFolder);
        EXPECT_EQ(place.kind, c.kind);
    }
    // Finding the folder makes nothing.
    EXPECT_FALSE(std::filesystem::exists(home + "/.local"));
    EXPECT_FALSE(std::filesystem::exists(dir / "server"));
}

TEST(ContactFolderTest, DefaultContactFolderOfEachKindOrWhyItCannotBeRead) {
    using core::ProgramFolderKind;
    TempDir dir;
    const std::string home = dir.mkdir("home");
    // Without write permission, no folder can be made below it, which two of the failing cases
    // need.
    const std::string readOnlyHome = dir.mkdir("readonly");
    ::chmod(readOnlyHome.c_str(), 0555);
    dir.mkdir("server/kontakte");
    dir.mkdir("bare");
    struct Case {
        const char* name;
        core::ProgramFolderPlace place;
        std::string contactFolder;  // empty: fails with error
        std::string error;
    };
    const std::string cannotRead = "Verzeichnis ";
    // A configured folder has to exist already, so a misspelt one is an error and is not created.
    // The user data folder may be missing and is then made together with kontakte. Without HOME
    // there is no real path to show, so the message uses the form with ~.
    const Case cases[] = {
        {"configured folder with kontakte",
         {dir / "server/", ProgramFolderKind::Configured},
         dir / "server/kontakte",
         ""},
        {"configured folder without kontakte is itself the contact folder",
         {dir / "bare/", ProgramFolderKind::Configured},
         dir / "bare/",
         ""},
        {"misspelt GREYLIST_HOME",
         {dir / "servr/", ProgramFolderKind::Configured},
         "",
         cannotRead + (dir / "servr/") +
             " kann nicht gelesen werden: Datei oder Verzeichnis nicht gefunden"},
        {"user data folder is made the first time",
         {home + "/.local/share/greylist/", ProgramFolderKind::UserData},
         home + "/.local/share/greylist/kontakte",
         ""},
        {"HOME not set",
         {"", ProgramFolderKind::UserData},
         "",
         "Verzeichnis ~/.local/share/greylist/kontakte kann nicht gelesen werden: HOME ist nicht "
         "gesetzt"},
        {"HOME that does not exist, as a service user's /nonexistent",
         {readOnlyHome + "/nonexistent/.local/share/greylist/", ProgramFolderKind::UserData},
         "",
         cannotRead + readOnlyHome + "/nonexistent/.local/share/greylist/kontakte" +
             " kann nicht gelesen werden: Keine Berechtigung"},
        {"read-only HOME",
         {readOnlyHome + "/.local/share/greylist/", ProgramFolderKind::UserData},
         "",
         cannotRead + readOnlyHome + "/.local/share/greylist/kontakte" +
             " kann nicht gelesen werden: Keine Berechtigung"},
    };
    // The cases that succeed run before the change of user, since one of them has to create
    // folders below home.
    for (const Case& c : cases) {
        if (!c.contactFolder.empty()) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(core::DefaultContactFolder(c.place), c.contactFolder);
        }
    }
    ::chmod(dir.path().c_str(), 0755);
    const testing_support::RunAsNobody nobody;  // root could write the read-only folder
    for (const Case& c : cases) {
        if (c.contactFolder.empty()) {
            SCOPED_TRACE(c.name);
            try {
                core::DefaultContactFolder(c.place);
                // Unlike FAIL, this does not leave the test, so the remaining cases still run.
                ADD_FAILURE() << "no error";
            } catch (const core::UserError& error) {
                EXPECT_EQ(std::string(error.what()), c.error);
            }
        }
    }
    // The failed attempt must not leave the first part of the path behind.
    EXPECT_FALSE(std::filesystem::exists(readOnlyHome + "/nonexistent"));
}

}  // namespace
