#include "contacts/list_order.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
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

// Items are sorted by sixteen key bytes first, taken after the prefix all keys share; only ties
// look at the rest of the key.
struct KeyedItem {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t index;
};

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

// The sort keys of a range of items, one after the other, with where each starts.
struct KeyRun {
    std::basic_string<char, std::char_traits<char>, HugePageAllocator<char>> bytes;
    HugeVector<std::uint32_t> starts;  // one per item, plus the end

    std::string_view Key(std::size_t i) const {
        return std::string_view(bytes).substr(starts[i], starts[i + 1] - starts[i]);
    }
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
    // Keys for the two halves, the second on its own thread with a copy of the collator.
    const std::size_t half = count >= kParallelItems ? count / 2 : count;
    KeyRun runs[2];
    // Plain ASCII entries, most of a whitelist, get their keys without ICU.
    const AsciiSortKeys* ascii = half < count ? &AsciiKeys() : nullptr;
    const auto makeKeys = [&items, ascii](const ListOrder& order, std::size_t from, std::size_t to,
                                          KeyRun& run) {
        run.starts.reserve(to - from + 1);
        std::size_t bytes = 0;
        for (std::size_t i = from; i < to; ++i) {
            bytes += items[i].size();
        }
        run.bytes.reserve(bytes + bytes / 4 + 8 * (to - from));  // typical room, no doubling
        for (std::size_t i = from; i < to; ++i) {
            run.starts.push_back(static_cast<std::uint32_t>(run.bytes.size()));
            if (ascii == nullptr || !ascii->Append(items[i], run.bytes)) {
                run.bytes.append(order.SortKey(items[i]));
            }
        }
        run.starts.push_back(static_cast<std::uint32_t>(run.bytes.size()));
    };
    if (half < count) {
        const std::unique_ptr<ListOrder> second = Clone();
        RunBoth([&] { makeKeys(*this, 0, half, runs[0]); },
                [&] { makeKeys(*second, half, count, runs[1]); });
    } else {
        makeKeys(*this, 0, count, runs[0]);
    }
    const auto key = [&runs, half](std::uint32_t index) {
        return index < half ? runs[0].Key(index) : runs[1].Key(index - half);
    };

    // Most keys begin alike ("*@" of every entry, say); the prefix is taken after that.
    std::size_t common = key(0).size();
    for (std::uint32_t i = 1; i < count && common > 0; ++i) {
        const std::string_view k = key(i);
        common = std::min(common, k.size());
        common = static_cast<std::size_t>(
            std::mismatch(k.begin(), k.begin() + static_cast<std::ptrdiff_t>(common),
                          key(0).begin())
                .first -
            k.begin());
    }
    HugeVector<KeyedItem> keyed(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view rest = key(i).substr(common);
        keyed[i] = {KeyBytes(rest, 0), KeyBytes(rest, 8), i};
    }
    const auto less = [&](const KeyedItem& a, const KeyedItem& b) {
        if (a.high != b.high) {
            return a.high < b.high;
        }
        if (a.low != b.low) {
            return a.low < b.low;
        }
        const int byKey = key(a.index).substr(common).compare(key(b.index).substr(common));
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
    for (KeyRun& run : runs) {
        run = KeyRun();  // before the sorted copy is made
    }
    HugeVector<std::string_view> sorted;
    sorted.reserve(count);
    for (const KeyedItem& item : keyed) {
        sorted.push_back(items[item.index]);
    }
    std::copy(sorted.begin(), sorted.end(), items.begin());
}

void ListOrder::Sort(std::vector<std::string>& lines) const {
    std::vector<std::string_view> views(lines.begin(), lines.end());
    Sort(views);
    std::vector<std::string> sorted(views.begin(), views.end());
    lines = std::move(sorted);
}

}  // namespace contacts
