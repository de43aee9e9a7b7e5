#include "core/whitelist/filter_domain.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/messages.h"
#include "core/text/text_codec.h"
#include "core/user_error.h"
#include "core/whitelist/whitelist_entry.h"

namespace core {
namespace {

struct IdnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

constexpr std::size_t kMaxDomainBytes = 253;
constexpr std::size_t kMaxLabel = 63;

const UIDNA& Uts46() {
    static const std::unique_ptr<UIDNA, IdnaCloser> idna([] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* opened = uidna_openUTS46(
            UIDNA_USE_STD3_RULES | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_CHECK_CONTEXTO |
                UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
            &status);
        if (U_FAILURE(status)) {
            uidna_close(opened);
            throw UserError(FormatMessage(messages::kNoIdna, u_errorName(status)));
        }
        return opened;
    }());
    return *idna;
}

// The first IDNA error of errors, in German.
std::string IdnaProblem(uint32_t errors) {
    namespace domain = messages::domain;
    static const std::pair<uint32_t, const char*> kReasons[] = {
        {UIDNA_ERROR_DISALLOWED, domain::kDisallowed},
        {UIDNA_ERROR_EMPTY_LABEL, domain::kEmptyLabel},
        {UIDNA_ERROR_LABEL_TOO_LONG, domain::kLabelTooLong},
        {UIDNA_ERROR_DOMAIN_NAME_TOO_LONG, domain::kNameTooLong},
        {UIDNA_ERROR_LEADING_HYPHEN, domain::kLeadingHyphen},
        {UIDNA_ERROR_TRAILING_HYPHEN, domain::kTrailingHyphen},
        {UIDNA_ERROR_HYPHEN_3_4, domain::kHyphen34},
        {UIDNA_ERROR_LEADING_COMBINING_MARK, domain::kLeadingCombiningMark},
        {UIDNA_ERROR_PUNYCODE, domain::kPunycode},
        {UIDNA_ERROR_INVALID_ACE_LABEL, domain::kAceLabel},
        {UIDNA_ERROR_LABEL_HAS_DOT, domain::kLabelHasDot},
        {UIDNA_ERROR_BIDI, domain::kBidi},
        {UIDNA_ERROR_CONTEXTJ, domain::kContextJ},
        {UIDNA_ERROR_CONTEXTO_PUNCTUATION, domain::kContextOPunctuation},
        {UIDNA_ERROR_CONTEXTO_DIGITS, domain::kContextODigits},
    };
    for (const auto& [error, reason] : kReasons) {
        if ((errors & error) != 0) {
            return reason;
        }
    }
    return domain::kInvalid;
}

using IdnaStep = int32_t (*)(const UIDNA*, const UChar*, int32_t, UChar*, int32_t, UIDNAInfo*,
                             UErrorCode*);

// One UTS #46 step; false with the reason in problem when it fails.
bool Map(IdnaStep step, const std::u16string& in, std::u16string& out, std::string& problem) {
    out.assign(in.size() * 4 + 64, u'\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = step(&Uts46(), in.data(), IcuLength(in.size()), out.data(),
                                IcuLength(out.size()), &info, &status);
    if (U_FAILURE(status) || info.errors != 0) {
        problem = U_FAILURE(status) ? messages::domain::kInvalid : IdnaProblem(info.errors);
        return false;
    }
    out.resize(static_cast<std::size_t>(length));
    return true;
}

bool IsLetterDigitHyphen(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The common case without ICU: plain ASCII letters, digits and hyphens in valid labels, none of
// them an A-label. UTS #46 maps such a name to its lowercase form and finds no error; anything
// else goes the full way (the tests compare both on random names).
bool IsPlainHostName(std::string_view name) {
    if (name.empty() || name.size() > kMaxDomainBytes) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('.', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        const std::string_view label = name.substr(start, end - start);
        if (label.empty() || label.size() > kMaxLabel || label.front() == '-' ||
            label.back() == '-' || (label.size() >= 4 && label.substr(2, 2) == "--") ||
            !std::all_of(label.begin(), label.end(), IsLetterDigitHyphen)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// International names made of Latin-1 letters (the umlauts of most lists) in labels that stay
// within 63 bytes as A-labels even at the most a Punycode digit string takes per letter:
// UTS #46 maps and accepts them. Anything else goes the full way (the tests compare both).
bool IsPlainLatinHostName(std::string_view name) {
    constexpr std::size_t kMostPunycodePerLetter = 6;
    thread_local std::u16string text;
    if (!DecodeWithinLatin1(name, text)) {
        return false;
    }
    std::size_t nameLength = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(u'.', start);
        if (end == std::u16string::npos) {
            end = text.size();
        }
        const std::u16string_view label = std::u16string_view(text).substr(start, end - start);
        if (label.empty() || label.front() == u'-' || label.back() == u'-' ||
            (label.size() >= 4 && label[2] == u'-' && label[3] == u'-')) {
            return false;
        }
        std::size_t ascii = 0;
        std::size_t latin = 0;
        for (const char16_t c : label) {
            if (c < 0x80 && IsLetterDigitHyphen(static_cast<char>(c))) {
                ++ascii;
            } else if (c >= 0xC0 && c != 0xD7 && c != 0xF7) {
                ++latin;
            } else {
                return false;
            }
        }
        const std::size_t longest = latin == 0 ? ascii
                                               : std::string_view("xn--").size() + ascii + 1 +
                                                     latin * kMostPunycodePerLetter;
        if (longest > kMaxLabel) {
            return false;
        }
        nameLength += longest + 1;
        start = end + 1;
    }
    return nameLength - 1 <= kMaxDomainBytes;
}

}  // namespace

bool IsPlainDomainEntry(std::string_view entry) {
    return entry.starts_with("*@") && IsPlainHostName(entry.substr(2));
}

std::string FullCaseFold(std::string_view utf8) {
    return EncodeUtf8(DecodedWithCase(utf8, CaseMapping::Fold));
}

std::string_view TrimmedDomainPart(std::string_view entry) {
    std::string_view domain = entry.starts_with("*@") ? entry.substr(2) : entry;
    const std::size_t first = domain.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return domain.substr(first, domain.find_last_not_of(" \t") - first + 1);
}

namespace {

// The domain part of an entry, or empty with the reason in problem when it can be no domain
// before any mapping.
std::string_view DomainPart(std::string_view entry, std::string& problem) {
    const std::string_view part = TrimmedDomainPart(entry);
    if (part.empty()) {
        problem = messages::domain::kEmpty;
    } else if (part.find('@') != std::string_view::npos) {
        problem = messages::domain::kSecondAt;
    } else if (part.back() == '.') {
        problem = messages::domain::kTrailingDot;
    } else if (part.size() > kMaxDomainBytes) {
        // No domain is longer; a longer part is refused before ICU maps it, which takes time
        // and memory that grow faster than its length.
        problem = messages::domain::kTooLong;
    } else {
        return part;
    }
    return {};
}

}  // namespace

FilterDomain DomainOfEntry(std::string_view entry) {
    FilterDomain domain;
    const std::string_view part = DomainPart(entry, domain.problem);
    if (part.empty()) {
        return domain;
    }
    if (IsPlainHostName(part)) {
        AppendAsciiLowercased(part, domain.ascii);
        domain.unicode = domain.ascii;
        return domain;
    }
    std::u16string text;
    DecodeDetected(part, text);
    std::u16string ascii;
    std::u16string unicode;
    if (!Map(uidna_nameToASCII, text, ascii, domain.problem) ||
        !Map(uidna_nameToUnicode, ascii, unicode, domain.problem)) {
        return domain;
    }
    // A dot the mapping makes (an ideographic full stop, a dot before a soft hyphen) ends the
    // domain as surely as a typed one.
    if (ascii.ends_with(u'.')) {
        domain.problem = messages::domain::kTrailingDot;
        return domain;
    }
    domain.ascii = EncodeUtf8(ascii);
    domain.unicode = EncodeUtf8(unicode);
    return domain;
}

std::optional<std::string> QuickDomainProblem(std::string_view entry) {
    std::string problem;
    const std::string_view part = DomainPart(entry, problem);
    if (part.empty() || IsPlainHostName(part) || IsPlainLatinHostName(part)) {
        return problem;
    }
    return std::nullopt;
}

std::string DomainProblem(std::string_view entry) {
    if (std::optional<std::string> quick = QuickDomainProblem(entry)) {
        return std::move(*quick);
    }
    // The way to the A-label checks every label, an A-label given too: the way back to
    // Unicode finds nothing more.
    std::string problem;
    thread_local std::u16string text;
    thread_local std::u16string ascii;
    DecodeDetected(TrimmedDomainPart(entry), text);
    if (Map(uidna_nameToASCII, text, ascii, problem) && ascii.ends_with(u'.')) {
        problem = messages::domain::kTrailingDot;  // as DomainOfEntry finds it
    }
    return problem;
}

}  // namespace core
