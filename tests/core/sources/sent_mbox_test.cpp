/*
 * Writes mbox text built in memory to a temporary file, has the sent-mail reader read it, and
 * checks the recipients with their message counts and latest dates, the skip counts, and the
 * German notes and errors. Message and From assemble the text, and joining their results gives a
 * file of several messages. Tables hold the short inputs, one quirk a row, while separate tests
 * generate inputs of more than a megabyte or move the message end byte by byte across a read
 * block. The last table checks the guess made from a file's first lines and passes the text
 * directly, without a file.
 */
#include <gtest/gtest.h>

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

// A separator line as mbox writers put it before each message.
std::string From(std::string_view message) {
    // The closing LF gives the empty line before the next separator: the default body "Hallo.\n"
    // becomes "Hallo.\n\n". A body without a final LF only gets its last line ended, so such a
    // message belongs at the end of the file.
    return "From sender@home.example Mon Jan  5 09:12:00 2026\n" + std::string(message) + "\n";
}

struct MboxCase {
    // The defaults fill from the right, so a row that sets since must also spell out skipped and
    // minMessages, as since_leaves_out_older_messages does with 0, 1 and "2026-01-01".
    MboxCase(const char* name_, std::string mbox_, std::vector<SentAddress> expected_,
             std::size_t skipped_ = 0, std::size_t minMessages_ = 1, std::string since_ = {})
        : name(name_),
          mbox(std::move(mbox_)),
          expected(std::move(expected_)),
          skipped(skipped_),
          minMessages(minMessages_),
          since(std::move(since_)) {}

    const char* name;
    std::string mbox;
    std::vector<SentAddress> expected;  // in the order first met
    // Skipped messages and skipped addresses go into the same number: two domain literals in one
    // message give 2, and so do two automatic replies. Addresses below minMessages and messages
    // older than since are left out without being counted, but a message with no readable date is
    // counted once since is set.
    std::size_t skipped;
    // The constructor sets 1, so rows see addresses named in a single message. With 2, an address
    // needs two messages; naming it in To, Cc and Bcc of one message still counts as one.
    std::size_t minMessages;
    // The day itself is included: with 2026-01-01, a message of 31 Dec 2025 23:59 is left out and
    // one of 1 Jan 2026 00:00 is kept.
    std::string since;
};

// A string object rather than a literal, so rows can join it to header lines with +. It is
// initialized before the tables below because objects in one source file are initialized in the
// order of their definitions.
const std::string kDate = "Date: Mon, 5 Jan 2026 09:12:00 +0100\n";

const MboxCase kMboxCases[] = {
    {"to_cc_and_bcc",
     From(Message(kDate + "To: a@x.example\nCc: b@y.example\nBcc: c@z.example\n")),
     {{"a@x.example", 1, "2026-01-05"},
      {"b@y.example", 1, "2026-01-05"},
      {"c@z.example", 1, "2026-01-05"}}},
    {"resent_fields",
     From(Message(kDate +
                  "Resent-To: a@x.example\nResent-Cc: b@y.example\nResent-Bcc: c@z.example\n")),
     {{"a@x.example", 1, "2026-01-05"},
      {"b@y.example", 1, "2026-01-05"},
      {"c@z.example", 1, "2026-01-05"}}},
    {"other_fields_are_no_recipients",
     From(Message(kDate + "From: me@home.example\nReply-To: r@x.example\nTo: a@x.example\n")),
     {{"a@x.example", 1, "2026-01-05"}}},
    {"folded_field",
     From(Message(kDate + "To: Anna\n <a@x.example>,\n\tb@y.example\n")),
     {{"a@x.example", 1, "2026-01-05"}, {"b@y.example", 1, "2026-01-05"}}},
    {"duplicate_fields",
     From(Message(kDate + "To: a@x.example\nto: b@y.example\n")),
     {{"a@x.example", 1, "2026-01-05"}, {"b@y.example", 1, "2026-01-05"}}},
    {"empty_group",
     From(Message(kDate + "To: undisclosed-recipients:;\nBcc: a@x.example\n")),
     {{"a@x.example", 1, "2026-01-05"}}},
    {"group_with_members",
     From(Message(kDate + "To: Team: a@x.example, \"B\" <b@y.example>;, c@z.example\n")),
     {{"a@x.example", 1, "2026-01-05"},
      {"b@y.example", 1, "2026-01-05"},
      {"c@z.example", 1, "2026-01-05"}}},
    {"quoted_names_with_commas",
     From(Message(kDate +
                  "To: \"M\xC3\xBCller, Anna\" <a@x.example>, \"x, <y@z>\" <b@y.example>\n")),
     {{"a@x.example", 1, "2026-01-05"}, {"b@y.example", 1, "2026-01-05"}}},
    {"comments",
     From(Message(kDate + "To: a@x.example (Anna, Vertrieb), (b@z.example) b(x)@(y)y.example "
                          "(nested (c@z.example))\n")),
     {{"a@x.example", 1, "2026-01-05"}, {"b@y.example", 1, "2026-01-05"}}},
    {"encoded_words_holding_specials",
     From(Message(kDate + "To: =?utf-8?Q?M=C3=BCller,_Anna?= <a@x.example>,\n"
                          " =?ISO-8859-1?B?U2No9m4sIDxiQHguZXhhbXBsZT4=?= <b@y.example>\n")),
     {{"a@x.example", 1, "2026-01-05"}, {"b@y.example", 1, "2026-01-05"}}},
    {"raw_8bit_names",
     From(Message(kDate + "To: M\xFCller <a@x.example>, \"J\xF6rg\" <b@y.example>\n")),
     {{"a@x.example", 1, "2026-01-05"}, {"b@y.example", 1, "2026-01-05"}}},
    {"utf8_addresses",
     From(Message(kDate + "To: j\xC3\xB6rg@m\xC3\xBCller.example, \"\xC3\x89lise\" "
                          "<\xCE\xB4\xCE\xBF\xCE\xBA@\xCF\x80\xCE\xB1\xCF\x81.example>\n")),
     {{"j\xC3\xB6rg@m\xC3\xBCller.example", 1, "2026-01-05"},
      {"\xCE\xB4\xCE\xBF\xCE\xBA@\xCF\x80\xCE\xB1\xCF\x81.example", 1, "2026-01-05"}}},
    {"quoted_local_parts",
     From(Message(kDate + "To: \"anna@home\"@x.example, \"bob\"@y.example, "
                          "<\"c d\"@z.example>\n")),
     {{"\"anna@home\"@x.example", 1, "2026-01-05"},
      {"bob@y.example", 1, "2026-01-05"},
      {"\"c d\"@z.example", 1, "2026-01-05"}}},
    {"obsolete_route_and_spaces",
     From(Message(kDate + "To: Anna <@relay.example,@other.example:a@x.example>, "
                          "b . c @ y . example\n")),
     {{"a@x.example", 1, "2026-01-05"}, {"b.c@y.example", 1, "2026-01-05"}}},
    {"domain_literal_is_skipped",
     From(Message(kDate + "To: a@[192.0.2.1], Bob <b@[IPv6:2001:db8::1]>, c@z.example\n")),
     {{"c@z.example", 1, "2026-01-05"}},
     2},
    {"unreadable_addresses_are_skipped",
     From(Message(kDate + "To: <anna>, @x.example, a@, a@b@c.example, Anna, d@z.example\n")),
     {{"d@z.example", 1, "2026-01-05"}},
     4},
    {"semicolons_and_missing_commas",
     From(Message(kDate + "To: a@x.example; b@y.example c@z.example\n")),
     {{"a@x.example", 1, "2026-01-05"},
      {"b@y.example", 1, "2026-01-05"},
      {"c@z.example", 1, "2026-01-05"}}},
    {"domain_case_is_ignored_local_part_case_is_not",
     From(Message(kDate + "To: Anna@X.Example\n")) +
         From(Message(kDate + "To: Anna@x.EXAMPLE, anna@x.example\n")),
     {{"Anna@X.Example", 2, "2026-01-05"}, {"anna@x.example", 1, "2026-01-05"}}},
    {"named_twice_in_one_message_counts_once",
     From(Message(kDate + "To: a@x.example\nCc: A <a@X.EXAMPLE>\nBcc: a@x.example\n")),
     {{"a@x.example", 1, "2026-01-05"}}},
    {"min_messages_leaves_out_one_off_recipients",
     From(Message(kDate + "To: a@x.example, b@y.example\n")) +
         From(Message(kDate + "To: a@x.example\n")),
     {{"a@x.example", 2, "2026-01-05"}},
     0,
     2},
    {"last_sent_is_the_latest_date",
     From(Message("Date: Tue, 3 Feb 2026 10:00:00 +0100\nTo: a@x.example\n")) +
         From(Message("Date: Fri, 2 Jan 2026 10:00:00 +0100\nTo: a@x.example\n")),
     {{"a@x.example", 2, "2026-02-03"}}},
    {"since_leaves_out_older_messages",
     From(Message("Date: 31 Dec 2025 23:59 -0000\nTo: a@x.example, b@y.example\n")) +
         From(Message("Date: 1 Jan 2026 00:00 -0000\nTo: a@x.example\n")),
     {{"a@x.example", 1, "2026-01-01"}},
     0,
     1,
     "2026-01-01"},
    {"since_skips_messages_without_a_date",
     From(Message("To: a@x.example\n")) + From(Message("Date: someday\nTo: b@y.example\n")) +
         From(Message("Date: 1 Jan 2026 00:00 -0000\nTo: c@z.example\n")),
     {{"c@z.example", 1, "2026-01-01"}},
     2,
     1,
     "2026-01-01"},
    {"tolerant_dates",
     From(Message("Date: 5 Jan 26 09:00 EST\nTo: a@x.example\n")) +
         From(Message("Date: (Mittwoch) 07 Jan 2026 9:00:00 (CET)\nTo: b@y.example\n")) +
         From(Message("Date: Thu Jan  8 09:12:00 2026\nTo: c@z.example\n")) +
         From(Message("Date: 2026-01-09T09:00:00Z\nTo: d@z.example\n")) +
         From(Message("Date: 31 Feb 2026 09:00 +0000\nTo: e@z.example\n")),
     {{"a@x.example", 1, "2026-01-05"},
      {"b@y.example", 1, "2026-01-07"},
      {"c@z.example", 1, "2026-01-08"},
      {"d@z.example", 1, "2026-01-09"},
      {"e@z.example", 1, ""}}},
    {"thunderbird_expunged_and_drafts_are_skipped",
     From(Message(kDate + "X-Mozilla-Status: 0009\nTo: a@x.example\n")) +
         From(Message(kDate + "X-Mozilla-Status: 0000\nX-Mozilla-Draft-Info: internal/draft\n"
                              "To: b@y.example\n")) +
         From(Message(kDate + "X-Mozilla-Status: 0800\nTo: c@z.example\n")) +
         From(Message(kDate + "X-Mozilla-Status: 0001\nTo: d@z.example\n")),
     {{"d@z.example", 1, "2026-01-05"}},
     3},
    {"automatic_messages_are_skipped",
     From(Message(kDate + "Auto-Submitted: auto-replied\nTo: a@x.example\n")) +
         From(Message(kDate + "Auto-Submitted: auto-generated; type=vacation\nTo: b@y.example\n")) +
         From(Message(kDate + "Auto-Submitted: No (ein Mensch)\nTo: c@z.example\n")),
     {{"c@z.example", 1, "2026-01-05"}},
     2},
    {"forwarded_headers_in_the_body_are_not_read",
     From(Message(kDate + "To: a@x.example\nContent-Type: multipart/mixed; boundary=b\n",
                  "--b\n\n-------- Weitergeleitete Nachricht --------\nTo: f@forward.example\n"
                  "--b\nContent-Type: message/rfc822\n\n"
                  "From: other@forward.example\nTo: g@forward.example\n\nText\n\n"
                  ">From g@forward.example Mon Jan  5 09:12:00 2026\n"
                  "To: h@forward.example\n\n--b--\n")),
     {{"a@x.example", 1, "2026-01-05"}}},
    {"body_lines_starting_with_from",
     From(Message(kDate + "To: a@x.example\n",
                  "Text\nFrom here on 09:12:00\nTo: x@body.example\n\n"
                  "From the desk of Anna\nTo: y@body.example\n")) +
         From(Message(kDate + "To: b@y.example\n")),
     {{"a@x.example", 1, "2026-01-05"}, {"b@y.example", 1, "2026-01-05"}}},
    {"crlf_line_ends",
     "From sender@home.example Mon Jan  5 09:12:00 2026\r\nDate: 5 Jan 2026 09:12 +0100\r\n"
     "To: a@x.example,\r\n b@y.example\r\n\r\nText\r\n\r\n"
     "From sender@home.example Mon Jan  5 09:13:00 2026\r\nDate: 5 Jan 2026 09:13 +0100\r\n"
     "To: c@z.example\r\n\r\nText\r\n",
     {{"a@x.example", 1, "2026-01-05"},
      {"b@y.example", 1, "2026-01-05"},
      {"c@z.example", 1, "2026-01-05"}}},
    {"messages_without_body_or_final_line_break",
     "From - Mon Jan  5 09:12:00 2026\nDate: 5 Jan 2026 09:12 +0100\nTo: a@x.example\n"
     "From - Mon Jan  5 09:13:00 2026\nDate: 5 Jan 2026 09:13 +0100\nTo: b@y.example",
     {{"a@x.example", 1, "2026-01-05"}, {"b@y.example", 1, "2026-01-05"}}},
    {"empty_file_is_an_empty_folder", "", {}},
};

class SentMboxTable : public testing::TestWithParam<MboxCase> {};

TEST_P(SentMboxTable, ReadsTheRecipientsOfEachMessage) {
    const MboxCase& row = GetParam();
    const TempDir dir;
    // write returns the file's path, which goes straight to the reader together with the row's own
    // limits.
    const core::SentMailReading reading = core::ReadSentMbox(
        dir.write("Gesendet", row.mbox), {.minMessages = row.minMessages, .since = row.since});
    // The vectors are compared in order, so a row also fixes that addresses come in the order
    // first met, not sorted by name or count.
    EXPECT_EQ(reading.addresses, row.expected);
    EXPECT_EQ(reading.skipped, row.skipped);
}

INSTANTIATE_TEST_SUITE_P(Quirks, SentMboxTable, testing::ValuesIn(kMboxCases),
                         testing_support::CaseName());

TEST(SentMbox, SkipNotesCountEachReasonAndNameTheFirstMessage) {
    const TempDir dir;
    // Message 1 is plain, 2 and 3 carry a deleted status, and 4 names two recipients by IP
    // address. The status of message 3 comes after its To field, so the reader can't settle on the
    // recipients before it has seen the whole header block.
    const std::string mbox = From(Message(kDate + "To: a@x.example\n")) +
                             From(Message(kDate + "X-Mozilla-Status: 0008\nTo: b@y.example\n")) +
                             From(Message(kDate + "To: c@[192.0.2.1]\nX-Mozilla-Status: 0009\n")) +
                             From(Message(kDate + "To: d@[192.0.2.1], e@[192.0.2.2]\n"));
    const core::SentMailReading reading = core::ReadSentMbox(dir.write("Gesendet", mbox), {});
    // Only messages 1 and 4 count as read; message 4 stays in although both its addresses are
    // dropped.
    EXPECT_EQ(reading.messages, 2u);
    // Two deleted messages plus the two addresses of message 4. The IP address in message 3 adds
    // nothing, because the message is already out as a whole.
    EXPECT_EQ(reading.skipped, 4u);
    // There is one note per reason, with its total and the first message concerned. Numbers start
    // at 1 and include skipped messages, so the IP addresses are placed in message 4, not in the
    // second one read.
    EXPECT_EQ(
        reading.skipNotes,
        (std::vector<std::string>{"gelöscht, aber nicht entfernt: 2 (zuerst Nachricht 2)",
                                  "Adressen mit IP-Adresse statt Domain: 2 (zuerst Nachricht 4)"}));
    EXPECT_TRUE(reading.addresses.empty());  // one message each: below the default of two
}

TEST(SentMbox, BodiesLongerThanABlockAreSkippedWhole) {
    const TempDir dir;
    std::string body;
    // Gives about 2.27 million bytes, many times the 128 KB block. Each line looks like a
    // recipient field and has "From " and a time inside it, but not at its start.
    for (int i = 0; i < 60000; ++i) {
        body += "To: x" + std::to_string(i) + "@body.example From 09:12:00\n";
    }
    // One line of 3 MiB, so whole blocks pass without a line end in them.
    const std::string longLine(3 << 20, 'x');
    const std::string mbox = From(Message(kDate + "To: a@x.example\n", body)) +
                             From(Message(kDate + "To: a@x.example\n", longLine + "\n")) +
                             From(Message(kDate + "To: b@y.example\n", body + longLine));
    const core::SentMailReading reading = core::ReadSentMbox(dir.write("Gesendet", mbox), {});
    // Exactly three: no body line was taken for a separator, and no separator after a long body
    // was missed.
    EXPECT_EQ(reading.messages, 3u);
    EXPECT_EQ(reading.addresses, (std::vector<SentAddress>{{"a@x.example", 2, "2026-01-05"}}));
}

TEST(SentMbox, SeparatorsAndHeadersAcrossTheReadBlocksBoundary) {
    // The reader takes 128 KB at a time: a body that ends anywhere around that size puts the
    // empty line, the separator or the next header across the boundary.
    const TempDir dir;
    // The first message has 104 bytes before its body, so the body ends exactly at 131072 when
    // length is 130968. The shortest body, 130772, leaves the whole file inside the first block,
    // and the longest, 131111, ends 143 bytes past the boundary. In between, the boundary passes
    // over each byte of the second message.
    for (std::size_t length = (128 << 10) - 300; length < (128 << 10) + 40; ++length) {
        // Even lengths use LF and odd ones CRLF, so neighbouring positions of the boundary test
        // both kinds, including a CR and LF split between two blocks.
        const std::string lineEnd = length % 2 == 0 ? "\n" : "\r\n";
        std::string body(length, 'x');
        // Breaks the body into lines of 70 characters plus LF: the breaks are at 70, 141, 212 and
        // so on.
        for (std::size_t at = 70; at < length; at += 71) {
            body[at] = '\n';
        }
        // Without this the body would usually end in mid-line, and the LF added by From would end
        // that line instead of making an empty one.
        body.back() = '\n';  // and the empty line before the next separator
        const std::string mbox = From(Message(kDate + "To: a@x.example\n", body)) +
                                 "From sender@home.example Mon Jan  5 09:13:00 2026" + lineEnd +
                                 "Date: 6 Jan 2026" + lineEnd + "To: b@y.example," + lineEnd +
                                 " c@z.example" + lineEnd + lineEnd + "Text";
        const core::SentMailReading reading =
            core::ReadSentMbox(dir.write("Gesendet", mbox), {.minMessages = 1, .since = {}});
        ASSERT_EQ(reading.addresses, (std::vector<SentAddress>{{"a@x.example", 1, "2026-01-05"},
                                                               {"b@y.example", 1, "2026-01-06"},
                                                               {"c@z.example", 1, "2026-01-06"}}))
            << "body of " << length << " bytes";
    }
}

TEST(SentMbox, HeaderLinesLongerThanABlockAreRead) {
    const TempDir dir;
    std::string to = "To: a@x.example";
    // Makes a single To line of about 1.43 million bytes: longer than many read blocks, yet well
    // below the eight megabytes at which a header block is given up.
    for (int i = 0; i < 80000; ++i) {
        to += ", r" + std::to_string(i) + "@y.example";
    }
    // The same list goes out twice, so that each recipient meets the default minimum of two
    // messages.
    const std::string mbox = From(Message(kDate + to + "\n")) + From(Message(kDate + to + "\n"));
    const core::SentMailReading reading = core::ReadSentMbox(dir.write("Gesendet", mbox), {});
    ASSERT_EQ(reading.addresses.size(), 80001u);
    EXPECT_EQ(reading.addresses.back(), (SentAddress{"r79999@y.example", 2, "2026-01-05"}));
}

TEST(SentMbox, AHeaderBlockBeyondEightMegabytesIsSkippedAndTheNextMessageRead) {
    const TempDir dir;
    // At 9 MiB this field alone is over the limit, and it stands before To, so the recipient comes
    // after the point where the reader gives up.
    const std::string huge = "X-Lang: " + std::string(9 << 20, 'x') + "\n";
    const std::string mbox = From(Message(kDate + huge + "To: a@x.example\n")) +
                             From(Message(kDate + "To: b@y.example\n"));
    const core::SentMailReading reading =
        core::ReadSentMbox(dir.write("Gesendet", mbox), {.minMessages = 1, .since = {}});
    // The address of the oversized message is missing altogether, and the reader has found the
    // next separator behind it.
    EXPECT_EQ(reading.addresses, (std::vector<SentAddress>{{"b@y.example", 1, "2026-01-05"}}));
    EXPECT_EQ(reading.skipNotes,
              (std::vector<std::string>{"Nachrichtenkopf zu groß: 1 (zuerst Nachricht 1)"}));
}

// Each row must end in a UserError; one that reads without an error fails.
struct FailureCase {
    const char* name;
    std::string bytes;  // the file's content; empty: no file
    std::string since;
    std::string message;  // with PATH for the file's path
};

// 2026-02-30 has the right form but is no calendar day, while 1.1.2026 is a real day in the wrong
// form; both give the same message. Their mbox text is valid, so only the date can cause the
// error.
const FailureCase kFailureCases[] = {
    {"not_an_mbox", "Date: 5 Jan 2026\nTo: a@x.example\n", "",
     "Datei PATH ist keine mbox-Datei: sie beginnt nicht mit »From «"},
    {"missing_file", "", "", "Datei PATH kann nicht geöffnet werden"},
    {"since_not_a_day", From(Message(kDate + "To: a@x.example\n")), "2026-02-30",
     "Ungültiges Datum »2026-02-30«: erwartet wird JJJJ-MM-TT"},
    {"since_in_another_form", From(Message(kDate + "To: a@x.example\n")), "1.1.2026",
     "Ungültiges Datum »1.1.2026«: erwartet wird JJJJ-MM-TT"},
};

class SentMboxFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(SentMboxFailure, FailsWithAGermanMessage) {
    const FailureCase& row = GetParam();
    const TempDir dir;
    // For a row without bytes the path is only put together and the file never created.
    const std::string path = row.bytes.empty() ? dir / "fehlt" : dir.write("Gesendet", row.bytes);
    std::string expected = row.message;
    // The temporary path is known only at run time, so it replaces the placeholder here. Messages
    // about a date have no PATH and stay as they are.
    if (const std::size_t at = expected.find("PATH"); at != std::string::npos) {
        expected.replace(at, 4, path);
    }
    try {
        core::ReadSentMbox(path, {.minMessages = 1, .since = row.since});
        // Reached only if the read returned normally. An exception of another type passes the
        // handler, and GoogleTest reports it as a failure.
        FAIL() << "no error";
    } catch (const core::UserError& error) {
        EXPECT_EQ(std::string(error.what()), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Errors, SentMboxFailure, testing::ValuesIn(kFailureCases),
                         testing_support::CaseName());

struct HeadCase {
    const char* name;
    std::string head;
    bool mbox;
};

const HeadCase kHeadCases[] = {
    {"separator_with_time", "From a@b.example Mon Jan  5 09:12:00 2026\nX", true},
    {"separator_then_field", "From -\nDate: 5 Jan 2026\n", true},
    {"head_of_one_line", "From a@b.example Mon", true},
    {"domain_list", "example.com\nexample.org\n", false},
    {"from_field", "From: a@b.example\n", false},
    {"from_words", "From our list:\nexample.com\n", false},
};

class LooksLikeMboxTable : public testing::TestWithParam<HeadCase> {};

TEST_P(LooksLikeMboxTable, TellsAnMboxByItsFirstLines) {
    EXPECT_EQ(core::LooksLikeMbox(GetParam().head), GetParam().mbox);
}

INSTANTIATE_TEST_SUITE_P(Heads, LooksLikeMboxTable, testing::ValuesIn(kHeadCases),
                         testing_support::CaseName());

}  // namespace
