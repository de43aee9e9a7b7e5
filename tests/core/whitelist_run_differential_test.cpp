// The whitelist run's reading and collecting (pieces, line breaks found sixteen bytes at a step,
// entries lowercased and hashed in a batch's buffer) against the plain way: each list read
// whole, cut at its first NUL, split a byte at a time, each entry derived a character at a
// time into a set, sorted by ICU's whole keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/whitelist/whitelist_run.h"
#include "support/temp_dir.h"

namespace {

using namespace std::string_literals;
using testing_support::slurp;
using testing_support::TempDir;

std::vector<std::string> PlainLines(std::string bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') {
            line.push_back(bytes[i]);
            continue;
        }
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
        }
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

std::string PlainLowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    return text;
}

// The whitelist file the plain way: entries once each, by ICU key, then by bytes.
std::string PlainWhitelist(const std::vector<std::string>& paths, const core::ListOrder& order) {
    std::set<std::string> entries;
    for (const std::string& path : paths) {
        for (const std::string& line : PlainLines(slurp(path))) {
            if (line.rfind("*@", 0) == 0) {
                entries.insert(PlainLowercase(line));
            } else if (const std::size_t at = line.find('@'); at != std::string::npos) {
                entries.insert("*" + PlainLowercase(line.substr(at, 255)));
            }
        }
    }
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const std::string& entry : entries) {
        keyed.emplace_back(std::string(order.SortKey(entry)), entry);
    }
    std::sort(keyed.begin(), keyed.end());
    std::string file;
    for (const auto& [key, entry] : keyed) {
        file += entry + "\r\n";
    }
    return file;
}

const char* const kBreaks[] = {"\n", "\r\n", "\r"};

// Lines of an address or a pattern in mixed case, some with umlauts (UTF-8 or Latin-1) and other
// bytes above ASCII, some without any "@"; each ends with a break of breakKinds.
std::string GeneratedList(std::mt19937& random, std::size_t lines, std::size_t domains,
                          std::size_t breakKinds) {
    const char* const words[] = {"Info",
                                 "M\xC3\xBCller",
                                 "b\xE4"
                                 "ckerei",
                                 "KONTAKT",
                                 "Stra\xC3\x9F"
                                 "e",
                                 "shop",
                                 "\xC3\x96ko",
                                 "Zeta",
                                 "\x7F"
                                 "x",
                                 "a\xFF"};
    std::string list;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::string domain = std::string(words[random() % std::size(words)]) +
                                   std::to_string(random() % domains) +
                                   (random() % 2 == 0 ? ".De" : ".com");
        switch (random() % 8) {
            case 0:
                list += "*@" + domain;
                break;
            case 1:
                list += "; Kommentar ohne Adresse";
                break;
            case 2:
                list += "";
                break;
            default:
                list += std::string(words[random() % std::size(words)]) + "@" + domain;
        }
        list += kBreaks[random() % breakKinds];
    }
    return list;
}

class WhitelistRunDifferentialTest : public testing::Test {
protected:
    void ExpectThePlainWhitelist() {
        const std::string target = dir_ / "twexlist.txt";
        core::WhitelistRunRequest request;
        request.contactFolder = folder_;
        request.target = target;
        const core::WhitelistRunResult result = core::RunWhitelist(request, order_);
        EXPECT_EQ(slurp(target), PlainWhitelist(result.listsRead, order_));
    }

    TempDir dir_;
    std::string folder_ = dir_.mkdir("kontakte");
    core::ListOrder order_{"de_DE"};
    std::mt19937 random_{20261218};
};

TEST_F(WhitelistRunDifferentialTest, DistinctEntriesPastTheThreadedSort) {
    for (int list = 0; list < 6; ++list) {
        dir_.write("kontakte/l" + std::to_string(list) + ".kontakt",
                   GeneratedList(random_, 12000, 1000000, 3));
    }
    ExpectThePlainWhitelist();
}

TEST_F(WhitelistRunDifferentialTest, RepeatedEntriesInEverySpelling) {
    for (int list = 0; list < 20; ++list) {
        dir_.write("kontakte/l" + std::to_string(list) + ".kontakt",
                   GeneratedList(random_, 3000, 50, list % 3 + 1));
    }
    ExpectThePlainWhitelist();
}

// Lines longer than a batch's buffer, than a line the sort keys whole, and than a piece of the
// reading; an address cut after 255 bytes; breaks and NULs on the borders of pieces.
TEST_F(WhitelistRunDifferentialTest, LongLinesNulsAndBreaksOnPieceBorders) {
    const std::string piece(256 * 1024, 'x');
    dir_.write("kontakte/long.kontakt", "*@" + std::string(100000, 'L') +
                                            ".DE\r\nkurz@Example.ORG\n" + "x@" +
                                            std::string(300, 'Q') + "\r" + std::string(20000, 'y') +
                                            "@Y.de\n*@" + std::string(5000, 'M'));
    dir_.write("kontakte/nul.kontakt", "a@Vor.de\r\nb@Mit\0ten.de\nc@nach.de\n"s);
    dir_.write("kontakte/cr-lf-split.kontakt",
               piece.substr(0, piece.size() - 11) + "a@Split.de\r\nb@danach.de\n");
    dir_.write("kontakte/cr-split.kontakt",
               piece.substr(0, piece.size() - 11) + "a@Split.dE\rb@Cr.de\r" + "\0"s + "c@nie.de");
    dir_.write("kontakte/nul-at-start.kontakt", "\0a@nie.de\n"s);
    dir_.write("kontakte/empty.kontakt", "");
    ExpectThePlainWhitelist();
}

}  // namespace
