#include "contacts/contact_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

std::vector<std::string> SortedNames(const std::string& folder) {
    auto names = contacts::ListContactFiles(folder);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ContactFolderTest, KontakteBesideTheProgramIsTheInitialFolder) {
    TempDir dir;
    const std::string programFolder = dir.path() + "/";
    EXPECT_EQ(contacts::InitialContactFolder(programFolder), programFolder);
    dir.write("kontakte", "a file, not a folder");
    EXPECT_EQ(contacts::InitialContactFolder(programFolder), programFolder);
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
    const std::string folder = contacts::ProgramFolder();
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
    std::filesystem::create_symlink("a.kontakt", dir / "link.kontakt");
    const std::string fifo = dir / "pipe.kontakt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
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
    EXPECT_EQ(contacts::ContactListPath("/p/", "a.kontakt"), "/p//a.kontakt");
    EXPECT_EQ(contacts::ContactListPath("", "a.kontakt"), "/a.kontakt");
}

}  // namespace
