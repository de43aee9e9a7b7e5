/*
 * Checks which recipients core::ReadMailLogs counts from Postfix, Exim and journal logs, and tests
 * the helpers for file order, JSON fields and time stamps. Small builders produce log lines, the
 * case tables combine them into message histories, and one parameterised test writes each history
 * to a temporary file and reads it back. The rule behind most cases is that a delivery counts only
 * if the same message was submitted locally or with authentication and then left for a remote
 * host. Lines are therefore joined by queue id, and their order matters. Later tests cover
 * rotated, compressed, damaged and overlong input.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/sources/exim_log.h"
#include "core/sources/journal_json.h"
#include "core/sources/log_files.h"
#include "core/sources/log_time.h"
#include "core/sources/mail_logs.h"
#include "core/user_error.h"
#include "sent_mail_rows.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

using core::MailLogKind;
using core::SentAddress;
using testing_support::TempDir;

// 2026-12-20 12:00 UTC: the clock that decides a BSD time's year.
constexpr std::time_t kDecember20 = 1'797'768'000;
// 2027-01-02 12:00 UTC, for the year's wrap.
constexpr std::time_t kJanuary2 = 1'798'891'200;

// One log and the recipients it must yield. The lines carry no line ends, as the test adds them.
// An empty expected list means that nothing may be counted. The clock matters for BSD stamps,
// which have no year; its default lies three days after the 17 December used in most lines.
struct LogCase {
    const char* name;
    MailLogKind kind;
    std::vector<std::string> lines;
    std::vector<SentAddress> expected;  // in the order first counted
    std::time_t now = kDecember20;
};

// The stamp carries its own year and offset, so these lines do not depend on the test's clock. The
// program is a parameter because its name tells submission, queue and delivery lines apart.
std::string Postfix(const std::string& time, const std::string& program, const std::string& text) {
    return "2026-12-17T" + time + "+01:00 mx " + program + "[123]: " + text;
}

// An authenticated submission of message id from anna, then its qmgr line.
std::vector<std::string> Submitted(const std::string& id, const std::string& time = "09:00:00") {
    // The sasl_username on the smtpd line is what marks the message as the site's own: the inbound
    // case has a client line without it and expects no count. The two lines are also used singly,
    // by index, in the file tests, so their order must stay.
    return {Postfix(time, "postfix/submission/smtpd",
                    id + ": client=unknown[192.0.2.10], sasl_method=PLAIN, sasl_username=anna"),
            Postfix(time, "postfix/qmgr", id + ": from=<anna@ours.example>, size=500, nrcpt=1 "
                                               "(queue active)")};
}

// The status goes last because its text may hold spaces, brackets and further ids, as in "sent
// (250 Ok)". The default relay is a remote host; the content filter and loopback cases pass a
// local one to show that "sent" alone is not enough for a count.
std::string Smtp(const std::string& id, const std::string& to, const std::string& status,
                 const std::string& time = "09:00:01",
                 const std::string& relay = "mx.partner.example[198.51.100.5]:25") {
    return Postfix(time, "postfix/smtp",
                   id + ": to=<" + to + ">, relay=" + relay + ", delay=1, dsn=2.0.0, status=" +
                       status);
}

// Flattens the parts in the order given, which is the order of the log. This lets a case put the
// two lines from Submitted in front of its own deliveries.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const auto& part : parts) {
        lines.insert(lines.end(), part.begin(), part.end());
    }
    return lines;
}

// The usual expected entry: the address, the number of messages and the day of delivery. It must
// be defined before the tables, which copy it while they are initialised.
const SentAddress kBob{"bob@partner.example", 1, "2026-12-17"};

const LogCase kPostfixCases[] = {
    {"authenticated_submission_delivered_counts", MailLogKind::Postfix,
     Joined({Submitted("4F2A1B3C"), {Smtp("4F2A1B3C", "bob@partner.example", "sent (250 Ok)")}}),
     {kBob}},
    {"local_pickup_delivered_counts", MailLogKind::Postfix,
     {Postfix("09:00:00", "postfix/pickup", "4F2A1B3C: uid=1000 from=<anna>"),
      Smtp("4F2A1B3C", "bob@partner.example", "sent (250 Ok)")},
     {kBob}},
    {"other_instance_name_counts", MailLogKind::Postfix,
     {Postfix("09:00:00", "postfix-out/pickup", "4F2A1B3C: uid=1000 from=<anna>"),
      Postfix("09:00:01", "postfix-out/smtp",
              "4F2A1B3C: to=<bob@partner.example>, relay=mx.partner.example[198.51.100.5]:25, "
              "status=sent (250 Ok)")},
     {kBob}},
    {"unauthenticated_client_is_inbound_mail", MailLogKind::Postfix,
     {Postfix("09:00:00", "postfix/smtpd", "4F2A1B3C: client=mx.elsewhere[203.0.113.9]"),
      Smtp("4F2A1B3C", "bob@partner.example", "sent (250 Ok)")},
     {}},
    {"forward_with_orig_to_never_counts", MailLogKind::Postfix,
     Joined({Submitted("4F2A1B3C"),
             {Postfix("09:00:01", "postfix/smtp",
                      "4F2A1B3C: to=<bob@partner.example>, orig_to=<bob@ours.example>, "
                      "relay=mx.partner.example[198.51.100.5]:25, status=sent (250 Ok)")}}),
     {}},
    {"null_sender_never_counts", MailLogKind::Postfix,
     {Postfix("09:00:00", "postfix/pickup", "4F2A1B3C: uid=0 from=<>"),
      Postfix("09:00:00", "postfix/qmgr", "4F2A1B3C: from=<>, size=500, nrcpt=1 (queue active)"),
      Smtp("4F2A1B3C", "bob@partner.example", "sent (250 Ok)")},
     {}},
    {"bounce_notice_never_counts", MailLogKind::Postfix,
     Joined({Submitted("4F2A1B3C"),
             {Smtp("4F2A1B3C", "nobody@partner.example", "bounced (550 no such user)"),
              Postfix("09:00:02", "postfix/bounce",
                      "4F2A1B3C: sender non-delivery notification: 5B3C2D4E"),
              Postfix("09:00:02", "postfix/qmgr",
                      "5B3C2D4E: from=<>, size=2000, nrcpt=1 (queue active)"),
              Smtp("5B3C2D4E", "anna@ours.example", "sent (250 Ok)", "09:00:03")}}),
     {}},
    {"local_deliveries_never_count", MailLogKind::Postfix,
     Joined({Submitted("4F2A1B3C"),
             {Postfix("09:00:01", "postfix/local",
                      "4F2A1B3C: to=<carl@ours.example>, relay=local, status=sent (delivered "
                      "to mailbox)"),
              Postfix("09:00:01", "postfix/virtual",
                      "4F2A1B3C: to=<dora@ours.example>, relay=virtual, status=sent"),
              Postfix("09:00:01", "postfix/lmtp",
                      "4F2A1B3C: to=<emil@ours.example>, relay=imap[192.0.2.20]:24, "
                      "status=sent (250 Ok)"),
              Postfix("09:00:01", "postfix/pipe",
                      "4F2A1B3C: to=<fred@ours.example>, relay=dovecot, status=sent")}}),
     {}},
    {"deferred_bounced_expired_never_count", MailLogKind::Postfix,
     Joined({Submitted("4F2A1B3C"),
             {Smtp("4F2A1B3C", "bob@partner.example", "deferred (timeout)"),
              Smtp("4F2A1B3C", "carl@partner.example", "bounced (550 unknown)"),
              Smtp("4F2A1B3C", "dora@partner.example", "expired, returned to sender")}}),
     {}},
    {"deferred_then_sent_counts_once", MailLogKind::Postfix,
     Joined({Submitted("4F2A1B3C"),
             {Smtp("4F2A1B3C", "bob@partner.example", "deferred (timeout)"),
              Smtp("4F2A1B3C", "bob@partner.example", "sent (250 Ok)", "10:00:00")}}),
     {kBob}},
    {"address_verification_probe_never_counts", MailLogKind::Postfix,
     {Postfix("09:00:00", "postfix/cleanup", "4F2A1B3C: message-id=<probe>"),
      Postfix("09:00:00", "postfix/qmgr",
              "4F2A1B3C: from=<double-bounce@ours.example>, size=300, nrcpt=1"),
      Smtp("4F2A1B3C", "bob@partner.example", "deliverable (250 Ok)")},
     {}},
    {"content_filter_hop_follows_the_new_id", MailLogKind::Postfix,
     Joined({Submitted("4F2A1B3C"),
             {Postfix("09:00:01", "postfix/smtpd", "5B3C2D4E: client=localhost[127.0.0.1]"),
              Smtp("4F2A1B3C", "bob@partner.example",
                   "sent (250 2.0.0 from MTA(smtp:[127.0.0.1]:10025): 250 2.0.0 Ok: queued as "
                   "5B3C2D4E)",
                   "09:00:01", "127.0.0.1[127.0.0.1]:10024"),
              Postfix("09:00:01", "postfix/qmgr", "4F2A1B3C: removed"),
              Smtp("5B3C2D4E", "bob@partner.example", "sent (250 Ok)", "09:00:02")}}),
     {kBob}},
    {"loopback_relay_without_a_new_id_never_counts", MailLogKind::Postfix,
     Joined({Submitted("4F2A1B3C"),
             {Smtp("4F2A1B3C", "bob@partner.example", "sent (250 Ok)", "09:00:01",
                   "localhost[::1]:25")}}),
     {}},
    {"queue_id_reused_after_removed_starts_afresh", MailLogKind::Postfix,
     Joined({Submitted("4F2A1B3C"),
             {Postfix("09:00:02", "postfix/qmgr", "4F2A1B3C: removed"),
              Postfix("09:30:00", "postfix/smtpd", "4F2A1B3C: client=mx.elsewhere[203.0.113.9]"),
              Smtp("4F2A1B3C", "bob@partner.example", "sent (250 Ok)", "09:30:01")}}),
     {}},
    {"two_messages_count_two_and_one_message_once_per_address", MailLogKind::Postfix,
     Joined({Submitted("4F2A1B3C"),
             {Smtp("4F2A1B3C", "bob@partner.example", "sent (250 Ok)"),
              Smtp("4F2A1B3C", "carl@partner.example", "sent (250 Ok)")},
             Submitted("5B3C2D4E", "11:00:00"),
             {Smtp("5B3C2D4E", "bob@PARTNER.example", "sent (250 Ok)", "11:00:01")}}),
     {{"bob@partner.example", 2, "2026-12-17"}, {"carl@partner.example", 1, "2026-12-17"}}},
    {"bsd_time_takes_this_year", MailLogKind::Postfix,
     {"Dec 17 09:00:00 mx postfix/pickup[1]: 4F2A1B3C: uid=1000 from=<anna>",
      "Dec 17 09:00:01 mx postfix/smtp[2]: 4F2A1B3C: to=<bob@partner.example>, "
      "relay=mx.partner.example[198.51.100.5]:25, status=sent (250 Ok)"},
     {kBob}},
    {"bsd_december_read_in_january_is_last_year", MailLogKind::Postfix,
     {"Dec 31 23:59:00 mx postfix/pickup[1]: 4F2A1B3C: uid=1000 from=<anna>",
      "Dec 31 23:59:01 mx postfix/smtp[2]: 4F2A1B3C: to=<bob@partner.example>, "
      "relay=mx.partner.example[198.51.100.5]:25, status=sent (250 Ok)",
      "Jan  1 00:00:05 mx postfix/pickup[1]: 5B3C2D4E: uid=1000 from=<anna>",
      "Jan  1 00:00:06 mx postfix/smtp[2]: 5B3C2D4E: to=<carl@partner.example>, "
      "relay=mx.partner.example[198.51.100.5]:25, status=sent (250 Ok)"},
     {{"bob@partner.example", 1, "2026-12-31"}, {"carl@partner.example", 1, "2027-01-01"}},
     kJanuary2},
};

// Without a zone in the stamp, the day is taken as written; the pid and zone case spells out its
// lines instead.
std::string Exim(const std::string& time, const std::string& text) {
    return "2026-12-17 " + time + " " + text;
}

constexpr const char* kEximId = "1tNabc-0001Xy-AB";
// Starts with a space so that it can follow an address directly. The remote_smtp transport and the
// host mark a delivery that leaves the machine, in contrast to the local_user line in the last
// case.
constexpr const char* kRemote = " R=dnslookup T=remote_smtp H=mx.partner.example [198.51.100.5] "
                                "X=TLS1.3 C=\"250 OK\"";

// The arrival line "<=" decides whether a message is the site's own: A= or P=local admits it,
// while P=esmtps without A= is inbound. Both "=>" and "->" are deliveries, so the first case
// counts Bob and Carl from one message. In the last case the empty sender rules out the first
// message despite P=local. The second is a proper submission, but its lines are a failure, a
// deferral, a local mailbox and a forward whose original address follows in angle brackets, and
// none of them counts.
const LogCase kEximCases[] = {
    {"authenticated_arrival_delivered_counts", MailLogKind::Exim,
     {Exim("09:00:00", std::string(kEximId) +
                           " <= anna@ours.example H=(pc) [192.0.2.10] P=esmtpsa "
                           "A=dovecot_plain:anna S=500"),
      Exim("09:00:01", std::string(kEximId) + " => bob@partner.example" + kRemote),
      Exim("09:00:01", std::string(kEximId) + " -> carl@partner.example" + kRemote),
      Exim("09:00:01", std::string(kEximId) + " Completed")},
     {kBob, {"carl@partner.example", 1, "2026-12-17"}}},
    {"local_submission_counts_with_pid_and_zone", MailLogKind::Exim,
     {"2026-12-17 09:00:00.123 +0100 [4711] " + std::string(kEximId) +
          " <= anna@ours.example U=anna P=local S=500",
      "2026-12-17 09:00:01.456 +0100 [4712] " + std::string(kEximId) +
          " => bob@partner.example" + kRemote},
     {kBob}},
    {"exim_4_97_long_ids", MailLogKind::Exim,
     {Exim("09:00:00", "1tNabc-00000001Xyz-ABCD <= anna@ours.example P=local S=500"),
      Exim("09:00:01", "1tNabc-00000001Xyz-ABCD => bob@partner.example" + std::string(kRemote))},
     {kBob}},
    {"unauthenticated_arrival_is_inbound_mail", MailLogKind::Exim,
     {Exim("09:00:00", std::string(kEximId) +
                           " <= someone@elsewhere.example H=mx.elsewhere [203.0.113.9] "
                           "P=esmtps S=500"),
      Exim("09:00:01", std::string(kEximId) + " => bob@partner.example" + kRemote)},
     {}},
    {"bounce_failure_deferral_and_local_never_count", MailLogKind::Exim,
     {Exim("09:00:00", std::string(kEximId) + " <= <> R=1tNxyz-0002Xy-CD U=Debian-exim P=local"),
      Exim("09:00:01", std::string(kEximId) + " => bob@partner.example" + kRemote),
      Exim("09:00:02", "1tNdef-0003Xy-EF <= anna@ours.example P=local S=500"),
      Exim("09:00:03", "1tNdef-0003Xy-EF ** nobody@partner.example" + std::string(kRemote) +
                           ": 550 unknown user"),
      Exim("09:00:03", "1tNdef-0003Xy-EF == late@partner.example" + std::string(kRemote) +
                           " defer (-44): timeout"),
      Exim("09:00:03",
           "1tNdef-0003Xy-EF => dora <dora@ours.example> R=local_user T=mail_spool"),
      Exim("09:00:03", "1tNdef-0003Xy-EF => fwd@partner.example <alias@ours.example>" +
                           std::string(kRemote))},
     {}},
};

// The message is inserted as raw JSON, so callers bring their own quotes or pass a byte array. The
// default time is one second after the 1797508800000000 given to the pickup lines, which keeps a
// delivery behind its submission.
std::string Journal(const std::string& identifier, const std::string& message,
                    const std::string& micros = "1797508801000000") {
    // The nested _SYSTEMD_UNIT value stands before MESSAGE on purpose: a reader that cannot step
    // over arrays and objects would not reach the text.
    return "{\"__CURSOR\":\"s=1;i=2\",\"__REALTIME_TIMESTAMP\":\"" + micros +
           "\",\"_PID\":\"123\",\"SYSLOG_IDENTIFIER\":\"" + identifier +
           "\",\"_SYSTEMD_UNIT\":{\"a\":[1,{\"b\":null}]},\"MESSAGE\":" + message + "}";
}

// 1797508800000000 is 2026-12-17 12:00 UTC: the same day in any zone of Europe.
const LogCase kJournalCases[] = {
    {"journal_lines_read_as_postfix", MailLogKind::Journal,
     {Journal("postfix/pickup", "\"4F2A1B3C: uid=1000 from=<anna>\"", "1797508800000000"),
      Journal("postfix/smtp",
              "\"4F2A1B3C: to=<bob@partner.example>, relay=mx.partner.example[198.51.100.5]:25, "
              "status=sent (250 Ok)\"")},
     {kBob}},
    {"escapes_and_byte_arrays_are_decoded", MailLogKind::Journal,
     {Journal("postfix/pickup", "\"4F2A1B3C: uid=1000 from=<anna>\\u0020\"", "1797508800000000"),
      // "4F2A1B3C: to=<b@x.example>, relay=m[198.51.100.5]:25, status=sent" as bytes
      Journal("postfix/smtp",
              "[52,70,50,65,49,66,51,67,58,32,116,111,61,60,98,64,120,46,101,120,97,109,112,108,"
              "101,62,44,32,114,101,108,97,121,61,109,91,49,57,56,46,53,49,46,49,48,48,46,53,93,"
              "58,50,53,44,32,115,116,97,116,117,115,61,115,101,110,116]")},
     {{"b@x.example", 1, "2026-12-17"}}},
    {"other_programs_and_broken_lines_are_passed_over", MailLogKind::Journal,
     {Journal("postfix/pickup", "\"4F2A1B3C: uid=1000 from=<anna>\"", "1797508800000000"),
      Journal("sshd", "\"4F2A1B3C: to=<eve@partner.example>, relay=x[198.51.100.5]:25, "
                      "status=sent\""),
      "{\"MESSAGE\":\"4F2A1B3C: to=<eve@partner.example>, status=sent\"",
      "not json at all"},
     {}},
};

class MailLogTest : public testing::TestWithParam<LogCase> {};

// Comparing whole lists checks address, count, day and order at once, so an entry too many fails
// as surely as a missing one.
TEST_P(MailLogTest, CountsExactlyTheDeliveredRecipients) {
    const LogCase& row = GetParam();
    const TempDir dir;
    std::string bytes;
    for (const std::string& line : row.lines) {
        bytes += line + "\n";
    }
    core::MailLogOptions options;
    // Without this the year of a BSD stamp would depend on the day the test is run. With the clock
    // at 2 January 2027, "Dec 31" has to become 2026 and "Jan  1" 2027.
    options.now = row.now;
    const core::MailLogReading reading =
        core::ReadMailLogs(row.kind, {dir.write("mail.log", bytes)}, options);
    EXPECT_EQ(reading.mail.addresses, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Postfix, MailLogTest, testing::ValuesIn(kPostfixCases),
                         testing_support::CaseName());
INSTANTIATE_TEST_SUITE_P(Exim, MailLogTest, testing::ValuesIn(kEximCases),
                         testing_support::CaseName());
INSTANTIATE_TEST_SUITE_P(Journal, MailLogTest, testing::ValuesIn(kJournalCases),
                         testing_support::CaseName());

std::string Gzipped(std::string_view bytes) {
    // compressBound is worked out for the zlib wrapper, and gzip's header and trailer are larger,
    // so 64 bytes are added. With this much room a single deflate call can finish the whole input.
    std::string out(compressBound(static_cast<uLong>(bytes.size())) + 64, '\0');
    z_stream stream{};
    // 15 is the largest window size, and adding 16 makes zlib write a gzip wrapper instead of its
    // own.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // zlib declares its input pointer without const but does not write through it, so the cast
    // leaves the caller's bytes unchanged.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // The buffer was sized for the worst case; cutting it to total_out removes the unused zero
    // bytes, which would otherwise follow the gzip trailer as trailing data.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// One message is spread over three files: its submission in the oldest, a deferral in the middle
// one and the delivery in the current one. Bob can be counted only if the origin is already known
// when the later files are read.
TEST(MailLogFilesTest, RotatedGzipFilesAreReadOldestFirstSoADeferralJoinsItsOrigin) {
    const TempDir dir;
    const std::vector<std::string> submitted = Submitted("4F2A1B3C");
    const std::string older = dir.write("mail.log.2.gz", Gzipped(submitted[0] + "\n" + submitted[1] + "\n"));
    // Ends in CRLF, unlike the other two files, so the mix of line ends is covered as well.
    const std::string middle = dir.write(
        "mail.log.1", Smtp("4F2A1B3C", "bob@partner.example", "deferred (timeout)") + "\r\n");
    const std::string current = dir.write(
        "mail.log", Smtp("4F2A1B3C", "bob@partner.example", "sent (250 Ok)", "10:00:00") + "\n");
    EXPECT_EQ(core::OldestFirst({current, middle, older}),
              (std::vector<std::string>{older, middle, current}));
    // The paths are passed out of order, so the reader has to sort them itself and not rely on the
    // caller having used OldestFirst.
    const core::MailLogReading reading =
        core::ReadMailLogs(MailLogKind::Postfix, {current, older, middle}, {});
    EXPECT_EQ(reading.mail.addresses, std::vector<SentAddress>{kBob});
}

TEST(MailLogFilesTest, BrokenGzipAndWrongKindFailInGerman) {
    const TempDir dir;
    std::string broken = Gzipped(std::string(5000, 'x'));
    // Half the stream keeps a valid gzip header but loses the end, so the failure shows up only
    // while unpacking.
    broken.resize(broken.size() / 2);
    const std::string path = dir.write("mail.log.1.gz", broken);
    try {
        core::ReadMailLogs(MailLogKind::Postfix, {path}, {});
        // Reached only if no exception was thrown. It records a failure without ending the test,
        // so the wrong-kind check below still runs.
        ADD_FAILURE() << "a broken gzip file was read";
    } catch (const core::UserError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("Protokoll " + path +
                                                          " kann nicht gelesen werden"))
            << error.what();
    }
    // A well-formed Exim line, so the file itself is readable and the error can come only from
    // finding no Postfix line in it.
    const std::string exim = dir.write("exim.log", Exim("09:00:00", "1tNabc-0001Xy-AB Completed\n"));
    try {
        core::ReadMailLogs(MailLogKind::Postfix, {exim}, {});
        ADD_FAILURE() << "an Exim log was read as Postfix's";
    } catch (const core::UserError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Keine Zeile im Format Postfix-Protokoll in " + exim + " gefunden");
    }
}

// The filler is 3 << 20 = 3145728 characters on a single line, placed between the two submission
// lines. The reader has to drop it, find the next line start and go on with the same message, so
// Bob is still counted and exactly one line is reported as skipped.
TEST(MailLogFilesTest, AnOverlongLineIsPassedOverAndCounted) {
    const TempDir dir;
    const std::vector<std::string> submitted = Submitted("4F2A1B3C");
    const std::string path = dir.write(
        "mail.log", submitted[0] + "\n" + std::string(3 << 20, 'x') + "\n" + submitted[1] + "\n" +
                        Smtp("4F2A1B3C", "bob@partner.example", "sent (250 Ok)") + "\n");
    const core::MailLogReading reading = core::ReadMailLogs(MailLogKind::Postfix, {path}, {});
    EXPECT_EQ(reading.mail.addresses, std::vector<SentAddress>{kBob});
    EXPECT_EQ(reading.mail.skipped, 1U);
}

// One JSON text and whether it must be accepted. The message is left empty for rejected texts,
// where it is not compared.
struct JsonCase {
    const char* name;
    std::string text;
    bool read;
    std::string message;
};

const JsonCase kJsonCases[] = {
    {"plain_string", R"({"MESSAGE":"hallo"})", true, "hallo"},
    {"surrogate_pair", R"({"MESSAGE":"\ud83d\ude00 \u00e4"})", true, "\xF0\x9F\x98\x80 \xC3\xA4"},
    {"nested_values_passed_over", R"({"A":[{"B":[[],{}]},"x",1.5e3,true,null],"MESSAGE":"m"})",
     true, "m"},
    {"too_deep_is_not_read", "{\"A\":" + std::string(40, '[') + std::string(40, ']') + "}",
     false, ""},
    {"trailing_text_is_not_read", R"({"MESSAGE":"m"} x)", false, ""},
    {"unterminated_string_is_not_read", R"({"MESSAGE":"m)", false, ""},
    {"byte_above_255_is_not_read", R"({"MESSAGE":[256]})", false, ""},
};

class JsonFieldsTest : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonFieldsTest, ReadsTheAskedField) {
    // The caller names the fields it wants, and the reader fills in their values in place.
    std::array<core::JsonField, 1> fields = {core::JsonField{"MESSAGE", {}, false}};
    EXPECT_EQ(core::ReadJsonObjectFields(GetParam().text, fields), GetParam().read);
    // A rejected text may have left something in the field before the error was met, so the value
    // is looked at only after success.
    if (GetParam().read) {
        EXPECT_EQ(fields[0].value, GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, JsonFieldsTest, testing::ValuesIn(kJsonCases),
                         testing_support::CaseName());

TEST(LogTimeTest, StampsReadBackAndDaysCount) {
    std::size_t length = 0;
    const auto stamp = core::ReadRfc3339Stamp("2026-12-17T09:00:00.5+01:00 mx", length);
    ASSERT_TRUE(stamp);
    // The length covers the stamp without the rest of the line: 10 for the date, 1 for the T, 8
    // for the time, 2 for ".5" and 6 for the offset make 27.
    EXPECT_EQ(length, 27U);
    // The day is the one written in the log, while the text below is in UTC: 09:00:00.5 at +01:00
    // becomes 08:00:00.500000Z. Reading that text back must give the same microseconds, so no
    // fraction is lost on the way.
    EXPECT_EQ(stamp->day, "2026-12-17");
    EXPECT_EQ(core::UtcStampText(stamp->micros), "2026-12-17T08:00:00.500000Z");
    EXPECT_EQ(core::ReadUtcStampText("2026-12-17T08:00:00.500000Z"), stamp->micros);
    // These cross a month end in a year without a leap day, and a year end: ten days before 5
    // January is 26 December of the year before.
    EXPECT_EQ(core::DayBefore("2027-03-01", 1), "2027-02-28");
    EXPECT_EQ(core::DayBefore("2026-01-05", 10), "2025-12-26");
    // Both stamps have the right shape but name a day or month that does not exist, and they must
    // be refused, not rolled over into the next month or year.
    EXPECT_FALSE(core::ReadBsdStamp("Feb 30 10:00:00", kDecember20));
    EXPECT_FALSE(core::ReadRfc3339Stamp("2026-13-01T00:00:00Z", length));
}

}  // namespace
