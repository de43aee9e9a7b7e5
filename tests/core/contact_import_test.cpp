/*
 * Checks the import of a plain domain list as a contact list. The source is read whole, each line
 * becomes a pattern with "*@" in front and CRLF behind, and the result replaces the file of the
 * same base name in the contact folder. Nothing is written unless the source is a readable regular
 * file. Errors carry a short message and, apart from it, the path of the step that failed.
 */
#include "core/lists/contact_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>

#include "core/user_error.h"
#include "support/case_name.h"
#include "support/run_as_nobody.h"
#include "support/temp_dir.h"

namespace {

using namespace std::string_literals;
using testing_support::slurp;
using testing_support::TempDir;

// One conversion: the bytes of the source and the exact bytes the contact list must then have.
struct LineCase {
    const char* name;
    std::string source;
    std::string list;
};

// A line that already starts with "*@" is kept, so a second import does not double the prefix; a
// blank in front of it is enough to lose this. Only LF ends a line: a lone CR is dropped and joins
// its neighbours, so "a.de\rb.de\rc.de\r" gives the one line "*@a.deb.dec.de". Byte 1A ends the
// input at the start of a line and is ordinary text inside one. The s suffix keeps the NUL bytes,
// at which a plain literal would be cut.
const LineCase kLineCases[] = {
    {"empty_line_becomes_star_at", "example.com\r\n\r\nexample.org\r\n",
     "*@example.com\r\n*@\r\n*@example.org\r\n"},
    {"lf_ends_a_line_too", "a.de\nb.de\n", "*@a.de\r\n*@b.de\r\n"},
    {"last_line_counts_without_a_break", "a.de\r\nb.de", "*@a.de\r\n*@b.de\r\n"},
    {"empty_source_gives_zero_bytes", "", ""},
    {"lone_line_break_is_one_empty_line", "\n", "*@\r\n"},
    {"cr_only_source_is_one_line", "a.de\rb.de\rc.de\r", "*@a.deb.dec.de\r\n"},
    {"ctrl_z_at_line_start_ends_the_input",
     "a.de\r\n\x1A"
     "b.de\r\n",
     "*@a.de\r\n"},
    {"ctrl_z_inside_a_line_stays", "a\x1A.de\r\n", "*@a\x1A.de\r\n"},
    {"byte_order_mark_stays",
     "\xEF\xBB\xBF"
     "a.de\r\n",
     "*@\xEF\xBB\xBF"
     "a.de\r\n"},
    {"nothing_is_trimmed_or_lowered", " Example.COM \r\n", "*@ Example.COM \r\n"},
    {"nul_bytes_are_kept", "a\0b\n"s, "*@a\0b\r\n"s},
    {"contact_list_imported_again_keeps_its_patterns", "*@a.de\r\nb.de\r\n*@\r\n",
     "*@a.de\r\n*@b.de\r\n*@\r\n"},
    {"only_a_leading_pattern_counts", " *@a.de\r\n*a.de\r\n", "*@ *@a.de\r\n*@*a.de\r\n"},
};

class ImportedContactListTest : public testing::TestWithParam<LineCase> {};

TEST_P(ImportedContactListTest, PrefixesEveryLine) {
    EXPECT_EQ(core::ImportedContactList(GetParam().source), GetParam().list);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportedContactListTest, testing::ValuesIn(kLineCases),
                         testing_support::CaseName());

TEST(ImportDestinationTest, ExtensionIsReplacedOrAppended) {
    EXPECT_EQ(core::ImportDestination("/k", "/in/domains.txt"), "/k/domains.kontakt");
    EXPECT_EQ(core::ImportDestination("/k", "/in/Kunden.TXT"), "/k/Kunden.kontakt");
    // Whatever follows the last dot is taken for the extension, so a file named after a domain
    // loses its ending.
    EXPECT_EQ(core::ImportDestination("/k", "/in/example.com"), "/k/example.kontakt");
    // A dot in the folder name does not count; the new extension is appended.
    EXPECT_EQ(core::ImportDestination("/k", "/in.d/liste"), "/k/liste.kontakt");
    EXPECT_EQ(core::ImportDestination("/k", "liste.a.b"), "/k/liste.a.kontakt");
    EXPECT_EQ(core::ImportDestination("/p/", "/in/x.txt"), "/p//x.kontakt");
    EXPECT_EQ(core::ImportDestination("", "/in/x.txt"), "/x.kontakt");
}

// Drops the returned path on success, as its callers only want the message or the sign that none
// came.
std::string ImportError(const std::string& source, const std::string& folder) {
    try {
        core::ImportContactList(source, folder);
    } catch (const core::UserError& error) {
        return error.what();
    }
    return "<no error>";
}

class ImportContactListTest : public testing::Test {
protected:
    TempDir dir_;
    // Uses dir_, which therefore has to be declared before it.
    std::string folder_ = dir_.mkdir("kontakte");
};

TEST_F(ImportContactListTest, WritesTheContactListAndReplacesWithoutQuestion) {
    dir_.write("kontakte/x.kontakt", "*@old.de\r\n");
    const std::string source = dir_.write("x.txt", "new.de\n");
    EXPECT_EQ(core::ImportContactList(source, folder_), folder_ + "/x.kontakt");
    EXPECT_EQ(slurp(folder_ + "/x.kontakt"), "*@new.de\r\n");
}

TEST_F(ImportContactListTest, ContactListImportedOntoItselfIsConvertedNotLost) {
    // Source and destination are the same file here, so it must be read to its end before the
    // writing starts.
    const std::string list = dir_.write("kontakte/self.kontakt", "a.de\r\nb.de\r\n");
    EXPECT_EQ(core::ImportContactList(list, folder_), list);
    EXPECT_EQ(slurp(list), "*@a.de\r\n*@b.de\r\n");
}

TEST_F(ImportContactListTest, MissingSourceOrFolderCreatesNoFile) {
    EXPECT_EQ(ImportError(dir_ / "fehlt.txt", folder_), "Datei nicht gefunden");
    // A missing folder gives another message than a missing file, and it is the same one whether
    // the source or the destination lacks its folder.
    EXPECT_EQ(ImportError(dir_ / "kein/ordner.txt", folder_), "Ungültiger Dateiname");
    const std::string source = dir_.write("ok.txt", "a.de");
    EXPECT_EQ(ImportError(source, dir_ / "kein-kontaktordner"), "Ungültiger Dateiname");
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

// Reading a device or FIFO whole would never end or block; a folder has no lines.
TEST_F(ImportContactListTest, ASourceThatIsNoRegularFileIsNamedSo) {
    const std::string fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The folders and the FIFO exist, so the refusal comes from their type. "." also shows that
    // the message repeats the source just as it was given.
    std::vector<std::string> sources = {dir_.mkdir("ordner.txt"), fifo, "."};
    const std::string device = dir_ / "zero";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0) {
        sources.push_back(device);  // only root may make it; on a nodev mount it cannot be opened
    }
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        EXPECT_EQ(ImportError(source, folder_), source + " ist keine reguläre Datei");
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

// The file of the failed step goes with the error, for a message that names it.
TEST_F(ImportContactListTest, TheErrorCarriesTheFileOfTheFailedStep) {
    const std::string missing = dir_ / "fehlt.txt";
    try {
        core::ImportContactList(missing, folder_);
        ADD_FAILURE() << "no error";
    } catch (const core::UserError& error) {
        EXPECT_EQ(error.path(), missing);
        // what() alone leaves out the path; this function puts it in front.
        EXPECT_EQ(core::MessageNamingPath(error), missing + ": Datei nicht gefunden");
    }
}

TEST_F(ImportContactListTest, PermissionDeniedOnSourceOrContactFolderChangesNothing) {
    ::chmod(dir_.path().c_str(), 0755);
    const std::string locked = dir_.write("locked.txt", "a.de");
    ::chmod(locked.c_str(), 0);
    // Readable for everyone, so its import can fail only at the destination, whose file is
    // read-only.
    const std::string source = dir_.write("ok.txt", "a.de");
    ::chmod(source.c_str(), 0644);
    const std::string existing = dir_.write("kontakte/ok.kontakt", "*@keep.de\r\n");
    ::chmod(existing.c_str(), 0444);
    const testing_support::RunAsNobody nobody;
    EXPECT_EQ(ImportError(locked, folder_), "Dateizugriff verweigert");
    EXPECT_EQ(ImportError(source, folder_), "Dateizugriff verweigert");
    // Still runs as the other user; mode 0444 lets that user read the file.
    EXPECT_EQ(slurp(existing), "*@keep.de\r\n");
}

}  // namespace
