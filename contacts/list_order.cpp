#include "contacts/list_order.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "contacts/ascii_sort_keys.h"
#include "contacts/huge_page_allocator.h"
#include "contacts/text_codec.h"

namespace contacts {
namespace {

std::string IcuLocaleId(const std::string& localeName) {
    const std::string name = localeName.substr(0, localeName.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return "root";
    }
    return name;
}

// Items are sorted by sixteen key bytes first, taken after a prefix all keys share; only ties
// look at the rest of the key, kept NUL-terminated in a shared store (a sort key holds no NUL).
struct KeyedItem {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t index;
    std::uint32_t rest;  // where the rest of the key starts in its store; 0: no rest
};

constexpr std::size_t kWindow = 16;

// Eight key bytes from at, as one number that compares as the bytes do (missing ones as 0).
std::uint64_t KeyBytes(std::string_view key, std::size_t at) {
    std::uint64_t bytes = 0;
    for (std::size_t i = at; i < at + 8; ++i) {
        bytes = bytes << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    }
    return bytes;
}

// From this many items on, keys are made and sorted on two threads.
constexpr std::size_t kParallelItems = 50000;

// Runs first here and second on another thread, both to their end; an exception of either is
// passed on. Where no thread can be started, second runs here after first.
template <typename First, typename Second>
void RunBoth(First first, Second second) {
    std::exception_ptr secondFailure;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                second();
            } catch (...) {
                secondFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    try {
        first();
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (secondFailure) {
        std::rethrow_exception(secondFailure);
    }
}

// The rests of the keys of a range of items, after their first bytes; the rest of an item
// starts at its KeyedItem's rest.
struct KeyRests {
    HugeString bytes = HugeString(1, '\0');  // offset 0: the empty rest

    std::uint32_t Add(std::string_view rest) {
        if (rest.empty()) {
            return 0;
        }
        if (bytes.size() + rest.size() + 1 > UINT32_MAX) {
            throw std::length_error("sort keys");
        }
        const auto at = static_cast<std::uint32_t>(bytes.size());
        bytes.append(rest);
        bytes.push_back('\0');
        return at;
    }
    const char* At(std::uint32_t at) const { return bytes.data() + at; }
};

}  // namespace

void ListOrder::CollatorCloser::operator()(UCollator* collator) const { ucol_close(collator); }

ListOrder::ListOrder(const std::string& localeName) {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(ucol_open(IcuLocaleId(localeName).c_str(), &status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator_.reset(ucol_open("root", &status));
    }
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
    const auto textLength = static_cast<int32_t>(scratchText_.size());
    for (;;) {
        const int32_t needed = ucol_getSortKey(collator_.get(), scratchText_.data(), textLength,
                                               reinterpret_cast<uint8_t*>(scratchKey_.data()),
                                               static_cast<int32_t>(scratchKey_.size()));
        if (static_cast<std::size_t>(needed) <= scratchKey_.size()) {
            return {scratchKey_.data(), static_cast<std::size_t>(needed) - 1};  // no final NUL
        }
        scratchKey_.resize(static_cast<std::size_t>(needed) * 2);
    }
}

bool ListOrder::Less(std::string_view a, std::string_view b) const {
    const std::string keyA(SortKey(a));
    const std::string_view keyB = SortKey(b);
    return keyA != keyB ? keyA < keyB : a < b;
}

void ListOrder::Sort(std::span<std::string_view> items) const {
    const std::size_t count = items.size();
    if (count < 2) {
        return;
    }
    // Most keys begin alike ("*@" of every entry, say); the window is taken after that. The
    // prefix is guessed from three keys and checked on every one; if a key does not have it,
    // the keys are made again with no prefix.
    std::string prefix(SortKey(items[0]));
    for (const std::size_t i : {count / 2, count - 1}) {
        const std::string_view key = SortKey(items[i]);
        prefix.resize(static_cast<std::size_t>(
            std::mismatch(prefix.begin(), prefix.end(), key.begin(), key.end()).first -
            prefix.begin()));
    }
    // Keys for the two halves, the second on its own thread with a copy of the collator.
    const std::size_t half = count >= kParallelItems ? count / 2 : count;
    HugeVector<KeyedItem> keyed(count);
    KeyRests rests[2];
    // Plain ASCII entries, most of a whitelist, get their keys without ICU.
    const AsciiSortKeys* ascii = half < count ? &AsciiKeys() : nullptr;
    const auto makeKeys = [&](const ListOrder& order, std::size_t from, std::size_t to,
                              KeyRests& run) {
        std::size_t bytes = 0;
        for (std::size_t i = from; i < to; ++i) {
            bytes += items[i].size();
        }
        run = KeyRests();
        // A key is about as long as its text plus a few secondary weights. Room that stays
        // unused costs no memory, only address space; growing would copy.
        run.bytes.reserve(bytes + 8 * (to - from));
        std::string asciiKey;
        for (std::size_t i = from; i < to; ++i) {
            asciiKey.clear();
            const std::string_view key = ascii != nullptr && ascii->Append(items[i], asciiKey)
                                             ? std::string_view(asciiKey)
                                             : order.SortKey(items[i]);
            if (!key.starts_with(prefix)) {
                return false;
            }
            const std::string_view rest = key.substr(prefix.size());
            keyed[i] = {KeyBytes(rest, 0), KeyBytes(rest, 8), static_cast<std::uint32_t>(i),
                        run.Add(rest.substr(std::min(rest.size(), kWindow)))};
        }
        return true;
    };
    for (;;) {
        bool firstFits = true;
        bool secondFits = true;
        if (half < count) {
            const std::unique_ptr<ListOrder> second = Clone();
            RunBoth([&] { firstFits = makeKeys(*this, 0, half, rests[0]); },
                    [&] { secondFits = makeKeys(*second, half, count, rests[1]); });
        } else {
            firstFits = makeKeys(*this, 0, count, rests[0]);
        }
        if ((firstFits && secondFits) || prefix.empty()) {
            break;
        }
        prefix.clear();
    }

    const auto less = [&](const KeyedItem& a, const KeyedItem& b) {
        if (a.high != b.high) {
            return a.high < b.high;
        }
        if (a.low != b.low) {
            return a.low < b.low;
        }
        const int byKey = std::strcmp(rests[a.index < half ? 0 : 1].At(a.rest),
                                      rests[b.index < half ? 0 : 1].At(b.rest));
        return byKey != 0 ? byKey < 0 : items[a.index] < items[b.index];
    };
    const auto middle = keyed.begin() + static_cast<std::ptrdiff_t>(half);
    if (half < count) {
        RunBoth([&] { std::sort(keyed.begin(), middle, less); },
                [&] { std::sort(middle, keyed.end(), less); });
        std::inplace_merge(keyed.begin(), middle, keyed.end(), less);
    } else {
        std::sort(keyed.begin(), keyed.end(), less);
    }
    for (KeyRests& run : rests) {
        run.bytes = HugeString();
    }
    // Each place i takes the item keyed[i] names; the items move along their cycles in place.
    for (std::size_t i = 0; i < count; ++i) {
        if (keyed[i].index == i) {
            continue;
        }
        const std::string_view first = items[i];
        std::size_t place = i;
        while (keyed[place].index != i) {
            const std::size_t from = keyed[place].index;
            items[place] = items[from];
            keyed[place].index = static_cast<std::uint32_t>(place);
            place = from;
        }
        items[place] = first;
        keyed[place].index = static_cast<std::uint32_t>(place);
    }
}

void ListOrder::Sort(std::vector<std::string>& lines) const {
    std::vector<std::string_view> views(lines.begin(), lines.end());
    Sort(views);
    std::vector<std::string> sorted(views.begin(), views.end());
    lines = std::move(sorted);
}

}  // namespace contacts
