#include "core/lint/contact_lint.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/files/file_io.h"
#include "core/lint/entry_origins.h"
#include "core/lint/lint_entry_checks.h"
#include "core/lists/contact_folder.h"
#include "core/lists/line_reader.h"
#include "core/messages.h"
#include "core/text/line_format.h"
#include "core/text/quoted_text.h"
#include "core/text/text_codec.h"
#include "core/user_error.h"
#include "core/whitelist/filter_domain.h"
#include "core/whitelist/provider_address.h"
#include "core/whitelist/provider_entries.h"
#include "core/whitelist/public_suffix.h"
#include "core/whitelist/shared_providers.h"
#include "core/whitelist/whitelist_entry.h"

namespace core {
namespace {

struct LineRef {
    std::size_t path;  // index into the paths
    std::size_t line;
    std::string text;
};

// One spelling of a domain and the lines (list, line) that hold it, in reading order.
struct Spelling {
    std::string entry;
    std::vector<std::pair<std::size_t, std::size_t>> lines;
};

// The spellings of one domain, in the order they were first met, and its first line.
struct SpellingGroup {
    LineRef first;
    std::vector<Spelling> spellings;
    std::unordered_map<std::string, std::size_t> indexOf;  // entry -> its spelling

    void Add(const std::string& entry, std::size_t path, std::size_t line) {
        const auto [found, isNew] = indexOf.try_emplace(entry, spellings.size());
        if (isNew) {
            spellings.push_back({entry, {}});
        }
        spellings[found->second].lines.emplace_back(path, line);
    }
};

// A line "*@domain" of a shared mail provider, kept until every list is read.
struct ProviderPattern {
    LineRef origin;
    std::string entry;
    std::string domain;  // Unicode form
};

// An address line at a shared mail provider, kept until every list is read: twexlist.txt
// leaves its entry out unless some list has the entry's own line "*@domain".
struct ProviderAddress {
    LineRef origin;
    std::string entry;
    std::string domain;  // Unicode form
    std::string importedFrom;
};

// Address lines at providers kept for Finish; past them (a list of nothing but freemail
// addresses), each is told at once, as it most likely stays true.
constexpr std::size_t kKeptProviderAddresses = 100000;

struct DomainRules {
    bool publicSuffix;
    bool sharedProvider;
};

struct RememberedRules {
    std::string domain;  // empty: none yet (no valid domain is empty)
    DomainRules rules{};
};

// Slots for the rules of the domains seen: a power of two, a few MB, few collisions among the
// thousands of domains real lists repeat.
constexpr std::size_t kRememberedDomains = 65536;

bool IsComment(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && (line[first] == ';' || line[first] == '#');
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A list saved as UTF-16: a byte-order mark, or NUL in every second byte of its start and none
// in the others. A start of NUL bytes is what a crash leaves, never a UTF-16 character.
bool LooksLikeUtf16(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return true;
    }
    const std::size_t sample = std::min<std::size_t>(bytes.size(), kListHeadSize) & ~std::size_t{1};
    if (sample < 4 || bytes.starts_with(std::string_view("\0\0", 2))) {
        return false;
    }
    const auto allNul = [&](std::size_t from) {
        for (std::size_t i = from; i < sample; i += 2) {
            if (bytes[i] != '\0') {
                return false;
            }
        }
        return true;
    };
    return allNul(0) != allNul(1);
}

const char* EncodingName(std::string_view entry) {
    return DetectEncoding(entry) == TextEncoding::Utf8 ? "UTF-8" : "Windows-1252";
}

// The key under which entries that differ only in encoding or in case are the same: the
// decoded text, lowercased in full.
std::u16string SameDomainKey(std::string_view entry) {
    std::u16string key;
    if (!DecodeWithinLatin1(entry, key)) {
        return DecodedWithCase(entry, CaseMapping::Lowercase);
    }
    LowercaseLatin1(key);  // the common umlauts, without ICU
    return key;
}

std::uint64_t SpellingHash(std::string_view entry) {
    return std::hash<std::u16string>{}(SameDomainKey(entry));
}

// Enough for the international entries of real lists, little for a million distinct ones.
constexpr std::size_t kRememberedProblems = 100000;
// Spellings noted before the first compaction: 16 MB.
constexpr std::size_t kSpellingsCompactedAt = 1 << 20;

}  // namespace

class ContactLinter::Impl {
public:
    Impl(FindingSink sink, ContactLinter::ProviderLines providerLines)
        : sink_(std::move(sink)),
          providers_(SharedProviders::Installed()),
          everyProviderLine_(providerLines == ContactLinter::ProviderLines::Every) {}

    void BeginList(const std::string& path, const ListReading& reading) {
        paths_.push_back(path);
        listHasNonAscii_.push_back(false);
        reading_ = &reading;
        number_ = 0;
        lines_ = 0;
        utf16_ = false;
        lastEntry_.clear();
        nextImportedFrom_.clear();
    }

    void Line(std::string_view line, std::size_t number, const std::string* entry) {
        if (++lines_ == 1) {
            utf16_ = LooksLikeUtf16(reading_->head);
        }
        number_ = number;
        lastEntry_ = entry != nullptr ? *entry : std::string();
        // A finding on an imported address names where it came from, as its comment says.
        importedFrom_ = std::exchange(nextImportedFrom_, ImportedOrigin(line));
        if (!utf16_) {
            LintLine(line, entry);
        }
        importedFrom_.clear();
    }

    void EndList() {
        const std::size_t path = paths_.size() - 1;
        if (utf16_ || (lines_ == 0 && LooksLikeUtf16(reading_->head))) {
            // Its lines mean nothing; one finding says why.
            Add(path, 1, "utf-16", messages::lint::kUtf16, "");
            return;
        }
        if (reading_->nulOffset != UINT64_MAX && !reading_->nulStartsLine) {
            Add(path, number_,
                NulInLineFinding(lastEntry_, reading_->fileSize - reading_->nulOffset), "");
            return;
        }
        if (reading_->nulOffset != UINT64_MAX) {
            // The NUL starts the line after the last one read.
            Add(path, number_ + 1, "nul",
                FormatMessage(messages::lint::kNulEndsList,
                              std::to_string(reading_->fileSize - reading_->nulOffset)),
                "");
        }
    }

    // Entries that give separate whitelist entries for what is one domain: their lines are
    // found in a second reading, which only lists with non-ASCII entries need.
    void Finish() {
        ReportProvidersWithoutAddress();
        ReportProviderAddressesOnly();
        FindVariantSpellings();
        if (variantSpellings_.empty()) {
            return;
        }
        // Per domain, its spellings in the order they were first met, each with its lines.
        std::unordered_map<std::u16string, SpellingGroup> groups;
        std::vector<std::u16string> order;
        std::string entry;
        for (std::size_t path = 0; path < paths_.size(); ++path) {
            if (!listHasNonAscii_[path]) {
                continue;
            }
            ReadNumberedListLines(paths_[path], [&](std::string_view line, std::size_t number) {
                if (!EntryFromLine(line, entry) || IsAscii(entry) ||
                    !variantSpellings_.contains(SpellingHash(entry))) {
                    return;
                }
                auto [group, isNew] = groups.try_emplace(SameDomainKey(entry));
                if (isNew) {
                    order.push_back(group->first);
                    group->second.first = {path, number, std::string(line)};
                }
                group->second.Add(entry, path, number);
            });
        }
        // A hash seen with different bytes may still hold one spelling only (a collision).
        for (const std::u16string& key : order) {
            const SpellingGroup& group = groups.at(key);
            if (group.spellings.size() > 1) {
                ReportVariants(group);
            }
        }
    }

    std::size_t count() const { return count_; }

private:
    void Add(std::size_t path, std::size_t line, const char* kind, std::string message,
             std::string_view text) {
        ++count_;
        if (!importedFrom_.empty()) {
            message += " [" + AsUtf8(importedFrom_) + "]";
        }
        sink_({paths_[path], line, kind, std::move(message), std::string(text)});
    }

    void Add(std::size_t path, std::size_t line, std::optional<EntryFinding> finding,
             std::string_view text) {
        if (finding) {
            Add(path, line, finding->kind, std::move(finding->message), text);
        }
    }

    // What a valid domain may still hide: one label only, or characters the filter formats
    // change unseen. A name of ASCII or Latin-1 letters hides no such character.
    void LintValidDomain(std::size_t path, const std::string& entry, std::string_view line,
                         bool judgedQuickly) {
        if (judgedQuickly) {
            // ASCII as it is, Latin-1 letters lowercased: the Unicode form, without ICU.
            const std::string_view part = TrimmedDomainPart(entry);
            if (IsAscii(part)) {
                LintDomainRules(path, entry, part, line);
                return;
            }
            DecodeWithinLatin1(part, latin1_);
            LowercaseLatin1(latin1_);
            LintDomainRules(path, entry, EncodeUtf8(latin1_), line);
            return;
        }
        const FilterDomain domain = DomainOfEntry(entry);
        LintDomainRules(path, entry, domain.unicode, line);
        for (EntryFinding& finding : HiddenCharacterFindings(entry, domain.unicode)) {
            Add(path, number_, std::move(finding), line);
        }
    }

    // What a valid domain gives in the filter formats: nothing under a public suffix, only the
    // listed addresses at a shared mail provider; and one label only is rarely meant. domain is
    // lowercase, in its Unicode form (the lists' own).
    void LintDomainRules(std::size_t path, const std::string& entry, std::string_view domain,
                         std::string_view line) {
        const DomainRules rules = RulesOf(domain);
        if (rules.publicSuffix) {
            Add(path, number_, PublicSuffixFinding(entry, domain), line);
            return;
        }
        Add(path, number_, SingleLabelFinding(entry, domain), line);
        if (!rules.sharedProvider) {
            return;
        }
        if (IsPatternLine(line)) {
            providerPatterns_.push_back(
                {{path, number_, std::string(line)}, entry, std::string(domain)});
            if (providerEntries_.insert(entry).second || everyProviderLine_) {
                Add(path, number_, SharedProviderFinding(entry, domain), line);
            }
            return;
        }
        if (!providersWithAddress_.contains(domain)) {
            const std::optional<LocalPart> local = LocalPartOfLine(line);
            if (local && local->valid) {
                providersWithAddress_.emplace(domain);
            }
        }
        if (everyProviderLine_) {
            // An editor marks each of the provider's lines where it stands.
            Add(path, number_, SharedProviderFinding(entry, domain), line);
            return;
        }
        if (providerEntries_.contains(entry)) {
            return;  // a line "*@domain" came before: twexlist.txt keeps the entry
        }
        if (providerAddresses_.size() == kKeptProviderAddresses) {
            Add(path, number_, "shared-provider-address",
                ProviderAddressOnlyMessage(line, entry, domain), line);
            return;
        }
        providerAddresses_.push_back(
            {{path, number_, std::string(line)}, entry, std::string(domain), importedFrom_});
    }

    // The address lines whose provider entry twexlist.txt leaves out: no list has the entry's
    // own line "*@domain".
    void ReportProviderAddressesOnly() {
        for (ProviderAddress& address : providerAddresses_) {
            if (providerEntries_.contains(address.entry)) {
                continue;
            }
            importedFrom_ = std::move(address.importedFrom);
            Add(address.origin.path, address.origin.line, "shared-provider-address",
                ProviderAddressOnlyMessage(address.origin.text, address.entry, address.domain),
                address.origin.text);
        }
        importedFrom_.clear();
    }

    // The public suffix and provider of a domain, remembered in a small table indexed by its
    // hash (a later domain of the same slot takes it over): the common domains of real lists
    // stay there, and a million distinct ones cost no growing table.
    DomainRules RulesOf(std::string_view domain) {
        RememberedRules& slot =
            remembered_[std::hash<std::string_view>{}(domain) & (kRememberedDomains - 1)];
        if (slot.domain != domain) {
            slot.domain.assign(domain);
            slot.rules = {IsPublicSuffix(domain), providers_.Contains(domain)};
        }
        return slot.rules;
    }

    // The lines "*@domain" of shared mail providers where no list names an address.
    void ReportProvidersWithoutAddress() {
        for (const ProviderPattern& pattern : providerPatterns_) {
            if (!providersWithAddress_.contains(pattern.domain)) {
                Add(pattern.origin.path, pattern.origin.line,
                    SharedProviderWithoutAddressFinding(pattern.entry, pattern.domain),
                    pattern.origin.text);
            }
        }
    }

    void LintLine(std::string_view line, const std::string* found) {
        const std::size_t path = paths_.size() - 1;
        if (found == nullptr) {
            if (!IsBlank(line) && !IsComment(line)) {
                Add(path, number_, "no-entry", messages::lint::kNoEntry, line);
            }
            return;
        }
        const std::string& entry = *found;
        const bool comment = IsComment(line);
        if (comment) {
            // Kept as the derivation has it; only the user may not expect it. Its words before
            // the "@" are no address, which this finding already says.
            Add(path, number_, "comment-with-address",
                FormatMessage(messages::lint::kCommentWithAddress, QuotedExcerpt(entry)), line);
        }
        if (EntryIsCut(line)) {
            // Cut at the limit, the domain is always too long as well: one finding says it.
            Add(path, number_, "cut",
                FormatMessage(messages::lint::kCut,
                              {std::to_string(kMaxEntryTail), QuotedExcerpt(entry.substr(0, 40))}),
                line);
            return;
        }
        if (!comment) {
            Add(path, number_, SpaceBeforeAtFinding(line, entry), line);
        }
        if (IsPlainDomainEntry(entry)) {
            // most lines: nothing to work out
            LintDomainRules(path, entry, std::string_view(entry).substr(2), line);
            return;
        }
        const std::string_view domain = std::string_view(entry).substr(2);
        if (TrimmedDomainPart(entry).size() != domain.size() && !TrimmedDomainPart(entry).empty()) {
            Add(path, number_, "spaces",
                FormatMessage(messages::lint::kSpaces, QuotedExcerpt(entry)), line);
        }
        std::optional<std::string> quick = QuickDomainProblem(entry);
        const bool judgedQuickly = quick.has_value();
        const std::string problem = judgedQuickly ? std::move(*quick) : ProblemOf(entry);
        if (!problem.empty()) {
            Add(path, number_, "invalid-domain",
                FormatMessage(messages::lint::kInvalidDomain, {QuotedExcerpt(entry), problem}),
                line);
        } else {
            LintValidDomain(path, entry, line, judgedQuickly);
        }
        if (!IsAscii(entry)) {
            listHasNonAscii_[path] = true;
            NoteSpelling(entry);
        }
    }

    // Notes the spelling (by the hash of its key) and the bytes (by their hash) of an entry;
    // spellings seen with different bytes are the candidates whose lines are looked at again at
    // the end. Noted in a plain array, sorted and made unique when it has grown: a lookup per
    // line would cost a cache miss each.
    void NoteSpelling(std::string_view entry) {
        spellings_.emplace_back(SpellingHash(entry), std::hash<std::string_view>{}(entry));
        if (spellings_.size() >= compactAt_) {
            CompactSpellings();
        }
    }

    void CompactSpellings() {
        std::sort(spellings_.begin(), spellings_.end());
        spellings_.erase(std::unique(spellings_.begin(), spellings_.end()), spellings_.end());
        compactAt_ = std::max(kSpellingsCompactedAt, spellings_.size() * 2);
    }

    void FindVariantSpellings() {
        CompactSpellings();
        for (std::size_t i = 1; i < spellings_.size(); ++i) {
            if (spellings_[i].first == spellings_[i - 1].first) {
                variantSpellings_.insert(spellings_[i].first);
            }
        }
        spellings_ = {};
    }

    // The problem of an entry's domain that takes ICU, remembered: an international domain of
    // other letters than Latin-1 ones repeats in real lists.
    std::string ProblemOf(const std::string& entry) {
        const auto found = problems_.find(entry);
        if (found != problems_.end()) {
            return found->second;
        }
        std::string problem = DomainProblem(entry);
        if (problems_.size() < kRememberedProblems) {
            problems_.emplace(entry, problem);
        }
        return problem;
    }

    // One finding for a domain written in several spellings, at the first line of any of them:
    // every spelling with the lines of each list that hold it.
    void ReportVariants(const SpellingGroup& group) {
        bool sameText = true;
        bool sameEncoding = true;
        const std::string firstText = AsUtf8(group.spellings.front().entry);
        const std::string_view firstEncoding = EncodingName(group.spellings.front().entry);
        std::string spellings;
        for (const Spelling& spelling : group.spellings) {
            sameText = sameText && AsUtf8(spelling.entry) == firstText;
            sameEncoding = sameEncoding && EncodingName(spelling.entry) == firstEncoding;
            if (!spellings.empty()) {
                spellings += "; ";
            }
            spellings += QuotedExcerpt(spelling.entry) + " (" + EncodingName(spelling.entry) +
                         ") in " + PlacesOf(spelling);
        }
        const char* how = sameText       ? messages::lint::kOnlyInEncoding
                          : sameEncoding ? messages::lint::kOnlyInCase
                                         : messages::lint::kOnlyInEncodingOrCase;
        Add(group.first.path, group.first.line, "variant",
            FormatMessage(messages::lint::kVariants,
                          {std::to_string(group.spellings.size()), how, spellings}),
            group.first.text);
    }

    // "a.kontakt:1, 4 und b.kontakt:2": the lines of a spelling, list by list.
    std::string PlacesOf(const Spelling& spelling) const {
        std::string places;
        std::size_t list = SIZE_MAX;
        for (const auto& [path, line] : spelling.lines) {
            if (path != list) {
                places += list == SIZE_MAX ? "" : " und ";
                places += paths_[path] + ':';
                list = path;
            } else {
                places += ", ";
            }
            places += std::to_string(line);
        }
        return places;
    }

    FindingSink sink_;
    std::vector<std::string> paths_;
    std::vector<bool> listHasNonAscii_;
    const ListReading* reading_ = nullptr;
    std::size_t number_ = 0;  // of the current line, as an editor shows it
    std::size_t lines_ = 0;   // read so far
    std::string lastEntry_;   // of the last line read
    bool utf16_ = false;
    std::size_t count_ = 0;
    std::unordered_map<std::string, std::string> problems_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spellings_;
    std::size_t compactAt_ = kSpellingsCompactedAt;
    std::unordered_set<std::uint64_t> variantSpellings_;
    const SharedProviders& providers_;
    const bool everyProviderLine_;
    std::vector<RememberedRules> remembered_ = std::vector<RememberedRules>(kRememberedDomains);
    std::u16string latin1_;
    std::unordered_set<std::string> providerEntries_;
    std::set<std::string, std::less<>> providersWithAddress_;
    std::vector<ProviderPattern> providerPatterns_;
    std::vector<ProviderAddress> providerAddresses_;
    std::string importedFrom_;
    std::string nextImportedFrom_;
};

ContactLinter::ContactLinter(FindingSink sink, ProviderLines providerLines)
    : impl_(std::make_unique<Impl>(std::move(sink), providerLines)) {}
ContactLinter::~ContactLinter() = default;
void ContactLinter::BeginList(const std::string& path, const ListReading& reading) {
    impl_->BeginList(path, reading);
}
void ContactLinter::Line(std::string_view line, std::size_t number, const std::string* entry) {
    impl_->Line(line, number, entry);
}
void ContactLinter::EndList() { impl_->EndList(); }
void ContactLinter::Finish() { impl_->Finish(); }
std::size_t ContactLinter::count() const { return impl_->count(); }

std::size_t LintContactLists(const std::vector<std::string>& paths, const FindingSink& sink) {
    ContactLinter linter(sink);
    std::string entry;
    for (const std::string& path : paths) {
        if (!IsContactListEntry(path)) {
            continue;
        }
        ListReading reading;
        linter.BeginList(path, reading);
        ReadNumberedListLinesOrThrow(
            path,
            [&](std::string_view line, std::size_t number) {
                linter.Line(line, number, EntryFromLine(line, entry) ? &entry : nullptr);
            },
            &reading);
        linter.EndList();
    }
    linter.Finish();
    return linter.count();
}

std::vector<LintFinding> LintListBytes(const std::string& path, std::string_view bytes,
                                       std::size_t most) {
    std::vector<LintFinding> findings;
    ContactLinter linter(
        [&findings, most](const LintFinding& finding) {
            if (findings.size() < most) {
                findings.push_back(finding);
            }
        },
        ContactLinter::ProviderLines::Every);
    ListReading reading;
    reading.fileSize = bytes.size();
    reading.head = std::string(bytes.substr(0, kListHeadSize));
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
        reading.nulOffset = nul;
        reading.nulStartsLine = nul == 0 || bytes[nul - 1] == '\r' || bytes[nul - 1] == '\n';
    }
    linter.BeginList(path, reading);
    std::string entry;
    std::size_t number = 0;
    ForEachLine(bytes, [&](std::string_view line) {
        linter.Line(line, ++number, EntryFromLine(line, entry) ? &entry : nullptr);
    });
    linter.EndList();
    return findings;
}

}  // namespace core
