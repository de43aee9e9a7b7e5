/*
 * Builds small Postfix logs as text, imports them into a contact list and checks the list file
 * that results. The fixture's import helper prepares an import and writes it only if something
 * changed. Successive imports share one list file, which carries its own state in comment lines:
 * how far the logs were read, which messages were delivered at that moment, and the counts so far.
 * The tests therefore often import twice, the second time with logs that overlap, continue or age
 * the first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lists/log_import.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

// One message from anna, submitted locally at day's time and delivered to each of to a second
// later; ids must differ between messages.
std::string Sent(const std::string& id, const std::string& day, const std::string& time,
                 const std::vector<std::string>& to) {
    // The pickup line with its uid marks the message as submitted locally, and the id ties the
    // delivery lines to it. The fraction .500000 of the deliveries comes back in the list's
    // "gelesen bis" mark.
    std::string lines = day + "T" + time + ".000000+00:00 mx postfix/pickup[1]: " + id +
                        ": uid=1000 from=<anna>\n";
    for (const std::string& address : to) {
        lines += day + "T" + time + ".500000+00:00 mx postfix/smtp[2]: " + id + ": to=<" +
                 address + ">, relay=mx.example[198.51.100.5]:25, status=sent (250 Ok)\n";
    }
    return lines;
}

class LogImportTest : public testing::Test {
protected:
    core::PreparedLogImport Import(const std::string& logName, const std::string& log,
                                   std::optional<int> expireAfter = {},
                                   std::size_t minMessages = 2) {
        core::LogImportRequest request;
        // Only this one log is passed in, so whatever is known from an earlier call must come from
        // the list file.
        request.files = {dir_.write(logName, log)};
        request.contactFolder = dir_.mkdir("kontakte");
        request.name = "gesendet";
        request.minMessages = minMessages;
        request.expireAfterDays = expireAfter;
        core::PreparedLogImport prepared = core::PrepareLogImport(request);
        // An unchanged import is not written, so comparing the file afterwards shows that it was
        // left alone.
        if (!prepared.unchanged) {
            core::WriteLogImport(prepared);
        }
        return prepared;
    }
    std::string List() const { return testing_support::slurp(dir_ / "kontakte/gesendet.kontakt"); }

    TempDir dir_;
};

// With the usual minimum of two messages, bob's two put him on the list, while carl's one only
// gets him a "Noch zu selten" comment until kTuesday brings his second.
const std::string kMonday = Sent("A1B2C3", "2026-12-14", "09:00:00", {"bob@b.example"}) +
                            Sent("A1B2C4", "2026-12-14", "10:00:00", {"bob@b.example", "carl@c.example"});
const std::string kTuesday = Sent("B1B2C3", "2026-12-15", "09:00:00", {"carl@c.example"});

TEST_F(LogImportTest, TheSameLogsAgainLeaveTheListByteForByte) {
    EXPECT_FALSE(Import("mail.log", kMonday).unchanged);
    const std::string first = List();
    // The mark is the time of the newest delivery, and A1B2C4 is named as delivered at that very
    // moment, so that a later import can tell it from other messages of the same time. Carl's
    // count is kept in a comment with (at) in his address, not as an entry.
    EXPECT_EQ(first,
              "# Importiert aus gesendet (Postfix-Protokoll): 1 Adresse\r\n"
              "# Protokoll gelesen bis 2026-12-14T10:00:00.500000Z; dabei zugestellt: A1B2C4\r\n"
              "# Noch zu selten: carl(at)c.example, 1 Nachricht an diese Adresse, zuletzt am "
              "2026-12-14\r\n"
              "# Herkunft: 2 Nachrichten an diese Adresse, zuletzt am 2026-12-14\r\n"
              "bob@b.example\r\n");
    const core::PreparedLogImport again = Import("mail.log", kMonday);
    EXPECT_TRUE(again.unchanged);
    EXPECT_EQ(List(), first);
}

TEST_F(LogImportTest, OverlappingLogsCountEachDeliveryOnceAndARecipientGrowsIn) {
    Import("mail.log.1", kMonday);
    // Monday is read a second time here. Bob stays at 2 because his deliveries lie at or before
    // the mark, and carl goes from the 1 noted in the comment to 2, so he becomes an entry and his
    // comment goes.
    const core::PreparedLogImport later = Import("mail.log", kMonday + kTuesday);
    EXPECT_EQ(later.addresses, 2U);
    EXPECT_EQ(List(),
              "# Importiert aus gesendet (Postfix-Protokoll): 2 Adressen\r\n"
              "# Protokoll gelesen bis 2026-12-15T09:00:00.500000Z; dabei zugestellt: B1B2C3\r\n"
              "# Herkunft: 2 Nachrichten an diese Adresse, zuletzt am 2026-12-14\r\n"
              "bob@b.example\r\n"
              "# Herkunft: 2 Nachrichten an diese Adresse, zuletzt am 2026-12-15\r\n"
              "carl@c.example\r\n");
}

TEST_F(LogImportTest, ALineInTheSameSecondAsTheMarkCountsWhenItWasNotReadBefore) {
    // Same time as the mark left by kMonday, but a new id. Skipping everything up to the mark
    // would lose this message, and counting everything at the mark would count A1B2C4 twice; the
    // right total for bob is 2 + 1 = 3.
    const std::string second =
        "2026-12-14T10:00:00.500000+00:00 mx postfix/pickup[1]: A1B2C5: uid=1000 from=<anna>\n"
        "2026-12-14T10:00:00.500000+00:00 mx postfix/smtp[2]: A1B2C5: to=<bob@b.example>, "
        "relay=mx.example[198.51.100.5]:25, status=sent (250 Ok)\n";
    Import("mail.log.1", kMonday);
    Import("mail.log", kMonday + second);
    EXPECT_NE(List().find("# Herkunft: 3 Nachrichten an diese Adresse"), std::string::npos)
        << List();
}

struct ExpiryCase {
    const char* name;
    int days;
    // In the order the test looks them up, bob before carl, since the vectors are compared element
    // by element.
    std::vector<std::string> kept;
};

// LogImportTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test base.
class LogExpiryTest : public LogImportTest, public testing::WithParamInterface<ExpiryCase> {};

// bob last on 2026-12-01, carl on 2026-12-10; the newest line of the logs is 2026-12-20.
TEST_P(LogExpiryTest, CountsFromTheNewestLineRead) {
    // Bob and carl get two messages each to reach the minimum. Dora's single one keeps her off the
    // list and serves only to move the newest date to 2026-12-20.
    const std::string log = Sent("CC00001", "2026-12-01", "09:00:00", {"bob@b.example"}) +
                            Sent("CC00002", "2026-12-01", "10:00:00", {"bob@b.example"}) +
                            Sent("CC00003", "2026-12-10", "09:00:00", {"carl@c.example"}) +
                            Sent("CC00004", "2026-12-10", "10:00:00", {"carl@c.example"}) +
                            Sent("CC00005", "2026-12-20", "09:00:00", {"dora@d.example"});
    Import("mail.log", log, GetParam().days);
    std::vector<std::string> kept;
    for (const std::string address : {"bob@b.example", "carl@c.example"}) {
        // The breaks on both sides make this match a whole line, so an address inside a comment or
        // a longer entry does not count.
        if (List().find("\n" + address + "\r\n") != std::string::npos) {
            kept.push_back(address);
        }
    }
    EXPECT_EQ(kept, GetParam().kept) << List();
}

// On 2026-12-20 bob's last message is 19 days old and carl's 10. A limit of 19 still keeps bob, 18
// drops him, and 9 drops both.
const ExpiryCase kExpiryCases[] = {
    {"young_enough_stays", 30, {"bob@b.example", "carl@c.example"}},
    {"exactly_the_days_stays", 19, {"bob@b.example", "carl@c.example"}},
    {"a_day_older_goes", 18, {"carl@c.example"}},
    {"both_older_go", 9, {}},
};

INSTANTIATE_TEST_SUITE_P(Days, LogExpiryTest, testing::ValuesIn(kExpiryCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(LogImportTest, AnAddressTheNewLogsNoLongerShowStaysWhileYoung) {
    Import("mail.log.1", kMonday, 30);
    // This log has no line for bob, so his last date can only come from the list: one day old on
    // 2026-12-15, well within 30.
    Import("mail.log", kTuesday, 30);
    EXPECT_NE(List().find("\nbob@b.example\r\n"), std::string::npos) << List();
}

TEST_F(LogImportTest, ALineAddedByHandIsKeptWithItsComment) {
    Import("mail.log", kMonday);
    const std::string withHand = List() + "# Herkunft: der Steuerberater\r\nstb@kanzlei.example\r\n";
    dir_.write("kontakte/gesendet.kontakt", withHand);
    // This import rewrites the list although the log is old, because the heading's count changes;
    // only the next one finds nothing to do.
    Import("mail.log", kMonday);  // the heading counts the line in
    EXPECT_TRUE(Import("mail.log", kMonday).unchanged);
    // Adds carl and so writes the list anew, which must carry over the entry that no log accounts
    // for, together with the comment above it.
    Import("mail.log", kMonday + kTuesday);
    EXPECT_NE(List().find("# Herkunft: der Steuerberater\r\nstb@kanzlei.example\r\n"),
              std::string::npos)
        << List();
}

TEST_F(LogImportTest, ExpiringMostOfTheListTripsTheGuard) {
    const std::string old = Sent("DD00001", "2026-11-01", "09:00:00", {"a@a.example", "b@b.example",
                                                                  "c@c.example"});
    // A minimum of 1 lets a single message to three recipients fill the list with three addresses.
    Import("mail.log.1", old, std::nullopt, 1);
    const core::PreparedLogImport later =
        Import("mail.log", Sent("DD00002", "2026-12-20", "09:00:00", {"d@d.example"}), 10, 1);
    EXPECT_TRUE(later.losesTooMuch());
    EXPECT_EQ(later.previousAddresses, 3U);
    EXPECT_EQ(later.addresses, 1U);
}

}  // namespace
