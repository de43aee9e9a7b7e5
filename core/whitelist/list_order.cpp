#include "core/whitelist/list_order.h"

#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/fast/ascii_sort_keys.h"
#include "core/fast/huge_page_allocator.h"
#include "core/fast/run_both.h"
#include "core/messages.h"
#include "core/text/text_codec.h"
#include "core/user_error.h"

namespace core {
namespace {

// A collator status that is a failure ends the action; ICU's own name of it is told as the cause.
void CheckCollator(UErrorCode status) {
    if (U_FAILURE(status)) {
        throw UserError(std::string(messages::kNoCollation) + " (" + u_errorName(status) + ")");
    }
}

std::string IcuLocaleId(const std::string& localeName) {
    const std::string name = localeName.substr(0, localeName.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return "root";
    }
    return name;
}

// Items are sorted by sixteen key bytes first, taken after a prefix all keys share. Items
// whose sixteen bytes tie are sorted again by their whole keys, made once more for them alone;
// so no key has to be kept for long. Packed to 20 bytes: a million items are 20 MB.
#pragma pack(push, 4)
struct KeyedItem {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t index;
};
#pragma pack(pop)

// Eight key bytes from at, as one number that compares as the bytes do (missing ones as 0, and
// a sort key holds no 0, so a shorter key comes first).
std::uint64_t KeyBytes(std::string_view key, std::size_t at) {
    std::uint64_t bytes = 0;
    for (std::size_t i = at; i < at + 8; ++i) {
        bytes = bytes << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    }
    return bytes;
}

bool SameWindow(const KeyedItem& a, const KeyedItem& b) {
    return a.high == b.high && a.low == b.low;
}

// By the sixteen bytes; ties by place, so that the order is the same on every run.
bool WindowLess(const KeyedItem& a, const KeyedItem& b) {
    if (a.high != b.high) {
        return a.high < b.high;
    }
    return a.low != b.low ? a.low < b.low : a.index < b.index;
}

// By the sixteen bytes alone.
bool WindowBefore(const KeyedItem& a, const KeyedItem& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

// The median window of a sample of keyed: split there, the two parts are about equal.
KeyedItem MedianOfSample(const HugeVector<KeyedItem>& keyed) {
    constexpr std::size_t kSample = 1001;
    std::vector<KeyedItem> sample;
    const std::size_t stride = std::max<std::size_t>(1, keyed.size() / kSample);
    for (std::size_t i = 0; i < keyed.size(); i += stride) {
        sample.push_back(keyed[i]);
    }
    const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end(), WindowLess);
    return *middle;
}

// Puts items into the order keyed gives (the index of the item for each place), using keyed's
// own memory: the indexes are packed into its first fifth (each written below the items still
// to be read), the items gathered into the rest, then copied back. Gathering lets the waits for
// memory overlap, where following the cycles of the order would wait at every step.
void Reorder(std::span<std::string_view> items, HugeVector<KeyedItem>& keyed) {
    static_assert(sizeof(KeyedItem) == sizeof(std::uint32_t) + sizeof(std::string_view));
    auto* const indexes = reinterpret_cast<unsigned char*>(keyed.data());
    unsigned char* const gathered = indexes + items.size() * sizeof(std::uint32_t);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::uint32_t index = keyed[i].index;
        std::memcpy(indexes + i * sizeof index, &index, sizeof index);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::uint32_t index = 0;
        std::memcpy(&index, indexes + i * sizeof index, sizeof index);
        std::memcpy(gathered + i * sizeof(std::string_view), &items[index],
                    sizeof(std::string_view));
    }
    std::memcpy(static_cast<void*>(items.data()), gathered,
                items.size() * sizeof(std::string_view));
}

// From this many items on, keys are made and sorted on two threads.
constexpr std::size_t kParallelItems = 50000;

// With an item this long, the windows come from the starts of the keys alone: a whole key of a
// 150 MB line took ICU 8 s and 600 MB, for each of the four times it was made.
constexpr std::size_t kLongItem = 64 * 1024;

// The shared start of the keys is looked for within this many bytes; more only saves time when
// the windows after it tie, which whole keys then settle.
constexpr std::size_t kLongestPrefix = 1024;

}  // namespace

void ListOrder::CollatorCloser::operator()(UCollator* collator) const { ucol_close(collator); }

ListOrder::ListOrder(const std::string& localeName) {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(ucol_open(IcuLocaleId(localeName).c_str(), &status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator_.reset(ucol_open("root", &status));
    }
    CheckCollator(status);
    ucol_setStrength(collator_.get(), UCOL_SECONDARY);
}

ListOrder::~ListOrder() = default;

const AsciiSortKeys& ListOrder::AsciiKeys() const {
    if (!asciiKeys_) {
        asciiKeys_ = std::make_unique<AsciiSortKeys>(collator_.get());
    }
    return *asciiKeys_;
}

std::unique_ptr<ListOrder> ListOrder::Clone() const {
    // A collator must not be used by two threads at once; the copy is for the second one.
    std::unique_ptr<ListOrder> copy(new ListOrder());
    UErrorCode status = U_ZERO_ERROR;
    copy->collator_.reset(ucol_clone(collator_.get(), &status));
    CheckCollator(status);
    return copy;
}

std::string ListOrder::UserLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

std::string_view ListOrder::SortKey(std::string_view bytes) const {
    DecodeDetected(bytes, scratchText_);
    if (scratchText_.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw UserError(messages::kLineTooLongToSort);
    }
    const auto textLength = static_cast<int32_t>(scratchText_.size());
    for (;;) {
        const auto capacity =
            static_cast<int32_t>(std::min<std::size_t>(scratchKey_.size(), INT32_MAX));
        const int32_t needed =
            ucol_getSortKey(collator_.get(), scratchText_.data(), textLength,
                            reinterpret_cast<uint8_t*>(scratchKey_.data()), capacity);
        // Every key ends with a NUL, so 0 is ICU's only way to say it made none.
        if (needed <= 0) {
            throw UserError(messages::kNoSortKey);
        }
        if (needed <= capacity) {
            return {scratchKey_.data(), static_cast<std::size_t>(needed) - 1};  // no final NUL
        }
        scratchKey_.resize(static_cast<std::size_t>(needed));
    }
}

std::string_view ListOrder::SortKeyStart(std::string_view bytes, std::size_t length) const {
    UCharIterator text;
    if (DetectEncoding(bytes) == TextEncoding::Utf8) {
        if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
            throw UserError(messages::kLineTooLongToSort);
        }
        uiter_setUTF8(&text, bytes.data(), static_cast<int32_t>(bytes.size()));
    } else {
        DecodeDetected(bytes, scratchText_);
        if (scratchText_.size() > static_cast<std::size_t>(INT32_MAX)) {
            throw UserError(messages::kLineTooLongToSort);
        }
        uiter_setString(&text, scratchText_.data(), static_cast<int32_t>(scratchText_.size()));
    }
    if (scratchKey_.size() < length) {
        scratchKey_.resize(length);
    }
    std::uint32_t state[2] = {0, 0};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t made = ucol_nextSortKeyPart(
        collator_.get(), &text, state, reinterpret_cast<uint8_t*>(scratchKey_.data()),
        static_cast<int32_t>(std::min<std::size_t>(length, INT32_MAX)), &status);
    if (U_FAILURE(status) || made < 0) {
        throw UserError(messages::kNoSortKey);
    }
    return {scratchKey_.data(), static_cast<std::size_t>(made)};
}

bool ListOrder::Less(std::string_view a, std::string_view b) const {
    const std::string keyA(SortKey(a));
    const std::string_view keyB = SortKey(b);
    return keyA != keyB ? keyA < keyB : a < b;
}

std::string_view ListOrder::SortKey(std::string_view bytes, const AsciiSortKeys* ascii,
                                    std::string& asciiKey) const {
    asciiKey.clear();
    return ascii != nullptr && ascii->Append(bytes, asciiKey) ? std::string_view(asciiKey)
                                                              : SortKey(bytes);
}

void ListOrder::SortTied(std::span<const std::string_view> items, std::span<std::uint32_t> group,
                         const AsciiSortKeys* ascii) const {
    HugeString keys;
    HugeVector<std::size_t> starts;
    starts.reserve(group.size() + 1);
    std::string asciiKey;
    for (const std::uint32_t index : group) {
        starts.push_back(keys.size());
        keys.append(SortKey(items[index], ascii, asciiKey));
    }
    starts.push_back(keys.size());
    HugeVector<std::uint32_t> order(group.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    const auto key = [&](std::uint32_t i) {
        return std::string_view(keys).substr(starts[i], starts[i + 1] - starts[i]);
    };
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int byKey = key(a).compare(key(b));
        return byKey != 0 ? byKey < 0 : items[group[a]] < items[group[b]];
    });
    HugeVector<std::uint32_t> sorted(group.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted[i] = group[order[i]];
    }
    std::copy(sorted.begin(), sorted.end(), group.begin());
}

void ListOrder::Sort(std::span<std::string_view> items) const {
    const std::size_t count = items.size();
    if (count < 2) {
        return;
    }
    if (count > UINT32_MAX) {
        throw UserError(messages::kTooManyLinesToSort);
    }
    // Most keys begin alike ("*@" of every entry, say); the window is taken after that. The
    // prefix is guessed from three keys and checked on every one; if a key does not have it,
    // the keys are made again with no prefix.
    // The two halves are keyed at once, the second on its own thread with a copy of the
    // collator.
    const std::size_t half = count >= kParallelItems ? count / 2 : count;
    HugeVector<KeyedItem> keyed(count);
    // Plain ASCII entries, most of a whitelist, get their keys without ICU.
    const AsciiSortKeys* ascii = half < count ? &AsciiKeys() : nullptr;
    const bool startsOnly = std::any_of(
        items.begin(), items.end(), [](std::string_view item) { return item.size() >= kLongItem; });
    // The key, or its start as far as the window reaches, of an item; all of one kind.
    const auto keyOf = [startsOnly, ascii](const ListOrder& order, std::string_view item,
                                           std::size_t reach, std::string& asciiKey) {
        return startsOnly ? order.SortKeyStart(item, reach) : order.SortKey(item, ascii, asciiKey);
    };
    std::string firstKey;
    std::string prefix(keyOf(*this, items[0], kLongestPrefix, firstKey).substr(0, kLongestPrefix));
    for (const std::size_t i : {count / 2, count - 1}) {
        const std::string_view key = keyOf(*this, items[i], kLongestPrefix, firstKey);
        prefix.resize(static_cast<std::size_t>(
            std::mismatch(prefix.begin(), prefix.end(), key.begin(), key.end()).first -
            prefix.begin()));
    }
    const auto makeKeys = [&](const ListOrder& order, std::size_t from, std::size_t to) {
        std::string asciiKey;
        for (std::size_t i = from; i < to; ++i) {
            const std::string_view key = keyOf(order, items[i], prefix.size() + 16, asciiKey);
            if (!key.starts_with(prefix)) {
                return false;
            }
            const std::string_view rest = key.substr(prefix.size());
            keyed[i] = {KeyBytes(rest, 0), KeyBytes(rest, 8), static_cast<std::uint32_t>(i)};
        }
        return true;
    };
    const std::unique_ptr<ListOrder> second = half < count ? Clone() : nullptr;
    for (;;) {
        bool firstFits = true;
        bool secondFits = true;
        if (second) {
            RunBoth([&] { firstFits = makeKeys(*this, 0, half); },
                    [&] { secondFits = makeKeys(*second, half, count); });
        } else {
            firstFits = makeKeys(*this, 0, count);
        }
        if ((firstFits && secondFits) || prefix.empty()) {
            break;
        }
        prefix.clear();
    }

    // A part is sorted by the sixteen bytes, then each run of equal ones by the whole keys.
    using Place = HugeVector<KeyedItem>::iterator;
    const auto sortPart = [&items, ascii](const ListOrder& order, Place from, Place to) {
        std::sort(from, to, WindowLess);
        std::vector<std::uint32_t> group;
        for (Place first = from; first != to;) {
            const Place end = std::find_if_not(
                first, to, [&first](const KeyedItem& item) { return SameWindow(item, *first); });
            if (end - first > 1) {
                group.clear();
                for (Place item = first; item != end; ++item) {
                    group.push_back(item->index);
                }
                order.SortTied(items, group, ascii);
                for (std::size_t i = 0; i < group.size(); ++i) {
                    first[static_cast<std::ptrdiff_t>(i)].index = group[i];
                }
            }
            first = end;
        }
    };
    if (second) {
        // Split where the windows reach a median one: the two parts are sorted at once, need no
        // merge, and no run of equal windows is cut in two.
        const KeyedItem pivot = MedianOfSample(keyed);
        const Place middle =
            std::partition(keyed.begin(), keyed.end(),
                           [&pivot](const KeyedItem& item) { return WindowBefore(item, pivot); });
        RunBoth([&] { sortPart(*this, keyed.begin(), middle); },
                [&] { sortPart(*second, middle, keyed.end()); });
    } else {
        sortPart(*this, keyed.begin(), keyed.end());
    }
    Reorder(items, keyed);
}

void ListOrder::Sort(std::vector<std::string>& lines) const {
    std::vector<std::string_view> views(lines.begin(), lines.end());
    Sort(views);
    std::vector<std::string> sorted(views.begin(), views.end());
    lines = std::move(sorted);
}

}  // namespace core
