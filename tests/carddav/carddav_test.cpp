#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <cstdlib>

#include "carddav/address_book_fetch.h"
#include "carddav/book_address.h"
#include "carddav/credentials.h"
#include "carddav/curl_failure.h"
#include "carddav/multistatus.h"
#include "core/user_error.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const core::UserError& error) {
        return error.what();
    }
    return "<no error>";
}

TEST(BookAddressTest, TakesHttpAndHttpsAddressesAndNamesTheListAfterTheBook) {
    struct Row {
        const char* url;
        const char* origin;
        const char* name;
    } rows[] = {
        {"https://dav.example.net/anna/kontakte/", "https://dav.example.net:443", "kontakte"},
        {"http://127.0.0.1:5232/anna/Gesch%C3%A4ft", "http://127.0.0.1:5232", "Geschäft"},
        {"https://dav.example.net/remote.php/dav/addressbooks/users/anna@example.net/contacts/",
         "https://dav.example.net:443", "contacts"},
        {"https://dav.example.net/%2E%2Ehidden%2Fx/", "https://dav.example.net:443", "hidden_x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const carddav::BookAddress address = carddav::ParseBookAddress(row.url);
        EXPECT_EQ(address.origin, row.origin);
        EXPECT_EQ(address.name, row.name);
    }
}

TEST(BookAddressTest, RefusesOtherSchemesAndNeverShowsAPasswordGivenInTheAddress) {
    EXPECT_EQ(ErrorOf([] { carddav::ParseBookAddress("ftp://example.net/book"); }),
              "ftp://example.net/book ist keine http- oder https-Adresse");
    EXPECT_EQ(ErrorOf([] { carddav::ParseBookAddress("file:///etc/passwd"); }),
              "file:///etc/passwd ist keine http- oder https-Adresse");
    const std::string error =
        ErrorOf([] { carddav::ParseBookAddress("https://anna:geheim@dav.example.net/b/"); });
    EXPECT_EQ(error.find("geheim"), std::string::npos) << error;
    EXPECT_NE(error.find("enthält Zugangsdaten"), std::string::npos) << error;
    EXPECT_EQ(carddav::WithoutAt("https://h/anna@example.net/"), "https://h/anna%40example.net/");
    for (const auto& [url, shown] : std::initializer_list<std::pair<const char*, const char*>>{
             {"http://anna:Netrc-S3cret%40x@h:8080/b/", "http://h:8080/b/"},
             {"https://a@b@h/c@d/?e@f", "https://h/c@d/?e@f"},
             {"https://h/anna@example.net/", "https://h/anna@example.net/"},
             {"kein Adresse @ hier", "kein Adresse @ hier"}}) {
        EXPECT_EQ(carddav::WithoutUserInfo(url), shown);
    }
}

TEST(BookAddressTest, AnAddressTypedIntoAFileDialogIsFoundBehindItsFolder) {
    EXPECT_EQ(carddav::AddressTypedAsFileName("/home/anna/https://dav.example.net/b/"),
              "https://dav.example.net/b/");
    EXPECT_EQ(carddav::AddressTypedAsFileName("http://127.0.0.1:5232/anna/kunden/"),
              "http://127.0.0.1:5232/anna/kunden/");
    for (const char* path : {"/home/anna/kunden.vcf", "/home/anna/xhttps://a/b", "/srv/https:"}) {
        EXPECT_FALSE(carddav::AddressTypedAsFileName(path)) << path;
    }
}

TEST(NetrcTest, FindsTheMachinesLoginElseTheDefaultWithItsLine) {
    const std::string netrc =
        "machine other.example login o password p\n"
        "macdef init\nmachine dav.example.net login x password y\n\n"
        "machine dav.example.net\n  login anna\n  password \"ge heim\"\n"
        "default login gast password offen\n";
    const auto found = carddav::NetrcLogin(netrc, "dav.example.net");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->login.user, "anna");
    EXPECT_EQ(found->login.password, "ge heim");
    EXPECT_EQ(found->line, 5u);
    const auto fallback = carddav::NetrcLogin(netrc, "unknown.example");
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->login.user, "gast");
    EXPECT_EQ(fallback->line, 8u);
    EXPECT_FALSE(carddav::NetrcLogin("machine a login b password c", "z"));
    EXPECT_FALSE(carddav::NetrcLogin("", "z"));
}

// What a refused login will name: the user and where it came from, or why there was none.
TEST(NetrcTest, TheLoginSaysWhereItCameFromAndItsAbsenceWhy) {
    TempDir dir;
    ::unsetenv("GREYLIST_CARDDAV_PASSWORD");
    const std::string path = dir.write("netrc",
                                       "machine x login o password p\n\n"
                                       "machine h login a password b\n");
    ::chmod(path.c_str(), 0600);
    const carddav::Login found = carddav::FindLogin("h", path);
    ASSERT_TRUE(found.credentials);
    EXPECT_EQ(found.credentials->password, "b");
    EXPECT_EQ(found.credentials->source, "aus " + path + ", Zeile 3");
    const carddav::Login none = carddav::FindLogin("other.example", path);
    EXPECT_FALSE(none.credentials);
    EXPECT_EQ(none.whyNone,
              path + " hat keine Zeile »machine other.example« und keine Zeile »default«");
    ::setenv("GREYLIST_CARDDAV_USER", "envuser", 1);
    ::setenv("GREYLIST_CARDDAV_PASSWORD", "envpass", 1);
    const carddav::Login fromEnvironment = carddav::FindLogin("h", path);
    ::unsetenv("GREYLIST_CARDDAV_USER");
    ::unsetenv("GREYLIST_CARDDAV_PASSWORD");
    ASSERT_TRUE(fromEnvironment.credentials);
    EXPECT_EQ(fromEnvironment.credentials->user, "envuser");
    EXPECT_EQ(fromEnvironment.credentials->password, "envpass");
    EXPECT_EQ(fromEnvironment.credentials->source,
              "aus GREYLIST_CARDDAV_USER und GREYLIST_CARDDAV_PASSWORD");
    // Looking for a login made the process one that leaves no core file.
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

// A named file that is missing, a FIFO (whose open would wait for a writer for ever), a folder,
// a link, one others may read: each refused with its German reason, none used or waited on.
TEST(NetrcTest, ANamedFileMustBeThereAndBeARegularFileOnlyItsOwnerReads) {
    TempDir dir;
    ::unsetenv("GREYLIST_CARDDAV_PASSWORD");
    const std::string file = dir.write("netrc", "machine h login a password b\n");
    ::chmod(file.c_str(), 0644);
    ::mkfifo((dir / "fifo").c_str(), 0600);
    ::symlink(file.c_str(), (dir / "link").c_str());
    const std::string folder = dir.mkdir("folder");
    struct Row {
        std::string path;
        std::string error;
    } rows[] = {
        {dir / "missing", "Die Datei " + dir / "missing" + " mit den Zugangsdaten gibt es nicht"},
        {dir / "fifo",
         "Die Datei " + dir / "fifo" + " mit den Zugangsdaten ist keine reguläre Datei"},
        {folder, "Die Datei " + folder + " mit den Zugangsdaten ist keine reguläre Datei"},
        {dir / "link",
         "Die Datei " + dir / "link" +
             " mit den Zugangsdaten ist ein symbolischer Link; ihm wird nicht gefolgt"},
        {file, "Die Datei " + file +
                   " mit den Zugangsdaten darf nur für ihren Besitzer lesbar sein (chmod 600)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(ErrorOf([&] { carddav::FindLogin("h", row.path); }), row.error);
    }
    // ~/.netrc is looked for, not required.
    ::setenv("HOME", dir.mkdir("home").c_str(), 1);
    const carddav::Login none = carddav::FindLogin("h", "");
    EXPECT_FALSE(none.credentials);
    EXPECT_EQ(none.whyNone, "weder GREYLIST_CARDDAV_PASSWORD noch eine netrc-Datei (" +
                                dir / "home/.netrc" + ") gibt eine an");
}

TEST(MultistatusTest, TakesEachCardsAddressDataAndEtag) {
    const std::string xml =
        "<?xml version=\"1.0\"?>\n"
        "<d:multistatus xmlns:d=\"DAV:\" xmlns:card=\"urn:ietf:params:xml:ns:carddav\">"
        "<d:response><d:href>/b/1.vcf</d:href><d:propstat><d:prop>"
        "<d:getetag>\"e1\"</d:getetag><card:address-data>BEGIN:VCARD\r\nEMAIL:a@x.example\r\n"
        "END:VCARD\r\n</card:address-data></d:prop></d:propstat></d:response>"
        "<response xmlns=\"DAV:\"><href>/b/2.vcf</href><propstat><prop>"
        "<C:address-data xmlns:C=\"urn:ietf:params:xml:ns:carddav\">BEGIN:VCARD&#13;\n"
        "EMAIL:b&amp;c@y.example&#13;\nEND:VCARD&#13;\n</C:address-data></prop></propstat>"
        "</response></d:multistatus>";
    const auto cards = carddav::ReadMultistatus(xml, "https://h/b/");
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].href, "/b/1.vcf");
    EXPECT_EQ(cards[0].etag, "\"e1\"");
    // XML reads a literal CR LF as LF; a card's lines end either way.
    EXPECT_EQ(cards[0].vcard, "BEGIN:VCARD\nEMAIL:a@x.example\nEND:VCARD\n");
    EXPECT_EQ(cards[1].vcard, "BEGIN:VCARD\r\nEMAIL:b&c@y.example\r\nEND:VCARD\r\n");
}

TEST(MultistatusTest, RefusesBrokenXmlAndEveryDtd) {
    EXPECT_EQ(ErrorOf([] { carddav::ReadMultistatus("<a><b></a>", "https://h/b/"); }),
              "Die Antwort von https://h/b/ ist kein gültiges XML: Zeile 1");
    const std::string entities =
        "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY x SYSTEM \"file:///etc/passwd\">]><m>&b;&x;</m>";
    EXPECT_EQ(ErrorOf([&] { carddav::ReadMultistatus(entities, "https://h/b/"); }),
              "Die Antwort von https://h/b/ ist kein gültiges XML: eine DTD ist nicht erlaubt");
}

TEST(FetchTest, TellsAVCardCollectionByItsFirstLine) {
    for (const char* text : {"BEGIN:VCARD\r\n", "\xEF\xBB\xBF\r\n  begin:vcard\n", "Begin:VCard"}) {
        EXPECT_TRUE(carddav::LooksLikeVCards(text)) << text;
    }
    for (const char* text : {"", "<html>", "BEGIN:VCALENDAR", "x BEGIN:VCARD"}) {
        EXPECT_FALSE(carddav::LooksLikeVCards(text)) << text;
    }
}

TEST(FetchTest, AServerThatIsDownIsAGermanErrorNamingTheAddress) {
    carddav::BookFetchRequest request;
    request.url = "http://127.0.0.1:1/b/";
    request.deadline = carddav::Deadline({.connect = 5, .total = 10});
    EXPECT_EQ(ErrorOf([&] { carddav::FetchAddressBook(request); }),
              "Der Server von http://127.0.0.1:1/b/ ist nicht erreichbar: Verbindung abgelehnt");
}

// Every failure curl can report reads as a German cause, never as curl's number alone.
TEST(FetchTest, CurlFailuresHaveGermanCauses) {
    EXPECT_EQ(carddav::CurlFailureCause(CURLE_UNSUPPORTED_PROTOCOL),
              "nur http- und https-Adressen werden abgerufen");
    EXPECT_EQ(carddav::CurlFailureCause(CURLE_COULDNT_RESOLVE_HOST), "Rechnername unbekannt");
    EXPECT_EQ(carddav::CurlFailureCause(CURLE_TFTP_NOSUCHUSER),
              "unerwarteter Fehler der Netzwerkbibliothek (Nummer 74)");
}

}  // namespace
