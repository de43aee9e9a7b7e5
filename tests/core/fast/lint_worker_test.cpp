#include "core/fast/lint_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/lint/contact_lint.h"
#include "core/lists/line_reader.h"
#include "support/temp_dir.h"

namespace {

using namespace std::string_literals;
using testing_support::TempDir;

// The lint thread gets the lines in batches of about this many bytes (lint_worker.cpp).
constexpr std::size_t kBatch = 256 * 1024;

// Lines that give findings, of every kind a line gives alone or with others: the origin
// comment names the import of the line after it, and a provider's "*@" line without an
// address and the spellings of one domain in other encodings or cases are judged only after
// the last list.
const std::vector<std::string> kFindingLines = {
    "kein Eintrag",
    "x@-bindestrich-.de",
    "x@ leerzeichen.de ",
    "x @abstand.de",
    "*@localhost",
    "*@co.uk",
    "info@gmail.com",
    "*@yahoo.de",
    "x@" + std::string(300, 'a') + ".de",
    "# Herkunft: adressbuch.vcf (vCard): Karte 3\r\nkaputt nach der Herkunft",
    "x@b\xC3\xBCrotechnik-k\xC3\xB6ln.de",
    "y@b\xFCrotechnik-k\xF6ln.de",
    "z@B\xC3\x9CROTECHNIK-k\xC3\xB6ln.de",
    "*@",
};

// A contact list of at least size bytes: plain entries with a finding line every few lines,
// its breaks CR LF, LF and now and then a lone CR; first decides where in kFindingLines it
// starts, so that the lists differ.
std::string ListOf(std::size_t size, std::size_t first) {
    static const char* const kBreaks[] = {"\r\n", "\r\n", "\n", "\r\n", "\r"};
    std::string list;
    for (std::size_t line = 0; list.size() < size; ++line) {
        if (line % 5 == 4) {
            list += kFindingLines[(first + line / 5) % kFindingLines.size()];
        } else if (line % 97 == 0) {
            list += "; Kommentar";
        } else {
            list += "kunde" + std::to_string(line) + "@firma" + std::to_string(line % 1500) + ".de";
        }
        list += kBreaks[line % std::size(kBreaks)];
    }
    return list;
}

using Findings = std::vector<core::LintFinding>;

Findings Plain(const std::vector<std::string>& paths) {
    Findings findings;
    const std::size_t count = core::LintContactLists(
        paths, [&findings](const core::LintFinding& finding) { findings.push_back(finding); });
    EXPECT_EQ(count, findings.size());
    return findings;
}

// As the whitelist run drives it: every line with the list's reading so far, then the whole
// reading at the list's end.
Findings Threaded(const std::vector<std::string>& paths) {
    Findings findings;
    std::size_t count = 0;
    {
        core::LintWorker worker(
            [&findings](const core::LintFinding& finding) { findings.push_back(finding); });
        for (const std::string& path : paths) {
            core::ListReading reading;
            worker.BeginList(path);
            core::ReadNumberedListLinesOrThrow(
                path,
                [&](std::string_view line, std::size_t number) {
                    worker.Line(line, number, reading);
                },
                &reading);
            worker.EndList(reading);
        }
        count = worker.Finish();
    }  // the thread has ended: its findings are all here
    EXPECT_EQ(count, findings.size());
    return findings;
}

std::string Shown(const core::LintFinding& finding) {
    return finding.path + ":" + std::to_string(finding.line) + " " + finding.kind + " " +
           finding.message + " | " + finding.text.substr(0, 80);
}

// Several batches' worth of lists in the order the run would read them (the lines, without
// their breaks, are what fills a batch): small lists that begin and end inside a batch, an
// empty one, one that crosses an edge and whose last line a NUL byte cuts (found at its end,
// in the next batch), one that crosses two edges, and one whose long line alone fills a batch.
TEST(LintWorkerTest, FindingsAreThePlainLintersAcrossBatches) {
    TempDir dir;
    const std::vector<std::pair<std::string, std::string>> lists = {
        {"a.kontakt", ListOf(3000, 0)},
        {"leer.kontakt", ""},
        {"nul.kontakt", ListOf(kBatch + kBatch / 8, 5) + "x@abgeschnit\0ten.de\r\nrest@a.de\r\n"s},
        {"nul_am_anfang.kontakt", ListOf(1000, 7) + "\0danach@a.de\r\n"s},
        {"utf16.kontakt", "\xFF\xFEx\0@\0a\0.\0d\0e\0\r\0\n\0"s},
        {"b.kontakt", ListOf(2 * kBatch + kBatch / 4, 11)},
        {"lang.kontakt", "x@a.de\r\n" + std::string(kBatch + 1000, 'w') + "\r\nkein Eintrag\r\n"},
        {"c.kontakt", ListOf(kBatch / 2, 13) + "x@web.de\r\n"},
    };
    std::vector<std::string> paths;
    std::size_t bytes = 0;
    for (const auto& [name, content] : lists) {
        paths.push_back(dir.write(name, content));
        bytes += content.size();
    }
    ASSERT_GT(bytes, 4 * kBatch);

    const Findings plain = Plain(paths);
    const Findings threaded = Threaded(paths);

    // Every kind of finding is there, and every list but the clean empty one has some.
    std::map<std::string, std::size_t> kinds;
    std::map<std::string, std::size_t> perList;
    for (const core::LintFinding& finding : plain) {
        ++kinds[finding.kind];
        ++perList[finding.path];
    }
    for (const char* kind :
         {"no-entry", "invalid-domain", "spaces", "space-before-at", "cut", "single-label",
          "public-suffix", "shared-provider", "shared-provider-no-address", "variant", "nul",
          "nul-in-line", "utf-16"}) {
        EXPECT_GT(kinds[kind], 0u) << kind;
    }
    EXPECT_TRUE(std::any_of(plain.begin(), plain.end(), [](const core::LintFinding& finding) {
        return finding.message.ends_with("[Herkunft: adressbuch.vcf (vCard): Karte 3]");
    }));
    EXPECT_EQ(perList.size(), lists.size() - 1);
    ASSERT_GT(plain.size(), 1000u);

    ASSERT_EQ(threaded.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(Shown(threaded[i]), Shown(plain[i])) << "finding " << i;
        ASSERT_EQ(threaded[i].text, plain[i].text) << "finding " << i;
    }
}

}  // namespace
