// greylist-cli import URL against a server of the test's own on 127.0.0.1: what the user sees
// and what is written, for logins, redirects, refusals, the deadline and the loss guard.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "carddav/deadline.h"
#include "cli/cli.h"
#include "support/fake_dav_server.h"
#include "support/temp_dir.h"

namespace {

using testing_support::FakeDavServer;
using testing_support::SeenRequest;
using testing_support::slurp;
using testing_support::TempDir;

constexpr const char* kPassword = "Netrc-S3cret@x";
// "anna:Netrc-S3cret@x" in Base64, as a Basic login sends it.
constexpr const char* kBasicLogin = "Authorization: Basic YW5uYTpOZXRyYy1TM2NyZXRAeA==";

const std::string kCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dora\r\nEMAIL:dora@lieferant.example\r\nEND:VCARD\r\n";

std::string VCardAnswer(const std::string& cards) {
    return FakeDavServer::Answer("200 OK", "Content-Type: text/vcard\r\n", cards);
}

std::string LoginWanted() {
    return FakeDavServer::Answer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"b\"\r\n", "");
}

class BookImportTest : public testing::Test {
protected:
    BookImportTest() {
        ::unsetenv("GREYLIST_CARDDAV_USER");
        ::unsetenv("GREYLIST_CARDDAV_PASSWORD");
        ::setenv("HOME", dir_.mkdir("home").c_str(), 1);
        dir_.mkdir("kontakte");
        netrc_ = dir_.write(
            "netrc", std::string("machine 127.0.0.1 login anna password ") + kPassword + "\n");
        ::chmod(netrc_.c_str(), 0600);
    }

    int Import(std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        args.insert(args.begin(), {"import", "-c", dir_ / "kontakte"});
        const int status =
            cli::Run(args, {dir_.path() + "/", core::ProgramFolderKind::Portable}, out, err);
        out_ = out.str();
        err_ = err.str();
        return status;
    }

    TempDir dir_;
    std::string netrc_;
    std::string out_;
    std::string err_;
};

// A redirect on the same server is followed with a login as without one; one to another
// server is refused. Either way the password is in no output and not in the list, -q or not.
TEST_F(BookImportTest, ARedirectWithALoginShowsThePasswordNowhere) {
    FakeDavServer other([](const SeenRequest&) { return VCardAnswer(kCards); });
    FakeDavServer server([&other](const SeenRequest& request) {
        if (request.head.find(kBasicLogin) == std::string::npos) {
            return LoginWanted();
        }
        if (request.path == "/umgezogen/") {
            return FakeDavServer::Answer("301 Moved", "Location: /anna/kunden/\r\n", "");
        }
        if (request.path == "/fremd/") {
            return FakeDavServer::Answer("302 Found", "Location: " + other.url("/b/") + "\r\n", "");
        }
        return VCardAnswer(kCards);
    });
    for (const bool quiet : {false, true}) {
        std::vector<std::string> quietly =
            quiet ? std::vector<std::string>{"-q"} : std::vector<std::string>{};
        SCOPED_TRACE(quiet ? "-q" : "");
        std::vector<std::string> followed = quietly;
        followed.insert(followed.end(),
                        {"--netrc", netrc_, "--name", "kunden", server.url("/umgezogen/")});
        EXPECT_EQ(Import(followed), cli::kSuccess) << err_;
        const std::string list = slurp(dir_ / "kontakte/kunden.kontakt");
        EXPECT_NE(list.find("dora@lieferant.example"), std::string::npos) << list;
        std::vector<std::string> refused = quietly;
        refused.insert(refused.end(),
                       {"--netrc", netrc_, "--name", "fremd", server.url("/fremd/")});
        EXPECT_EQ(Import(refused), cli::kFailure);
        EXPECT_NE(err_.find("leitet auf einen anderen Server um (" + other.url("/b/") + ")"),
                  std::string::npos)
            << err_;
        for (const std::string& seen : {out_, err_, list}) {
            EXPECT_EQ(seen.find("S3cret"), std::string::npos) << seen;
            EXPECT_EQ(seen.find("anna:"), std::string::npos) << seen;
        }
    }
    EXPECT_TRUE(other.seen().empty());
}

// A refused login names the user and where the login came from; no login at all says why.
TEST_F(BookImportTest, ARefusedLoginSaysWhichUserAndWhichSourceWereTried) {
    FakeDavServer server([](const SeenRequest&) { return LoginWanted(); });
    const std::string book = server.url("/anna/kunden/");
    const std::string otherMachine =
        dir_.write("other-netrc", "machine dav.example.net login anna password x\n");
    ::chmod(otherMachine.c_str(), 0600);
    struct Row {
        std::vector<std::string> args;
        std::string error;
    } rows[] = {
        {{"--netrc", netrc_, book},
         "Der Server von " + book + " lehnt die Anmeldung als »anna« ab (Zugangsdaten aus " +
             netrc_ + ", Zeile 1; HTTP 401)"},
        {{"--netrc", otherMachine, book},
         "Der Server von " + book + " verlangt eine Anmeldung (HTTP 401), aber " + otherMachine +
             " hat keine Zeile »machine 127.0.0.1« und keine Zeile »default«."},
        {{book},
         "Der Server von " + book +
             " verlangt eine Anmeldung (HTTP 401), aber weder GREYLIST_CARDDAV_PASSWORD noch "
             "eine netrc-Datei (" +
             dir_ / "home/.netrc" + ") gibt eine an."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        EXPECT_EQ(Import(row.args), cli::kFailure);
        EXPECT_EQ(err_, row.error + "\n");
    }
    ::setenv("GREYLIST_CARDDAV_USER", "bernd", 1);
    ::setenv("GREYLIST_CARDDAV_PASSWORD", "Umgebung-geheim", 1);
    EXPECT_EQ(Import({book}), cli::kFailure);
    EXPECT_EQ(err_, "Der Server von " + book +
                        " lehnt die Anmeldung als »bernd« ab (Zugangsdaten aus "
                        "GREYLIST_CARDDAV_USER und GREYLIST_CARDDAV_PASSWORD; HTTP 401)\n");
}

// An account's address answers 403: the books below it are named where the server lists them.
TEST_F(BookImportTest, AnAccountAddressIsNoBookAndTheBooksBelowItAreNamed) {
    const std::string listing =
        "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" "
        "xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
        "<d:response><d:href>/anna/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>"
        "</d:resourcetype></d:prop></d:propstat></d:response>"
        "<d:response><d:href>/anna/kunden/</d:href><d:propstat><d:prop><d:resourcetype>"
        "<d:collection/><c:addressbook/></d:resourcetype></d:prop></d:propstat></d:response>"
        "<d:response><d:href>/anna/kalender/</d:href><d:propstat><d:prop><d:resourcetype>"
        "<d:collection/><cal:calendar xmlns:cal=\"urn:ietf:params:xml:ns:caldav\"/>"
        "</d:resourcetype></d:prop></d:propstat></d:response>"
        "<d:response><d:href>privat/</d:href><d:propstat><d:prop><d:resourcetype>"
        "<d:collection/><c:addressbook/></d:resourcetype></d:prop></d:propstat></d:response>"
        "</d:multistatus>";
    FakeDavServer server([&listing](const SeenRequest& request) {
        if (request.method == "PROPFIND" && request.path == "/anna/") {
            return FakeDavServer::Answer("207 Multi-Status", "Content-Type: application/xml\r\n",
                                         listing);
        }
        return FakeDavServer::Answer("403 Forbidden", "", "");
    });
    EXPECT_EQ(Import({server.url("/anna/")}), cli::kFailure);
    EXPECT_EQ(err_, server.url("/anna/") +
                        " ist kein Adressbuch; darunter liegen die Adressbücher " +
                        server.url("/anna/kunden/") + ", " + server.url("/anna/privat/") + ".\n");
    EXPECT_EQ(Import({server.url("/anna/kunden/")}), cli::kFailure);
    EXPECT_EQ(err_, server.url("/anna/kunden/") +
                        " ist kein Adressbuch, oder der Benutzer darf es nicht lesen (HTTP 403)\n");
}

// --timeout is one deadline for the whole import: requests that each stay well within it end
// the import together, and a book that takes long to read ends it while it is read.
TEST_F(BookImportTest, TheTimeoutIsOneDeadlineForFetchingAndReading) {
    FakeDavServer slow([](const SeenRequest& request) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        return FakeDavServer::Answer("307 Temporary Redirect",
                                     "Location: " + request.path + "x/\r\n", "");
    });
    EXPECT_EQ(Import({"--timeout", "2", slow.url("/b/")}), cli::kFailure);
    // Named as far as the redirects had gone.
    EXPECT_TRUE(err_.starts_with("Beim Abholen von " + slow.url("/b/"))) << err_;
    EXPECT_TRUE(err_.ends_with(" ist die Zeit abgelaufen (Zeitlimit 2 s für den ganzen Import)\n"))
        << err_;
    EXPECT_LE(slow.seen().size(), 4u);

    // Once the fetch is done, the same deadline covers reading the answer; a reader that is
    // linear leaves no card slow enough to reach it here, so the deadline is asked directly.
    const carddav::Deadline spent(carddav::Timeouts{.connect = 1, .total = 0});
    try {
        spent.CheckReading(slow.url("/b/"));
        ADD_FAILURE() << "no deadline";
    } catch (const std::exception& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "Beim Lesen der Antwort von " + slow.url("/b/") +
                      " ist die Zeit abgelaufen (Zeitlimit 0 s für den ganzen Import)");
    }
}

// The answer's limit counts what curl unpacks: a megabyte of gzip that unpacks to 257 MB is
// refused.
TEST_F(BookImportTest, TheSizeLimitCountsUnpackedBytes) {
    std::string packed;
    {
        z_stream stream{};
        ASSERT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY),
                  Z_OK);
        const std::string piece(1 << 20, 'A');
        char out[1 << 16];
        for (int megabyte = 0; megabyte <= 257; ++megabyte) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
            stream.avail_in = megabyte < 257 ? static_cast<uInt>(piece.size()) : 0;
            const int flush = megabyte < 257 ? Z_NO_FLUSH : Z_FINISH;
            do {
                stream.next_out = reinterpret_cast<Bytef*>(out);
                stream.avail_out = sizeof out;
                deflate(&stream, flush);
                packed.append(out, sizeof out - stream.avail_out);
            } while (stream.avail_out == 0);
        }
        deflateEnd(&stream);
    }
    ASSERT_LT(packed.size(), 2u << 20);
    FakeDavServer server([&packed](const SeenRequest&) {
        return FakeDavServer::Answer(
            "200 OK", "Content-Type: text/vcard\r\nContent-Encoding: gzip\r\n", packed);
    });
    EXPECT_EQ(Import({server.url("/b/")}), cli::kFailure);
    EXPECT_EQ(err_, "Die Antwort von " + server.url("/b/") + " ist entpackt größer als 256 MB.\n");
}

// The book's list is guarded as the whitelist is: its lines read as every list is read (a lone
// CR ends a line), the share from --max-loss, the guard's own reason.
TEST_F(BookImportTest, TheWhitelistGuardKeepsAListOfLoneCrLines) {
    FakeDavServer server([](const SeenRequest&) { return VCardAnswer(kCards); });
    std::string tenAddresses;
    for (int i = 0; i < 10; ++i) {
        tenAddresses += "kunde" + std::to_string(i) + "@beispiel.de\r";
    }
    const std::string list = dir_.write("kontakte/kunden.kontakt", tenAddresses);
    EXPECT_EQ(Import({"--name", "kunden", server.url("/b/")}), cli::kRefused);
    EXPECT_EQ(err_, "Kontaktliste " + list +
                        " nicht ersetzt: sie hätte 1 statt 10 Einträge, 10 Einträge fielen weg "
                        "(erlaubt: höchstens 50 %). Mit --force (oder --max-loss) wird sie "
                        "trotzdem geschrieben.\n");
    EXPECT_EQ(slurp(list), tenAddresses);
    EXPECT_EQ(Import({"--name", "kunden", "--max-loss", "99.5", server.url("/b/")}), cli::kRefused);
    EXPECT_EQ(Import({"--name", "kunden", "--max-loss", "100", server.url("/b/")}), cli::kSuccess)
        << err_;
    EXPECT_NE(slurp(list).find("dora@lieferant.example"), std::string::npos);
}

}  // namespace
