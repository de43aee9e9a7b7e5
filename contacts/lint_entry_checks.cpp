/*
 * Builds the lint findings that concern a single entry or line, each a short kind plus a German
 * message. Hidden characters are searched in the entry as written, script mixing in the labels of
 * its unicode form, which the messages also quote for contrast. The ICU checker behind the script
 * test is opened on first use and shared by later calls.
 */
#include "contacts/lint_entry_checks.h"

#include <unicode/uspoof.h>
#include <unicode/utf16.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "contacts/quoted_text.h"
#include "contacts/text_codec.h"

namespace contacts {
namespace {

struct SpoofCloser {
    void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// Accepts a label in one script, or in the script mixes that are usual for a language
// (Japanese kana with Han, for example), as ICU's "highly restrictive" level defines them.
const USpoofChecker& ScriptChecker() {
    // Opened once, on the first call; if the set-up throws, the static stays uninitialised and the
    // next call tries again.
    static const std::unique_ptr<USpoofChecker, SpoofCloser> checker([] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* opened = uspoof_open(&status);
        uspoof_setChecks(opened, USPOOF_RESTRICTION_LEVEL, &status);
        uspoof_setRestrictionLevel(opened, USPOOF_HIGHLY_RESTRICTIVE);
        // ICU functions do nothing once status holds a failure, so one test here covers both calls
        // above that take it.
        if (U_FAILURE(status)) {
            uspoof_close(opened);
            throw std::runtime_error(std::string("ICU-Schriftprüfung nicht verfügbar: ") +
                                     u_errorName(status));
        }
        return opened;
    }());
    return *checker;
}

bool MixesScripts(std::string_view label) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t result =
        uspoof_checkUTF8(&ScriptChecker(), label.data(), IcuLength(label.size()), nullptr, &status);
    // A check that fails counts as no mixing, so it leads to no finding.
    return U_SUCCESS(status) && (result & USPOOF_RESTRICTION_LEVEL) != 0;
}

bool IsInvisible(char32_t c) {
    return c == 0x00AD || (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF ||
           c == 0x034F || c == 0x180E;
}

bool IsUnusualDot(char32_t c) { return c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

std::string CodePoint(char32_t c) {
    char name[16];
    // Pads to at least four digits: 0xAD gives "U+00AD", and "U+10FFFF" still fits the buffer.
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

}  // namespace

std::optional<EntryFinding> SingleLabelFinding(std::string_view entry, std::string_view domain) {
    // "localhost" gives a finding, "example.de" none; an empty domain has no label to report.
    if (domain.empty() || domain.find('.') != std::string_view::npos) {
        return std::nullopt;
    }
    return EntryFinding{"single-label",
                        QuotedExcerpt(entry) +
                            " nennt eine Domain ohne Punkt: der Eintrag gilt für eine ganze "
                            "Top-Level-Domain oder einen lokalen Namen."};
}

std::vector<EntryFinding> HiddenCharacterFindings(std::string_view entry,
                                                  std::string_view unicode) {
    // Holds at most one finding of each kind, in a fixed order, naming the first character or
    // label that triggers it.
    std::vector<EntryFinding> findings;
    std::u16string text;
    DecodeDetected(entry, text);
    std::optional<char32_t> invisible;
    std::optional<char32_t> dot;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        // U16_NEXT moves i itself, by two units for a surrogate pair, so the loop header has no
        // increment.
        U16_NEXT(text.data(), i, text.size(), c);
        if (!invisible && IsInvisible(c)) {
            invisible = c;
        }
        if (!dot && IsUnusualDot(c)) {
            dot = c;
        }
    }
    const std::string written = QuotedExcerpt(unicode);
    if (invisible) {
        findings.push_back(
            {"invisible",
             QuotedExcerpt(entry) + " enthält ein unsichtbares Zeichen (" + CodePoint(*invisible) +
                 "), das die Mailfilter-Formate weglassen: dort steht " + written + "."});
    }
    if (dot) {
        findings.push_back({"unusual-dot", QuotedExcerpt(entry) + " trennt Namensteile mit " +
                                               CodePoint(*dot) +
                                               " statt eines Punkts; die Mailfilter-Formate "
                                               "schreiben " +
                                               written + "."});
    }
    // The last label ends at size, which puts start past it and ends the loop: "a.de" gives 0 to
    // 1, then 2 to 4, then start is 5.
    for (std::size_t start = 0; start <= unicode.size();) {
        const std::size_t end = std::min(unicode.find('.', start), unicode.size());
        const std::string_view label = unicode.substr(start, end - start);
        if (MixesScripts(label)) {
            findings.push_back(
                {"mixed-scripts", QuotedExcerpt(entry) + " mischt Schriften im Namensteil " +
                                      QuotedExcerpt(label) + ", wie es gefälschte Domains tun."});
            break;
        }
        start = end + 1;
    }
    return findings;
}

// unreadBytes counts the NUL itself, as the message says: a NUL at offset 40 of a 100-byte file
// means 60.
EntryFinding NulInLineFinding(std::string_view entry, std::uint64_t unreadBytes) {
    std::string message = "Ein NUL-Byte schneidet die Zeile ab";
    message +=
        entry.empty() ? " und das Lesen der Liste" : ": sie ergibt nur " + QuotedExcerpt(entry);
    return {"nul-in-line", message + "; die " + std::to_string(unreadBytes) +
                               " Bytes ab ihm werden nicht gelesen."};
}

}  // namespace contacts
