// The address-book readers whatever they are fed: the ordinary fixtures give what they gave
// before the readers streamed, at every block size; hostile shapes stay linear in the work the
// readers count and bounded in what they hold; names in comments are cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/lists/imported_addresses.h"
#include "core/sources/csv_reader.h"
#include "core/sources/ldif_reader.h"
#include "core/sources/source_stream.h"
#include "core/sources/vcard_reader.h"
#include "support/case_name.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

core::SourceReading Read(const fs::path& path, const std::string& bytes, std::size_t block) {
    core::SourceStream stream(bytes, block);
    const std::string extension = path.extension().string();
    if (extension == ".vcf") {
        return core::ReadVCards(stream);
    }
    return extension == ".csv" ? core::ReadCsv(stream) : core::ReadLdif(stream);
}

// What a fixture's .expected file holds: the counts, the notes, the contact list's lines.
std::string Shown(const core::SourceReading& reading) {
    std::string shown = "items " + std::to_string(reading.items) + ", skipped " +
                        std::to_string(reading.skipped) + "\n";
    for (const std::string& note : reading.skipNotes) {
        shown += "note " + note + "\n";
    }
    return shown + core::ListAddresses(reading.addresses).bytes;
}

TEST(ReaderFixturesTest, GiveWhatTheyGaveAtEveryBlockSize) {
    std::size_t fixtures = 0;
    for (const auto& entry : fs::directory_iterator(GREYLIST_READER_FIXTURES)) {
        if (entry.path().extension() == ".expected") {
            continue;
        }
        ++fixtures;
        const std::string bytes = Bytes(entry.path());
        const std::string expected = Bytes(entry.path().string() + ".expected");
        // Small blocks cut every line, quoted cell, line break and UTF-16 pair somewhere.
        for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                        std::size_t{7}, core::SourceStream::kBlock}) {
            EXPECT_EQ(Shown(Read(entry.path(), bytes, block)), expected)
                << entry.path().filename() << " in blocks of " << block;
        }
    }
    EXPECT_GE(fixtures, 12u);
}

// --- Shapes that grew superlinearly or without bound -------------------------------------

using Generator = std::function<std::string(std::size_t)>;
using Reader = std::function<core::SourceReading(const std::string&)>;

struct ShapeCase {
    const char* name;
    Generator generate;  // a source of about n units
    Reader read;
};

core::SourceReading ReadVCard(const std::string& bytes) { return core::ReadVCards(bytes); }
core::SourceReading ReadCsvText(const std::string& bytes) { return core::ReadCsv(bytes); }
core::SourceReading ReadLdifText(const std::string& bytes) { return core::ReadLdif(bytes); }

std::string Repeated(std::string_view piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// A square table of addresses with the name columns last: the origin was made anew for every
// value, by a search of the header.
std::string SquareTable(std::size_t n) {
    std::string table;
    for (std::size_t column = 0; column < n; ++column) {
        table += "Mail" + std::to_string(column) + ",";
    }
    table += "Vorname,Nachname\n";
    for (std::size_t row = 0; row < n; ++row) {
        for (std::size_t column = 0; column < n; ++column) {
            table += "a" + std::to_string(column) + "@x.example,";
        }
        table += "Anna,Muster\n";
    }
    return table;
}

// One wide header row, then many rows of one cell: every column was looked at in every row.
std::string WideHeaderNarrowRows(std::size_t n) {
    return "E-Mail" + Repeated(",x", n) + "\n" + Repeated("a@x.example\n", n);
}

// One quoted-printable value folded after every byte.
std::string FoldedQuotedPrintable(std::size_t n) {
    return "BEGIN:VCARD\r\nEMAIL;QUOTED-PRINTABLE:a=\r\n" + Repeated("=41=\r\n", n) +
           "@x.example\r\nEND:VCARD\r\n";
}

// One value folded with a blank after every byte.
std::string FoldedValue(std::size_t n) {
    return "BEGIN:VCARD\r\nFN:" + Repeated("a\r\n ", n) + "\r\nEMAIL:a@x.example\r\nEND:VCARD\r\n";
}

// Agents whose values start like a card without being one, one after another.
std::string FakeAgents(std::size_t n) {
    return "BEGIN:VCARD\r\nEMAIL:a@x.example\r\nAGENT:" + Repeated("begin:vcard;x\\nAGENT:", n) +
           "x\r\nEND:VCARD\r\n";
}

// text escaped as a vCard 3.0 value: backslashes doubled, line breaks as "\n".
std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        escaped += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : std::string(1, c);
    }
    return escaped;
}

// An agent value that starts like a card without being one, holding the next such agent,
// depth times; each level has an address of its own.
std::string NestedFakeAgents(std::size_t depth) {
    std::string value = "x";
    for (std::size_t level = depth; level >= 1; --level) {
        value = "begin:vcard;x\nEMAIL:e" + std::to_string(level) + "@x.example\nAGENT:" +
                Escaped(value);
    }
    return "BEGIN:VCARD\r\nEMAIL:a@x.example\r\nAGENT:" + Escaped(value) + "\r\nEND:VCARD\r\n";
}

std::string FoldedLdif(std::size_t n) {
    return "dn: cn=a\nmail: a@x.exam\n" + Repeated(" p\n", n) + " le\n";
}

std::string ManyCards(std::size_t n) {
    std::string cards;
    for (std::size_t i = 0; i < n; ++i) {
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna " + std::to_string(i) +
                 "\r\nEMAIL:a" + std::to_string(i % 100) + "@x.example\r\nEND:VCARD\r\n";
    }
    return cards;
}

const ShapeCase kShapes[] = {
    {"csv_square_table", [](std::size_t n) { return SquareTable(n / 40); }, ReadCsvText},
    {"csv_wide_header_narrow_rows", WideHeaderNarrowRows, ReadCsvText},
    {"vcard_folded_quoted_printable", FoldedQuotedPrintable, ReadVCard},
    {"vcard_folded_value", FoldedValue, ReadVCard},
    {"vcard_agent_that_only_starts_like_a_card", FakeAgents, ReadVCard},
    {"vcard_many_cards", [](std::size_t n) { return ManyCards(n / 10); }, ReadVCard},
    {"ldif_continued_value", FoldedLdif, ReadLdifText},
};

class ReaderShapeTest : public testing::TestWithParam<ShapeCase> {};

// The work on a doubled source stays within a small factor, and a small multiple of its size.
TEST_P(ReaderShapeTest, WorkIsLinearInTheSource) {
    constexpr std::size_t kUnits = 4000;
    const std::string small = GetParam().generate(kUnits);
    const std::string large = GetParam().generate(kUnits * 4);
    const core::SourceReading smallReading = GetParam().read(small);
    const core::SourceReading largeReading = GetParam().read(large);
    // work(large) / work(small) <= 1.25 * size(large) / size(small)
    EXPECT_LE(largeReading.work * small.size() * 4, smallReading.work * large.size() * 5)
        << smallReading.work << " then " << largeReading.work;
    EXPECT_LE(largeReading.work, large.size() * 16);
    EXPECT_LE(largeReading.mostHeld, core::kMostRecordBytes);
}

INSTANTIATE_TEST_SUITE_P(Hostile, ReaderShapeTest, testing::ValuesIn(kShapes),
                         testing_support::CaseName());

TEST(ReaderShapeTest, FoldedValuesAreStillRead) {
    EXPECT_EQ(core::ReadVCards(FoldedQuotedPrintable(3)).addresses.at(0).address,
              "aAAA@x.example");
    EXPECT_EQ(core::ReadLdif(FoldedLdif(2)).addresses.at(0).address, "a@x.exampple");
    const core::SourceReading square = core::ReadCsv(SquareTable(3));
    ASSERT_EQ(square.addresses.size(), 3u);
    EXPECT_EQ(square.addresses[0].origins,
              (std::vector<std::string>{"Zeile 2 „Anna Muster“", "Zeile 3 „Anna Muster“",
                                        "Zeile 4 „Anna Muster“"}));
}

// A real agent nests as deep as a card may; a value that only starts like a card is a level
// too, so it ends at the same depth instead of recursing once per line.
TEST(ReaderShapeTest, AgentNestingCountsEveryLevel) {
    const core::SourceReading real = core::ReadVCards(
        "BEGIN:VCARD\r\nFN:Chefin\r\nEMAIL:c@x.example\r\nAGENT:BEGIN:VCARD\\nFN:Assistenz\\n"
        "EMAIL:d@x.example\\nAGENT:BEGIN:VCARD\\\\nEMAIL:e@x.example\\\\nEND:VCARD\\nEND:VCARD\r\n"
        "END:VCARD\r\n");
    ASSERT_EQ(real.addresses.size(), 3u);
    EXPECT_EQ(real.addresses[0].origins.at(0),
              "Karte „Chefin“, Vertreter „Assistenz“, Vertreter");
    // The first eight levels are read, the ones below them not.
    const core::SourceReading fake = core::ReadVCards(NestedFakeAgents(12));
    ASSERT_EQ(fake.addresses.size(), 9u);
    EXPECT_EQ(fake.addresses[0].address, "a@x.example");
    EXPECT_EQ(fake.addresses[8].address, "e8@x.example");
}

// Memory holds a record and the distinct addresses: many cards of few addresses hold no more
// than one card, and a card past the limit is skipped with a note naming its line.
TEST(ReaderMemoryTest, HoldsOneRecordAndTheDistinctAddresses) {
    const core::SourceReading many = core::ReadVCards(ManyCards(20000));
    EXPECT_EQ(many.items, 20000u);
    EXPECT_EQ(many.addresses.size(), 100u);
    EXPECT_LT(many.mostHeld, 200u);
    EXPECT_EQ(many.addresses[0].moreOrigins, 197u);

    const std::string huge = "BEGIN:VCARD\r\nFN:Gross\r\nEMAIL:a@x.example\r\nNOTE:x\r\n"
                             "EMAIL:" + std::string(core::kMostRecordBytes, 'b') +
                             "@x.example\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nEMAIL:c@x.example\r\nEND:VCARD\r\n";
    const core::SourceReading vcard = core::ReadVCards(huge);
    ASSERT_EQ(vcard.addresses.size(), 1u);
    EXPECT_EQ(vcard.addresses[0].address, "c@x.example");
    EXPECT_EQ(vcard.skipNotes,
              std::vector<std::string>{"Zeile 1: Karte größer als 1 MB, übersprungen"});

    const core::SourceReading csv = core::ReadCsv(
        "Name,E-Mail\nA,a@x.example\n\"" + std::string(core::kMostRecordBytes, 'x') +
        "\",b@x.example\nC,c@x.example\n");
    EXPECT_EQ(csv.addresses.size(), 2u);
    EXPECT_EQ(csv.skipNotes,
              std::vector<std::string>{"Zeile 3: Datensatz größer als 1 MB, übersprungen"});

    const core::SourceReading ldif = core::ReadLdif(
        "dn: cn=a\nmail: a@x.example\n\ndn: cn=b\nmail: " +
        std::string(core::kMostRecordBytes, 'b') + "@x.example\n\ndn: cn=c\nmail: c@x.example\n");
    EXPECT_EQ(ldif.addresses.size(), 2u);
    EXPECT_EQ(ldif.skipNotes,
              std::vector<std::string>{"Zeile 4: Eintrag größer als 1 MB, übersprungen"});
}

// A photo or key is no record the reader holds: a card with a large one is read.
TEST(ReaderMemoryTest, UnusedLargeValuesAreNotHeld) {
    const std::string photo = "BEGIN:VCARD\r\nPHOTO;ENCODING=b:" +
                              std::string(core::kMostRecordBytes * 3, 'Q') +
                              "\r\nEMAIL:a@x.example\r\nEND:VCARD\r\n";
    const core::SourceReading vcard = core::ReadVCards(photo);
    ASSERT_EQ(vcard.addresses.size(), 1u);
    EXPECT_EQ(vcard.skipped, 0u);
    EXPECT_LT(vcard.mostHeld, 100u);
    const core::SourceReading ldif = core::ReadLdif(
        "dn: cn=a\njpegPhoto:: " + std::string(core::kMostRecordBytes * 3, 'Q') +
        "\n " + std::string(core::kMostRecordBytes, 'Q') + "\nmail: a@x.example\n");
    ASSERT_EQ(ldif.addresses.size(), 1u);
    EXPECT_EQ(ldif.skipped, 0u);
}

// --- Comments quote bounded names ----------------------------------------------------------

struct NameCase {
    const char* name;
    std::function<std::string(const std::string& name)> source;
    Reader read;
    const char* originStart;
};

const NameCase kNames[] = {
    {"vcard_fn",
     [](const std::string& name) {
         std::string cards;
         for (int i = 0; i < 200; ++i) {
             cards += "BEGIN:VCARD\r\nFN:" + name + "\r\nEMAIL:a" + std::to_string(i) +
                      "@x.example\r\nEND:VCARD\r\n";
         }
         return cards;
     },
     ReadVCard, "# Herkunft: Karte „"},
    {"csv_name",
     [](const std::string& name) {
         std::string rows = "Name,E-Mail\n";
         for (int i = 0; i < 200; ++i) {
             rows += name + ",a" + std::to_string(i) + "@x.example\n";
         }
         return rows;
     },
     ReadCsvText, "# Herkunft: Zeile 2 „"},
    {"ldif_cn",
     [](const std::string& name) {
         std::string records;
         for (int i = 0; i < 200; ++i) {
             records += "dn: x\ncn: " + name + "\nmail: a" + std::to_string(i) + "@x.example\n\n";
         }
         return records;
     },
     ReadLdifText, "# Herkunft: Eintrag „"},
};

class OriginNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(OriginNameTest, IsCutSoTheListStaysNearItsAddresses) {
    const std::string name = "Ä" + std::string(20000, 'n');
    const core::SourceReading reading = GetParam().read(GetParam().source(name));
    const core::AddressLines lines = core::ListAddresses(reading.addresses);
    ASSERT_EQ(lines.addresses, 200u);
    EXPECT_LT(lines.bytes.size(), 200u * 300);
    const std::string first = lines.bytes.substr(0, lines.bytes.find("\r\n"));
    EXPECT_TRUE(first.starts_with(GetParam().originStart + std::string("Ä") + "nnn")) << first;
    EXPECT_TRUE(first.ends_with("n…“")) << first;
}

INSTANTIATE_TEST_SUITE_P(Sources, OriginNameTest, testing::ValuesIn(kNames),
                         testing_support::CaseName());

TEST(OriginNameTest, CutKeepsWholeCharacters) {
    EXPECT_EQ(core::QuotedName("Anna"), "„Anna“");
    EXPECT_EQ(core::QuotedName(std::string(200, 'a')), "„" + std::string(200, 'a') + "“");
    const std::string umlauts = core::QuotedName(std::string(199, 'a') + "ää");
    EXPECT_EQ(umlauts, "„" + std::string(199, 'a') + "…“");
}

}  // namespace
