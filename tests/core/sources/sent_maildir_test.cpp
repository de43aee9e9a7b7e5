/*
 * Builds small Maildir folders in a temporary directory, runs the reader over them and compares
 * recipients, skip counts, notes and error texts. Most cases are table rows holding a folder's
 * files and the expected result; one parameterized test writes the files, reads the folder once
 * and checks both. Separate tests cover what such a row can't express: a sparse file too big to
 * read, links and FIFOs, and folders that must be refused. The tests that compare recipients ask
 * for minMessages 1, because they expect addresses met in a single message.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/sources/sent_mail.h"
#include "core/user_error.h"
#include "sent_mail_rows.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

using core::SentAddress;
using testing_support::Message;
using testing_support::TempDir;

struct MaildirFile {
    std::string name;  // relative to the Maildir folder
    std::string bytes;
};

// The test compares skipped for each row, so a row that leaves it out claims a count of 0. That is
// how hidden_files_and_tmp_are_not_read shows that dot files and tmp are passed over without being
// counted, while a trashed or draft message adds 1.
struct MaildirCase {
    MaildirCase(const char* name_, std::vector<MaildirFile> files_,
                std::vector<SentAddress> expected_, std::size_t skipped_ = 0)
        : name(name_),
          files(std::move(files_)),
          expected(std::move(expected_)),
          skipped(skipped_) {}

    const char* name;
    std::vector<MaildirFile> files;
    std::vector<SentAddress> expected;  // in the order first met
    std::size_t skipped;
};

// The fixed date is why rows expect 2026-01-05. Text in more joins the header block after To, and
// each of its lines must end in LF: Message adds one more LF as the empty line, and without the
// first one that LF would only end the header line.
std::string Sent(std::string_view to, std::string_view more = "") {
    return Message("Date: Mon, 5 Jan 2026 09:12:00 +0100\nTo: " + std::string(to) + "\n" +
                   std::string(more));
}

const MaildirCase kMaildirCases[] = {
    {"cur_and_new_in_name_order",
     {{"new/1700000003.M1P1.host", Sent("c@z.example")},
      {"cur/1700000002.M1P1.host:2,S", Sent("b@y.example")},
      {"cur/1700000001.M1P1.host:2,RS", Sent("a@x.example, b@y.example")}},
     {{"a@x.example", 1, "2026-01-05"},
      {"b@y.example", 2, "2026-01-05"},
      {"c@z.example", 1, "2026-01-05"}}},
    {"trashed_flag_skips",
     {{"cur/1.M1.host:2,ST", Sent("a@x.example")}, {"cur/2.M1.host:2,S", Sent("b@y.example")}},
     {{"b@y.example", 1, "2026-01-05"}},
     1},
    {"draft_flag_skips",
     {{"cur/1.M1.host:2,DS", Sent("a@x.example")}, {"cur/2.M1.host:2,", Sent("b@y.example")}},
     {{"b@y.example", 1, "2026-01-05"}},
     1},
    {"keywords_are_no_flags",
     {{"cur/1.M1.host:2,Sdt", Sent("a@x.example")}},
     {{"a@x.example", 1, "2026-01-05"}}},
    {"flag_letters_before_the_info_are_no_flags",
     {{"cur/1.DT.host", Sent("a@x.example")}},
     {{"a@x.example", 1, "2026-01-05"}}},
    {"header_fields_decide_too",
     {{"cur/1.M1.host:2,S", Sent("a@x.example", "Auto-Submitted: auto-replied\n")},
      {"cur/2.M1.host:2,S", Sent("b@y.example", "X-Mozilla-Status: 0008\n")},
      {"cur/3.M1.host:2,S", Sent("c@z.example", "X-Mozilla-Draft-Info: internal/draft\n")},
      {"cur/4.M1.host:2,S", Sent("d@z.example")}},
     {{"d@z.example", 1, "2026-01-05"}},
     3},
    {"hidden_files_and_tmp_are_not_read",
     {{"cur/.1.M1.host:2,S", Sent("a@x.example")},
      {"tmp/2.M1.host", Sent("b@y.example")},
      {"cur/3.M1.host:2,S", Sent("c@z.example")}},
     {{"c@z.example", 1, "2026-01-05"}}},
    {"crlf_and_folded",
     {{"cur/1.M1.host:2,S",
       "Date: 5 Jan 2026 09:12 +0100\r\nTo: a@x.example,\r\n\tb@y.example\r\n\r\nTo: x@body\r\n"}},
     {{"a@x.example", 1, "2026-01-05"}, {"b@y.example", 1, "2026-01-05"}}},
    {"header_block_only",
     {{"cur/1.M1.host:2,S",
       Message("Date: 5 Jan 2026 09:12 +0100\nTo: a@x.example\n",
               "To: x@body.example\n\nFrom: y@body.example\nTo: z@body.example\n")}},
     {{"a@x.example", 1, "2026-01-05"}}},
    {"file_without_body", {{"cur/1.M1.host:2,S", "To: a@x.example"}}, {{"a@x.example", 1, ""}}},
    {"cur_alone_is_a_maildir",
     {{"cur/1.M1.host:2,S", Sent("a@x.example")}},
     {{"a@x.example", 1, "2026-01-05"}}},
};

class SentMaildirTable : public testing::TestWithParam<MaildirCase> {};

TEST_P(SentMaildirTable, ReadsTheRecipientsOfEachFile) {
    const MaildirCase& row = GetParam();
    const TempDir dir;
    for (const MaildirFile& file : row.files) {
        // The folder part of each name decides which of cur, new and tmp appear under .Sent, so a
        // row with cur files alone also tests a Maildir that lacks new.
        dir.write(".Sent/" + file.name, file.bytes);
    }
    const core::SentMailReading reading =
        core::ReadSentMaildir(dir / ".Sent", {.minMessages = 1, .since = {}});
    EXPECT_EQ(reading.addresses, row.expected);
    EXPECT_EQ(reading.skipped, row.skipped);
}

INSTANTIATE_TEST_SUITE_P(Quirks, SentMaildirTable, testing::ValuesIn(kMaildirCases),
                         testing_support::CaseName());

TEST(SentMaildir, ReadsOnlyTheHeaderBlockOfAHugeFile) {
    const TempDir dir;
    // The headers sit at the start and survive the resize, which only appends. The cast to
    // uintmax_t is needed because shifting a 32-bit int by 40 is undefined.
    const std::string path =
        dir.write(".Sent/cur/1.M1.host:2,S", Sent("a@x.example") + std::string(1000, 'x'));
    // A body of a terabyte, all holes: reading it would take hours.
    std::filesystem::resize_file(path, std::uintmax_t{1} << 40);
    const core::SentMailReading reading =
        core::ReadSentMaildir(dir / ".Sent", {.minMessages = 1, .since = {}});
    EXPECT_EQ(reading.addresses, (std::vector<SentAddress>{{"a@x.example", 1, "2026-01-05"}}));
}

TEST(SentMaildir, LinksAndFifosAreSkippedNotFollowed) {
    const TempDir dir;
    const std::string outside = dir.write("outside", Sent("secret@x.example"));
    dir.write(".Sent/cur/2.M1.host:2,S", Sent("a@x.example"));
    std::filesystem::create_symlink(outside, dir / ".Sent/cur/1.M1.host:2,S");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // reader that opened it that way would hang. ASSERT stops the test early, since the count of 2
    // below needs the FIFO to exist.
    ASSERT_EQ(::mkfifo((dir / ".Sent/cur/3.M1.host:2,S").c_str(), 0600), 0);
    const core::SentMailReading reading =
        core::ReadSentMaildir(dir / ".Sent", {.minMessages = 1, .since = {}});
    EXPECT_EQ(reading.addresses, (std::vector<SentAddress>{{"a@x.example", 1, "2026-01-05"}}));
    EXPECT_EQ(reading.skipped, 2u);
    // Link and FIFO share one reason and so one note, which names the first of them in name order.
    EXPECT_EQ(reading.skipNotes,
              (std::vector<std::string>{"Dateien nicht lesbar: 2 (zuerst cur/1.M1.host:2,S)"}));
}

// Three ways to fail: leer exists but is empty, fehlt is never created, and datei is a plain file.
// The last two share one message.
TEST(SentMaildir, FoldersThatAreNoMaildirFail) {
    const TempDir dir;
    dir.mkdir("leer");
    dir.write("datei", "x");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir / "leer", "Verzeichnis " + (dir / "leer") +
                           " ist kein Maildir-Ordner: ihm fehlen cur "
                           "und new"},
        {dir / "fehlt", "Verzeichnis " + (dir / "fehlt") + " kann nicht gelesen werden"},
        {dir / "datei", "Verzeichnis " + (dir / "datei") + " kann nicht gelesen werden"},
    };
    for (const auto& [folder, message] : cases) {
        try {
            core::ReadSentMaildir(folder, {});
            // ADD_FAILURE records the missing error and lets the loop go on to the next folder,
            // where FAIL would leave the test.
            ADD_FAILURE() << folder << ": no error";
        } catch (const core::UserError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

}  // namespace
