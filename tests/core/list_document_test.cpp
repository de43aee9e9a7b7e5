/*
 * Drives a list document through load, edit, save and sort on real files in a temporary folder,
 * and compares the bytes on disk afterwards. The fixture writes a file and loads it; tests then
 * change the document, the file or both. Saving takes a callback that is asked before a list
 * changed by someone else is overwritten, and the fixture's recorder shows whether and for which
 * path it was asked. Operations that fail or are refused must leave the file as it was.
 */
#include "core/lists/list_document.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/user_error.h"
#include "support/temp_dir.h"

namespace {

using core::ListDocument;
using testing_support::slurp;
using testing_support::TempDir;
using namespace std::string_literals;

// Records every question and gives one answer to all of them.
struct Confirmations {
    // False by default, so a save that has to ask is refused unless a test sets this to true.
    bool answer = false;
    std::vector<std::string> asked;

    // The callback holds a pointer to this object, so the object must outlive it; what it records
    // stays readable here after the save.
    ListDocument::ConfirmOverwrite ask() {
        return [this](const std::string& path) {
            asked.push_back(path);
            return answer;
        };
    }
};

class ListDocumentTest : public testing::Test {
protected:
    // Writes to the same file name on every call, so a second call in a test replaces the file
    // under the document loaded before.
    ListDocument Loaded(const std::string& bytes) {
        path_ = dir_.write("a.kontakt", bytes);
        ListDocument document;
        document.Load(path_);
        return document;
    }

    TempDir dir_;
    std::string path_;
    Confirmations confirmations_;
};

struct UneditedCase {
    const char* name;
    std::string file;
    // Expected from three routes: the unedited bytes, the text passed back as an edit, and the
    // file after saving.
    std::string saved;
};

// An unedited save gives back every byte; only line ends before a NUL become CR LF. The text,
// saved as an edit unchanged, gives the same bytes.
TEST_F(ListDocumentTest, UneditedSaveKeepsEveryByte) {
    const UneditedCase cases[] = {
        {"cr lf list", "x@a.de\r\ny@b.de\r\n", "x@a.de\r\ny@b.de\r\n"},
        {"no final break", "x@a.de", "x@a.de"},
        {"lone lf and cr become cr lf", "a\nb\rc\n\rd", "a\r\nb\r\nc\r\n\r\nd"},
        {"windows-1252", "M\xFCller@b\xFCro.de\r\n", "M\xFCller@b\xFCro.de\r\n"},
        {"nul inside a line", "b@x.de\r\na@x.de\r\nc@\0x.de\r\nd@x.de\r\nzz\r\n"s,
         "b@x.de\r\na@x.de\r\nc@\0x.de\r\nd@x.de\r\nzz\r\n"s},
        {"nul at the start", "\0\0\0x@a.de\n"s, "\0\0\0x@a.de\n"s},
        {"bytes after a nul keep their lf", "a\nb\0c\nd"s, "a\r\nb\0c\nd"s},
        {"cr before a nul gets its lf", "a\r\0b"s, "a\r\n\0b"s},
        {"utf-16 with a byte-order mark", "\xFF\xFEx\0@\0a\0\r\0\n\0"s,
         "\xFF\xFEx\0@\0a\0\r\0\n\0"s},
        {"empty", "", ""},
    };
    for (const UneditedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListDocument document = Loaded(c.file);
        EXPECT_EQ(document.UneditedBytes(), c.saved);
        EXPECT_EQ(document.BytesOfEdited(document.Text()).bytes, c.saved);  // the box's round trip
        ASSERT_TRUE(document.Save(confirmations_.ask()));
        EXPECT_EQ(slurp(path_), c.saved);
        // The file still holds what was loaded, so there is nothing to ask about, even where the
        // save changes line ends.
        EXPECT_TRUE(confirmations_.asked.empty());
    }
}

TEST_F(ListDocumentTest, TextShowsTheBytesBeforeTheFirstNulWithLfBreaks) {
    // The byte FC here and the pair C3 BC in the next check both give the same character, so the
    // encoding is found for each file from its bytes.
    EXPECT_EQ(Loaded("a\r\nM\xFC\r\n").Text(), u"a\nM\u00FC\n");
    EXPECT_EQ(Loaded("a\nM\xC3\xBC\rb").Text(), u"a\nM\u00FC\nb");
    EXPECT_EQ(Loaded("a\r\nb\0c\r\nd"s).Text(), u"a\nb");
    EXPECT_EQ(Loaded("\0a"s).Text(), u"");
}

struct EditedCase {
    const char* name;
    std::string file;
    std::u16string edited;
    std::string saved;
};

TEST_F(ListDocumentTest, EditedTextIsSavedInTheListsEncodingWithCrLf) {
    // The encoding changes only when it has to: U+00E4 fits Windows-1252 and is saved as E4, but
    // U+4E2D does not, so the whole list turns to UTF-8 and the old FC becomes C3 BC. From the
    // first NUL on, the old bytes are put back behind the new text with their line ends untouched.
    const EditedCase cases[] = {
        {"line break as cr lf", "a", u"a\nb", "a\r\nb"},
        {"umlaut stays windows-1252", "M\xFCller\r\n", u"M\u00FCller\n\u00E4", "M\xFCller\r\n\xE4"},
        {"character outside windows-1252 makes it utf-8", "M\xFCller\r\n", u"M\u00FCller\n\u4E2D",
         "M\xC3\xBCller\r\n\xE4\xB8\xAD"},
        {"utf-8 stays utf-8", "M\xC3\xBCller", u"M\u00FCller!", "M\xC3\xBCller!"},
        {"unicode separators as themselves", "", u"a\u2028b\u2029c",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9"
         "c"},
        {"bytes after a nul stay behind the text", "a\r\n\0zz\n"s, u"a\nb", "a\r\nb\0zz\n"s},
        {"all lines deleted", "a\r\nb\0zz"s, u"", "\0zz"s},
    };
    for (const EditedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListDocument document = Loaded(c.file);
        ASSERT_TRUE(document.Save(c.edited, confirmations_.ask()));
        EXPECT_EQ(slurp(path_), c.saved);
        EXPECT_EQ(document.UneditedBytes(), c.saved);  // a further save writes the same
    }
}

// A save must fail whole rather than write part of the text over the list.
TEST_F(ListDocumentTest, TextThatNoEncodingHoldsFailsAndKeepsTheFile) {
    // One list with a Windows-1252 byte and one in plain ASCII, so the failure does not depend on
    // the encoding the list had.
    for (const std::string& file : {"M\xFCller\r\n"s, "a\r\n"s}) {
        ListDocument document = Loaded(file);
        // D800 is half of a surrogate pair with no partner, which neither encoding can hold. The
        // literal is split so that the "b" is not read as another hex digit.
        EXPECT_THROW(document.Save(u"a.de\n\xD800"
                                   u"b.de",
                                   confirmations_.ask()),
                     core::UserError);
        EXPECT_EQ(slurp(path_), file);
    }
}

TEST_F(ListDocumentTest, FailedLoadKeepsTheDocument) {
    ListDocument document = Loaded("x@a.de\r\n");
    // The path and text checked below are those of the first load, so a load may replace the
    // document's state only once reading has succeeded.
    EXPECT_THROW(document.Load(dir_ / "missing.kontakt"), core::UserError);
    EXPECT_EQ(document.path(), path_);
    EXPECT_EQ(document.Text(), u"x@a.de\n");
}

// Another window's save, or another program's, between this one's load and save.
TEST_F(ListDocumentTest, SaveOverAListChangedOnDiskAsksFirst) {
    ListDocument mine = Loaded("x@a.de\r\n");
    ListDocument other;
    other.Load(path_);
    // This save asks nothing of the user, as the file is still the one that other loaded; it makes
    // the copy held by mine out of date.
    ASSERT_TRUE(other.Save(u"x@a.de\ntheirs@b.de", confirmations_.ask()));
    const std::string theirs = slurp(path_);
    EXPECT_TRUE(mine.ChangedOnDisk());

    for (const bool edited : {true, false}) {
        SCOPED_TRACE(edited ? "edited" : "unedited");
        // Clears the record, so each round must ask exactly once by itself.
        confirmations_ = {};
        EXPECT_FALSE(edited ? mine.Save(u"x@a.de\nmine@c.de", confirmations_.ask())
                            : mine.Save(confirmations_.ask()));
        EXPECT_EQ(confirmations_.asked, std::vector<std::string>{path_});
        EXPECT_EQ(slurp(path_), theirs);
    }

    // From here on the answer is yes, and the questions are counted afresh.
    confirmations_ = {true, {}};
    ASSERT_TRUE(mine.Save(u"x@a.de\nmine@c.de", confirmations_.ask()));
    EXPECT_EQ(slurp(path_), "x@a.de\r\nmine@c.de");
    // After a confirmed save the document compares the disk with the bytes it has just written, no
    // longer with those it loaded.
    EXPECT_FALSE(mine.ChangedOnDisk());
    ASSERT_TRUE(mine.Save(confirmations_.ask()));
    EXPECT_EQ(confirmations_.asked.size(), 1u);  // its own save is no change
    // The other document still compares with its own save, which has now been overwritten.
    EXPECT_TRUE(other.ChangedOnDisk());
}

// Same size, same inode, the time set back: only the bytes tell.
TEST_F(ListDocumentTest, ChangeInPlaceWithTheOldTimeIsFound) {
    ListDocument document = Loaded("x@a.de\r\n");
    // Taken before the write, which would move the modification time.
    struct stat before {};
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);
    const int fd = ::open(path_.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "y", 1, 0), 1);
    ::close(fd);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
    EXPECT_TRUE(document.ChangedOnDisk());
    EXPECT_FALSE(document.Save(confirmations_.ask()));
    EXPECT_EQ(slurp(path_), "y@a.de\r\n");
}

// Nobody's bytes would be overwritten: the same bytes written anew, or no file at all.
TEST_F(ListDocumentTest, SameBytesOrAMissingFileAreNoChange) {
    ListDocument document = Loaded("x@a.de\r\n");
    // Removed first so that the file is created anew; a file with new metadata but equal bytes
    // must not count as changed.
    std::filesystem::remove(path_);
    dir_.write("a.kontakt", "x@a.de\r\n");
    EXPECT_FALSE(document.ChangedOnDisk());
    std::filesystem::remove(path_);
    EXPECT_FALSE(document.ChangedOnDisk());
    // With the file gone, saving creates it again and asks nothing.
    ASSERT_TRUE(document.Save(confirmations_.ask()));
    EXPECT_EQ(slurp(path_), "x@a.de\r\n");
    EXPECT_TRUE(confirmations_.asked.empty());
}

TEST_F(ListDocumentTest, SortWritesTheSortedFileAndShowsIt) {
    ListDocument document = Loaded("b\nA\r\n\r\na");
    // Sort writes the file itself, with no Save call. The lines b, A, an empty one and a come out
    // as empty, A, a, b, each ended by CR LF, even the last one, which had no break before.
    document.Sort(core::ListOrder("de_DE"));
    EXPECT_EQ(slurp(path_), "\r\nA\r\na\r\nb\r\n");
    EXPECT_EQ(document.Text(), u"\nA\na\nb\n");
    EXPECT_FALSE(document.ChangedOnDisk());
}

TEST_F(ListDocumentTest, SortRefusesAListWithNulBytesAndKeepsIt) {
    const std::string bytes = "b\r\na\r\n\0zz"s;
    ListDocument document = Loaded(bytes);
    // The refusal must come before anything is written or replaced: both the file and the document
    // still hold the unsorted bytes.
    EXPECT_THROW(document.Sort(core::ListOrder("de_DE")), core::UserError);
    EXPECT_EQ(slurp(path_), bytes);
    EXPECT_EQ(document.UneditedBytes(), bytes);
}

}  // namespace
