/*
 * Words findings about a single entry, each a script key and a German message. SingleLabelFinding
 * and HiddenCharacterFindings test the entry themselves and may find nothing; the other functions
 * shown here only phrase what the caller has already established. HiddenCharacterFindings looks at
 * two forms: single characters in the entry as written, mixed scripts in the Unicode form of its
 * domain. The script test shares one ICU checker, opened at first use.
 */
#include "core/lint/lint_entry_checks.h"

#include <unicode/uspoof.h>
#include <unicode/utf16.h>

#include <cstdio>
#include <memory>

#include "core/messages.h"
#include "core/text/quoted_text.h"
#include "core/text/text_codec.h"
#include "core/user_error.h"

namespace core {
namespace {

// Makes unique_ptr release the ICU handle with uspoof_close instead of delete.
struct SpoofCloser {
    void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// Accepts a label in one script, or in the script mixes that are usual for a language
// (Japanese kana with Han, for example), as ICU's "highly restrictive" level defines them.
const USpoofChecker& ScriptChecker() {
    // Initialised once, even when several threads arrive together. If opening throws, the static
    // stays uninitialised and the next call tries again.
    static const std::unique_ptr<USpoofChecker, SpoofCloser> checker([] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* opened = uspoof_open(&status);
        // Replaces ICU's default set of checks, so that only the restriction level bears on the
        // result. The same status runs through the calls, which is why it is tested once at the
        // end.
        uspoof_setChecks(opened, USPOOF_RESTRICTION_LEVEL, &status);
        uspoof_setRestrictionLevel(opened, USPOOF_HIGHLY_RESTRICTIVE);
        if (U_FAILURE(status)) {
            uspoof_close(opened);
            throw UserError(FormatMessage(messages::kNoScriptCheck, u_errorName(status)));
        }
        return opened;
    }());
    return *checker;
}

bool MixesScripts(std::string_view label) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t result =
        uspoof_checkUTF8(&ScriptChecker(), label.data(), IcuLength(label.size()), nullptr, &status);
    // A label ICU cannot check counts as unmixed and gives no finding. Latin "bank" with a
    // Cyrillic "а" is mixed; a label in one script is not.
    return U_SUCCESS(status) && (result & USPOOF_RESTRICTION_LEVEL) != 0;
}

// The range includes both ends, U+200B and U+200D.
bool IsInvisible(char32_t c) {
    return c == 0x00AD || (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF ||
           c == 0x034F || c == 0x180E;
}

bool IsUnusualDot(char32_t c) { return c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

// Pads to four hex digits, so 0xAD becomes "U+00AD". Even eight digits need only 11 bytes with
// "U+" and the closing NUL, so name has room.
std::string CodePoint(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

}  // namespace

// The domain "de" gives a finding; "co.uk" and also "de." hold a dot and give none.
std::optional<EntryFinding> SingleLabelFinding(std::string_view entry, std::string_view domain) {
    if (domain.empty() || domain.find('.') != std::string_view::npos) {
        return std::nullopt;
    }
    return EntryFinding{"single-label",
                        FormatMessage(messages::lint::kSingleLabel, QuotedExcerpt(entry))};
}

EntryFinding PublicSuffixFinding(std::string_view entry, std::string_view shown) {
    return {"public-suffix", FormatMessage(messages::lint::kPublicSuffix,
                                           {QuotedExcerpt(entry), std::string(shown)})};
}

EntryFinding SharedProviderFinding(std::string_view entry, std::string_view shown) {
    return {"shared-provider", FormatMessage(messages::lint::kSharedProvider,
                                             {QuotedExcerpt(entry), std::string(shown)})};
}

EntryFinding SharedProviderWithoutAddressFinding(std::string_view entry, std::string_view shown) {
    return {"shared-provider-no-address",
            FormatMessage(messages::lint::kSharedProviderWithoutAddress,
                          {QuotedExcerpt(entry), std::string(shown)})};
}

std::vector<EntryFinding> HiddenCharacterFindings(std::string_view entry,
                                                  std::string_view unicode) {
    std::vector<EntryFinding> findings;
    std::u16string text;
    // The entry as written is decoded, not the unicode parameter: there the characters looked for
    // are already mapped away.
    DecodeDetected(entry, text);
    std::optional<char32_t> invisible;
    std::optional<char32_t> dot;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        // U16_NEXT joins a surrogate pair into one code point and moves i on itself, hence the
        // loop without an increment.
        U16_NEXT(text.data(), i, text.size(), c);
        // Only the first character of each kind is kept, so an entry with three soft hyphens gives
        // one "invisible" finding, not three.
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
            {"invisible", FormatMessage(messages::lint::kInvisible,
                                        {QuotedExcerpt(entry), CodePoint(*invisible), written})});
    }
    if (dot) {
        findings.push_back(
            {"unusual-dot", FormatMessage(messages::lint::kUnusualDot,
                                          {QuotedExcerpt(entry), CodePoint(*dot), written})});
    }
    // Walks the labels. For "a.de" start is 0, then 2, then 5, which is past the size 4 and ends
    // the loop. std::min turns the npos after the last dot into the end of the text.
    for (std::size_t start = 0; start <= unicode.size();) {
        const std::size_t end = std::min(unicode.find('.', start), unicode.size());
        const std::string_view label = unicode.substr(start, end - start);
        if (MixesScripts(label)) {
            findings.push_back(
                {"mixed-scripts", FormatMessage(messages::lint::kMixedScripts,
                                                {QuotedExcerpt(entry), QuotedExcerpt(label)})});
            // One mixed label is enough; further ones in the same entry are not reported.
            break;
        }
        start = end + 1;
    }
    return findings;
}

// An empty entry means that the cut line yields nothing, so the message without an entry to quote
// is chosen. Both messages give the number of unread bytes.
EntryFinding NulInLineFinding(std::string_view entry, std::uint64_t unreadBytes) {
    const std::string unread = std::to_string(unreadBytes);
    return {"nul-in-line",
            entry.empty()
                ? FormatMessage(messages::lint::kNulEndsLineAndList, unread)
                : FormatMessage(messages::lint::kNulCutsLine, {QuotedExcerpt(entry), unread})};
}

}  // namespace core
