/*
 * Sorts contact list files in place under a de_DE order and compares the whole file, byte for
 * byte, with what is expected. One table covers order, line ends, duplicates and raw bytes; a
 * separate test covers the list that is refused. Each case writes its own file into a fresh
 * temporary directory, so none sees another's result.
 */
#include "core/lists/contact_list_sort.h"

#include <gtest/gtest.h>

#include "core/user_error.h"
#include "support/temp_dir.h"

namespace {

using testing_support::slurp;
using testing_support::TempDir;
using namespace std::string_literals;

struct SortCase {
    const char* name;
    std::string before;
    std::string after;
};

TEST(SortContactListTest, SortsTheLinesInListOrderAndWritesThemWithCrLf) {
    const SortCase cases[] = {
        {"umlaut beside its base letter, case ignored",
         "zeta@z.de\r\nMüller@m.de\r\nmueller@m.de\r\n",
         "mueller@m.de\r\nMüller@m.de\r\nzeta@z.de\r\n"},
        {"case-only duplicates ordered by their bytes", "b@x.de\r\nA@x.de\r\na@x.de\r\n",
         "A@x.de\r\na@x.de\r\nb@x.de\r\n"},
        {"duplicates and empty lines kept", "b@x.de\r\n\r\nb@x.de\r\na@x.de\r\n",
         "\r\na@x.de\r\nb@x.de\r\nb@x.de\r\n"},
        {"every line end becomes CR LF, the last line gets one", "b@x.de\na@x.de\rc@x.de",
         "a@x.de\r\nb@x.de\r\nc@x.de\r\n"},
        {"Windows-1252 bytes kept as they are", "z@x.de\r\nm\xFCller@x.de\r\n",
         "m\xFCller@x.de\r\nz@x.de\r\n"},
        {"an empty list stays empty", "", ""},
    };
    const core::ListOrder order("de_DE");
    for (const SortCase& row : cases) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.write("a.kontakt", row.before);
        core::SortContactList(path, order);
        EXPECT_EQ(slurp(path), row.after);
    }
}

TEST(SortContactListTest, AListWithANulByteIsRefusedAndKeptByteForByte) {
    TempDir dir;
    // The s suffix keeps the whole text: built from a plain char pointer, the string would end at
    // the NUL, after "a@x".
    const std::string bytes = "b@x.de\r\na@x\0.de\r\nc@x.de\r\n"s;
    const std::string path = dir.write("a.kontakt", bytes);
    try {
        core::SortContactList(path, core::ListOrder("de_DE"));
        // FAIL returns from the test, so the byte comparison at the end runs just when the refusal
        // was thrown.
        FAIL() << "sorted a list with a NUL byte";
    } catch (const core::UserError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Datei " + path +
                      " enthält Nullbytes und wird nicht sortiert, damit nichts verloren geht");
    }
    EXPECT_EQ(slurp(path), bytes);
}

}  // namespace
